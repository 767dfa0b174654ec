#pragma once

#include "huxAbstractFactory.h"
#include "huxAbstractVideoDecoder.h"
#include "telvoraCore_export.h"

#include <QList>
#include <QScopedPointer>
#include <QString>

template<typename Interface> class huxTypeRegistry;
class huxSingletonAccess;

/*!
 * The process-wide registry of video decoders by type name.
 *
 * Registration refuses a name already taken. create() returns a new object
 * owned by the caller, named after its class and this factory's running
 * number ("<class>0" for the first), or null for an unknown name.
 *
 * Only instance() and destroy() are locked: register every type before
 * any thread starts creating.
 */
class TELVORACORE_EXPORT huxAbstractVideoDecoderFactory : public huxAbstractFactory
{
    Q_OBJECT
public:
    using Creator = huxAbstractVideoDecoder *(*)();

    //! The type names of the hardware decoders the decoder plug-ins register.
    static constexpr char quickSyncDecoderType[] = "quickSyncDecoder";
    static constexpr char cudaDecoderType[] = "cudaVideoDecoder";

    //! The singleton, made on first call.
    static huxAbstractVideoDecoderFactory *instance();
    //! Deletes the singleton; a later instance() makes a new, empty one.
    static void destroy();
    static bool isSingletonNull();

    bool registerDecoderType(const QString &type, Creator creator);
    //! The registered type names, in no particular order.
    QList<QString> creators() const;

public slots:
    huxAbstractVideoDecoder *create(const QString &type);

protected:
    huxAbstractVideoDecoderFactory();
    ~huxAbstractVideoDecoderFactory() override;
    void destroyObject() override;

private:
    friend class huxSingletonAccess;
    QScopedPointer<huxTypeRegistry<huxAbstractVideoDecoder>> m_registry;
};
