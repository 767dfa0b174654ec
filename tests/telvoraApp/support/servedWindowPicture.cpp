#include "servedWindowPicture.h"

#include "x11TestTools.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QtDebug>

using namespace testSupport;

double lumaPsnr(const QString &picturePath, const QString &referencePath,
                const QSize &referenceSize)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    const QString filter = QStringLiteral("[0:v]crop=%1:%2:0:0,format=yuv444p[a];"
                                          "[1:v]format=yuv444p[b];[a][b]psnr")
                               .arg(referenceSize.width())
                               .arg(referenceSize.height());
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 { QStringLiteral("-hide_banner"), QStringLiteral("-i"), picturePath,
                   QStringLiteral("-i"), referencePath, QStringLiteral("-filter_complex"), filter,
                   QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-") });
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
        return -1;
    static const QRegularExpression luma(QStringLiteral("PSNR y:([0-9.]+|inf)"));
    const QRegularExpressionMatch match = luma.match(QString::fromLocal8Bit(ffmpeg.readAll()));
    if (!match.hasMatch())
        return -1;
    return match.captured(1) == QLatin1String("inf") ? 1000.0 : match.captured(1).toDouble();
}

bool requestServedSnapshot(const QString &snapshotPath)
{
    QFile::remove(snapshotPath);
    QFile request(snapshotPath + QStringLiteral(".request"));
    if (!request.open(QIODevice::WriteOnly))
        return false;
    request.close();
    // the server removes the request once the picture is written
    QDeadlineTimer deadline(10000);
    while (QFile::exists(request.fileName()) && !deadline.hasExpired())
        QTest::qWait(50);
    return QFile::exists(snapshotPath);
}

QPoint servedControl(const QString &snapshotPath, const QString &text)
{
    QFile controls(snapshotPath + QStringLiteral(".controls"));
    if (!controls.open(QIODevice::ReadOnly | QIODevice::Text))
        return QPoint();
    // a line a control: "x y text"
    const QStringList lines = QString::fromUtf8(controls.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.section(QLatin1Char(' '), 2) == text)
            return QPoint(line.section(QLatin1Char(' '), 0, 0).toInt(),
                          line.section(QLatin1Char(' '), 1, 1).toInt());
    }
    return QPoint();
}

double servedWindowPsnr(qulonglong clientWindow, const QString &folder,
                        const QString &clientPicture, const QSize &servedSize)
{
    const QString served = QDir(folder).filePath(QStringLiteral("served.png"));
    const QString shown = QDir(folder).filePath(clientPicture);
    if (!requestServedSnapshot(served) || !grabWindow(clientWindow, shown)) {
        qWarning() << "No picture of the served or the client window";
        return -1;
    }
    const QSize servedPictureSize = QImage(served).size();
    const QSize shownPictureSize = QImage(shown).size();
    if (servedPictureSize != servedSize || shownPictureSize.width() < servedSize.width()) {
        qWarning() << "Served picture" << servedPictureSize << "client picture" << shownPictureSize
                   << "for a served window of" << servedSize;
        return -1;
    }
    return lumaPsnr(shown, served, servedSize);
}
