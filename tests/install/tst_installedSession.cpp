// A whole streaming session from an installed suite: the installed broker,
// the session server it finds beside itself, and the installed client, run
// without LD_LIBRARY_PATH. The client must draw the served window with JPEG
// pictures and with H.264 through each decoder plug-in on its installed
// stand-in runtime, and every program must run on the installed files alone.
//
// Run by checkInstalledPackage.cmake under the Xvfb runner, with the install
// prefix in TELVORA_INSTALL_PREFIX.

#include "brokerRun.h"
#include "clientSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// the session, H.264 included, on a busy machine
constexpr int SessionStartMs = 90000;

//! The files a process has mapped (its libraries and plug-ins), by path.
QSet<QString> mappedFiles(qint64 pid)
{
    QSet<QString> files;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return files;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const int slash = line.indexOf(" /");
        if (slash >= 0)
            files.insert(QFile::decodeName(line.mid(slash + 1).trimmed()));
    }
    return files;
}

//! Whether path lies in folder or below it.
bool isBelow(const QString &path, const QString &folder)
{
    return path.startsWith(QDir::cleanPath(folder) + QLatin1Char('/'));
}

} // namespace

class tst_installedSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sessionDrawsFromTheInstalledTree_data();
    void sessionDrawsFromTheInstalledTree();

private:
    //! Fails the test when the process runs a file of the build or source tree.
    void verifyRunsInstalledFiles(qint64 pid, const QString &what);

    QString m_prefix;
    QString m_binDirectory;
};

void tst_installedSession::initTestCase()
{
    m_prefix = QDir::cleanPath(qEnvironmentVariable("TELVORA_INSTALL_PREFIX"));
    QVERIFY2(!m_prefix.isEmpty() && QDir::isAbsolutePath(m_prefix),
             "TELVORA_INSTALL_PREFIX names no install prefix");
    m_binDirectory = m_prefix + QStringLiteral("/" HUX_INSTALL_BINDIR);
    for (const char *program : { "telvora-broker", "telvora-server-desktop", "telvora-client" })
        QVERIFY2(QFileInfo(QDir(m_binDirectory).filePath(QLatin1String(program))).isExecutable(),
                 program);
    // the installed programs must not lean on it, nor on a plug-in folder given from outside
    QVERIFY(!qEnvironmentVariableIsSet("LD_LIBRARY_PATH"));
    QVERIFY(!qEnvironmentVariableIsSet("HUX_PLUGIN_PATH"));
}

void tst_installedSession::verifyRunsInstalledFiles(qint64 pid, const QString &what)
{
    const QSet<QString> files = mappedFiles(pid);
    QVERIFY2(!files.isEmpty(), qPrintable(what + QStringLiteral(": no mapped files")));
    // the prefix of the test lies in the build tree
    for (const QString &file : files) {
        if (isBelow(file, m_prefix))
            continue;
        QVERIFY2(!isBelow(file, QStringLiteral(HUX_BUILD_DIR))
                     && !isBelow(file, QStringLiteral(HUX_SOURCE_DIR)),
                 qPrintable(QStringLiteral("%1 runs %2").arg(what, file)));
    }
}

void tst_installedSession::sessionDrawsFromTheInstalledTree_data()
{
    QTest::addColumn<QStringList>("brokerArguments");
    QTest::addColumn<QString>("decoder");
    // files below the prefix that the client must have loaded
    QTest::addColumn<QStringList>("clientFiles");

    const QStringList h264 { QStringLiteral("--encoder"), QStringLiteral("x264TestEncoder") };
    const QString resources = QStringLiteral(HUX_INSTALL_LIBDIR "/libhuxRsc.so");
    QTest::newRow("JPEG") << QStringList() << QStringLiteral("image") << QStringList { resources };
    QTest::newRow("H.264, Quick Sync")
        << h264 << QStringLiteral("intel")
        << QStringList { resources, QStringLiteral(HUX_INSTALL_PLUGINDIR "/quickSyncDecoder.so"),
                         QStringLiteral(HUX_INSTALL_RUNTIMEDIR "/intel/libmfx-gen.so") };
    QTest::newRow("H.264, CUVID")
        << h264 << QStringLiteral("cuda")
        << QStringList { resources, QStringLiteral(HUX_INSTALL_PLUGINDIR "/cuvidFrameDecoder.so"),
                         QStringLiteral(HUX_INSTALL_RUNTIMEDIR "/cuda/libcuda.so"),
                         QStringLiteral(HUX_INSTALL_RUNTIMEDIR "/cuda/libnvcuvid.so") };
}

void tst_installedSession::sessionDrawsFromTheInstalledTree()
{
    QFETCH(QStringList, brokerArguments);
    QFETCH(QString, decoder);
    QFETCH(QStringList, clientFiles);
    if (!HUX_INSTALLED_STANDINS && decoder != QLatin1String("image"))
        QSKIP("installed without the stand-ins of the hardware runtimes");

    QTemporaryDir pictures;
    QVERIFY(pictures.isValid());
    brokerRun broker;
    broker.useInstalledPrograms(m_binDirectory);
    QVERIFY2(broker.startForSnapshots(pictures.filePath(QStringLiteral("served.png")), 2,
                                      brokerArguments),
             qPrintable(broker.output()));

    clientSession session(demoSession::size);
    QVERIFY(session.home().isValid());
    session.client().setProgram(QDir(m_binDirectory).filePath(QStringLiteral("telvora-client")));
    QVERIFY2(session.start(broker,
                           { QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("--decoder"), decoder },
                           SessionStartMs),
             qPrintable(session.error() + broker.output()));
    const double quality = session.waitForServedPicture(pictures, QStringLiteral("client.png"));
    QVERIFY2(
        quality >= demoSession::minimumPsnr,
        qPrintable(
            QStringLiteral("PSNR %1 dB, pictures kept in %2").arg(quality).arg(pictures.path())));

    // the session server the broker started is the installed one
    const QList<qint64> servers = broker.sessionServerProcessIds();
    QCOMPARE(servers.size(), 1);
    QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(servers.first())),
             QDir(m_binDirectory).filePath(QStringLiteral("telvora-server-desktop")));

    const qint64 client = session.client().processId();
    const QSet<QString> loaded = mappedFiles(client);
    for (const QString &file : qAsConst(clientFiles)) {
        const QString path = m_prefix + QLatin1Char('/') + file;
        const bool found = std::any_of(loaded.cbegin(), loaded.cend(),
                                       [&path](const QString &f) { return f.startsWith(path); });
        QVERIFY2(found, qPrintable(QStringLiteral("the client has not loaded %1*").arg(path)));
    }
    verifyRunsInstalledFiles(client, QStringLiteral("telvora-client"));
    verifyRunsInstalledFiles(broker.processId(), QStringLiteral("telvora-broker"));
    verifyRunsInstalledFiles(servers.first(), QStringLiteral("telvora-server-desktop"));
}

QTEST_MAIN(tst_installedSession)
#include "tst_installedSession.moc"
