#pragma once

#include "QSkeletonData.h"
#include "huxNect_export.h"

#include <QList>
#include <QLocale>
#include <QString>

/*!
 * What the pose-library writer and reader share: the names of the body parts
 * and skeleton sources as they appear in the files, and the locale every
 * number is written and read with (C, without group separators), so that a
 * file reads the same on every machine.
 */
class HUXNECT_EXPORT QSkeletonSerialization
{
public:
    QSkeletonSerialization();
    virtual ~QSkeletonSerialization();

    // the 18 named body parts in ascending order (4 and 12 have no name)
    QList<QSkeletonData::BodyPartType> partList() const;
    // an empty string for an unnamed value
    QString nameFromBodyPart(const QSkeletonData::BodyPartType &type) const;
    // -1 for an unknown name
    QSkeletonData::BodyPartType bodyPartFromName(const QString &name) const;

protected:
    const QLocale &locale() const;
    // "ONI", "MS", or an empty string
    QString nameFromSource(const QSkeletonData::Source &source) const;
    // UnknownSource with *ok false for an unknown name; `ok` may be null
    QSkeletonData::Source sourceFromName(const QString &name, bool *ok = nullptr) const;

private:
    Q_DISABLE_COPY(QSkeletonSerialization)
    QLocale m_locale;
};
