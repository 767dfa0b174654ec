#pragma once

#include "telvoraCore_export.h"

#include <QString>

/*!
 * Checks a login a client gives the broker: whether the user name and
 * password are a user's, and whether that user may start and join sessions.
 * A broker program that asks its clients for a login (setting login
 * "directory") gives huxTelvoraBroker one (setLoginCheck()), so that the
 * broker needs no directory library of its own.
 *
 * check() runs on a worker thread of the broker's, several at once for
 * different clients: it must be safe to call from any thread at any time,
 * and it must end by itself within a bounded time. The broker does not wait
 * for it beyond its own deadline: a client whose check has not ended by then
 * is refused as unchecked, and the late verdict is dropped.
 */
class TELVORACORE_EXPORT huxLoginCheck
{
public:
    enum Result {
        Accepted,
        //! No such user, or the password is not the user's.
        WrongCredentials,
        //! The password is the user's, but the user is in no authorized group.
        NotAuthorized,
        //! The directory could not check the login: it could not be reached,
        //! its certificate is not trusted, it did not answer in time.
        Unchecked,
    };

    struct Verdict
    {
        Result result = Unchecked;
        //! For the broker's log only, never for the client: why the login
        //! could not be checked, or the group that admitted the user. Never
        //! holds the password.
        QString detail;
    };

    huxLoginCheck() = default;
    virtual ~huxLoginCheck();

    virtual Verdict check(const QString &userName, const QString &password) const = 0;

private:
    Q_DISABLE_COPY(huxLoginCheck)
};
