#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxcore API. It may change without notice.
//

#include "huxAbstractProcessFactory.h"
#include "huxcore_export.h"

#include <QString>
#include <QVector>

/*!
 * A process that huxcore itself provides, registered from the folder that
 * implements it, so that the process factory names none of them. The folder
 * keeps one registration at namespace scope in a source of its own:
 *
 * \code
 * namespace {
 * const huxProcessRegistration registration(huxFooProcess::processIdentifier(),
 *                                           [] { return new huxFooProcess; });
 * }
 * \endcode
 *
 * Registrations are made while the library loads, before anybody can ask for
 * the factory; every factory made afterwards (the first instance(), and the
 * next one after destroy()) starts with all of them, the first registration
 * of an identifier winning. Plug-ins and tests, which come later, call
 * huxAbstractProcessFactory::registerProcess() instead.
 *
 * huxcore is a shared library linked from its object files, so every
 * registration is linked in and runs when the library loads. In a static
 * archive the linker would drop the objects that nothing references, and
 * these registrations with them.
 */
class HUXCORE_TEST_EXPORT huxProcessRegistration
{
public:
    struct Entry
    {
        QString identifier;
        huxAbstractProcessFactory::Creator creator;
    };

    huxProcessRegistration(const QString &identifier,
                           const huxAbstractProcessFactory::Creator &creator);

    //! Every registration made so far, in the order they were made.
    static QVector<Entry> entries();
};
