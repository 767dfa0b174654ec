#include "huxLoginErrorPage.h"

#include "huxguiLogging.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

namespace {

QString refuse(const QString &reason, QString *errorString)
{
    qCWarning(lcHuxGui).noquote() << "Login error page not filled:" << reason;
    if (errorString)
        *errorString = reason;
    return QString();
}

bool isWebAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

} // namespace

QString huxLoginErrorPage::fill(const QString &pageTemplate, QString *errorString) const
{
    if (!isWebAddress(newUrl))
        return refuse(QStringLiteral("the retry address is not an http(s) URL"), errorString);
    if (websocketPort < 1 || websocketPort > 65535)
        return refuse(
            QStringLiteral("the web-socket port %1 lies outside 1 to 65535").arg(websocketPort),
            errorString);
    if (css.contains(QLatin1String("</style"), Qt::CaseInsensitive))
        return refuse(QStringLiteral("the style sheet closes its style element"), errorString);

    const QHash<QString, QString> values = {
        { QStringLiteral("css"), css },
        { QStringLiteral("header"), header.toHtmlEscaped() },
        { QStringLiteral("content"), content.toHtmlEscaped() },
        { QStringLiteral("message1"), message1.toHtmlEscaped() },
        { QStringLiteral("message2"), message2.toHtmlEscaped() },
        // attribute values: quoted in the template, quotes escaped here
        { QStringLiteral("newUrl"), newUrl.toHtmlEscaped() },
        { QStringLiteral("websocketport"), QString::number(websocketPort) },
    };

    static const QRegularExpression placeholder(QStringLiteral("\\$\\{(\\w+)\\}"));
    QString page;
    page.reserve(pageTemplate.size() + css.size());
    int copied = 0;
    QRegularExpressionMatchIterator matches = placeholder.globalMatch(pageTemplate);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const auto value = values.constFind(match.captured(1));
        if (value == values.constEnd())
            continue; // not ours: stays as written
        page += pageTemplate.midRef(copied, match.capturedStart() - copied);
        page += *value;
        copied = match.capturedEnd();
    }
    page += pageTemplate.midRef(copied);
    return page;
}
