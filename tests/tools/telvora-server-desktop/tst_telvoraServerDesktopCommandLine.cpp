// The command line of the demo session server, run as a program: the usage
// on request, and a refusal with its reason and exit code 1 for whatever it
// does not know or misses (Qt's own options and a client's options among
// them), for an admission file it must not trust, and exit code 5 for
// session values from the broker it cannot use or that do not come; each
// said in one line. A start without a display, said in one line too. It
// speaks TLS with the certificate and key it is given, or the unencrypted
// protocol when told "--plain": one of the two, and key files it must not
// trust or that do not go with the certificate are refused in one line.

#include "huxTestProgram.h"
#include "tlsTestSupport.h"

#include <QFile>
#include <QSslKey>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace testSupport;

namespace {

// "nobody", who owns no file of the test's
constexpr uid_t OtherUser = 65534;
const QByteArray Secret = QByteArray(64, 'a');
const QString ValidSessionUuid = QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}");

QByteArray sessionLine(const QByteArray &size, const QString &uuid, const QByteArray &secret)
{
    QByteArray line = "{\"type\":\"session\",\"clientSize\":" + size + ",\"clientOptions\":{}";
    if (!uuid.isEmpty())
        line += ",\"sessionUuid\":\"" + uuid.toLatin1() + '"';
    if (!secret.isEmpty())
        line += ",\"admissionSecret\":\"" + secret + '"';
    return line + "}\n";
}

// Runs the program until it ends, at most 30 s, with the bytes on its
// standard input (closed after them unless keepOpen); its exit code, and its
// output in *lines.
int runProgram(const QStringList &arguments, const QByteArray &input, bool keepOpen,
               QStringList *lines)
{
    huxTestProgram program;
    if (!program.start(QStringLiteral(TELVORA_SERVER_PROGRAM), arguments))
        return -2;
    program.process().write(input);
    if (!keepOpen)
        program.process().closeWriteChannel();
    const int exitCode = program.waitForExit(30000);
    *lines = program.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return exitCode;
}

} // namespace

class tst_telvoraServerDesktopCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandLine_data();
    void commandLine();
    void admissionFileIsRefused_data();
    void admissionFileIsRefused();
    void tlsFilesAreRefused_data();
    void tlsFilesAreRefused();
    void sessionValuesAreRefused_data();
    void sessionValuesAreRefused();
    void sessionValuesMustComeInTime();
    void noDisplayIsSaidInOneLine();

private:
    // A file of the test's with the contents and permissions.
    QString privateFile(const QString &name, const QByteArray &contents,
                        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner);

    QTemporaryDir m_folder;
    QString m_admissionFile;
    // the tests' certificate and key, as a broker hands its own on
    QStringList m_tls;
};

QString tst_telvoraServerDesktopCommandLine::privateFile(const QString &name,
                                                         const QByteArray &contents,
                                                         QFile::Permissions permissions)
{
    const QString path = m_folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) < 0
        || !file.setPermissions(permissions))
        qWarning() << "Cannot write" << path << file.errorString();
    return path;
}

void tst_telvoraServerDesktopCommandLine::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_admissionFile = privateFile(QStringLiteral("admitted"), Secret + '\n');
    m_tls = QStringList { QStringLiteral("--tls-certificate"), tlsTest::serverCertificatePath(),
                          QStringLiteral("--tls-key"), tlsTest::serverKeyPath() };
}

void tst_telvoraServerDesktopCommandLine::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("expectedText");

    const QString size = QStringLiteral("--size");
    const QString file = QStringLiteral("--admission-file");
    const QString port = QStringLiteral("--port");
    const QStringList byHandWithoutTls { size, QStringLiteral("320x200"), file, m_admissionFile,
                                         port, QStringLiteral("1") };
    const QStringList byHand = byHandWithoutTls + m_tls;
    QTest::newRow("--help") << QStringList { QStringLiteral("--help") } << 0
                            << QStringLiteral("usage: telvora-server-desktop --port N "
                                              "(--tls-certificate PATH --tls-key PATH | --plain)");
    QTest::newRow("--help tells the start by hand")
        << QStringList { QStringLiteral("--help") } << 0
        << QStringLiteral("telvora-server-desktop --size WxH --admission-file PATH --port N "
                          "(--tls-certificate PATH --tls-key PATH | --plain)");
    QTest::newRow("--help explains the key file")
        << QStringList { QStringLiteral("--help") } << 0
        << QStringLiteral("--tls-key PATH            its private key (PEM), in a file of this "
                          "user's that nobody else may read or write");

    // TLS with both files, or the unencrypted protocol on purpose: never a guess
    const QString tlsOrPlain = QStringLiteral(
        "Give --tls-certificate PATH and --tls-key PATH, or --plain for the unencrypted protocol");
    QTest::newRow("neither TLS nor --plain") << byHandWithoutTls << 1 << tlsOrPlain;
    QTest::newRow("certificate without key")
        << byHandWithoutTls + m_tls.mid(0, 2) << 1 << tlsOrPlain;
    QTest::newRow("key without certificate")
        << byHandWithoutTls + m_tls.mid(2, 2) << 1 << tlsOrPlain;
    QTest::newRow("--plain with a certificate")
        << byHandWithoutTls + m_tls.mid(0, 2) + QStringList { QStringLiteral("--plain") } << 1
        << tlsOrPlain;
    QTest::newRow("--plain with both files")
        << byHand + QStringList { QStringLiteral("--plain") } << 1 << tlsOrPlain;
    QTest::newRow("as a broker starts it, without TLS")
        << QStringList { port, QStringLiteral("1") } << 1 << tlsOrPlain;
    QTest::newRow("-h") << QStringList { QStringLiteral("-h") } << 0
                        << QStringLiteral("usage: telvora-server-desktop");
    QTest::newRow("stray argument") << byHand + QStringList { QStringLiteral("stray") } << 1
                                    << QStringLiteral("Unexpected argument \"stray\"");
    // a value a peer might have sent, once: one line, escaped
    QTest::newRow("stray value with escapes")
        << byHand + QStringList { QStringLiteral("--debug"), QStringLiteral("x\n\x1b[2J\"y") }
        << 1 << QStringLiteral("Unexpected argument \"x\\n\\u001B[2J\\\"y\"");
    QTest::newRow("unknown encoder")
        << byHand + QStringList { QStringLiteral("--encoder"), QStringLiteral("h265") } << 1
        << QStringLiteral("Unknown video encoder \"h265\" (known: x264TestEncoder");
    QTest::newRow("size without admission file")
        << QStringList { size, QStringLiteral("320x200"), port, QStringLiteral("1") } + m_tls << 1
        << QStringLiteral("Missing --admission-file");
    QTest::newRow("admission file without size")
        << QStringList { file, m_admissionFile, port, QStringLiteral("1") } + m_tls << 1
        << QStringLiteral("Missing or bad --size");
    QTest::newRow("without port") << QStringList(byHand.mid(0, 4)) << 1
                                  << QStringLiteral("Missing or bad --port");
    QTest::newRow("listen address a name")
        << byHand + QStringList { QStringLiteral("--listen-address"), QStringLiteral("localhost") }
        << 1 << QStringLiteral("Bad --listen-address \"localhost\"");
    // Qt's own options never reach it, nor options a client might send
    QTest::newRow("Qt's -platform")
        << byHand + QStringList { QStringLiteral("-platform"), QStringLiteral("minimal") } << 1
        << QStringLiteral("Unknown option \"-platform\"");
    QTest::newRow("Qt's -style=") << byHand + QStringList { QStringLiteral("-style=fusion") } << 1
                                  << QStringLiteral("Unknown option \"-style\"");
    QTest::newRow("Qt's --plugin")
        << byHand + QStringList { QStringLiteral("--plugin"), QStringLiteral("evdevtouch") } << 1
        << QStringLiteral("Unknown option \"--plugin\"");
    QTest::newRow("a client's option")
        << byHand + QStringList { QStringLiteral("--patient-id"), QStringLiteral("P1") } << 1
        << QStringLiteral("Unknown option \"--patient-id\"");
}

void tst_telvoraServerDesktopCommandLine::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, expectedText);
    verifyCommandLine(QStringLiteral(TELVORA_SERVER_PROGRAM), arguments, exitCode, expectedText);
}

void tst_telvoraServerDesktopCommandLine::admissionFileIsRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("refusal");

    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
    QTest::newRow("others may read")
        << privateFile(QStringLiteral("group-readable"), Secret, own | QFile::ReadGroup)
        << QStringLiteral("may be used by others (mode 0640)");
    QTest::newRow("others may write")
        << privateFile(QStringLiteral("world-writable"), Secret, own | QFile::WriteOther)
        << QStringLiteral("may be used by others (mode 0602)");

    const QString link = m_folder.filePath(QStringLiteral("link"));
    QFile::link(m_admissionFile, link);
    QTest::newRow("symbolic link") << link
                                   << QStringLiteral("cannot be opened: Too many levels of "
                                                     "symbolic links");

    // root may give a file away; anybody else reads one of root's
    QString othersFile = QStringLiteral("/etc/passwd");
    if (::geteuid() == 0) {
        othersFile = privateFile(QStringLiteral("given-away"), Secret);
        if (::chown(QFile::encodeName(othersFile).constData(), OtherUser, gid_t(-1)) != 0)
            qWarning() << "Cannot give" << othersFile << "away";
    }
    QTest::newRow("another user's") << othersFile << QStringLiteral("belongs to another user");
    QTest::newRow("a folder") << m_folder.path() << QStringLiteral("is no regular file");
    // no writer ever comes: opening it must not wait for one
    const QString pipe = m_folder.filePath(QStringLiteral("pipe"));
    if (::mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0)
        qWarning() << "Cannot make the named pipe" << pipe;
    QTest::newRow("a named pipe") << pipe << QStringLiteral("is no regular file");
    QTest::newRow("a line that is no secret")
        << privateFile(QStringLiteral("typo"), Secret + "\n" + Secret.left(63) + "g\n")
        << QStringLiteral("Line 2 of the admission file %1 is no admission secret")
               .arg(m_folder.filePath(QStringLiteral("typo")));
    QTest::newRow("no secret") << privateFile(QStringLiteral("empty"), "\n\n")
                               << QStringLiteral("holds no admission secret");
}

void tst_telvoraServerDesktopCommandLine::admissionFileIsRefused()
{
    QFETCH(QString, path);
    QFETCH(QString, refusal);

    QStringList lines;
    QCOMPARE(runProgram(QStringList { QStringLiteral("--size"), QStringLiteral("320x200"),
                                      QStringLiteral("--admission-file"), path,
                                      QStringLiteral("--port"), QStringLiteral("1") }
                            + m_tls,
                        QByteArray(), false, &lines),
             1);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(refusal), qPrintable(lines.first()));
    // never what the file holds
    QVERIFY2(!lines.first().contains(QLatin1String(Secret.left(63))), qPrintable(lines.first()));
}

void tst_telvoraServerDesktopCommandLine::tlsFilesAreRefused_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("refusal");

    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
    const QByteArray keyPem = tlsTest::serverIdentity().privateKey().toPem();
    const QString certificate = tlsTest::serverCertificatePath();
    QTest::newRow("a key others may read")
        << certificate << privateFile(QStringLiteral("key-readable"), keyPem, own | QFile::ReadOther)
        << QStringLiteral("The TLS key is refused: ");
    QTest::newRow("a key the group may read")
        << certificate << privateFile(QStringLiteral("key-group"), keyPem, own | QFile::ReadGroup)
        << QStringLiteral("may be used by others (mode 0640)");
    QTest::newRow("the key of another certificate")
        << certificate
        << privateFile(QStringLiteral("key-other"),
                       tlsTest::impostorIdentity().privateKey().toPem())
        << QStringLiteral("does not belong to the certificate %1").arg(certificate);
    QTest::newRow("a certificate that is no PEM")
        << privateFile(QStringLiteral("not-a-certificate"), "hello\n") << tlsTest::serverKeyPath()
        << QStringLiteral("cannot be read as PEM");
    QTest::newRow("no certificate file")
        << m_folder.filePath(QStringLiteral("missing.crt")) << tlsTest::serverKeyPath()
        << QStringLiteral("cannot be read as PEM");
    QTest::newRow("a key that is no key")
        << certificate << privateFile(QStringLiteral("key-text"), "hello\n")
        << QStringLiteral("is no private key in PEM");
}

// Refused before anything listens, in one line that names the file (after a
// warning saying why a file could not be read, when it could not) and never
// shows what the key file holds.
void tst_telvoraServerDesktopCommandLine::tlsFilesAreRefused()
{
    QFETCH(QString, certificate);
    QFETCH(QString, key);
    QFETCH(QString, refusal);

    QStringList lines;
    QCOMPARE(runProgram({ QStringLiteral("--size"), QStringLiteral("320x200"),
                          QStringLiteral("--admission-file"), m_admissionFile,
                          QStringLiteral("--port"), QStringLiteral("1"),
                          QStringLiteral("--tls-certificate"), certificate,
                          QStringLiteral("--tls-key"), key },
                        QByteArray(), false, &lines),
             1);
    // the refusal, after a warning of why a file could not be read at most
    const QStringList refusals = lines.filter(QRegularExpression(QStringLiteral("^\\S+ \\S+ C ")));
    QCOMPARE(refusals.size(), 1);
    QVERIFY2(refusals.first().contains(refusal), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(lines.size() <= 2, qPrintable(lines.join(QLatin1Char('\n'))));
    const QByteArray keyPem = tlsTest::serverIdentity().privateKey().toPem();
    const QByteArray keyBody = keyPem.split('\n').value(1);
    QVERIFY(!keyBody.isEmpty());
    for (const QString &line : qAsConst(lines))
        QVERIFY2(!line.contains(QLatin1String(keyBody)), qPrintable(line));
}

void tst_telvoraServerDesktopCommandLine::sessionValuesAreRefused_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("reason");

    const QString unusable = QStringLiteral("the session message is unusable: ");
    QTest::newRow("nothing") << QByteArray()
                             << QStringLiteral("standard input ended before the session message");
    QTest::newRow("a line without its end")
        << sessionLine("[320,200]", ValidSessionUuid, Secret).chopped(1)
        << QStringLiteral("standard input ended before the session message");
    QTest::newRow("no JSON") << QByteArray("--size 320x200\n")
                             << QStringLiteral("the session message is unusable: the line is no "
                                               "JSON object");
    QTest::newRow("an admit message first")
        << QByteArray("{\"type\":\"admit\",\"id\":1,\"admissionSecret\":\"" + Secret + "\"}\n")
        << QStringLiteral("an admit message came before the session message");
    QTest::newRow("size 0x0") << sessionLine("[0,0]", ValidSessionUuid, Secret)
                              << unusable
            + QStringLiteral("the client size 0x0 is not from 1x1 to "
                             "8191x8191");
    QTest::newRow("size too large")
        << sessionLine("[99999,200]", ValidSessionUuid, Secret)
        << unusable + QStringLiteral("the client size 99999x200 is not");
    QTest::newRow("no size") << sessionLine("null", ValidSessionUuid, Secret)
                             << unusable + QStringLiteral("the client size is missing");
    QTest::newRow("no session UUID") << sessionLine("[320,200]", QString(), Secret)
                                     << unusable + QStringLiteral("the session UUID is missing");
    QTest::newRow("no secret") << sessionLine("[320,200]", ValidSessionUuid, QByteArray())
                               << unusable
            + QStringLiteral("the admission secret is missing or malformed");
    QTest::newRow("a short secret")
        << sessionLine("[320,200]", ValidSessionUuid, Secret.left(62))
        << unusable + QStringLiteral("the admission secret is missing or malformed");
    QTest::newRow("a line too long") << "{\"type\":\"session\",\"pad\":\"" + QByteArray(70000, 'x')
            + "\"}\n" << QStringLiteral("the session message is longer than 65536 bytes");
}

// Started as by a broker: no size on the command line, the session's values
// on standard input.
void tst_telvoraServerDesktopCommandLine::sessionValuesAreRefused()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, reason);

    QStringList lines;
    QCOMPARE(runProgram(QStringList { QStringLiteral("--port"), QStringLiteral("1") } + m_tls, input,
                        false, &lines),
             5);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("The session's values are refused: ") + reason),
             qPrintable(lines.first()));
}

void tst_telvoraServerDesktopCommandLine::sessionValuesMustComeInTime()
{
    QElapsedTimer waited;
    waited.start();
    QStringList lines;
    // the broker's channel stays open, and silent
    QCOMPARE(runProgram(QStringList { QStringLiteral("--port"), QStringLiteral("1") } + m_tls,
                        QByteArray(), true, &lines),
             5);
    QVERIFY2(waited.elapsed() >= 4500, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral(
                 "The session's values are refused: no session message came on standard input "
                 "within 5 s")),
             qPrintable(lines.first()));
}

// Qt's window system would abort the program with a message over several
// lines; the session's log (the broker keeps the server's output) gets one
// timed line, and the usage without a display still works.
void tst_telvoraServerDesktopCommandLine::noDisplayIsSaidInOneLine()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QLatin1String(name));

    huxTestProgram server;
    server.setEnvironment(environment);
    QVERIFY(server.start(QStringLiteral(TELVORA_SERVER_PROGRAM),
                         QStringList { QStringLiteral("--size"), QStringLiteral("320x200"),
                                       QStringLiteral("--admission-file"), m_admissionFile,
                                       QStringLiteral("--port"), QStringLiteral("1") }
                             + m_tls));
    QCOMPARE(server.waitForExit(30000), 4);
    const QStringList lines = server.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QRegularExpression(QStringLiteral(
                 "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} C \\S+: No display is "
                 "reachable: DISPLAY is not set\\. telvora-server-desktop shows its window"))),
             qPrintable(lines.first()));

    huxTestProgram help;
    help.setEnvironment(environment);
    QVERIFY(help.start(QStringLiteral(TELVORA_SERVER_PROGRAM), { QStringLiteral("--help") }));
    QCOMPARE(help.waitForExit(30000), 0);
}

QTEST_GUILESS_MAIN(tst_telvoraServerDesktopCommandLine)
#include "tst_telvoraServerDesktopCommandLine.moc"
