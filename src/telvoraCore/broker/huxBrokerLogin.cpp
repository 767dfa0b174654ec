#include "huxBrokerLogin.h"

#include "huxLoginCheck.h"
#include "huxLoginSettingKeys.h"

#include <algorithm>

namespace {

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

} // namespace

namespace huxBrokerLogin {

QString startRefusal(const QString &settingText, const QHostAddress &listenAddress,
                     bool hasLoginCheck, Mode *mode)
{
    const QString setting = huxSettings::Telvora::login.path();
    const QString text = settingText.trimmed().toLower();
    if (text.isEmpty() || text == QLatin1String("none")) {
        *mode = Mode::None;
        if (listenAddress.isLoopback())
            return QString();
        return QStringLiteral("Setting %1 is \"none\" while the broker listens on %2, not on "
                              "loopback: anyone who reaches it could start and join sessions. Set "
                              "%1 to \"directory\" (and the directory's settings), or listen on "
                              "127.0.0.1")
            .arg(setting, listenAddress.toString());
    }
    if (text == QLatin1String("directory")) {
        *mode = Mode::Directory;
        if (hasLoginCheck)
            return QString();
        return QStringLiteral("Setting %1 is \"directory\", but this broker program has no "
                              "directory to check logins with")
            .arg(setting);
    }
    return QStringLiteral("Setting %1 is \"%2\": it takes \"none\" or \"directory\"")
        .arg(setting, settingText.trimmed());
}

huxBrokerClientConnection::eClientResponse preCheck(const QString &userName,
                                                    const QString &password, QString *text)
{
    huxBrokerClientConnection::eClientResponse code = huxBrokerClientConnection::Success;
    if (userName.trimmed().isEmpty())
        code = huxBrokerClientConnection::LoginRequired;
    else if (password.isEmpty() || userName.size() > MaxUserNameLength
             || password.size() > MaxPasswordLength || hasControlCharacter(userName)
             || password.contains(QChar(0)))
        code = huxBrokerClientConnection::LoginFailed;
    *text = code == huxBrokerClientConnection::Success ? QString() : refusalText(code);
    return code;
}

QString refusalText(huxBrokerClientConnection::eClientResponse code)
{
    switch (code) {
    case huxBrokerClientConnection::LoginRequired:
        return QStringLiteral("Login required: this broker takes only clients that give a user "
                              "name and password");
    case huxBrokerClientConnection::LoginFailed:
        return QStringLiteral("Wrong user name or password");
    case huxBrokerClientConnection::LoginNotAuthorized:
        return QStringLiteral("The user is not a member of a group allowed to start or join "
                              "sessions");
    case huxBrokerClientConnection::LoginUnchecked:
        return QStringLiteral("The directory could not check the login");
    default:
        return QString();
    }
}

} // namespace huxBrokerLogin
