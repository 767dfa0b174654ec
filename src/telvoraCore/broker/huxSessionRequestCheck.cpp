#include "huxSessionRequestCheck.h"

#include <QRegularExpression>
#include <QtMath>

namespace {

const QString dpiKey = QStringLiteral("dpi");
const QString screenSizeKey = QStringLiteral("screen-size");

bool isSide(qint64 side)
{
    return side >= 1 && side <= huxSessionRequestCheck::LongestSide;
}

} // namespace

huxSessionRequestCheck::huxSessionRequestCheck(qint64 maxPixels)
    : m_maxPixels(maxPixels)
{ }

QString huxSessionRequestCheck::refusal(const QSize &clientSize,
                                        const QMap<QString, QVariant> &options) const
{
    QString why = sizeRefusal(clientSize);
    if (why.isEmpty() && options.contains(dpiKey))
        why = dpiRefusal(options.value(dpiKey));
    if (why.isEmpty() && options.contains(screenSizeKey))
        why = screenSizeRefusal(options.value(screenSizeKey));
    return why;
}

QString huxSessionRequestCheck::sizeRefusal(const QSize &clientSize) const
{
    const QString size = QStringLiteral("%1x%2").arg(clientSize.width()).arg(clientSize.height());
    if (!isSide(clientSize.width()) || !isSide(clientSize.height()))
        return QStringLiteral("Session size %1 is out of range: each side must be 1 to %2 pixels")
            .arg(size)
            .arg(LongestSide);
    if (qint64(clientSize.width()) * clientSize.height() > m_maxPixels)
        return QStringLiteral("Session size %1 is larger than this broker serves (at most %2 "
                              "pixels)")
            .arg(size)
            .arg(m_maxPixels);
    return QString();
}

QString huxSessionRequestCheck::dpiRefusal(const QVariant &dpi)
{
    const QString allowed =
        QStringLiteral("a number above 0 and at most %1 is allowed").arg(HighestDpi);
    // as the session server reads it from its command line
    bool isNumber = false;
    const double value = dpi.isNull() ? 0 : dpi.toString().toDouble(&isNumber);
    if (!isNumber || !qIsFinite(value))
        return QStringLiteral("Option dpi is no number: %1").arg(allowed);
    if (value <= 0 || value > HighestDpi)
        return QStringLiteral("Option dpi %1 is out of range: %2").arg(value).arg(allowed);
    return QString();
}

QString huxSessionRequestCheck::screenSizeRefusal(const QVariant &screenSize)
{
    const QString allowed =
        QStringLiteral("WIDTHxHEIGHT with each side 1 to %1 pixels is allowed").arg(LongestSide);
    // at most 9 digits a side: the numbers always fit, and can be repeated
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,9})x([0-9]{1,9})$"));
    const QRegularExpressionMatch sides =
        screenSize.isNull() ? QRegularExpressionMatch() : form.match(screenSize.toString());
    if (!sides.hasMatch())
        return QStringLiteral("Option screen-size is not of the form WIDTHxHEIGHT: %1")
            .arg(allowed);
    const qint64 width = sides.captured(1).toLongLong();
    const qint64 height = sides.captured(2).toLongLong();
    if (!isSide(width) || !isSide(height))
        return QStringLiteral("Option screen-size %1x%2 is out of range: %3")
            .arg(width)
            .arg(height)
            .arg(allowed);
    return QString();
}
