#include "huxCommandLine.h"

#include <QtTest>

using namespace huxCommandLine;

class tst_huxCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void value_data();
    void value();
};

void tst_huxCommandLine::value_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("value");

    const QStringList serverLine { "telvora-server-desktop",
                                   "--size",
                                   "1344x756",
                                   opt::roomId(),
                                   "",
                                   opt::noAppCheck(),
                                   opt::quietAppCheck(),
                                   opt::appName(),
                                   "Workstation",
                                   opt::encoder(),
                                   "h264",
                                   "--clientVersion",
                                   "124" };
    QTest::newRow("value") << serverLine << opt::appName() << true << "Workstation";
    QTest::newRow("value after unknown options") << serverLine << opt::encoder() << true << "h264";
    QTest::newRow("empty value") << serverLine << opt::roomId() << true << "";
    QTest::newRow("switch") << serverLine << opt::quietAppCheck() << true << "";
    QTest::newRow("absent") << serverLine << opt::orgName() << false << QString();
    QTest::newRow("absent switch") << serverLine << opt::debug() << false << QString();
    QTest::newRow("with =") << QStringList { "broker", opt::dbPath() + "=/var/lib/x" }
                            << opt::dbPath() << true << "/var/lib/x";
    QTest::newRow("last one wins")
        << QStringList { "broker", opt::initPath(), "/a", opt::initPath(), "/b" } << opt::initPath()
        << true << "/b";
    QTest::newRow("value missing at the end")
        << QStringList { "broker", opt::orgName() } << opt::orgName() << true << "";
    QTest::newRow("program name only")
        << QStringList { "broker" } << opt::appName() << false << QString();
}

void tst_huxCommandLine::value()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, option);
    QFETCH(QString, value);

    const Parser parser(arguments);
    QTEST(parser.isSet(option), "set");
    QCOMPARE(parser.value(option), value);
    QCOMPARE(parser.value(option).isNull(), value.isNull());
}

QTEST_GUILESS_MAIN(tst_huxCommandLine)
#include "tst_huxCommandLine.moc"
