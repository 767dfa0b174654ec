#include "huxDisplayCheck.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int firstX11Port = 6000;

enum class WindowSystem { X11, Wayland, None };

// Qt's default platform on Linux is X11 ("xcb").
WindowSystem windowSystemOf(const QProcessEnvironment &environment)
{
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM")).trimmed();
    if (platform.startsWith(QLatin1String("wayland")))
        return WindowSystem::Wayland;
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")))
        return WindowSystem::None; // offscreen, minimal, eglfs, vnc ...: no display needed
    return WindowSystem::X11;
}

QString waylandDisplay(const QProcessEnvironment &environment)
{
    return environment.value(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
}

// Connects to a local stream socket, in the file system or, for a name
// starting with '\0', in Linux's abstract namespace. Never waits: a local
// connection is accepted or refused at once (a full queue counts as there).
bool localSocketAnswers(const QByteArray &name)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(name.size()));
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0
        || errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return answers;
}

bool tcpPortAnswers(const QHostAddress &host, quint16 port, int timeoutMs)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    const bool answers = socket.waitForConnected(timeoutMs);
    socket.abort();
    return answers;
}

QString x11Reason(const QString &display, int timeoutMs)
{
    if (display.isEmpty())
        return QStringLiteral("DISPLAY is not set");
    // [host]:number[.screen]; the host may be an IPv6 address with colons
    static const QRegularExpression form(QStringLiteral("^(.*):(\\d+)(\\.\\d+)?$"));
    const QRegularExpressionMatch parts = form.match(display);
    if (!parts.hasMatch())
        return QStringLiteral("DISPLAY \"%1\" names no X display").arg(display);
    const QString host = parts.captured(1);
    const int number = parts.captured(2).toInt();
    const QString notAnswering =
        QStringLiteral("the X display \"%1\" does not answer").arg(display);

    if (host.isEmpty() || host == QLatin1String("unix")) {
        const QByteArray path = QByteArrayLiteral("/tmp/.X11-unix/X") + QByteArray::number(number);
        return localSocketAnswers('\0' + path) || localSocketAnswers(path) ? QString()
                                                                           : notAnswering;
    }
    QHostAddress address;
    if (host == QLatin1String("localhost"))
        address = QHostAddress::LocalHost;
    else if (!address.setAddress(host))
        return QString(); // a host name: not looked up here
    if (number > 65535 - firstX11Port)
        return QStringLiteral("DISPLAY \"%1\" names no X display").arg(display);
    return tcpPortAnswers(address, quint16(firstX11Port + number), timeoutMs) ? QString()
                                                                              : notAnswering;
}

QString waylandReason(const QProcessEnvironment &environment)
{
    const QString display = waylandDisplay(environment);
    QString path = display;
    if (QDir::isRelativePath(display)) {
        const QString runtimeFolder = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
        if (runtimeFolder.isEmpty())
            return QStringLiteral("XDG_RUNTIME_DIR, where the Wayland display is, is not set");
        path = QDir(runtimeFolder).filePath(display);
    }
    return localSocketAnswers(QFile::encodeName(path))
        ? QString()
        : QStringLiteral("the Wayland display \"%1\" does not answer").arg(display);
}

} // namespace

QString huxDisplayCheck::unreachableReason(const QProcessEnvironment &environment, int timeoutMs)
{
    switch (windowSystemOf(environment)) {
    case WindowSystem::Wayland:
        return waylandReason(environment);
    case WindowSystem::None:
        return QString();
    case WindowSystem::X11:
        break;
    }
    return x11Reason(environment.value(QStringLiteral("DISPLAY")), timeoutMs);
}

QProcessEnvironment huxDisplayCheck::programEnvironment(const QStringList &arguments,
                                                        const QProcessEnvironment &environment)
{
    QProcessEnvironment seen = environment;
    const QList<QPair<QString, QString>> options {
        { QStringLiteral("platform"), QStringLiteral("QT_QPA_PLATFORM") },
        { QStringLiteral("display"), QStringLiteral("DISPLAY") },
    };
    // the first word is the program
    for (int i = 1; i < arguments.size(); ++i) {
        QString word = arguments.at(i);
        if (!word.startsWith(QLatin1Char('-')))
            continue;
        word.remove(0, word.startsWith(QLatin1String("--")) ? 2 : 1);
        const int equals = word.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? word : word.left(equals);
        for (const auto &option : options) {
            if (name != option.first)
                continue;
            if (equals >= 0)
                seen.insert(option.second, word.mid(equals + 1));
            else if (i + 1 < arguments.size())
                seen.insert(option.second, arguments.at(++i));
        }
    }
    return seen;
}

QString huxDisplayCheck::startRefusal(const QStringList &arguments, int timeoutMs,
                                      const QProcessEnvironment &environment)
{
    const QProcessEnvironment seen = programEnvironment(arguments, environment);
    const QString reason = unreachableReason(seen, timeoutMs);
    if (reason.isEmpty())
        return QString();
    const QString program = QFileInfo(arguments.value(0)).fileName();
    if (windowSystemOf(seen) == WindowSystem::Wayland)
        return QStringLiteral("No display is reachable: %1. %2 shows its window on a display: "
                              "start it in a Wayland desktop session, with WAYLAND_DISPLAY "
                              "naming the compositor's display if it is not \"wayland-0\"; "
                              "or with QT_QPA_PLATFORM=xcb and DISPLAY naming a running X "
                              "server (Xvfb, for example).")
            .arg(reason, program);
    return QStringLiteral("No display is reachable: %1. %2 shows its window on a display: start "
                          "it in a desktop session, or with DISPLAY naming a running X server "
                          "(Xvfb, for example).")
        .arg(reason, program);
}

QString huxDisplayCheck::displayName(const QProcessEnvironment &environment)
{
    switch (windowSystemOf(environment)) {
    case WindowSystem::Wayland:
        return waylandDisplay(environment);
    case WindowSystem::None:
        return environment.value(QStringLiteral("QT_QPA_PLATFORM")).trimmed();
    case WindowSystem::X11:
        break;
    }
    // [host]:number[.screen]: the screens of one display are one desktop
    static const QRegularExpression form(QStringLiteral("^(.*):(\\d+)(\\.\\d+)?$"));
    const QString display = environment.value(QStringLiteral("DISPLAY")).trimmed();
    const QRegularExpressionMatch parts = form.match(display);
    if (!parts.hasMatch())
        return display;
    const QString host = parts.captured(1);
    return (host == QLatin1String("unix") ? QString() : host) + QLatin1Char(':')
        + QString::number(parts.captured(2).toInt());
}
