// The command line of the broker, run as a program: the usage on request,
// and a refusal in one line with exit code 1 for whatever it cannot use
// (how it is to speak to clients included); and what its start says at the
// default level, in its own category.

#include "brokerRun.h"
#include "huxTestProgram.h"
#include "testPorts.h"
#include "tlsTestSupport.h"

#include <QSslKey>
#include <QtTest>

using namespace testSupport;

namespace {

// the lines of the broker's output at the critical level
QStringList criticalLines(const QString &output)
{
    return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
        .filter(QRegularExpression(QStringLiteral("^\\S+ \\S+ C ")));
}

} // namespace

class tst_telvoraBrokerCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void helpStatesTheExitCodes();
    void startNamesNoProgramNobodyAskedFor();
    void linesCarryTheBrokersCategory();
    void transportSettingsAreRefused_data();
    void transportSettingsAreRefused();
    void sessionDirectoryWrittenByHandIsRefused_data();
    void sessionDirectoryWrittenByHandIsRefused();

private:
    QTemporaryDir m_folder;
};

void tst_telvoraBrokerCommandLine::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expectedText");

    QTest::newRow("broker --help")
        << QStringList { QStringLiteral("--help") } << 0 << QStringLiteral("--port");
    QTest::newRow("broker --help names the encoders")
        << QStringList { QStringLiteral("--help") } << 0
        << QStringLiteral("Video encoder every session server uses: x264TestEncoder (H.264");
    QTest::newRow("broker unknown option")
        << QStringList { QStringLiteral("--no-such-option") } << 1
        << QStringLiteral("Unknown option 'no-such-option'");
    QTest::newRow("broker stray argument")
        << QStringList { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("stray") }
        << 1 << QStringLiteral("Unexpected argument stray");
    QTest::newRow("broker unknown encoder")
        << QStringList { QStringLiteral("--encoder"), QStringLiteral("h265") } << 1
        << QStringLiteral("Unknown video encoder \"h265\" (known: x264TestEncoder");
    // every refusal ends alike, a port that is no port too
    QTest::newRow("broker port not a number")
        << QStringList { QStringLiteral("--port"), QStringLiteral("abc") } << 1
        << QStringLiteral("Invalid port 'abc': a port is a whole number from 0 to 65535.");
    QTest::newRow("broker port too high")
        << QStringList { QStringLiteral("--port"), QStringLiteral("70000") } << 1
        << QStringLiteral("Invalid port '70000'");
    QTest::newRow("broker port without value") << QStringList { QStringLiteral("--port") } << 1
                                               << QStringLiteral("Missing value after '--port'.");
    QTest::newRow("broker --help names the monitoring port")
        << QStringList { QStringLiteral("--help") } << 0
        << QStringLiteral("Port of the HTTP monitoring endpoint (/healthz, /metrics)");
    QTest::newRow("monitoring port not a number")
        << QStringList { QStringLiteral("--monitoring-port"), QStringLiteral("on") } << 1
        << QStringLiteral("Invalid monitoring port 'on': a whole number from 0 to 65535, or off.");
    QTest::newRow("monitoring port too high")
        << QStringList { QStringLiteral("--monitoring-port"), QStringLiteral("65536") } << 1
        << QStringLiteral("Invalid monitoring port '65536'");
}

void tst_telvoraBrokerCommandLine::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expectedText);
    verifyCommandLine(QStringLiteral(TELVORA_BROKER_PROGRAM), arguments, exitCode, expectedText);
    if (exitCode == 0)
        return;
    // a refusal is one line of the broker's own, pointing to the usage rather than holding it
    huxTestProgram broker;
    QVERIFY(broker.start(QStringLiteral(TELVORA_BROKER_PROGRAM), arguments));
    QCOMPARE(broker.waitForExit(30000), exitCode);
    const QStringList lines = broker.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QRegularExpression(
                 QStringLiteral("^\\S+ \\S+ C telvora\\.broker: .*telvora-broker --help"))),
             qPrintable(lines.first()));
}

void tst_telvoraBrokerCommandLine::helpStatesTheExitCodes()
{
    verifyCommandLine(QStringLiteral(TELVORA_BROKER_PROGRAM), { QStringLiteral("--help") }, 0,
                      QStringLiteral("Exit codes: 0 after this help, and after SIGINT or SIGTERM "
                                     "(the session servers are stopped first); 1 whenever the "
                                     "broker does not serve"));
}

void tst_telvoraBrokerCommandLine::startNamesNoProgramNobodyAskedFor()
{
    // its session server folder holds the desktop server alone, as a machine
    // without tablet sessions
    brokerRun broker;
    QVERIFY2(broker.start(unusedPort(), 1), qPrintable(broker.output()));
    QVERIFY2(!broker.output().contains(QLatin1String("telvora-server-tablet")),
             qPrintable(broker.output()));
}

// The broker's own lines name it, as the library's name the library; and a
// start without XDG_RUNTIME_DIR (a plain shell, a service) warns of nothing.
void tst_telvoraBrokerCommandLine::linesCarryTheBrokersCategory()
{
    brokerRun broker;
    broker.removeFromEnvironment({ QStringLiteral("XDG_RUNTIME_DIR") });
    QVERIFY2(broker.start(unusedPort(), 1), qPrintable(broker.output()));
    const QString output = broker.output();
    QVERIFY2(output.contains(QRegularExpression(
                 QStringLiteral("^\\S+ \\S+ I telvora\\.broker: Broker listening on port \\d+$"),
                 QRegularExpression::MultilineOption)),
             qPrintable(output));
    QVERIFY2(!output.contains(QLatin1String(" default: ")), qPrintable(output));
    QVERIFY2(!output.contains(QLatin1String("XDG_RUNTIME_DIR")), qPrintable(output));
}

void tst_telvoraBrokerCommandLine::transportSettingsAreRefused_data()
{
    QTest::addColumn<QVariantMap>("settings"); // "telvora/..." keys
    QTest::addColumn<QString>("refusal");

    QVERIFY(m_folder.isValid());
    // the site's certificate with keys it has and has not
    const auto keyFile = [this](const QString &name, const huxTlsIdentity &identity,
                                QFile::Permissions permissions) {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(identity.privateKey().toPem()) <= 0
            || !file.setPermissions(permissions))
            qWarning() << "Cannot write" << path;
        return path;
    };
    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
    const QString certificate = tlsTest::serverCertificatePath();
    const QString site = QStringLiteral("telvora/tlsCertificate");
    const QString siteKey = QStringLiteral("telvora/tlsPrivateKey");

    QTest::newRow("plain protocol on every IPv4 address")
        << QVariantMap { { "telvora/plainProtocol", true }, { "telvora/listenAddress", "0.0.0.0" } }
        << QStringLiteral("Setting telvora/plainProtocol is on, but the broker listens on "
                          "0.0.0.0, not on loopback: the unencrypted protocol goes on the "
                          "network only when telvora/plainProtocolOnNetwork is on too");
    QTest::newRow("a key of another certificate")
        << QVariantMap { { site, certificate },
                         { siteKey, keyFile("other.key", tlsTest::impostorIdentity(), own) } }
        << QStringLiteral("The TLS key %1 does not belong to the certificate %2 (settings "
                          "telvora/tlsCertificate and telvora/tlsPrivateKey)")
               .arg(m_folder.filePath("other.key"), certificate);
    QTest::newRow("a key others may read")
        << QVariantMap { { site, certificate },
                         { siteKey,
                           keyFile("readable.key", tlsTest::serverIdentity(),
                                   own | QFile::ReadGroup | QFile::ReadOther) } }
        << QStringLiteral("The TLS key is refused: ");
    QTest::newRow("a certificate without its key")
        << QVariantMap { { site, certificate } }
        << QStringLiteral("Settings telvora/tlsCertificate and telvora/tlsPrivateKey go "
                          "together: set both, or neither for a self-signed certificate");
}

// A broker that cannot speak to its clients as its settings say does not
// start: one line names the setting or file, and nothing listens.
void tst_telvoraBrokerCommandLine::transportSettingsAreRefused()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QString, refusal);

    brokerRun broker;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        broker.setSetting(it.key(), it.value());
    QVERIFY(!broker.start(unusedPort(), 1));
    QCOMPARE(broker.waitForExit(30000), 1);
    const QString output = broker.output();
    QVERIFY2(!output.contains(QLatin1String("Broker listening")), qPrintable(output));
    const QStringList critical = criticalLines(output);
    QCOMPARE(critical.size(), 1);
    QVERIFY2(critical.first().contains(refusal), qPrintable(output));
    // the key's text never reaches the log
    const QByteArray keyBody = tlsTest::serverIdentity().privateKey().toPem().split('\n').value(1);
    QVERIFY2(!output.contains(QLatin1String(keyBody)), qPrintable(output));
}

void tst_telvoraBrokerCommandLine::sessionDirectoryWrittenByHandIsRefused_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("text"); // as a site writes it into the file
    QTest::addColumn<QString>("refusal");

    QTest::newRow("port no number")
        << QByteArray("sessionDirectoryPort") << QByteArray("abc")
        << "Setting telvora/sessionDirectoryPort is \"abc\", no port from 1 to 65535";
    // QSettings reads it as a list of two texts
    QTest::newRow("two ports")
        << QByteArray("sessionDirectoryPort") << QByteArray("5432, 5433")
        << "Setting telvora/sessionDirectoryPort is \"5432,5433\", no port from 1 to 65535";
    QTest::newRow("connect time-out below libpq's least")
        << QByteArray("sessionDirectoryConnectTimeout") << QByteArray("1")
        << "Setting telvora/sessionDirectoryConnectTimeout is \"1\", no whole number of seconds "
           "from 2 on";
    QTest::newRow("statement time-out no number")
        << QByteArray("sessionDirectoryStatementTimeout") << QByteArray("2s")
        << "Setting telvora/sessionDirectoryStatementTimeout is \"2s\", no whole number of "
           "seconds from 1 to 600";
}

// A session directory setting the broker cannot use, written into the file
// by hand, stops its start in one line, before any database is asked.
void tst_telvoraBrokerCommandLine::sessionDirectoryWrittenByHandIsRefused()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, text);
    QFETCH(QString, refusal);

    brokerRun broker;
    broker.setSettingText(QStringLiteral("telvora/sessionDirectoryEngine"), "postgresql");
    broker.setSettingText(QStringLiteral("telvora/sessionDirectoryHosts"), "db1.site, db2.site");
    broker.setSettingText(QStringLiteral("telvora/") + QString::fromLatin1(key), text);
    QVERIFY(!broker.start(unusedPort(), 1));
    QCOMPARE(broker.waitForExit(30000), 1);
    const QString output = broker.output();
    QVERIFY2(!output.contains(QLatin1String("Broker listening")), qPrintable(output));
    const QStringList critical = criticalLines(output);
    QCOMPARE(critical.size(), 1);
    QVERIFY2(critical.first().contains(refusal), qPrintable(output));
}

QTEST_GUILESS_MAIN(tst_telvoraBrokerCommandLine)
#include "tst_telvoraBrokerCommandLine.moc"
