#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

/*!
 * Discs for the import tests, made at run time with DCMTK's tools
 * (img2dcm, dcmodify, dcmmkdir), squashfs-tools and e2fsprogs.
 */
namespace huxDiscFixture {

// Runs a program; false (with its output as a warning) unless it exits with 0.
bool run(const QString &program, const QStringList &arguments,
         const QString &workingDirectory = QString());

// Values set in every image of a tree, byte for byte: ("PatientName", bytes)
using ImageValues = QList<QPair<QString, QByteArray>>;

// Writes a DICOM tree into folder: files images of side x side pixels (24 bit)
// under "IMAGES/Sn/IMm" (perSeries files per series) and a DICOMDIR at the root,
// written by dcmmkdir with dicomDirOptions.
bool makeDicomTree(const QString &folder, int files, int side = 64, int perSeries = 100,
                   const ImageValues &imageValues = ImageValues(),
                   const QStringList &dicomDirOptions = QStringList());

// Writes a DICOMDIR to path with tests/fixtures/make_dicomdir.py, which codes
// it byte by byte from the file layout; arguments as the script takes them
// after its output ("tree", "deflated"; "chain", "30000"; ...).
bool writeDicomDir(const QString &path, const QStringList &arguments);

// Rewrites a Referenced File ID in the DICOMDIR in place (components
// separated by backslashes). The new one must be as long as the old one, so
// that the record offsets stay valid; rewriting the file with dcmodify would
// move them.
bool replaceReferencedFile(const QString &dicomDir, const QString &fileId,
                           const QString &newFileId);

// Whether this test process may mount: root, inside its own mount namespace.
bool canMount();
QString cannotMountReason();

/*!
 * A folder mounted as a read-only disc image (squashfs or ext2) on a loop
 * device, or a tmpfs of a given size; unmounted when destroyed.
 */
class Mount
{
public:
    enum Kind { Squashfs, Ext2 };
    Mount() = default;
    ~Mount();
    bool mountImage(const QString &folder, Kind kind = Squashfs);
    bool mountTmpfs(const QString &size);
    // A writable ext2 file system of imageSize on a loop device whose image
    // lies on a tmpfs of only backingSize: writes are accepted into the page
    // cache and fail when they reach the device, as on a full network share
    // a failed write shows only when the file is synced.
    bool mountOverfullImage(const QString &backingSize, const QString &imageSize);
    bool unmount();
    QString mountPoint() const;

private:
    Q_DISABLE_COPY(Mount)
    QTemporaryDir m_work;
    QString m_mountPoint;
    bool m_mounted = false;
    QScopedPointer<Mount> m_backing;
};

/*!
 * A folder mirrored through a FUSE file system (huxStallingFs) that stops
 * answering on request: a disc whose reads never return, or a share whose
 * server is gone. Needs root and /dev/fuse; stops and unmounts when destroyed.
 */
class StallingMount
{
public:
    // what waits: reads of files, listings of folders, or every request
    enum Stall { Reads, Listings, Everything };
    StallingMount() = default;
    ~StallingMount();
    static bool isAvailable();
    static QString unavailableReason();

    // Mirrors source at a new mount point; requests wait at most limitSeconds.
    // With onlyPath ("/IMAGES/S1/IM2"), only requests on that file wait.
    bool start(const QString &source, Stall stall, int limitSeconds = 10,
               const QString &onlyPath = QString());
    QString mountPoint() const { return m_mountPoint; }
    // from now on the chosen requests wait, until release()
    bool stall();
    void release();
    // true once a request (of that kind, when given) waits
    bool waitForStalled(const QString &request = QString(), int timeoutMs = 15000);
    // the medium goes away: the file system ends without answering what
    // waits, whose callers get an error, and its folder is left empty
    bool eject();
    bool stop();

private:
    Q_DISABLE_COPY(StallingMount)
    bool unmountLeftOver();
    QTemporaryDir m_work;
    QString m_mountPoint;
    QString m_gate;
    QScopedPointer<QProcess> m_process;
    QByteArray m_output;
};

// Re-runs the test program in a private mount namespace when it is root and
// not in one yet; returns only when no re-run happened.
void enterMountNamespace(int argc, char **argv);

} // namespace huxDiscFixture

// QTEST_GUILESS_MAIN for tests that mount: each run gets its own mount namespace.
#define HUX_MOUNTING_TEST_MAIN(TestObject)                                                         \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        huxDiscFixture::enterMountNamespace(argc, argv);                                           \
        QCoreApplication app(argc, argv);                                                          \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
