#pragma once

#include <QRect>

/*!
 * What the client's start-up needs to know of the primary screen.
 */
struct huxClientScreen
{
    QRect geometry; //!< logical pixels
    qreal devicePixelRatio = 1.0; //!< of the application
    qreal logicalDpiX = 96.0; //!< of the desktop

    //! The primary screen of the running application; GUI thread.
    static huxClientScreen primary();
};
