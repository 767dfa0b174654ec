#pragma once

#include "VavodiAbstractController.h"
#include "huxAbstractFactory.h"
#include "huxNect_export.h"

#include <QList>
#include <QScopedPointer>
#include <QString>

template<typename Interface> class huxTypeRegistry;
class huxSingletonAccess;

/*!
 * The process-wide registry of skeleton-sensor controllers: sensor plug-ins
 * register a creator by type name when they load, the host lists the names
 * and creates the controller it wants.
 *
 * create() returns a new controller owned by the caller, named after its
 * class and a running number of this factory ("<class>0" for the first,
 * whatever its type), or null for an unknown name or a creator that made
 * nothing (the number is then not used up). A factory made again after
 * destroy() starts empty, counting from 0.
 *
 * Only instance() and destroy() are locked: register and create in the GUI
 * thread.
 */
class HUXNECT_EXPORT VavodiAbstractControllerFactory : public huxAbstractFactory
{
    Q_OBJECT
public:
    using Creator = VavodiAbstractController *(*)();

    //! The singleton, made on first call.
    static VavodiAbstractControllerFactory *instance();
    //! Deletes the singleton; a later instance() makes a new, empty one.
    static void destroy();
    static bool isSingletonNull();

    //! False, and nothing changes, when the name is taken or the creator null.
    bool registerControllerType(const QString &name, Creator creator);
    //! The registered type names, in no particular order.
    QList<QString> creators() const;

public slots:
    VavodiAbstractController *create(QString type);

protected:
    VavodiAbstractControllerFactory();
    ~VavodiAbstractControllerFactory() override;
    void destroyObject() override;

private:
    friend class huxSingletonAccess;
    QScopedPointer<huxTypeRegistry<VavodiAbstractController>> m_registry;
};
