#include "huxLogText.h"

namespace {

const QLatin1String HiddenKey("<key hidden>");

bool isSeparatorOfLines(uint ucs4)
{
    const QChar::Category category = QChar::category(ucs4);
    return category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
}

bool isShown(uint ucs4)
{
    return QChar::isPrint(ucs4) && !isSeparatorOfLines(ucs4);
}

void appendCode(QString *out, uint code, bool wide)
{
    *out += wide ? QLatin1String("\\U") : QLatin1String("\\u");
    *out += QString::number(code, 16).toUpper().rightJustified(wide ? 8 : 4, QLatin1Char('0'));
}

// One UTF-16 unit that stands alone: no half of a surrogate pair.
void appendUnit(QString *out, QChar c)
{
    switch (c.unicode()) {
    case '"':
        *out += QLatin1String("\\\"");
        return;
    case '\\':
        *out += QLatin1String("\\\\");
        return;
    case '\b':
        *out += QLatin1String("\\b");
        return;
    case '\f':
        *out += QLatin1String("\\f");
        return;
    case '\n':
        *out += QLatin1String("\\n");
        return;
    case '\r':
        *out += QLatin1String("\\r");
        return;
    case '\t':
        *out += QLatin1String("\\t");
        return;
    default:
        break;
    }
    if (!c.isSurrogate() && isShown(c.unicode()))
        *out += c;
    else
        appendCode(out, c.unicode(), false);
}

bool isHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

} // namespace

QString huxLogText::quoted(const QString &text)
{
    int shown = qMin(text.size(), MaxLength);
    // a pair of surrogates stays whole or goes whole
    if (shown < text.size() && shown > 0 && text.at(shown - 1).isHighSurrogate()
        && text.at(shown).isLowSurrogate())
        --shown;

    QString out;
    out.reserve(shown + 2);
    out += QLatin1Char('"');
    for (int i = 0; i < shown; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < shown && text.at(i + 1).isLowSurrogate()) {
            const uint ucs4 = QChar::surrogateToUcs4(c, text.at(i + 1));
            if (isShown(ucs4)) {
                out += c;
                out += text.at(i + 1);
            } else {
                appendCode(&out, ucs4, true);
            }
            ++i;
            continue;
        }
        appendUnit(&out, c);
    }
    out += QLatin1Char('"');
    if (shown < text.size())
        out += QStringLiteral(" (and %1 more characters)").arg(text.size() - shown);
    return out;
}

QString huxLogText::quoted(const QStringList &texts)
{
    QStringList quotedTexts;
    quotedTexts.reserve(texts.size());
    for (const QString &text : texts)
        quotedTexts.append(quoted(text));
    return quotedTexts.join(QLatin1Char(' '));
}

QString huxLogText::withKeysHidden(const QString &line)
{
    if (line.size() < KeyDigits)
        return line;
    QString out;
    int copied = 0; // line[0, copied) is in out
    int runStart = 0;
    for (int i = 0; i <= line.size(); ++i) {
        if (i < line.size() && isHexDigit(line.at(i)))
            continue;
        if (i - runStart >= KeyDigits) {
            out += QStringView(line).mid(copied, runStart - copied);
            out += HiddenKey;
            copied = i;
        }
        runStart = i + 1;
    }
    if (copied == 0)
        return line;
    out += QStringView(line).mid(copied);
    return out;
}
