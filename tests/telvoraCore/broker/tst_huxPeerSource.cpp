// What the broker's limits per address count a client by.

#include "huxPeerSource.h"

#include <QtTest>

class tst_huxPeerSource : public QObject
{
    Q_OBJECT

private slots:
    void source_data();
    void source();
};

void tst_huxPeerSource::source_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("source");

    QTest::newRow("IPv4") << "192.0.2.7"
                          << "192.0.2.7";
    QTest::newRow("IPv4 behind a dual-stack listener") << "::ffff:192.0.2.7"
                                                       << "192.0.2.7";
    QTest::newRow("IPv4 neighbours count apart") << "192.0.2.8"
                                                 << "192.0.2.8";
    // a host or site is given a whole /64 and may use any address in it
    QTest::newRow("IPv6") << "2001:db8:1:2:3:4:5:6"
                          << "2001:db8:1:2::/64";
    QTest::newRow("IPv6 of the same /64") << "2001:db8:1:2:ffff:ffff:ffff:ffff"
                                          << "2001:db8:1:2::/64";
    QTest::newRow("IPv6 of the next /64") << "2001:db8:1:3::1"
                                          << "2001:db8:1:3::/64";
    QTest::newRow("IPv6 loopback") << "::1"
                                   << "::/64";
}

void tst_huxPeerSource::source()
{
    QFETCH(QString, address);
    QFETCH(QString, source);
    QCOMPARE(huxPeerSource::of(QHostAddress(address)), source);
}

QTEST_GUILESS_MAIN(tst_huxPeerSource)
#include "tst_huxPeerSource.moc"
