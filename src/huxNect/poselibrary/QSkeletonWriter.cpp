#include "QSkeletonWriter.h"

#include "QImageUShort.h"
#include "huxNectLogging.h"
#include "huxPoseLibraryPayload.h"
#include "huxXmlHelper.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTextCodec>
#include <QXmlStreamWriter>

namespace {
// the compression level of the depth and user maps in a record
constexpr int mapCompression = 4;

bool hasValidSize(const QImageUShort &image)
{
    return !image.isNull() && image.size().isValid();
}

// Writes Base64 text (with its line breaks) as an element's content, or the
// next piece of it. Such text needs no escaping and is the same in UTF-8 as
// in Latin-1, so when the writer puts UTF-8 into a device the bytes go to the
// device as they are, once the writer has closed the start tag. This spares
// the writer's character by character escaping and encoding of a payload of
// some hundred kilobytes, and three copies of it.
void writeBase64Text(QXmlStreamWriter &writer, const QByteArray &text)
{
    constexpr int utf8Mib = 106;
    QIODevice *device = writer.device();
    const QTextCodec *codec = writer.codec();
    if (!device || !codec || codec->mibEnum() != utf8Mib || writer.hasError()) {
        writer.writeCharacters(QString::fromLatin1(text));
        return;
    }
    writer.writeCharacters(QString()); // completes the start tag
    if (device->write(text) != text.size())
        qCWarning(lcHuxNect) << "could not write a pose library payload:" << device->errorString();
}
} // namespace

class QSkeletonWriterPrivate
{
public:
    // completes the open library, if any, and closes its file
    void close();

    QScopedPointer<QFile> file;
    QScopedPointer<QXmlStreamWriter> xmlWriter;
    bool includeDepthMap = false;
    bool includeUserMap = false;
};

void QSkeletonWriterPrivate::close()
{
    if (xmlWriter) {
        // the root, when callers closed their own wrapper elements
        xmlWriter->writeEndElement();
        xmlWriter->writeEndDocument();
        if (xmlWriter->hasError())
            qCWarning(lcHuxNect) << "could not write pose library" << file->fileName() << ":"
                                 << file->errorString();
    }
    xmlWriter.reset();
    if (file)
        file->close();
    file.reset();
}

QSkeletonWriter::QSkeletonWriter()
    : d_ptr(new QSkeletonWriterPrivate)
{ }

QSkeletonWriter::~QSkeletonWriter()
{
    Q_D(QSkeletonWriter);
    d->close();
}

bool QSkeletonWriter::open(const QString &path, bool readWrite)
{
    Q_D(QSkeletonWriter);
    d->close();
    QScopedPointer<QFile> file(new QFile(path));
    const QIODevice::OpenMode mode =
        (readWrite ? QIODevice::ReadWrite : QIODevice::WriteOnly) | QIODevice::Truncate;
    if (!file->open(mode)) {
        qCWarning(lcHuxNect) << "could not open pose library" << path
                             << "for writing:" << file->errorString();
        return false;
    }
    d->file.swap(file);
    d->xmlWriter.reset(new QXmlStreamWriter(d->file.data()));
    d->xmlWriter->setAutoFormatting(true);
    d->xmlWriter->setAutoFormattingIndent(1);
    d->xmlWriter->writeStartDocument();
    d->xmlWriter->writeStartElement(QStringLiteral("poseLibrary"));
    return true;
}

void QSkeletonWriter::serializeQSkeletonData(const QSkeletonData &data)
{
    Q_D(QSkeletonWriter);
    if (!d->xmlWriter) {
        qCWarning(lcHuxNect) << "pose library writer has no open file: record" << data.id()
                             << "not written";
        return;
    }
    serializeQSkeletonData(*d->xmlWriter, data);
}

void QSkeletonWriter::serializeQSkeletonData(QXmlStreamWriter &writer, const QSkeletonData &data)
{
    Q_D(QSkeletonWriter);
    huxXmlHelper::ScopedXmlElement record(writer, QStringLiteral("QSkeletonData"));
    writer.writeAttribute(QStringLiteral("id"), locale().toString(data.id()));
    writer.writeAttribute(QStringLiteral("timestamp"), locale().toString(data.timeStamp()));
    writer.writeAttribute(QStringLiteral("source"), nameFromSource(data.source()));

    const auto joints = data.bodyParts();
    for (const QSkeletonData::BodyPartType part : partList()) {
        if (joints.contains(part))
            serializeQSkeletonDataPoint(writer, data.bodyPart(part), nameFromBodyPart(part));
    }
    const QImageUShort depthMap = data.depthMap();
    if (d->includeDepthMap && hasValidSize(depthMap))
        serializeQImageUShort(writer, depthMap, QStringLiteral("DepthMap"), mapCompression);
    const QImageUShort userMap = data.userMap();
    if (d->includeUserMap && hasValidSize(userMap))
        serializeQImageUShort(writer, userMap, QStringLiteral("UserMap"), mapCompression);
}

void QSkeletonWriter::serializeQImageUShort(QXmlStreamWriter &writer, const QImageUShort &image,
                                            const QString &name, int compression)
{
    huxXmlHelper::ScopedXmlElement element(writer, QStringLiteral("QImageUShort"));
    writer.writeAttribute(QStringLiteral("name"), name);
    writer.writeAttribute(QStringLiteral("encoding"), QStringLiteral("base64"));
    writer.writeAttribute(QStringLiteral("compression"), locale().toString(compression));
    writer.writeAttribute(QStringLiteral("width"), locale().toString(image.size().width()));
    writer.writeAttribute(QStringLiteral("height"), locale().toString(image.size().height()));
    if (hasValidSize(image))
        huxPoseLibraryPayload::encode(image, compression, [&writer](const QByteArray &text) {
            writeBase64Text(writer, text);
        });
}

void QSkeletonWriter::serializeQImage(QXmlStreamWriter &writer, const QImage &image,
                                      const QString &name, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        qCWarning(lcHuxNect) << "could not save picture" << name << "as" << format;

    huxXmlHelper::ScopedXmlElement element(writer, QStringLiteral("QImage"));
    writer.writeAttribute(QStringLiteral("name"), name);
    writer.writeAttribute(QStringLiteral("encoding"), QStringLiteral("base64"));
    writer.writeAttribute(QStringLiteral("format"), QString::fromLatin1(format));
    writer.writeAttribute(QStringLiteral("quality"), locale().toString(quality));
    writeBase64Text(writer, huxPoseLibraryPayload::toBase64Lines(bytes));
}

void QSkeletonWriter::serializeQSkeletonDataPoint(QXmlStreamWriter &writer,
                                                  const QSkeletonDataPoint &point,
                                                  const QString &name)
{
    const auto number = [this](double value) {
        return locale().toString(value, 'g', 6);
    };
    writer.writeEmptyElement(QStringLiteral("QSkeletonDataPoint"));
    writer.writeAttribute(QStringLiteral("name"), name);
    writer.writeAttribute(QStringLiteral("confidence"), number(point.confidence()));
    writer.writeAttribute(QStringLiteral("posX"), number(point.pos().x()));
    writer.writeAttribute(QStringLiteral("posY"), number(point.pos().y()));
    writer.writeAttribute(QStringLiteral("vecX"), number(double(point.vec().x())));
    writer.writeAttribute(QStringLiteral("vecY"), number(double(point.vec().y())));
    writer.writeAttribute(QStringLiteral("vecZ"), number(double(point.vec().z())));
}

void QSkeletonWriter::setIncludeDepthMap(bool include)
{
    Q_D(QSkeletonWriter);
    d->includeDepthMap = include;
}

void QSkeletonWriter::setIncludeUserMap(bool include)
{
    Q_D(QSkeletonWriter);
    d->includeUserMap = include;
}

QXmlStreamWriter *QSkeletonWriter::xmlWriter()
{
    Q_D(QSkeletonWriter);
    return d->xmlWriter.data();
}
