#include "huxTestPictures.h"

#include "huxTestProgram.h"

#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <cmath>
#include <cstring>
#include <limits>

namespace testSupport {

double psnr(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 0.;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    double squaredError = 0.;
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            const int dr = qRed(l[x]) - qRed(r[x]);
            const int dg = qGreen(l[x]) - qGreen(r[x]);
            const int db = qBlue(l[x]) - qBlue(r[x]);
            squaredError += dr * dr + dg * dg + db * db;
        }
    }
    if (squaredError == 0.)
        return std::numeric_limits<double>::infinity();
    const double meanSquaredError = squaredError / (3. * left.width() * left.height());
    return 10. * std::log10(255. * 255. / meanSquaredError);
}

QImage testPattern(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] =
                qRgb(x * 255 / qMax(1, size.width() - 1), y * 255 / qMax(1, size.height() - 1),
                     (x + y) * 127 / qMax(1, size.width() + size.height()) + 64);
    }
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(size.width() / 4, size.height() / 4), size / 4), Qt::white);
    painter.fillRect(QRect(QPoint(size.width() / 2, size.height() / 2), size / 5), Qt::darkBlue);
    return image;
}

QImage noisePicture(const QSize &size, quint32 seed)
{
    QImage image(size, QImage::Format_ARGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y)
        random.fillRange(reinterpret_cast<quint32 *>(image.scanLine(y)), size.width());
    return image;
}

QImage textureReadBack(const QImage &texels, const QSize &pictureSize, bool upsideDown)
{
    const QImage rows = texels.convertToFormat(QImage::Format_ARGB32);
    QImage expected(pictureSize, QImage::Format_ARGB32);
    expected.fill(0);
    const int width = qMin(rows.width(), pictureSize.width());
    for (int row = 0; row < qMin(rows.height(), pictureSize.height()); ++row) {
        const int line = upsideDown ? pictureSize.height() - 1 - row : row;
        std::memcpy(expected.scanLine(line), rows.constScanLine(row), std::size_t(width) * 4);
    }
    return expected;
}

QByteArray cjpeg(const QImage &image, const QStringList &options, const QString &folder)
{
    const bool grey = image.format() == QImage::Format_Grayscale8;
    QTemporaryFile input(folder + QStringLiteral("/cjpeg-XXXXXX") + (grey ? ".pgm" : ".ppm"));
    QTemporaryFile output(folder + QStringLiteral("/cjpeg-XXXXXX.jpg"));
    if (!input.open() || !output.open() || !image.save(&input, grey ? "PGM" : "PPM"))
        return QByteArray();
    input.close();
    if (!runTool(QStringLiteral("cjpeg"),
                 options + QStringList { "-outfile", output.fileName(), input.fileName() }))
        return QByteArray();
    QFile written(output.fileName());
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

} // namespace testSupport
