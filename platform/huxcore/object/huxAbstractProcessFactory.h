#pragma once

#include "huxAbstractFactory.h"
#include "huxSmartPointer.h"
#include "huxcore_export.h"

#include <QScopedPointer>
#include <functional>

class huxAbstractProcess;
class huxAbstractProcessFactoryPrivate;
class huxSingletonAccess;

/*!
 * The process-wide registry of processing steps by identifier. It starts
 * with the framework's own processes ("huxProcessDicomDirParser"); plug-ins
 * (and tests) register a creator for each identifier they provide; callers
 * create processes by identifier and own what they get.
 */
class HUXCORE_EXPORT huxAbstractProcessFactory : public huxAbstractFactory
{
    Q_OBJECT
public:
    using Creator = std::function<huxAbstractProcess *()>;

    // created on first use; never null
    static huxAbstractProcessFactory *instance();
    static void destroy();
    static bool isSingletonNull();

    // false (and nothing changes) when the identifier is taken or the creator empty
    bool registerProcess(const QString &identifier, const Creator &creator);
    bool isRegistered(const QString &identifier) const;
    QStringList identifiers() const;

    // a new process owned by the caller, or null for an unknown identifier
    huxAbstractProcess *create(const QString &identifier) const;
    // the same, held by a smart pointer that deletes it with its last copy
    huxSmartPointer<huxAbstractProcess> createSmartPointer(const QString &identifier) const;

    void destroyObject() override;

private:
    friend class huxSingletonAccess;
    huxAbstractProcessFactory();
    ~huxAbstractProcessFactory() override;

    Q_DECLARE_PRIVATE(huxAbstractProcessFactory)
    QScopedPointer<huxAbstractProcessFactoryPrivate> d_ptr;
};
