#pragma once

#include "huxgui_export.h"

#include <QString>

/*!
 * Fills the login error page template (":/web/loginDialogError.html") with
 * the texts of one failed browser login.
 *
 * Every placeholder "${name}" is replaced in one pass over the template, so a
 * value that itself contains a placeholder stays as written; a placeholder
 * without a value stays in the page as written. The texts are HTML-escaped;
 * the retry address must be an http or https URL and the web-socket port lie
 * in 1 to 65535, or nothing is filled. The style sheet goes into the page's
 * style element as it is, and must not close that element.
 */
class HUXGUI_EXPORT huxLoginErrorPage
{
public:
    QString css; //!< the text of ":/web/loginDialog.css"
    QString header;
    QString content;
    QString message1;
    QString message2;
    QString newUrl; //!< where the Retry button sends its GET request
    int websocketPort = 0;

    // The filled page; a null string with the reason in errorString when a
    // value is refused.
    QString fill(const QString &pageTemplate, QString *errorString = nullptr) const;
};
