#include "huxQtPng16Reader.h"

#include "huxAbstractProcessFactory.h"

#include <QDebug>
#include <QImage>
#include <QImageReader>
#include <cstring>

bool huxQtPng16Reader::registerProcess()
{
    return huxAbstractProcessFactory::instance()->registerProcess(
        processIdentifier(), [] { return new huxQtPng16Reader; });
}

QString huxQtPng16Reader::identifier() const
{
    return processIdentifier();
}

int huxQtPng16Reader::update()
{
    // the reader works through read(); as a step it has nothing to compute
    return 0;
}

QImageUShort huxQtPng16Reader::read(const QString &fileName)
{
    QImageReader reader(fileName, "png");
    // the size from the header, before a huge picture is decoded
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPixels) {
        qWarning() << "refusing" << fileName << "of" << size.width() << "x" << size.height()
                   << "pixels, more than the" << MaxPixels << "pixels read";
        return QImageUShort();
    }
    const QImage picture = reader.read();
    if (picture.isNull()) {
        qWarning() << "cannot read" << fileName << ":" << reader.errorString();
        return QImageUShort();
    }
    if (picture.format() != QImage::Format_Grayscale16) {
        qWarning() << fileName << "is not a 16-bit grey picture:" << picture.format();
        return QImageUShort();
    }
    QImageUShort image(picture.width(), picture.height());
    for (int y = 0; y < picture.height(); ++y)
        std::memcpy(image.scanLine(y), picture.constScanLine(y),
                    size_t(picture.width()) * sizeof(unsigned short));
    return image;
}
