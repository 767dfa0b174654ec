#include "huxStandardMessages.h"

#include <QCoreApplication>

namespace {

const char *errorText(int code)
{
    switch (code) {
    case huxStandardMessages::NoError:
        return QT_TRANSLATE_NOOP("huxStandardMessages", "No error.");
    case huxStandardMessages::BrokerNoFreeSlotError:
        return QT_TRANSLATE_NOOP("huxStandardMessages",
                                 "The server has no free session. Please try again later.");
    case huxStandardMessages::BrokerRejectedError:
        return QT_TRANSLATE_NOOP("huxStandardMessages", "The broker rejected the connection.");
    case huxStandardMessages::BrokerUnknownRefusalError:
        return QT_TRANSLATE_NOOP("huxStandardMessages",
                                 "The broker refused the connection for an unknown reason.");
    case huxStandardMessages::BrokerHostLookupError:
        return QT_TRANSLATE_NOOP("huxStandardMessages", "The broker host could not be found.");
    case huxStandardMessages::BrokerConnectionError:
        return QT_TRANSLATE_NOOP("huxStandardMessages", "The connection to the broker failed.");
    case huxStandardMessages::BrokerTimeoutError:
        return QT_TRANSLATE_NOOP("huxStandardMessages", "The broker did not answer in time.");
    case huxStandardMessages::ServerConnectionError:
        return QT_TRANSLATE_NOOP("huxStandardMessages",
                                 "The connection to the session server could not be opened.");
    case huxStandardMessages::SessionNotFoundError:
        return QT_TRANSLATE_NOOP("huxStandardMessages", "The requested session does not exist.");
    case huxStandardMessages::ServerStartTimeoutError:
        return QT_TRANSLATE_NOOP("huxStandardMessages",
                                 "The session server did not start in time.");
    case huxStandardMessages::StreamVersionMismatchError:
        return QT_TRANSLATE_NOOP("huxStandardMessages",
                                 "This program's version is not supported by the server.");
    case huxStandardMessages::ServerCertificateError:
        return QT_TRANSLATE_NOOP("huxStandardMessages",
                                 "The server's certificate is not trusted or is not the one "
                                 "expected.");
    case huxStandardMessages::LoginRequiredError:
        return QT_TRANSLATE_NOOP("huxStandardMessages",
                                 "The broker asks for a login: please give your user name and "
                                 "password.");
    case huxStandardMessages::LoginFailedError:
        return QT_TRANSLATE_NOOP("huxStandardMessages", "The user name or password is wrong.");
    case huxStandardMessages::LoginNotAuthorizedError:
        return QT_TRANSLATE_NOOP("huxStandardMessages",
                                 "Your user is not a member of a group that may start or join "
                                 "sessions. Please ask your administrator.");
    case huxStandardMessages::LoginUncheckedError:
        return QT_TRANSLATE_NOOP("huxStandardMessages",
                                 "The directory could not check your login. Please try again "
                                 "later, or tell your administrator: the broker's log says why.");
    case huxStandardMessages::BrokerProtocolError:
        return QT_TRANSLATE_NOOP("huxStandardMessages",
                                 "The broker sent an answer that could not be understood.");
    default:
        return nullptr;
    }
}

} // namespace

QString huxStandardMessages::errorCodeToString(int code)
{
    if (const char *text = errorText(code))
        return QCoreApplication::translate("huxStandardMessages", text);
    return QCoreApplication::translate("huxStandardMessages", "Unknown error (code %1).").arg(code);
}
