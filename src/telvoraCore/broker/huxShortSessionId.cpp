#include "huxShortSessionId.h"

#include <QRandomGenerator>

namespace {

constexpr quint32 idCount = 100000000; // 10^Digits

} // namespace

namespace huxShortSessionId {

QString drawn()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(idCount), Digits, 10,
                                    QLatin1Char('0'));
}

} // namespace huxShortSessionId
