#include "h264TestStream.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtDebug>

h264TestStreamMaker::h264TestStreamMaker(const QString &folder, Reference reference)
    : m_folder(folder)
    , m_reference(reference)
{ }

bool h264TestStreamMaker::runFfmpeg(const QStringList &arguments) const
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList { "-v", "error", "-y" } + arguments);
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0) {
        qWarning() << "ffmpeg failed:" << arguments << ffmpeg.errorString()
                   << ffmpeg.readAllStandardError();
        return false;
    }
    return true;
}

bool h264TestStreamMaker::make(const QString &name, const QSize &size, int frames,
                               const QStringList &encoderOptions, h264TestStream *stream,
                               const QString &source) const
{
    const QDir folder(m_folder);
    const QString pattern =
        QStringLiteral("testsrc2=size=%1x%2:rate=25").arg(size.width()).arg(size.height());
    const QString h264 = folder.filePath(name + QStringLiteral(".h264"));
    const QString x264Options =
        QStringLiteral("repeat-headers=1:keyint=%1:min-keyint=%1:scenecut=0").arg(keyFrameInterval);
    if (!runFfmpeg(QStringList { "-f", "lavfi", "-i", source.isEmpty() ? pattern : source,
                                 "-frames:v", QString::number(frames), "-c:v", "libx264",
                                 "-pix_fmt", "yuv420p", "-x264-params", x264Options }
                   + encoderOptions + QStringList { h264 }))
        return false;

    // ffmpeg's image muxer writes each packet, one access unit, to a file of its own
    const QString units = folder.filePath(name + QStringLiteral("-%04d.au"));
    if (!runFfmpeg({ "-i", h264, "-c:v", "copy", "-f", "image2", units }))
        return false;
    // without accurate rounding libswscale takes its unscaled converter,
    // which gives every pixel of a 2 x 2 block that block's chroma
    const QString scaling = m_reference == InterpolatedChroma
        ? QStringLiteral("bicubic+accurate_rnd+full_chroma_int+full_chroma_inp")
        : QStringLiteral("neighbor");
    const QString reference = folder.filePath(name + QStringLiteral(".bgra"));
    if (m_reference != NoReference
        && !runFfmpeg(
            { "-i", h264, "-sws_flags", scaling, "-f", "rawvideo", "-pix_fmt", "bgra", reference }))
        return false;

    h264TestStream made;
    made.size = size;
    for (int i = 1;; ++i) {
        QFile unit(folder.filePath(QString::asprintf("%s-%04d.au", qPrintable(name), i)));
        if (!unit.open(QIODevice::ReadOnly))
            break;
        made.accessUnits.append(unit.readAll());
    }
    QFile pictures(reference);
    if (m_reference != NoReference && !pictures.open(QIODevice::ReadOnly))
        return false;
    const qint64 pictureBytes = qint64(size.width()) * size.height() * 4;
    while (pictures.isOpen()) {
        const QByteArray bytes = pictures.read(pictureBytes);
        if (bytes.size() != pictureBytes)
            break;
        made.reference.append(QImage(reinterpret_cast<const uchar *>(bytes.constData()),
                                     size.width(), size.height(), QImage::Format_ARGB32)
                                  .copy());
    }
    const int references = m_reference == NoReference ? 0 : frames;
    if (made.accessUnits.size() != frames || made.reference.size() != references) {
        qWarning() << name << ": ffmpeg made" << made.accessUnits.size() << "access units and"
                   << made.reference.size() << "pictures of" << frames;
        return false;
    }
    *stream = made;
    return true;
}
