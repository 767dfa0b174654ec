#include "QSkeletonSerialization.h"

#include <QHash>

namespace {
struct NameTables
{
    QList<QSkeletonData::BodyPartType> parts;
    QHash<int, QString> partNames;
    QHash<QString, QSkeletonData::BodyPartType> partsByName;
    QHash<int, QString> sourceNames;
    QHash<QString, QSkeletonData::Source> sourcesByName;
};

const NameTables &nameTables()
{
    // built once, by whichever thread asks first
    static const NameTables tables = [] {
        using S = QSkeletonData;
        const QList<QPair<S::BodyPartType, QString>> parts = {
            { S::Head, QStringLiteral("Head") },
            { S::Neck, QStringLiteral("Neck") },
            { S::Torso, QStringLiteral("Torso") },
            { S::LeftCenteredHand, QStringLiteral("LeftCenteredHand") },
            { S::LeftFingerTip, QStringLiteral("LeftFingerTip") },
            { S::LeftHand, QStringLiteral("LeftHand") },
            { S::LeftWrist, QStringLiteral("LeftWrist") },
            { S::LeftElbow, QStringLiteral("LeftElbow") },
            { S::LeftShoulder, QStringLiteral("LeftShoulder") },
            { S::LeftHip, QStringLiteral("LeftHip") },
            { S::RightCenteredHand, QStringLiteral("RightCenteredHand") },
            { S::RightFingerTip, QStringLiteral("RightFingerTip") },
            { S::RightHand, QStringLiteral("RightHand") },
            { S::RightWrist, QStringLiteral("RightWrist") },
            { S::RightElbow, QStringLiteral("RightElbow") },
            { S::RightShoulder, QStringLiteral("RightShoulder") },
            { S::RightHip, QStringLiteral("RightHip") },
            { S::CenterOfMass, QStringLiteral("CenterOfMass") },
        };
        NameTables t;
        for (const auto &part : parts) {
            t.parts.append(part.first);
            t.partNames.insert(part.first, part.second);
            t.partsByName.insert(part.second, part.first);
        }
        t.sourceNames = { { S::ONI, QStringLiteral("ONI") }, { S::MS, QStringLiteral("MS") } };
        t.sourcesByName = { { QStringLiteral("ONI"), S::ONI }, { QStringLiteral("MS"), S::MS } };
        return t;
    }();
    return tables;
}
} // namespace

QSkeletonSerialization::QSkeletonSerialization()
    : m_locale(QLocale::C, QLocale::AnyCountry)
{
    m_locale.setNumberOptions(QLocale::OmitGroupSeparator);
    nameTables();
}

QSkeletonSerialization::~QSkeletonSerialization() = default;

QList<QSkeletonData::BodyPartType> QSkeletonSerialization::partList() const
{
    return nameTables().parts;
}

QString QSkeletonSerialization::nameFromBodyPart(const QSkeletonData::BodyPartType &type) const
{
    return nameTables().partNames.value(type);
}

QSkeletonData::BodyPartType QSkeletonSerialization::bodyPartFromName(const QString &name) const
{
    return nameTables().partsByName.value(name, QSkeletonData::BodyPartType(-1));
}

const QLocale &QSkeletonSerialization::locale() const
{
    return m_locale;
}

QString QSkeletonSerialization::nameFromSource(const QSkeletonData::Source &source) const
{
    return nameTables().sourceNames.value(source);
}

QSkeletonData::Source QSkeletonSerialization::sourceFromName(const QString &name, bool *ok) const
{
    const auto &names = nameTables().sourcesByName;
    const auto found = names.constFind(name);
    if (ok)
        *ok = found != names.constEnd();
    return found != names.constEnd() ? *found : QSkeletonData::UnknownSource;
}
