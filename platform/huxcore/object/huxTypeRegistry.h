#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>

/*!
 * Creator functions of one interface by type name: the state of a factory
 * that makes objects by name (decoders, encoders, sensor controllers,
 * producers). Interface is a QObject class; create() names each object after
 * its class and a running number ("huxFooDecoder0" for the first), shared by
 * every registry of the same Interface for the life of the process.
 *
 * Not locked: a factory registers its types before any thread creates
 * objects, or locks around the registry itself.
 *
 * \code
 * huxTypeRegistry<huxAbstractVideoDecoder> registry;
 * registry.registerType(QStringLiteral("image"), [] () -> huxAbstractVideoDecoder * {
 *     return new qtImageVideoDecoder;
 * });
 * huxAbstractVideoDecoder *decoder = registry.create(QStringLiteral("image"));
 * \endcode
 */
template<typename Interface> class huxTypeRegistry
{
public:
    using Creator = Interface *(*)();
    enum Numbering { SharedByInterface, PerRegistry };

    explicit huxTypeRegistry(Numbering numbering = SharedByInterface)
        : m_numbering(numbering)
    { }

    //! False when creator is null or type is taken; the first registration stays.
    bool registerType(const QString &type, Creator creator)
    {
        if (!creator || m_creators.contains(type))
            return false;
        m_creators.insert(type, creator);
        return true;
    }

    //! A new object owned by the caller, or null when type is not registered.
    Interface *create(const QString &type) const
    {
        const Creator creator = m_creators.value(type);
        if (!creator)
            return nullptr;
        Interface *object = creator();
        if (object) {
            object->setObjectName(QStringLiteral("%1%2")
                                      .arg(QLatin1String(object->metaObject()->className()))
                                      .arg(nextNumber()));
        }
        return object;
    }

    //! The registered type names, in no particular order.
    QList<QString> types() const { return m_creators.keys(); }

private:
    unsigned int nextNumber() const
    {
        return m_numbering == PerRegistry ? m_runningNumber++ : s_runningNumber++;
    }

    QHash<QString, Creator> m_creators;
    Numbering m_numbering;
    mutable unsigned int m_runningNumber = 0;
    static inline unsigned int s_runningNumber = 0;
};
