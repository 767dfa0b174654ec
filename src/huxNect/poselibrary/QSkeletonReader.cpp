#include "QSkeletonReader.h"

#include "QImageUShort.h"
#include "huxNectLogging.h"
#include "huxPoseLibraryPayload.h"
#include "huxXmlHelper.h"

#include <QFile>
#include <QXmlStreamReader>

#include <utility>

class QSkeletonReaderPrivate
{
public:
    QScopedPointer<QFile> file;
    QScopedPointer<QXmlStreamReader> xmlReader;
    QSkeletonData data;
    // bytes the compressed images of the record being read may still inflate to
    qint64 inflationLeft = huxPoseLibraryPayload::recordInflationBudget;
};

namespace {
// Gives the record being read a full inflation budget, and gives it back when
// the record is done, so that an image read on its own has one too.
class RecordInflationBudget
{
public:
    explicit RecordInflationBudget(qint64 &inflationLeft)
        : m_inflationLeft(inflationLeft)
    {
        m_inflationLeft = huxPoseLibraryPayload::recordInflationBudget;
    }
    ~RecordInflationBudget() { m_inflationLeft = huxPoseLibraryPayload::recordInflationBudget; }
    Q_DISABLE_COPY(RecordInflationBudget)

private:
    qint64 &m_inflationLeft;
};

bool refuseImage(QXmlStreamReader &reader, const QString &why)
{
    qCWarning(lcHuxNect).noquote()
        << "pose library image" << reader.attributes().value(QStringLiteral("name")).toString()
        << "refused:" << why;
    reader.skipCurrentElement();
    return false;
}
// Appends `piece` as Latin-1, as QStringRef::toLatin1() converts it ('?' for
// what Latin-1 lacks), without a QByteArray of its own for every piece.
void appendLatin1(QByteArray &text, const QStringRef &piece)
{
    const int at = text.size();
    text.resize(at + piece.size());
    char *out = text.data() + at;
    const QChar *in = piece.unicode();
    for (int i = 0; i < piece.size(); ++i) {
        const ushort c = in[i].unicode();
        out[i] = c > 0xff ? '?' : char(c);
    }
}

// The text of the current element as Latin-1 bytes, read as
// QXmlStreamReader::readElementText() reads it (comments and processing
// instructions skipped, a child element an error), but converted piece by
// piece from the reader's own buffer instead of from a copy of the whole
// text: a payload's text runs to some hundred kilobytes.
QByteArray readBase64Text(QXmlStreamReader &reader)
{
    QByteArray text;
    for (;;) {
        switch (reader.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            appendLatin1(text, reader.text());
            break;
        case QXmlStreamReader::EndElement:
            return text;
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::Comment:
            break;
        default:
            if (!reader.hasError())
                reader.raiseError(QStringLiteral("Expected character data."));
            return text;
        }
    }
}
} // namespace

QSkeletonReader::QSkeletonReader()
    : d_ptr(new QSkeletonReaderPrivate)
{ }

QSkeletonReader::~QSkeletonReader() = default;

bool QSkeletonReader::open(const QString &path)
{
    Q_D(QSkeletonReader);
    d->xmlReader.reset();
    d->file.reset(new QFile(path));
    if (!d->file->open(QIODevice::ReadOnly)) {
        qCWarning(lcHuxNect) << "could not open pose library" << path << ":"
                             << d->file->errorString();
        d->file.reset();
        return false;
    }
    d->xmlReader.reset(new QXmlStreamReader(d->file.data()));
    huxXmlHelper::ensureStartElement(*d->xmlReader, QStringLiteral("poseLibrary"));
    return true;
}

bool QSkeletonReader::readNext()
{
    Q_D(QSkeletonReader);
    d->data = QSkeletonData();
    if (!d->xmlReader) {
        qCWarning(lcHuxNect) << "pose library reader has no open file";
        return false;
    }
    return unserializeSkeletonData(*d->xmlReader, d->data);
}

QSkeletonData QSkeletonReader::data() const
{
    Q_D(const QSkeletonReader);
    return d->data;
}

bool QSkeletonReader::unserializeSkeletonData(QXmlStreamReader &reader, QSkeletonData &data)
{
    if (!huxXmlHelper::ensureStartElement(reader, QStringLiteral("QSkeletonData")))
        return false;
    Q_D(QSkeletonReader);
    const RecordInflationBudget budget(d->inflationLeft);

    const QXmlStreamAttributes attributes = reader.attributes();
    bool ok = false;
    const uint id = locale().toUInt(attributes.value(QStringLiteral("id")), &ok);
    if (ok)
        data.setId(int(id));
    const qulonglong timeStamp =
        locale().toULongLong(attributes.value(QStringLiteral("timestamp")), &ok);
    if (ok)
        data.setTimeStamp(qint64(timeStamp));
    const QSkeletonData::Source source =
        sourceFromName(attributes.value(QStringLiteral("source")).toString(), &ok);
    if (ok)
        data.setSource(source);

    while (reader.readNextStartElement()) {
        const QStringRef element = reader.name();
        if (element == QLatin1String("QSkeletonDataPoint")) {
            const auto part =
                bodyPartFromName(reader.attributes().value(QStringLiteral("name")).toString());
            QSkeletonDataPoint point;
            if (!unserializeSkeletonDataPoint(reader, point))
                return false;
            data.setBodyPart(part, point);
        } else if (element == QLatin1String("QImageUShort")) {
            const QStringRef name = reader.attributes().value(QStringLiteral("name"));
            QImageUShort image;
            if (name == QLatin1String("DepthMap")) {
                if (unserializeQImageUShort(reader, image))
                    data.setDepthMap(image);
            } else if (name == QLatin1String("UserMap")) {
                if (unserializeQImageUShort(reader, image))
                    data.setUserMap(image);
            } else {
                reader.skipCurrentElement();
            }
        } else {
            reader.skipCurrentElement();
        }
    }
    // a record that breaks off or holds malformed XML is not a record
    if (reader.hasError()) {
        qCWarning(lcHuxNect) << "pose library record" << data.id()
                             << "refused:" << reader.errorString() << "at line"
                             << reader.lineNumber();
        return false;
    }
    return true;
}

bool QSkeletonReader::unserializeQImageUShort(QXmlStreamReader &reader, QImageUShort &image)
{
    if (!huxXmlHelper::ensureStartElement(reader, QStringLiteral("QImageUShort")))
        return false;
    const QXmlStreamAttributes attributes = reader.attributes();
    if (attributes.value(QStringLiteral("encoding")) != QLatin1String("base64"))
        return refuseImage(reader, QStringLiteral("encoding is not base64"));
    bool widthOk = false;
    bool heightOk = false;
    bool compressionOk = false;
    const int width = locale().toInt(attributes.value(QStringLiteral("width")), &widthOk);
    const int height = locale().toInt(attributes.value(QStringLiteral("height")), &heightOk);
    const int compression =
        locale().toInt(attributes.value(QStringLiteral("compression")), &compressionOk);
    if (!widthOk || !heightOk || !compressionOk || width <= 0 || height <= 0)
        return refuseImage(reader, QStringLiteral("bad width, height or compression"));
    const qint64 byteCount = qint64(width) * height * 2;
    if (byteCount > huxPoseLibraryPayload::maxByteCount)
        return refuseImage(reader, QStringLiteral("too large"));
    if (compression != 0) {
        Q_D(QSkeletonReader);
        if (byteCount > d->inflationLeft)
            return refuseImage(
                reader,
                QStringLiteral("its record's compressed images inflate beyond a depth and a "
                               "user map of %1 x %2 samples, the largest a recording holds")
                    .arg(huxPoseLibraryPayload::largestRecordedMapWidth)
                    .arg(huxPoseLibraryPayload::largestRecordedMapHeight));
        d->inflationLeft -= byteCount;
    }

    QByteArray text = readBase64Text(reader);
    if (reader.hasError())
        return false;
    return huxPoseLibraryPayload::decode(std::move(text), width, height, compression, image);
}

bool QSkeletonReader::unserializeSkeletonDataPoint(QXmlStreamReader &reader,
                                                   QSkeletonDataPoint &point)
{
    if (!huxXmlHelper::ensureStartElement(reader, QStringLiteral("QSkeletonDataPoint")))
        return false;
    const QXmlStreamAttributes attributes = reader.attributes();
    const auto number = [&](const char *name, bool *ok) {
        return locale().toDouble(attributes.value(QLatin1String(name)), ok);
    };
    bool ok = false;
    const double confidence = number("confidence", &ok);
    if (ok)
        point.setConfidence(confidence);

    bool xOk = false, yOk = false, zOk = false;
    const double posX = number("posX", &xOk);
    const double posY = number("posY", &yOk);
    if (xOk && yOk)
        point.setPos(QPointF(posX, posY));
    const double vecX = number("vecX", &xOk);
    const double vecY = number("vecY", &yOk);
    const double vecZ = number("vecZ", &zOk);
    if (xOk && yOk && zOk)
        point.setVec(QVector3D(float(vecX), float(vecY), float(vecZ)));

    reader.skipCurrentElement();
    return true;
}
