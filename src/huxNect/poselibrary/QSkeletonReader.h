#pragma once

#include "QSkeletonSerialization.h"

#include <QScopedPointer>

class QImageUShort;
class QSkeletonDataPoint;
class QXmlStreamReader;
class QSkeletonReaderPrivate;

/*!
 * Reads the records of a pose library one by one:
 *
 *     QSkeletonReader reader;
 *     if (reader.open(path))
 *         while (reader.readNext())
 *             use(reader.data());
 *
 * Records may stand inside wrapper elements. Bad numbers leave their fields
 * unset, unknown elements are skipped, and an image whose encoding, size or
 * payload is wrong is not set; a record that breaks off or whose XML is
 * malformed is refused. An image holds 8192 x 8192 samples at most. The
 * compressed images of one record inflate to a depth map and a user map of
 * the largest a recording holds (1280 x 1024 samples) at most; those beyond
 * are not set. Reading a record thus inflates at most what a recorded frame
 * does, and a file at most what a recording of as many frames does,
 * whatever it holds.
 */
class HUXNECT_EXPORT QSkeletonReader : public QSkeletonSerialization
{
public:
    QSkeletonReader();
    ~QSkeletonReader() override;

    // false when the file cannot be opened for reading
    bool open(const QString &path);
    // the next record into data(): false at the end of the library, for a
    // refused record, or without an open file
    bool readNext();
    QSkeletonData data() const;

protected:
    bool unserializeSkeletonData(QXmlStreamReader &reader, QSkeletonData &data);
    bool unserializeQImageUShort(QXmlStreamReader &reader, QImageUShort &image);
    bool unserializeSkeletonDataPoint(QXmlStreamReader &reader, QSkeletonDataPoint &point);

private:
    Q_DECLARE_PRIVATE(QSkeletonReader)
    QScopedPointer<QSkeletonReaderPrivate> d_ptr;
};
