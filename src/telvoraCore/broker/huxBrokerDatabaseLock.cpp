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
    // closing drops the locks
    if (m_databaseFd >= 0)
        ::close(m_databaseFd);
    if (m_fd >= 0)
        ::close(m_fd);
}

bool huxBrokerDatabaseLock::tryLock()
{
    if (isLocked())
        return true;
    // a data folder made here is its owner's alone; an existing one is the
    // database's, as it stands
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QFileInfo::exists(folder) && !huxFileSystemHelper::createPrivateFolder(folder)) {
        qCCritical(lcTelvoraCore).noquote()
            << "Cannot create the folder of the session database" << m_databasePath;
        return false;
    }
    const int fd = openLocked(m_path, "lock");
    if (fd < 0)
        return false;
    // the lock file may have been deleted under a running broker: the
    // database file tells, before this one writes its name into a new lock
    const int databaseFd = openLocked(m_databasePath, "database");
    if (databaseFd < 0 || !recordHolder(fd)) {
        if (databaseFd >= 0)
            ::close(databaseFd);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_databaseFd = databaseFd;
    return true;
}

int huxBrokerDatabaseLock::openLocked(const QString &path, const char *what) const
{
    const QByteArray native = QFile::encodeName(path);
    // never through a symbolic link, never handed on to a session server
    const int fd =
        ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        const int error = errno;
        qCCritical(lcTelvoraCore).noquote()
            << "Cannot open the session database's" << what << path << ':' << std::strerror(error);
        return -1;
    }
    // a file of this user's and this lock's alone: a hard link to another
    // file would have the holder's process id written over that file
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()
        || status.st_nlink != 1) {
        qCCritical(lcTelvoraCore).noquote()
            << "The session database's" << what << path << "is not a file of this user";
        ::close(fd);
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK)
            reportInUse(holder(fd)); // a database file names nobody
        else
            qCCritical(lcTelvoraCore).noquote() << "Cannot lock the session database's" << what
                                                << path << ':' << std::strerror(error);
        ::close(fd);
        return -1;
    }
    return fd;
}

void huxBrokerDatabaseLock::reportInUse(qint64 pid) const
{
    qCCritical(lcTelvoraCore).noquote()
        << QStringLiteral("The session database %1 is in use by another broker%2. A "
                          "second broker on it would end that broker's sessions: stop "
                          "that broker first, or give this one a data folder of its own.")
               .arg(m_databasePath, pid > 0 ? QStringLiteral(" (process %1)").arg(pid) : QString());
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
