#include "huxBrokerDatabaseLock.h"

#include "huxFileSystemHelper.h"
#include "telvoraCoreLogging.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

huxBrokerDatabaseLock::huxBrokerDatabaseLock(const QString &databasePath)
    : m_databasePath(databasePath)
    , m_path(databasePath + QStringLiteral(".lock"))
{ }

huxBrokerDatabaseLock::~huxBrokerDatabaseLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // drops the lock
}

bool huxBrokerDatabaseLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    // a data folder made here is its owner's alone; an existing one is the
    // database's, as it stands
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QFileInfo::exists(folder) && !huxFileSystemHelper::createPrivateFolder(folder)) {
        qCCritical(lcTelvoraCore).noquote()
            << "Cannot create the folder of the session database" << m_databasePath;
        return false;
    }
    const QByteArray native = QFile::encodeName(m_path);
    // never through a symbolic link, never handed on to a session server
    const int fd =
        ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        const int error = errno;
        qCCritical(lcTelvoraCore).noquote()
            << "Cannot open the session database's lock" << m_path << ':' << std::strerror(error);
        return false;
    }
    // a file of this user's and this lock's alone: a hard link to another
    // file would have the holder's process id written over that file
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()
        || status.st_nlink != 1) {
        qCCritical(lcTelvoraCore).noquote()
            << "The session database's lock" << m_path << "is not a file of this user";
        ::close(fd);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            const qint64 pid = holder(fd);
            qCCritical(lcTelvoraCore).noquote()
                << QStringLiteral("The session database %1 is in use by another broker%2. A "
                                  "second broker on it would end that broker's sessions: stop "
                                  "that broker first, or give this one a data folder of its own.")
                       .arg(m_databasePath,
                            pid > 0 ? QStringLiteral(" (process %1)").arg(pid) : QString());
        } else {
            qCCritical(lcTelvoraCore).noquote() << "Cannot lock the session database's lock"
                                                << m_path << ':' << std::strerror(error);
        }
        ::close(fd);
        return false;
    }
    if (!recordHolder(fd)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

qint64 huxBrokerDatabaseLock::holder(int fd) const
{
    char text[32] = {};
    const ssize_t size = ::pread(fd, text, sizeof text - 1, 0);
    if (size <= 0)
        return 0;
    bool ok = false;
    const qint64 pid = QByteArray(text, int(size)).trimmed().toLongLong(&ok);
    return ok ? pid : 0;
}

bool huxBrokerDatabaseLock::recordHolder(int fd) const
{
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) != 0
        || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size()) {
        const int error = errno;
        qCCritical(lcTelvoraCore).noquote()
            << "Cannot write the session database's lock" << m_path << ':' << std::strerror(error);
        return false;
    }
    return true;
}
