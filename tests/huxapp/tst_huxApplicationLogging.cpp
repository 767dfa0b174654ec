// The log of the suite's programs: the line every program writes, the level a
// program without a log file starts at, a message logged while the program
// ends, a log file that takes no more lines, a log file only its owner may
// read and nothing planted in its place, and keys that never reach a line.
// Each case runs this test program again as a child, since the log handler a
// program installs stays for the whole process.

#include "fileModes.h"
#include "huxApplication.h"
#include "huxFileSystemHelper.h"
#include "huxTestProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testSupport;

namespace {

Q_LOGGING_CATEGORY(lcTest, "test.log")

const char ChildOption[] = "--log-child";
const QString LogFileName = QStringLiteral("child.log");

// "2026-12-15 02:48:52.227 W test.log: text", nothing after the text
const QString LinePattern =
    QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} %1 test\\.log: %2$");

/*!
 * A static object of the child, made before main() and so destroyed after
 * every static made while the program runs (the log's among them), like a
 * singleton a library tears down at exit.
 */
struct LateLogger
{
    bool armed = false;
    ~LateLogger()
    {
        if (armed)
            qCWarning(lcTest) << "Logged while the program ends";
    }
} lateLogger;

void logOnePerLevel()
{
    qCDebug(lcTest) << "debug text";
    qCInfo(lcTest) << "info text";
    qCWarning(lcTest) << "warning text";
    qCCritical(lcTest) << "critical text";
}

// The child's cases, by name.
int runChild(int argc, char **argv, const QByteArray &scenario)
{
    QCoreApplication app(argc, argv);
    if (scenario == "file") {
        huxApplication::initializeLogging(LogFileName);
        logOnePerLevel();
    } else if (scenario == "key" || scenario == "console-key") {
        if (scenario == "key")
            huxApplication::initializeLogging(LogFileName);
        else
            huxApplication::initializeConsoleLogging(false);
        qCWarning(lcTest).noquote() << "secret" << QByteArray(32, '\x5a').toHex() << "sent";
    } else if (scenario == "console") {
        huxApplication::initializeConsoleLogging(false);
        logOnePerLevel();
    } else if (scenario == "console-debug") {
        huxApplication::initializeConsoleLogging(true);
        logOnePerLevel();
    } else if (scenario == "exit") {
        lateLogger.armed = true;
        huxApplication::initializeLogging(LogFileName);
        qCWarning(lcTest) << "Logged while the program runs";
    } else if (scenario == "full") {
        // a file that takes no byte, as on a full disc (the limit makes
        // writes fail instead of ending the program)
        const struct rlimit noBytes = { 0, 0 };
        if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &noBytes) != 0)
            return 3;
        huxApplication::initializeLogging(LogFileName);
        qCWarning(lcTest) << "first text";
        qCWarning(lcTest) << "second text";
    } else {
        return 2;
    }
    return 0;
}

QStringList linesOf(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class tst_huxApplicationLogging : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void messageWhileTheProgramEnds();
    void fullDiscIsReportedOnce();
    void logFileIsTheUsersAlone_data();
    void logFileIsTheUsersAlone();
    void keysNeverReachTheLog_data();
    void keysNeverReachTheLog();

private:
    //! Runs the child case in a log folder of its own; false when it did not end well.
    bool runChildCase(const QString &scenario, const QTemporaryDir &logFolder,
                      huxTestProgram &child);
    bool runChildCase(const QString &scenario, const QString &logFolder, huxTestProgram &child);
};

bool tst_huxApplicationLogging::runChildCase(const QString &scenario,
                                             const QTemporaryDir &logFolder, huxTestProgram &child)
{
    return runChildCase(scenario, logFolder.path(), child);
}

bool tst_huxApplicationLogging::runChildCase(const QString &scenario, const QString &logFolder,
                                             huxTestProgram &child)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HUX_LOG_DIR"), logFolder);
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    environment.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    child.setEnvironment(environment);
    if (!child.start(QCoreApplication::applicationFilePath(),
                     { QLatin1String(ChildOption), scenario }))
        return false;
    const int exitCode = child.waitForExit(30000);
    if (exitCode != 0)
        qWarning().noquote() << "The child ended with" << exitCode << child.standardError();
    return exitCode == 0;
}

void tst_huxApplicationLogging::lines_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<QStringList>("levels"); // the levels of the lines written, in order

    const QStringList all { "D debug text", "I info text", "W warning text", "C critical text" };
    QTest::newRow("file and standard error") << "file" << true << all;
    QTest::newRow("standard error, no debug") << "console" << false << QStringList(all.mid(1));
    QTest::newRow("standard error, debug") << "console-debug" << false << all;
}

void tst_huxApplicationLogging::lines()
{
    QFETCH(QString, scenario);
    QFETCH(bool, hasFile);
    QFETCH(QStringList, levels);

    QTemporaryDir logFolder;
    huxTestProgram child;
    QVERIFY(runChildCase(scenario, logFolder, child));

    QStringList expected;
    for (const QString &level : levels)
        expected << LinePattern.arg(level.left(1), level.mid(2));
    const auto verifyLines = [&expected](const QString &text) {
        const QStringList lines = linesOf(text);
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(QRegularExpression(expected.at(i)).match(lines.at(i)).hasMatch(),
                     qPrintable(lines.at(i)));
    };
    verifyLines(child.standardError());
    if (QTest::currentTestFailed())
        return;

    QFile file(logFolder.filePath(LogFileName));
    QCOMPARE(file.exists(), hasFile);
    if (hasFile) {
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        verifyLines(QString::fromLocal8Bit(file.readAll()));
    }
}

void tst_huxApplicationLogging::messageWhileTheProgramEnds()
{
    QTemporaryDir logFolder;
    huxTestProgram child;
    QVERIFY(runChildCase(QStringLiteral("exit"), logFolder, child));

    // once the log file is gone, standard error still gets the message
    const QStringList errorLines = linesOf(child.standardError());
    QCOMPARE(errorLines.size(), 2);
    QVERIFY(errorLines.at(0).endsWith(QLatin1String("Logged while the program runs")));
    QVERIFY(errorLines.at(1).endsWith(QLatin1String("Logged while the program ends")));

    QFile file(logFolder.filePath(LogFileName));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList fileLines = linesOf(QString::fromLocal8Bit(file.readAll()));
    QCOMPARE(fileLines.size(), 1);
    QCOMPARE(fileLines.at(0), errorLines.at(0));
}

void tst_huxApplicationLogging::fullDiscIsReportedOnce()
{
    QTemporaryDir logFolder;
    huxTestProgram child;
    QVERIFY(runChildCase(QStringLiteral("full"), logFolder, child));

    // the failed write is reported once, and standard error keeps every line
    const QStringList errorLines = linesOf(child.standardError());
    QCOMPARE(errorLines.size(), 3);
    QVERIFY(
        QRegularExpression(LinePattern.arg("W", "first text")).match(errorLines.at(0)).hasMatch());
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\d{4}-.* W hux\\.app: Cannot write the log file "
                                          "%1: .+; logging to standard error only$")
                               .arg(QRegularExpression::escape(logFolder.filePath(LogFileName))))
            .match(errorLines.at(1))
            .hasMatch(),
        qPrintable(errorLines.at(1)));
    QVERIFY(
        QRegularExpression(LinePattern.arg("W", "second text")).match(errorLines.at(2)).hasMatch());
}

void tst_huxApplicationLogging::logFileIsTheUsersAlone_data()
{
    QTest::addColumn<QString>("before"); // what the log folder holds
    QTest::addColumn<bool>("written"); // whether the log file takes the lines
    QTest::addColumn<QString>("refusal"); // what standard error says instead

    QTest::newRow("nothing yet: folder and file made") << "none" << true << QString();
    QTest::newRow("folder and file open to others: closed to them") << "open" << true << QString();
    QTest::newRow("link in the file's place")
        << "file link" << false << "Not using the file .*child\\.log\": it is a symbolic link";
    QTest::newRow("link in the folder's place")
        << "folder link" << false
        << "Not using the file .*: its folder cannot be opened without following a link";
    if (::geteuid() == 0)
        QTest::newRow("file of another user")
            << "foreign" << false << "Not using the file .*: it belongs to another user";
}

// The log names hosts, sessions and users: only its owner may read it, and
// nothing planted in its place is written through.
void tst_huxApplicationLogging::logFileIsTheUsersAlone()
{
    QFETCH(QString, before);
    QFETCH(bool, written);
    QFETCH(QString, refusal);

    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("logs"));
    const QString file = QDir(folder).filePath(LogFileName);
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    const QString target = QDir(elsewhere).filePath(QStringLiteral("target.log"));
    const QByteArray earlier("earlier line\n");
    if (before == QLatin1String("open") || before == QLatin1String("file link")
        || before == QLatin1String("foreign")) {
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    }
    if (before == QLatin1String("open") || before == QLatin1String("foreign")) {
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(earlier) == earlier.size());
        old.close();
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    }
    if (before == QLatin1String("foreign"))
        QCOMPARE(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
    if (before == QLatin1String("file link")) {
        QFile planted(target);
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.close();
        QVERIFY(QFile::link(target, file));
    }
    if (before == QLatin1String("folder link"))
        QVERIFY(QFile::link(elsewhere, folder));

    huxTestProgram child;
    QVERIFY(runChildCase(QStringLiteral("file"), folder, child));
    // standard error has every line in any case
    QVERIFY2(child.standardError().contains(QLatin1String("critical text")),
             qPrintable(child.standardError()));
    if (!written) {
        QVERIFY2(QRegularExpression(refusal).match(child.standardError()).hasMatch(),
                 qPrintable(child.standardError()));
        QVERIFY2(child.standardError().contains(QLatin1String("logging to standard error only")),
                 qPrintable(child.standardError()));
        QCOMPARE(huxFileSystemHelper::readFile(target), QByteArray());
        if (before == QLatin1String("foreign")) {
            QCOMPARE(huxFileSystemHelper::readFile(file), earlier);
            QCOMPARE(int(modeOf(file)), 0644);
        }
        return;
    }
    QCOMPARE(int(modeOf(folder)), 0700);
    QCOMPARE(int(modeOf(file)), 0600);
    const QByteArray lines = huxFileSystemHelper::readFile(file);
    QVERIFY(lines.contains("critical text"));
    QCOMPARE(lines.startsWith(earlier), before == QLatin1String("open"));
}

void tst_huxApplicationLogging::keysNeverReachTheLog_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("hasFile");
    QTest::newRow("file and standard error") << "key" << true;
    QTest::newRow("standard error") << "console-key" << false;
}

void tst_huxApplicationLogging::keysNeverReachTheLog()
{
    QFETCH(QString, scenario);
    QFETCH(bool, hasFile);
    QTemporaryDir logFolder;
    huxTestProgram child;
    QVERIFY(runChildCase(scenario, logFolder, child));
    const QString expected = LinePattern.arg("W", "secret <key hidden> sent");
    const QStringList errorLines = linesOf(child.standardError());
    QCOMPARE(errorLines.size(), 1);
    QVERIFY2(QRegularExpression(expected).match(errorLines.at(0)).hasMatch(),
             qPrintable(errorLines.at(0)));
    if (hasFile)
        QCOMPARE(
            QString::fromLocal8Bit(huxFileSystemHelper::readFile(logFolder.filePath(LogFileName)))
                .trimmed(),
            errorLines.at(0));
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], ChildOption) == 0)
        return runChild(argc, argv, QByteArray(argv[2]));
    QCoreApplication app(argc, argv);
    tst_huxApplicationLogging test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_huxApplicationLogging.moc"
