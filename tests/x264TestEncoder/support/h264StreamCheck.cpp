#include "h264StreamCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtDebug>

namespace {

QString writeStream(const QString &folder, const QList<QByteArray> &accessUnits)
{
    const QString path = QDir(folder).filePath(QStringLiteral("stream.h264"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    for (const QByteArray &unit : accessUnits)
        file.write(unit);
    return path;
}

// Standard output of a tool that ran to a good end; null otherwise.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning() << program << "failed:" << process.errorString()
                   << process.readAllStandardError();
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

} // namespace

namespace h264StreamCheck {

QList<int> nalUnitTypes(const QByteArray &accessUnit)
{
    QList<int> types;
    for (int i = 0; i + 3 < accessUnit.size(); ++i) {
        if (accessUnit.at(i) == 0 && accessUnit.at(i + 1) == 0 && accessUnit.at(i + 2) == 1) {
            types.append(accessUnit.at(i + 3) & 0x1F);
            i += 3;
        }
    }
    return types;
}

QList<probedFrame> probe(const QString &folder, const QList<QByteArray> &accessUnits)
{
    const QString path = writeStream(folder, accessUnits);
    const QByteArray output = run(QStringLiteral("ffprobe"),
                                  { "-v", "error", "-f", "h264", "-show_entries",
                                    "frame=key_frame,pict_type", "-of", "flat", path });
    // lines such as: frames.frame.3.key_frame=0 and frames.frame.3.pict_type="P"
    QList<probedFrame> frames;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> parts = line.split('=');
        const QList<QByteArray> names = parts.value(0).split('.');
        if (parts.size() != 2 || names.size() != 4)
            continue;
        const int index = names.at(2).toInt();
        while (frames.size() <= index)
            frames.append(probedFrame());
        const QByteArray value = parts.at(1);
        if (names.at(3) == "key_frame")
            frames[index].keyFrame = value == "1";
        else if (names.at(3) == "pict_type")
            frames[index].pictureType = QString::fromLatin1(value).remove(QLatin1Char('"'));
    }
    return frames;
}

QList<QImage> decode(const QString &folder, const QList<QByteArray> &accessUnits, const QSize &size)
{
    const QString path = writeStream(folder, accessUnits);
    const QByteArray pixels =
        run(QStringLiteral("ffmpeg"),
            { "-v", "error", "-f", "h264", "-i", path, "-f", "rawvideo", "-pix_fmt", "bgra", "-" });
    const int pictureBytes = size.width() * size.height() * 4;
    QList<QImage> pictures;
    for (int offset = 0; offset + pictureBytes <= pixels.size(); offset += pictureBytes)
        pictures.append(QImage(reinterpret_cast<const uchar *>(pixels.constData()) + offset,
                               size.width(), size.height(), QImage::Format_ARGB32)
                            .copy());
    return pictures;
}

} // namespace h264StreamCheck
