#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>

/*!
 * Creator functions of one codec interface by type name: the state of a
 * codec factory. Objects are named after their class and a running number
 * shared by every registry of the same interface for the life of the
 * process. Not locked: registration happens before creation starts.
 */
template<typename Codec> class huxCodecTypeRegistry
{
public:
    using Creator = Codec *(*)();

    //! False when type is taken; the first registration stays.
    bool registerType(const QString &type, Creator creator)
    {
        if (!creator || m_creators.contains(type))
            return false;
        m_creators.insert(type, creator);
        return true;
    }

    //! A new object owned by the caller, or null when type is not registered.
    Codec *create(const QString &type) const
    {
        const Creator creator = m_creators.value(type);
        if (!creator)
            return nullptr;
        Codec *codec = creator();
        if (codec) {
            codec->setObjectName(QStringLiteral("%1%2")
                                     .arg(QLatin1String(codec->metaObject()->className()))
                                     .arg(s_runningNumber++));
        }
        return codec;
    }

    QList<QString> types() const { return m_creators.keys(); }

private:
    QHash<QString, Creator> m_creators;
    static inline unsigned int s_runningNumber = 0;
};
