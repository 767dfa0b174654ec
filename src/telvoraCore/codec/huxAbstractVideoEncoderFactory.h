#pragma once

#include "huxAbstractFactory.h"
#include "huxAbstractVideoEncoder.h"
#include "telvoraCore_export.h"

#include <QList>
#include <QScopedPointer>
#include <QString>

template<typename Interface> class huxTypeRegistry;
class huxSingletonAccess;

/*!
 * The process-wide registry of video encoders by type name.
 *
 * Registration refuses a name already taken. create() returns a new object
 * owned by the caller, named after its class and this factory's running
 * number ("<class>0" for the first), or null for an unknown name.
 *
 * Only instance() and destroy() are locked: register every type before
 * any thread starts creating.
 */
class TELVORACORE_EXPORT huxAbstractVideoEncoderFactory : public huxAbstractFactory
{
    Q_OBJECT
public:
    using Creator = huxAbstractVideoEncoder *(*)();

    //! The singleton, made on first call.
    static huxAbstractVideoEncoderFactory *instance();
    //! Deletes the singleton; a later instance() makes a new, empty one.
    static void destroy();
    static bool isSingletonNull();

    bool registerEncoderType(const QString &type, Creator creator);
    //! The registered type names, in no particular order.
    QList<QString> creators() const;
    //! Empty for a registered type and for the empty type (the built-in image
    //! encoder); else a sentence for a command line's user naming the known types.
    QString unknownTypeError(const QString &type) const;

public slots:
    huxAbstractVideoEncoder *create(const QString &type);

protected:
    huxAbstractVideoEncoderFactory();
    ~huxAbstractVideoEncoderFactory() override;
    void destroyObject() override;

private:
    friend class huxSingletonAccess;
    QScopedPointer<huxTypeRegistry<huxAbstractVideoEncoder>> m_registry;
};
