#include "huxProcessStarter.h"

#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <signal.h>

namespace {

QString script(const char *name)
{
    return QStringLiteral(HUX_TEST_SOURCE_DIR "/scripts/") + QLatin1String(name);
}

// a starter of /bin/sh, so that the scripts need no execute permission
huxProcessStarter *shellStarter(QObject *parent)
{
    return new huxProcessStarter(QStringLiteral("sh"), QStringLiteral("/bin/sh"), true, parent);
}

} // namespace

class tst_huxProcessStarter : public QObject
{
    Q_OBJECT

private slots:
    void notifyDeliversWholeLines();
    void longLinesComeInPieces_data();
    void longLinesComeInPieces();
    void finishedReportsExitCode_data();
    void finishedReportsExitCode();
    void stop_data();
    void stop();
    void startFailure();
    void destroyingStopsProgram();
};

void tst_huxProcessStarter::notifyDeliversWholeLines()
{
    huxProcessStarter *starter = shellStarter(this);
    QSignalSpy notified(starter, &huxProcessStarter::notify);
    QStringList order;
    connect(starter, &huxProcessStarter::notify, this, [&order] { order << "notify"; });
    connect(starter, &huxProcessStarter::finished, this, [&order] { order << "finished"; });

    QVERIFY(starter->start({ script("split-marker.sh") }, 5000));
    QVERIFY(starter->isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(order.value(order.size() - 1), QStringLiteral("finished"), 10000);

    QStringList lines;
    for (const QList<QVariant> &arguments : qAsConst(notified))
        lines << arguments.at(0).toString();
    QCOMPARE(lines,
             (QStringList { "starting", "on stderr", "server TELVORA_SERVER_IS_READY on port 3456",
                            "tail without newline" }));
    QCOMPARE(order.count("finished"), 1);
    QVERIFY(!starter->isRunning());
}

void tst_huxProcessStarter::longLinesComeInPieces_data()
{
    QTest::addColumn<QString>("command"); // writes, then runs until stopped
    QTest::addColumn<int>("textsWhileRunning");
    QTest::addColumn<QString>("joinedTexts"); // every text, the last after the end

    const int maxBytes = huxProcessStarter::maxLineBytes();
    // count times the bytes of text (octal escapes), without line breaks
    const auto repeated = [](int count, const char *text) {
        return QStringLiteral("LC_ALL=C awk 'BEGIN { for (i = 0; i < %1; i++) printf \"%2\" }'")
            .arg(count)
            .arg(QLatin1String(text));
    };
    const QString xs(3 * maxBytes + 100, QLatin1Char('x'));
    QTest::newRow("no line break") << repeated(xs.size(), "x") << 3 << xs;
    QTest::newRow("long line, then a short one") << repeated(xs.size(), "x")
            + "; printf '\\r\\nshort\\n'" << 5 << xs + QStringLiteral("short");
    // a two-byte character after one byte: a cut at the byte limit would fall
    // inside a character, so the first text is one byte shorter
    QTest::newRow("characters of two bytes") << "printf x; " + repeated(maxBytes, "\\303\\251") << 2
                                             << QLatin1Char('x') + QString(maxBytes, QChar(0xe9));
}

void tst_huxProcessStarter::longLinesComeInPieces()
{
    QFETCH(QString, command);
    QFETCH(int, textsWhileRunning);
    QFETCH(QString, joinedTexts);

    huxProcessStarter *starter = shellStarter(this);
    QStringList texts;
    connect(starter, &huxProcessStarter::notify, this,
            [&texts](const QString &text) { texts << text; });
    QVERIFY(starter->start({ "-c", command + "; exec sleep 60" }, 5000));
    // a line too long is passed on in pieces as they come, not held
    QTRY_COMPARE_WITH_TIMEOUT(texts.size(), textsWhileRunning, 20000);
    starter->stop(500);

    for (const QString &text : qAsConst(texts)) {
        const QByteArray bytes = text.toUtf8();
        QVERIFY2(bytes.size() <= huxProcessStarter::maxLineBytes(),
                 qPrintable(QString::number(bytes.size())));
        QVERIFY(!text.contains(QChar::ReplacementCharacter));
    }
    const QString joined = texts.join(QString());
    QCOMPARE(joined.size(), joinedTexts.size());
    QVERIFY(joined == joinedTexts);
}

void tst_huxProcessStarter::finishedReportsExitCode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("success") << QStringList { "0" } << 0;
    QTest::newRow("out of resources") << QStringList { "3" } << 3;
    QTest::newRow("failure") << QStringList { "1" } << 1;
    QTest::newRow("segmentation fault") << QStringList { "signal", "SEGV" } << -1;
    QTest::newRow("killed") << QStringList { "signal", "KILL" } << -1;
}

void tst_huxProcessStarter::finishedReportsExitCode()
{
    QFETCH(QStringList, arguments);

    huxProcessStarter *starter = shellStarter(this);
    QSignalSpy finished(starter, &huxProcessStarter::finished);
    QVERIFY(starter->start(QStringList { script("exit-with.sh") } + arguments, 5000));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.count(), 1);
    QTEST(finished.at(0).at(0).toInt(), "exitCode");
    QVERIFY(!starter->isRunning());
}

void tst_huxProcessStarter::stop_data()
{
    QTest::addColumn<bool>("ignoresTerm");

    QTest::newRow("ends on SIGTERM") << false;
    QTest::newRow("ignores SIGTERM") << true;
}

void tst_huxProcessStarter::stop()
{
    QFETCH(bool, ignoresTerm);

    huxProcessStarter *starter = shellStarter(this);
    QSignalSpy notified(starter, &huxProcessStarter::notify);
    QSignalSpy finished(starter, &huxProcessStarter::finished);
    QStringList arguments { script("run-until-stopped.sh") };
    if (ignoresTerm)
        arguments << "ignore-term";
    QVERIFY(starter->start(arguments, 5000));
    // the trap is set before the script prints
    QVERIFY(notified.wait(5000));

    if (ignoresTerm)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ignored the request to end"));
    QElapsedTimer timer;
    timer.start();
    starter->stop(500);
    QVERIFY(!starter->isRunning());
    QCOMPARE(starter->processInstance()->state(), QProcess::NotRunning);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), -1);
    // the signal that ended it tells whether the grace ran out, whatever the
    // machine's speed; one that ignores the request is given the whole grace
    QCOMPARE(starter->processInstance()->exitStatus(), QProcess::CrashExit);
    QCOMPARE(starter->processInstance()->exitCode(), ignoresTerm ? SIGKILL : SIGTERM);
    if (ignoresTerm)
        QVERIFY(timer.elapsed() >= 450);

    // a second stop has nothing to do
    starter->stop(500);
    QCOMPARE(finished.count(), 1);
}

void tst_huxProcessStarter::startFailure()
{
    huxProcessStarter starter(QStringLiteral("missing"), QStringLiteral("/nonexistent/program"),
                              true);
    QSignalSpy finished(&starter, &huxProcessStarter::finished);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Process \"missing\" did not start"));
    QVERIFY(!starter.start({}, 5000));
    QVERIFY(!starter.isRunning());
    QTest::qWait(100);
    QCOMPARE(finished.count(), 0);
}

void tst_huxProcessStarter::destroyingStopsProgram()
{
    auto *starter = shellStarter(nullptr);
    QVERIFY(starter->start({ script("run-until-stopped.sh") }, 5000));
    const qint64 pid = starter->processInstance()->processId();
    QVERIFY(pid > 0);
    delete starter;
    // the process is gone (and reaped): no signal can reach it
    QCOMPARE(::kill(pid_t(pid), 0), -1);
}

QTEST_GUILESS_MAIN(tst_huxProcessStarter)
#include "tst_huxProcessStarter.moc"
