#include "huxLocalSessionRecord.h"

#include "huxFileSystemHelper.h"
#include "huxLeaseHolder.h"
#include "huxPrivateFile.h"
#include "huxStorage.h"
#include "telvoraCoreLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Entry = huxLocalSessionRecord::Entry;

constexpr int FileVersion = 1;

namespace key {
const QString version = QStringLiteral("version");
const QString boot = QStringLiteral("boot");
const QString sessions = QStringLiteral("sessions");
const QString id = QStringLiteral("id");
const QString sessionUid = QStringLiteral("sessionUid");
const QString width = QStringLiteral("width");
const QString height = QStringLiteral("height");
const QString hostname = QStringLiteral("hostname");
const QString port = QStringLiteral("port");
const QString startTime = QStringLiteral("startTime");
const QString appType = QStringLiteral("appType");
const QString shortId = QStringLiteral("shortId");
const QString viewerCount = QStringLiteral("viewerCount");
const QString startedBy = QStringLiteral("startedBy");
const QString serverPid = QStringLiteral("serverPid");
const QString serverStartTicks = QStringLiteral("serverStartTicks");
constexpr int entryKeys = 13;
} // namespace key

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What keeps save() from writing the entry, so that every file it writes
// stays within MaxFileBytes; empty when nothing does.
QString entryProblem(const Entry &entry)
{
    const huxBrokerDatabase::Session &row = entry.session;
    const QPair<QString, QString> texts[] = { { key::hostname, row.hostname },
                                              { key::appType, row.appType },
                                              { key::shortId, row.shortId },
                                              { key::startedBy, row.startedBy } };
    for (const auto &text : texts) {
        if (text.second.size() > huxLocalSessionRecord::MaxTextLength)
            return QStringLiteral("its %1 is longer than %2 characters")
                .arg(text.first)
                .arg(huxLocalSessionRecord::MaxTextLength);
    }
    if (entry.serverPid < 0 || entry.serverPid > std::numeric_limits<pid_t>::max())
        return QStringLiteral("its server's process id %1 is none").arg(entry.serverPid);
    return QString();
}

QJsonObject toJson(const Entry &entry)
{
    const huxBrokerDatabase::Session &row = entry.session;
    return QJsonObject {
        { key::id, QString::number(row.id) },
        { key::sessionUid, row.sessionUid.toString() },
        { key::width, row.size.width() },
        { key::height, row.size.height() },
        { key::hostname, row.hostname },
        { key::port, row.port },
        { key::startTime,
          row.startTime.isValid() ? QString::number(row.startTime.toMSecsSinceEpoch())
                                  : QString() },
        { key::appType, row.appType },
        { key::shortId, row.shortId },
        { key::viewerCount, row.viewerCount },
        { key::startedBy, row.startedBy },
        // within 0 to 2^31 - 1 (see entryProblem()): exact as a JSON number
        { key::serverPid, double(entry.serverPid) },
        { key::serverStartTicks, QString::number(entry.serverStartTicks) },
    };
}

// A decimal number in the one form QString::number() writes it.
bool signedNumber(const QString &text, qint64 *number)
{
    bool ok = false;
    *number = text.toLongLong(&ok);
    return ok && QString::number(*number) == text;
}

// Reads an entry back exactly as toJson() writes it: every key, of its type,
// in its range, and numbers kept as text in the one form QString::number()
// gives. Anything else is a file this code did not write, or a damaged one.
// The first value found wrong is the problem.
class EntryReader
{
public:
    explicit EntryReader(const QJsonObject &object)
        : m_object(object)
    { }

    QString problem() const { return m_problem; }

    QString text(const QString &name)
    {
        const QJsonValue value = m_object.value(name);
        if (value.isString() && value.toString().size() <= huxLocalSessionRecord::MaxTextLength)
            return value.toString();
        refuse(name);
        return QString();
    }

    qint64 integer(const QString &name, qint64 lowest, qint64 highest)
    {
        const QJsonValue value = m_object.value(name);
        const double number = value.toDouble();
        if (value.isDouble() && std::floor(number) == number && number >= double(lowest)
            && number <= double(highest))
            return qint64(number);
        refuse(name);
        return 0;
    }

    qint64 signedText(const QString &name)
    {
        qint64 number = 0;
        if (!signedNumber(text(name), &number))
            refuse(name);
        return number;
    }

    quint64 unsignedText(const QString &name)
    {
        const QString text = this->text(name);
        bool ok = false;
        const quint64 number = text.toULongLong(&ok);
        if (!ok || QString::number(number) != text)
            refuse(name);
        return number;
    }

    QUuid uuid(const QString &name)
    {
        const QString text = this->text(name);
        const QUuid uuid(text);
        if (uuid.toString() != text)
            refuse(name);
        return uuid;
    }

    // an empty text for a time that was not valid
    QDateTime time(const QString &name)
    {
        const QString text = this->text(name);
        if (text.isEmpty())
            return QDateTime();
        qint64 msecs = 0;
        const bool isNumber = signedNumber(text, &msecs);
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(msecs);
        if (!isNumber || !time.isValid())
            refuse(name);
        return time;
    }

private:
    void refuse(const QString &name)
    {
        if (m_problem.isEmpty())
            m_problem = QStringLiteral("no valid \"%1\"").arg(name);
    }

    const QJsonObject m_object;
    QString m_problem;
};

bool fromJson(const QJsonValue &value, Entry *entry, QString *problem)
{
    const QJsonObject object = value.toObject();
    if (!value.isObject() || object.size() != key::entryKeys) {
        *problem = QStringLiteral("not the %1 values of a session").arg(key::entryKeys);
        return false;
    }
    constexpr qint64 intMin = std::numeric_limits<int>::min();
    constexpr qint64 intMax = std::numeric_limits<int>::max();
    EntryReader reader(object);
    huxBrokerDatabase::Session &row = entry->session;
    row.id = reader.signedText(key::id);
    row.sessionUid = reader.uuid(key::sessionUid);
    row.size = QSize(int(reader.integer(key::width, intMin, intMax)),
                     int(reader.integer(key::height, intMin, intMax)));
    row.hostname = reader.text(key::hostname);
    row.port = int(reader.integer(key::port, intMin, intMax));
    row.startTime = reader.time(key::startTime);
    row.appType = reader.text(key::appType);
    row.shortId = reader.text(key::shortId);
    row.viewerCount = int(reader.integer(key::viewerCount, intMin, intMax));
    row.startedBy = reader.text(key::startedBy);
    entry->serverPid = reader.integer(key::serverPid, 0, std::numeric_limits<pid_t>::max());
    entry->serverStartTicks = reader.unsignedText(key::serverStartTicks);
    *problem = reader.problem();
    return problem->isEmpty();
}

// A folder the file may be replaced in: others who may write it could swap
// the file between our writes. Made for the owner alone when missing.
QString folderProblem(const QString &folder)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0) {
        if (errno != ENOENT)
            return reason(errno);
        // warns with the cause itself
        return huxFileSystemHelper::createPrivateFolder(folder)
            ? QString()
            : QStringLiteral("it cannot be made (see the log)");
    }
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("it is a link or no folder");
    if (status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("it is not one that only this user may write");
    return QString();
}

// The rename is on the disc only once the folder is.
QString syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return reason(errno);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    return result == 0 ? QString() : reason(error);
}

} // namespace

huxLocalSessionRecord::huxLocalSessionRecord(const QString &path)
    : m_path(path)
{ }

QString huxLocalSessionRecord::pathFor(const QString &brokerName)
{
    // "/" is encoded too: no name leaves the folder
    const QString name = QString::fromLatin1(QUrl::toPercentEncoding(brokerName));
    return QDir(huxStorage::applicationDataLocation())
        .filePath(QStringLiteral("sessions-%1.json").arg(name));
}

bool huxLocalSessionRecord::save(const QList<Entry> &entries)
{
    m_errorString.clear();
    if (entries.size() > MaxEntries)
        return fail(QStringLiteral("%1 sessions are more than the %2 a broker runs")
                        .arg(entries.size())
                        .arg(MaxEntries));
    QJsonArray sessions;
    for (int i = 0; i < entries.size(); ++i) {
        const QString problem = entryProblem(entries.at(i));
        if (!problem.isEmpty())
            return fail(QStringLiteral("session %1 is not recorded: %2")
                            .arg(entries.at(i).session.sessionUid.toString(), problem));
        sessions.append(toJson(entries.at(i)));
    }
    const QByteArray bytes = QJsonDocument(QJsonObject { { key::version, FileVersion },
                                                         { key::boot, huxLeaseHolder::bootId() },
                                                         { key::sessions, sessions } })
                                 .toJson(QJsonDocument::Compact);
    // never reached by what the checks above let through; load() would refuse it
    if (bytes.size() > MaxFileBytes)
        return fail(QStringLiteral("%1 bytes are more than the %2 a record may take")
                        .arg(bytes.size())
                        .arg(MaxFileBytes));

    const QFileInfo target(m_path);
    const QString folder = target.absolutePath();
    const QString folderIssue = folderProblem(folder);
    if (!folderIssue.isEmpty())
        return fail(QStringLiteral("its folder %1 is not used: %2").arg(folder, folderIssue));

    QFile file;
    const QString temporary = huxFileSystemHelper::createUniquePrivateFile(
        folder, QLatin1Char('.') + target.fileName() + QLatin1Char('.'), QStringLiteral(".new"),
        &file);
    if (temporary.isEmpty())
        return fail(QStringLiteral("no new file can be made in %1 (see the log)").arg(folder));
    QString problem;
    if (file.write(bytes) != bytes.size())
        problem = QStringLiteral("cannot write %1: %2").arg(temporary, file.errorString());
    else if (::fsync(file.handle()) != 0)
        problem = QStringLiteral("cannot sync %1: %2").arg(temporary, reason(errno));
    file.close();
    if (problem.isEmpty() && file.error() != QFileDevice::NoError)
        problem = QStringLiteral("cannot close %1: %2").arg(temporary, file.errorString());
    // rename() replaces a link at the path itself, and never follows it
    if (problem.isEmpty()
        && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_path).constData())
            != 0)
        problem = QStringLiteral("cannot rename %1 to it: %2").arg(temporary, reason(errno));
    if (!problem.isEmpty()) {
        ::unlink(QFile::encodeName(temporary).constData());
        return fail(problem);
    }
    const QString syncIssue = syncFolder(folder);
    if (!syncIssue.isEmpty())
        return fail(QStringLiteral("it was replaced, but its folder %1 cannot be synced: %2")
                        .arg(folder, syncIssue));
    return true;
}

QList<huxLocalSessionRecord::Entry> huxLocalSessionRecord::load(bool *ok)
{
    bool ignored = false;
    if (!ok)
        ok = &ignored;
    *ok = false;
    m_errorString.clear();
    // said plainly before huxPrivateFile::read(), which refuses them all the same
    struct stat status = {};
    if (::lstat(QFile::encodeName(m_path).constData(), &status) != 0) {
        if (errno == ENOENT) {
            *ok = true; // no broker of this name has recorded a session here
            return {};
        }
        fail(reason(errno));
        return {};
    }
    if (S_ISLNK(status.st_mode)) {
        fail(QStringLiteral("it is a symbolic link"));
        return {};
    }
    if (status.st_size > MaxFileBytes) {
        fail(QStringLiteral("it is larger than the %1 bytes a record takes at most")
                 .arg(MaxFileBytes));
        return {};
    }
    QString error;
    const QByteArray bytes = huxPrivateFile::read(m_path, int(MaxFileBytes), &error);
    if (bytes.isNull()) {
        fail(error);
        return {};
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (document.isNull()) {
        fail(QStringLiteral("it is corrupt: %1 at byte %2")
                 .arg(parseError.errorString())
                 .arg(parseError.offset));
        return {};
    }
    const QJsonObject top = document.object();
    const QJsonValue sessions = top.value(key::sessions);
    const QJsonValue version = top.value(key::version);
    if (top.size() != 3 || !version.isDouble() || version.toDouble() != FileVersion
        || !top.value(key::boot).isString() || !sessions.isArray()) {
        fail(QStringLiteral("it is no record of version %1").arg(FileVersion));
        return {};
    }
    if (sessions.toArray().size() > MaxEntries) {
        fail(QStringLiteral("it names more than %1 sessions").arg(MaxEntries));
        return {};
    }
    QList<Entry> entries;
    const QJsonArray array = sessions.toArray();
    for (int i = 0; i < array.size(); ++i) {
        Entry entry;
        QString problem;
        if (!fromJson(array.at(i), &entry, &problem)) {
            fail(QStringLiteral("it is corrupt: session %1 has %2").arg(i + 1).arg(problem));
            return {};
        }
        entries.append(entry);
    }

    const QString recordedBoot = top.value(key::boot).toString();
    const QString boot = huxLeaseHolder::bootId();
    *ok = true;
    if (!recordedBoot.isEmpty() && !boot.isEmpty() && recordedBoot != boot) {
        if (!entries.isEmpty())
            qCInfo(lcTelvoraCore).noquote()
                << QStringLiteral("The %1 sessions recorded in %2 ended when the host started "
                                  "again")
                       .arg(entries.size())
                       .arg(m_path);
        return {};
    }
    return entries;
}

bool huxLocalSessionRecord::serverStillRuns(const Entry &entry)
{
    return entry.serverPid > 0
        && huxLeaseHolder::processState(entry.serverPid, entry.serverStartTicks)
        == huxLeaseHolder::ProcessState::Runs;
}

bool huxLocalSessionRecord::fail(const QString &why)
{
    m_errorString = QStringLiteral("The session record %1: %2").arg(m_path, why);
    return false;
}
