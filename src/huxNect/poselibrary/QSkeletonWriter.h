#pragma once

#include "QSkeletonSerialization.h"

#include <QScopedPointer>

class QImage;
class QImageUShort;
class QSkeletonDataPoint;
class QXmlStreamWriter;
class QSkeletonWriterPrivate;

/*!
 * Writes skeleton frames into a pose library: an XML file whose root element
 * "poseLibrary" holds one "QSkeletonData" record per frame, with its joints
 * and, when asked for, its depth and user maps.
 *
 *     QSkeletonWriter writer;
 *     writer.setIncludeDepthMap(true);
 *     if (writer.open(path, false))
 *         writer.serializeQSkeletonData(frame);
 *     // destroying the writer closes the root element and the file
 *
 * A writer without a file (open() failed or was not called) refuses to
 * write records and warns.
 */
class HUXNECT_EXPORT QSkeletonWriter : public QSkeletonSerialization
{
public:
    QSkeletonWriter();
    ~QSkeletonWriter() override;

    // Starts a new library at `path`, replacing any earlier content of the
    // file; the file is also readable when `readWrite` is true. An earlier
    // library of this writer is completed and closed first. False when the
    // file cannot be opened; the writer then has no stream.
    bool open(const QString &path, bool readWrite);

    void serializeQSkeletonData(const QSkeletonData &data);
    void serializeQSkeletonData(QXmlStreamWriter &writer, const QSkeletonData &data);
    void serializeQImageUShort(QXmlStreamWriter &writer, const QImageUShort &image,
                               const QString &name, int compression);
    // the picture as saved by QImage::save in `format` and `quality`
    void serializeQImage(QXmlStreamWriter &writer, const QImage &image, const QString &name,
                         const char *format, int quality);

    void setIncludeDepthMap(bool include);
    void setIncludeUserMap(bool include);

    // the stream of the open file, for wrapper elements around records;
    // null before a successful open()
    QXmlStreamWriter *xmlWriter();

protected:
    void serializeQSkeletonDataPoint(QXmlStreamWriter &writer, const QSkeletonDataPoint &point,
                                     const QString &name);

private:
    Q_DECLARE_PRIVATE(QSkeletonWriter)
    QScopedPointer<QSkeletonWriterPrivate> d_ptr;
};
