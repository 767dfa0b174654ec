#include "huxPeerText.h"

QString huxPeerText::quoted(const QString &text, int maxCharacters)
{
    QString result = QStringLiteral("\"");
    const int shown = qMin(text.size(), maxCharacters);
    for (int i = 0; i < shown; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            result += QLatin1Char('\\') + c;
        else if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            result += c;
        else
            result += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    result += QLatin1Char('"');
    // outside the quotes: the text itself may end with dots
    if (shown < text.size())
        result += QStringLiteral("...");
    return result;
}
