#include "huxDiscFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QtDebug>

#include <unistd.h>

namespace {
const char *namespaceVariable = "HUX_TEST_MOUNT_NAMESPACE";
}

bool huxDiscFixture::run(const QString &program, const QStringList &arguments,
                         const QString &workingDirectory)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning().noquote() << program << arguments.join(QLatin1Char(' '))
                             << "failed:" << process.errorString() << process.readAll();
        return false;
    }
    return true;
}

bool huxDiscFixture::writeDicomDir(const QString &path, const QStringList &arguments)
{
    return run(QStringLiteral("python3"),
               QStringList { QStringLiteral(HUX_DICOMDIR_SCRIPT), path } + arguments);
}

bool huxDiscFixture::makeDicomTree(const QString &folder, int files, int side, int perSeries,
                                   const ImageValues &imageValues,
                                   const QStringList &dicomDirOptions)
{
    QDir root(folder);
    if (!root.mkpath(QStringLiteral("IMAGES")))
        return false;
    QImage picture(side, side, QImage::Format_RGB888);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            picture.setPixel(x, y, qRgb(x & 0xff, y & 0xff, (x ^ y) & 0xff));
    }
    const QString bitmap = root.filePath(QStringLiteral("picture.bmp"));
    const QString first = root.filePath(QStringLiteral("first.dcm"));
    if (!picture.save(bitmap, "BMP")
        || !run(QStringLiteral("img2dcm"),
                { QStringLiteral("-i"), QStringLiteral("BMP"), bitmap, first, QStringLiteral("-k"),
                  QStringLiteral("PatientName=Doe^Jane"), QStringLiteral("-k"),
                  QStringLiteral("PatientID=P1"), QStringLiteral("-k"),
                  QStringLiteral("Modality=OT") }))
        return false;
    // dcmodify takes values of even length from a file, as they are
    const QString valueFile = root.filePath(QStringLiteral("value"));
    for (const auto &value : imageValues) {
        QByteArray bytes = value.second;
        if (bytes.size() % 2 != 0)
            bytes += ' ';
        QFile out(valueFile);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || out.write(bytes) != bytes.size() || !out.flush()
            || !run(QStringLiteral("dcmodify"),
                    { QStringLiteral("-nb"), QStringLiteral("-if"),
                      value.first + QLatin1Char('=') + valueFile, first }))
            return false;
    }
    QFile::remove(valueFile);
    QStringList written;
    for (int i = 0; i < files; ++i) {
        const QString relative =
            QStringLiteral("IMAGES/S%1/IM%2").arg(i / perSeries + 1).arg(i % perSeries + 1);
        root.mkpath(QFileInfo(root.filePath(relative)).path());
        if (!QFile::copy(first, root.filePath(relative)))
            return false;
        written.append(relative);
    }
    QFile::remove(first);
    QFile::remove(bitmap);
    // every file its own instance; the series by folder
    for (int s = 0; s * perSeries < files; ++s) {
        const QStringList series = written.mid(s * perSeries, perSeries);
        if (!run(QStringLiteral("dcmodify"),
                 QStringList {
                     QStringLiteral("-nb"), QStringLiteral("-gin"), QStringLiteral("-m"),
                     QStringLiteral("SeriesInstanceUID=1.2.826.0.1.3680043.9.7.%1").arg(s + 1),
                     QStringLiteral("-m"),
                     QStringLiteral("StudyInstanceUID=1.2.826.0.1.3680043.9.7.0") }
                     + series,
                 folder))
            return false;
    }
    return run(QStringLiteral("dcmmkdir"),
               QStringList { QStringLiteral("+r"), QStringLiteral("+I") } + dicomDirOptions
                   + QStringList { QStringLiteral("IMAGES") },
               folder);
}

bool huxDiscFixture::replaceReferencedFile(const QString &dicomDir, const QString &fileId,
                                           const QString &newFileId)
{
    QFile file(dicomDir);
    if (fileId.size() != newFileId.size() || !file.open(QIODevice::ReadWrite))
        return false;
    QByteArray contents = file.readAll();
    const int at = contents.indexOf(fileId.toLatin1());
    if (at < 0)
        return false;
    contents.replace(at, fileId.size(), newFileId.toLatin1());
    return file.seek(0) && file.write(contents) == contents.size();
}

bool huxDiscFixture::canMount()
{
    return geteuid() == 0 && qEnvironmentVariableIsSet(namespaceVariable);
}

QString huxDiscFixture::cannotMountReason()
{
    return geteuid() != 0
        ? QStringLiteral("mounting disc images needs root (run the tests as root)")
        : QStringLiteral("no private mount namespace (unshare -m failed)");
}

void huxDiscFixture::enterMountNamespace(int argc, char **argv)
{
    if (geteuid() != 0 || qEnvironmentVariableIsSet(namespaceVariable))
        return;
    // does this machine allow mount namespaces at all?
    if (!run(QStringLiteral("unshare"), { QStringLiteral("-m"), QStringLiteral("true") }))
        return;
    qputenv(namespaceVariable, "1");
    QVector<char *> arguments = { const_cast<char *>("unshare"), const_cast<char *>("-m"),
                                  const_cast<char *>("--propagation"),
                                  const_cast<char *>("private") };
    for (int i = 0; i < argc; ++i)
        arguments.append(argv[i]);
    arguments.append(nullptr);
    ::execvp("unshare", arguments.data());
    qunsetenv(namespaceVariable); // exec failed: go on without mounting
}

huxDiscFixture::Mount::~Mount()
{
    unmount();
}

bool huxDiscFixture::Mount::mountImage(const QString &folder, Kind kind)
{
    m_mountPoint = m_work.filePath(QStringLiteral("mnt"));
    QDir().mkpath(m_mountPoint);
    const QString image = m_work.filePath(QStringLiteral("disc.img"));
    const bool made = kind == Squashfs
        ? run(QStringLiteral("mksquashfs"),
              { folder, image, QStringLiteral("-quiet"), QStringLiteral("-noappend"),
                QStringLiteral("-no-progress") })
        : run(QStringLiteral("mke2fs"),
              { QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ext2"),
                QStringLiteral("-d"), folder, image, QStringLiteral("16M") });
    m_mounted = made
        && run(QStringLiteral("mount"),
               { QStringLiteral("-o"), QStringLiteral("loop,ro"), image, m_mountPoint });
    return m_mounted;
}

bool huxDiscFixture::Mount::mountTmpfs(const QString &size)
{
    m_mountPoint = m_work.filePath(QStringLiteral("tmpfs"));
    QDir().mkpath(m_mountPoint);
    m_mounted = run(QStringLiteral("mount"),
                    { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                      QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_mountPoint });
    return m_mounted;
}

bool huxDiscFixture::Mount::mountOverfullImage(const QString &backingSize, const QString &imageSize)
{
    m_backing.reset(new Mount);
    if (!m_backing->mountTmpfs(backingSize))
        return false;
    const QString image = m_backing->mountPoint() + QStringLiteral("/share.img");
    m_mountPoint = m_work.filePath(QStringLiteral("share"));
    QDir().mkpath(m_mountPoint);
    // few inodes, so that the file system's own tables fit the small backing
    m_mounted = run(QStringLiteral("truncate"), { QStringLiteral("-s"), imageSize, image })
        && run(QStringLiteral("mke2fs"),
               { QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ext2"),
                 QStringLiteral("-N"), QStringLiteral("64"), image })
        && run(QStringLiteral("mount"),
               { QStringLiteral("-o"), QStringLiteral("loop,errors=continue"), image,
                 m_mountPoint });
    return m_mounted;
}

bool huxDiscFixture::Mount::unmount()
{
    if (m_mounted)
        m_mounted = !run(QStringLiteral("umount"), { m_mountPoint });
    if (!m_mounted && m_backing)
        m_backing->unmount();
    return !m_mounted;
}

QString huxDiscFixture::Mount::mountPoint() const
{
    return m_mountPoint;
}

huxDiscFixture::StallingMount::~StallingMount()
{
    stop();
}

bool huxDiscFixture::StallingMount::isAvailable()
{
    return geteuid() == 0 && QFileInfo::exists(QStringLiteral("/dev/fuse"))
        && !QStringLiteral(HUX_STALLING_FS).isEmpty();
}

QString huxDiscFixture::StallingMount::unavailableReason()
{
    if (QStringLiteral(HUX_STALLING_FS).isEmpty())
        return QStringLiteral("built without libfuse3 (scripts/install-deps installs it)");
    return geteuid() != 0 ? QStringLiteral("mounting a FUSE file system needs root")
                          : QStringLiteral("no /dev/fuse on this machine: FUSE is not available");
}

bool huxDiscFixture::StallingMount::start(const QString &source, Stall stall, int limitSeconds,
                                          const QString &onlyPath)
{
    m_mountPoint = m_work.filePath(QStringLiteral("stalling"));
    m_gate = m_work.filePath(QStringLiteral("gate"));
    QDir().mkpath(m_mountPoint);
    m_process.reset(new QProcess);
    QStringList arguments = { source, m_mountPoint, m_gate,
                              stall == Reads          ? QStringLiteral("reads")
                                  : stall == Listings ? QStringLiteral("listings")
                                                      : QStringLiteral("everything"),
                              QString::number(limitSeconds) };
    if (!onlyPath.isEmpty())
        arguments.append(onlyPath);
    m_process->start(QStringLiteral(HUX_STALLING_FS), arguments);
    QDeadlineTimer deadline(10000);
    while (!m_output.contains("ready\n") && !deadline.hasExpired()
           && m_process->state() != QProcess::NotRunning) {
        m_process->waitForReadyRead(100);
        m_output += m_process->readAllStandardOutput();
    }
    if (!m_output.contains("ready\n")) {
        qWarning() << "huxStallingFs did not start:" << m_process->errorString()
                   << m_process->readAllStandardError();
        return false;
    }
    m_output.clear();
    return true;
}

bool huxDiscFixture::StallingMount::stall()
{
    QFile gate(m_gate);
    return gate.open(QIODevice::WriteOnly);
}

void huxDiscFixture::StallingMount::release()
{
    QFile::remove(m_gate);
}

bool huxDiscFixture::StallingMount::waitForStalled(const QString &request, int timeoutMs)
{
    const QByteArray wanted = "stalled " + request.toLatin1();
    QDeadlineTimer deadline(timeoutMs);
    while (!m_output.contains(wanted) && !deadline.hasExpired() && m_process) {
        m_process->waitForReadyRead(20);
        m_output += m_process->readAllStandardOutput();
    }
    return m_output.contains(wanted);
}

bool huxDiscFixture::StallingMount::eject()
{
    if (!m_process)
        return false;
    // its end closes the FUSE connection: the kernel fails every request in flight
    m_process->kill();
    m_process->waitForFinished(10000);
    return stop();
}

bool huxDiscFixture::StallingMount::stop()
{
    release();
    if (!m_process)
        return unmountLeftOver();
    m_process->terminate();
    if (!m_process->waitForFinished(10000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    m_process.reset();
    return unmountLeftOver();
}

bool huxDiscFixture::StallingMount::unmountLeftOver()
{
    if (m_mountPoint.isEmpty())
        return true;
    // a file system whose program ended without unmounting
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (mounts.open(QIODevice::ReadOnly)
        && mounts.readAll().contains(' ' + QFile::encodeName(m_mountPoint) + ' '))
        return run(QStringLiteral("umount"), { QStringLiteral("-l"), m_mountPoint });
    return true;
}
