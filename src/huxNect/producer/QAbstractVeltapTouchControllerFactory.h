#pragma once

#include "QAbstractVeltapTouchController.h"
#include "huxAbstractFactory.h"
#include "huxNect_export.h"

#include <QList>
#include <QScopedPointer>
#include <QString>

template<typename Interface> class huxTypeRegistry;
class huxSingletonAccess;

/*!
 * The process-wide registry of finger-hover producer types: sensor plug-ins
 * register a creator by type name, hosts create producers by that name.
 *
 * create() returns a new producer owned by the caller, named after its class
 * and a running number shared by every type ("<class>0" for the first), or
 * null for an unknown name or a creator that made nothing (the number is
 * then not used up).
 *
 * Only instance() and destroy() are locked: register every type before any
 * thread starts creating.
 */
class HUXNECT_EXPORT QAbstractVeltapTouchControllerFactory : public huxAbstractFactory
{
    Q_OBJECT
public:
    using Creator = QAbstractVeltapTouchController *(*)();

    //! The singleton, made on first call.
    static QAbstractVeltapTouchControllerFactory *instance();
    //! Deletes the singleton; a later instance() makes a new, empty one.
    static void destroy();
    static bool isSingletonNull();

    //! False, and nothing changes, when the name is taken or the creator null.
    bool registerControllerType(const QString &name, Creator creator);
    //! The registered type names, in no particular order.
    QList<QString> creators() const;

public slots:
    QAbstractVeltapTouchController *create(const QString &type);

protected:
    QAbstractVeltapTouchControllerFactory();
    ~QAbstractVeltapTouchControllerFactory() override;
    void destroyObject() override;

private:
    friend class huxSingletonAccess;
    QScopedPointer<huxTypeRegistry<QAbstractVeltapTouchController>> m_registry;
};
