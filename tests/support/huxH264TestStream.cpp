#include "huxH264TestStream.h"

#include "huxTestProgram.h"

#include <QDir>
#include <QFile>
#include <QtDebug>

namespace testSupport {

const uchar *huxH264TestStream::nv12Frame(int index) const
{
    const qsizetype frameBytes = qsizetype(size.width()) * size.height() * 3 / 2;
    return reinterpret_cast<const uchar *>(nv12Reference.constData()) + index * frameBytes;
}

int huxH264TestStream::sliceCount(const QByteArray &accessUnit)
{
    // a start code 00 00 01, then the NAL header: type 1 (slice) or 5 (IDR slice)
    const QByteArray startCode("\0\0\1", 3);
    int slices = 0;
    for (int at = accessUnit.indexOf(startCode); at >= 0 && at + 3 < accessUnit.size();
         at = accessUnit.indexOf(startCode, at + 3)) {
        const int type = accessUnit.at(at + 3) & 0x1F;
        slices += type == 1 || type == 5;
    }
    return slices;
}

huxH264TestStreamMaker::huxH264TestStreamMaker(const QString &folder, Reference reference,
                                               Keying keying)
    : m_folder(folder)
    , m_reference(reference)
    , m_keying(keying)
{ }

bool huxH264TestStreamMaker::runFfmpeg(const QStringList &arguments) const
{
    return runTool(QStringLiteral("ffmpeg"), QStringList { "-v", "error", "-y" } + arguments,
                   120000);
}

bool huxH264TestStreamMaker::make(const QString &name, const QSize &size, int frames,
                                  const QStringList &encoderOptions, huxH264TestStream *stream,
                                  const QString &source) const
{
    const QDir folder(m_folder);
    const QString pattern =
        QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(size.width()).arg(size.height());
    const QString h264 = folder.filePath(name + QStringLiteral(".h264"));
    QStringList keying;
    if (m_keying == Recoverable) {
        keying << QStringLiteral("-x264-params")
               << QStringLiteral("repeat-headers=1:keyint=%1:min-keyint=%1:scenecut=0")
                      .arg(keyFrameInterval);
    }
    if (!runFfmpeg(QStringList { "-f", "lavfi", "-i", source.isEmpty() ? pattern : source,
                                 "-frames:v", QString::number(frames), "-c:v", "libx264",
                                 "-pix_fmt", "yuv420p" }
                   + keying + encoderOptions + QStringList { h264 }))
        return false;

    // ffmpeg's image muxer writes each packet, one access unit, to a file of its own
    const QString units = folder.filePath(name + QStringLiteral("-%04d.au"));
    if (!runFfmpeg({ "-i", h264, "-c:v", "copy", "-f", "image2", units }))
        return false;
    const QString reference = folder.filePath(name + QStringLiteral(".reference"));
    if (m_reference == Nv12) {
        if (!runFfmpeg({ "-i", h264, "-f", "rawvideo", "-pix_fmt", "nv12", reference }))
            return false;
    } else if (m_reference != NoReference) {
        // without accurate rounding libswscale takes its unscaled converter,
        // which gives every pixel of a 2 x 2 block that block's chroma
        const QString scaling = m_reference == InterpolatedChroma
            ? QStringLiteral("bicubic+accurate_rnd+full_chroma_int+full_chroma_inp")
            : QStringLiteral("neighbor");
        if (!runFfmpeg({ "-i", h264, "-sws_flags", scaling, "-f", "rawvideo", "-pix_fmt", "bgra",
                         reference }))
            return false;
    }

    huxH264TestStream made;
    made.size = size;
    QFile whole(h264);
    if (!whole.open(QIODevice::ReadOnly))
        return false;
    made.bytes = whole.readAll();
    for (int i = 1;; ++i) {
        QFile unit(folder.filePath(QString::asprintf("%s-%04d.au", qPrintable(name), i)));
        if (!unit.open(QIODevice::ReadOnly))
            break;
        made.accessUnits.append(unit.readAll());
        made.accessUnitSizes.append(made.accessUnits.constLast().size());
    }
    QFile pictures(reference);
    if (m_reference != NoReference && !pictures.open(QIODevice::ReadOnly))
        return false;
    int references = 0;
    if (m_reference == Nv12) {
        made.nv12Reference = pictures.readAll();
        references =
            int(made.nv12Reference.size() / (qint64(size.width()) * size.height() * 3 / 2));
    } else if (m_reference != NoReference) {
        const qint64 pictureBytes = qint64(size.width()) * size.height() * 4;
        forever
        {
            const QByteArray bytes = pictures.read(pictureBytes);
            if (bytes.size() != pictureBytes)
                break;
            made.reference.append(QImage(reinterpret_cast<const uchar *>(bytes.constData()),
                                         size.width(), size.height(), QImage::Format_ARGB32)
                                      .copy());
        }
        references = made.reference.size();
    }
    const int expectedReferences = m_reference == NoReference ? 0 : frames;
    if (made.accessUnits.size() != frames || references != expectedReferences) {
        qWarning() << name << ": ffmpeg made" << made.accessUnits.size() << "access units and"
                   << references << "pictures of" << frames;
        return false;
    }
    *stream = made;
    return true;
}

} // namespace testSupport
