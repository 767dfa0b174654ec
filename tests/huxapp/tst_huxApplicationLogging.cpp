// The log of the suite's programs: the line every program writes, the level a
// program without a log file starts at, a message logged while the program
// ends, and a log file that takes no more lines. Each case runs this test
// program again as a child, since the log handler a program installs stays for
// the whole process.

#include "huxApplication.h"
#include "huxTestProgram.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>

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
        huxApplication::initializeLogging(QStringLiteral("/dev/full"));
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

private:
    //! Runs the child case in a log folder of its own; false when it did not end well.
    bool runChildCase(const QString &scenario, const QTemporaryDir &logFolder,
                      huxTestProgram &child);
};

bool tst_huxApplicationLogging::runChildCase(const QString &scenario,
                                             const QTemporaryDir &logFolder, huxTestProgram &child)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HUX_LOG_DIR"), logFolder.path());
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
    if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
        QSKIP("no writable /dev/full here");
    QTemporaryDir logFolder;
    huxTestProgram child;
    QVERIFY(runChildCase(QStringLiteral("full"), logFolder, child));

    // the failed write is reported once, and standard error keeps every line
    QStringList errorLines = linesOf(child.standardError());
    // Qt's own note on opening a device for appending
    errorLines.erase(std::remove_if(errorLines.begin(), errorLines.end(),
                                    [](const QString &line) {
                                        return line.contains(QLatin1String("Cannot call seek"));
                                    }),
                     errorLines.end());
    QCOMPARE(errorLines.size(), 3);
    QVERIFY(
        QRegularExpression(LinePattern.arg("W", "first text")).match(errorLines.at(0)).hasMatch());
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-.* W hux\\.app: Cannot write the log file "
                                               "/dev/full: .+; logging to standard error only$"))
                 .match(errorLines.at(1))
                 .hasMatch(),
             qPrintable(errorLines.at(1)));
    QVERIFY(
        QRegularExpression(LinePattern.arg("W", "second text")).match(errorLines.at(2)).hasMatch());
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
