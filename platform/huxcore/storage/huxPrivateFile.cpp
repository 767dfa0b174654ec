#include "huxPrivateFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray huxPrivateFile::read(const QString &path, int maxBytes, QString *error)
{
    // a named pipe without a writer must not keep the open waiting
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = QStringLiteral("%1 cannot be opened: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return QByteArray();
    }
    struct stat status = {};
    QByteArray contents;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        *error = QStringLiteral("%1 is no regular file").arg(path);
    } else if (status.st_uid != ::geteuid()) {
        *error = QStringLiteral("%1 belongs to another user").arg(path);
    } else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        *error = QStringLiteral("%1 may be used by others (mode %2): only its owner may read it")
                     .arg(path)
                     .arg(status.st_mode & 0777, 4, 8, QLatin1Char('0'));
    } else if (status.st_size > maxBytes) {
        *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
    } else {
        contents.resize(int(status.st_size));
        qint64 done = 0;
        while (done < contents.size()) {
            const ssize_t got = ::read(fd, contents.data() + done, size_t(contents.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        if (done != contents.size()) {
            *error = QStringLiteral("%1 cannot be read").arg(path);
            contents = QByteArray();
        } else if (contents.isNull()) {
            contents = QByteArray(""); // an empty file is read, not failed
        }
    }
    ::close(fd);
    return contents;
}

QString huxPrivateFile::readPassword(const QString &path, QString *error)
{
    const QByteArray contents = read(path, MaxPasswordFileBytes, error);
    if (contents.isNull())
        return QString();
    const int end = contents.indexOf('\n');
    QByteArray line = end < 0 ? contents : contents.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    // never null: an empty first line is an empty password, not a failure
    return line.isEmpty() ? QStringLiteral("") : QString::fromUtf8(line);
}
