#pragma once

#include "huxcore_export.h"

#include <QObject>
#include <QString>

/*!
 * Error codes that travel between the framework's components, and their
 * texts for the user.
 */
class HUXCORE_EXPORT huxStandardMessages
{
    Q_GADGET
public:
    enum eErrorCode {
        NoError = 0,
        BrokerNoFreeSlotError = 64,
        BrokerRejectedError = 65,
        BrokerUnknownRefusalError = 66,
        BrokerHostLookupError = 67,
        BrokerConnectionError = 68,
        BrokerTimeoutError = 69,
        ServerConnectionError = 70,
        SessionNotFoundError = 71,
        ServerStartTimeoutError = 72,
        StreamVersionMismatchError = 73,
        // the server's TLS certificate is not trusted, or not the one expected
        ServerCertificateError = 78,
        // The broker's login: none was given where one is needed, the user
        // name or password is wrong, the user is in no authorized group, or
        // the directory could not check the login.
        LoginRequiredError = 74,
        LoginFailedError = 75,
        LoginNotAuthorizedError = 76,
        LoginUncheckedError = 77,
        BrokerProtocolError = 65535,
    };
    Q_ENUM(eErrorCode)

    // A translated sentence for the user; codes without a text of their own
    // give a generic one that names the code.
    static QString errorCodeToString(int code);
};
