// How the broker speaks to its clients, as its settings say, and what it
// refuses to start with.

#include "huxBrokerTransport.h"
#include "huxSettingsManager.h"
#include "huxTlsFingerprint.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QtTest>

namespace {
namespace Telvora = huxSettings::Telvora;
const QList<const huxSettings::Setting *> TransportSettings {
    &Telvora::tlsCertificate,
    &Telvora::tlsPrivateKey,
    &Telvora::plainProtocol,
    &Telvora::plainProtocolOnNetwork,
};
} // namespace

class tst_huxBrokerTransport : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void plainOnlyOnPurpose_data();
    void plainOnlyOnPurpose();
    void selfSignedPairIsMadeOnceAndKept();
    void siteFilesMustBeUsable_data();
    void siteFilesMustBeUsable();

private:
    void set(const QVariantMap &settings);
    QTemporaryDir m_data;
};

void tst_huxBrokerTransport::init()
{
    QVERIFY(m_data.isValid());
    qputenv("HUX_DATA_DIR", QFile::encodeName(m_data.path()));
    set({});
}

void tst_huxBrokerTransport::set(const QVariantMap &settings)
{
    huxSettingsManager *store = huxSettingsManager::instance();
    for (const huxSettings::Setting *setting : TransportSettings)
        store->setValue(*setting, settings.value(setting->path(), setting->defaultValue()), true);
}

void tst_huxBrokerTransport::plainOnlyOnPurpose_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QString>("listenAddress");
    QTest::addColumn<bool>("starts");
    const QVariantMap plain { { Telvora::plainProtocol.path(), true } };
    QVariantMap plainOnNetwork = plain;
    plainOnNetwork.insert(Telvora::plainProtocolOnNetwork.path(), true);
    QTest::newRow("plain on loopback") << plain << "127.0.0.1" << true;
    QTest::newRow("plain on IPv6 loopback") << plain << "::1" << true;
    QTest::newRow("plain on every address") << plain << "0.0.0.0" << false;
    QTest::newRow("plain on one network address") << plain << "10.1.2.3" << false;
    QTest::newRow("plain on the network when allowed") << plainOnNetwork << "0.0.0.0" << true;
}

void tst_huxBrokerTransport::plainOnlyOnPurpose()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QString, listenAddress);
    QFETCH(bool, starts);
    set(settings);
    huxBrokerTransport transport;
    QString error;
    QCOMPARE(huxBrokerTransport::prepare(QHostAddress(listenAddress), &transport, &error), starts);
    if (!starts) {
        QVERIFY2(error.contains(Telvora::plainProtocolOnNetwork.path()), qPrintable(error));
        return;
    }
    QVERIFY(transport.plain);
    QCOMPARE(transport.sessionServerArguments(), QStringList { QStringLiteral("--plain") });
    QVERIFY(transport.describe().contains(QStringLiteral("UNENCRYPTED")));
}

void tst_huxBrokerTransport::selfSignedPairIsMadeOnceAndKept()
{
    huxBrokerTransport first;
    QString error;
    QVERIFY2(huxBrokerTransport::prepare(QHostAddress::LocalHost, &first, &error),
             qPrintable(error));
    QVERIFY(!first.plain && first.selfSigned && !first.identity.isNull());
    QVERIFY(first.certificatePath.startsWith(m_data.path()));
    QCOMPARE(first.sessionServerArguments(),
             (QStringList { QStringLiteral("--tls-certificate"), first.certificatePath,
                            QStringLiteral("--tls-key"), first.keyPath }));
    // the broker's log names the fingerprint a user compares on first use
    QVERIFY(first.describe().contains(huxTlsFingerprint::toText(first.identity.fingerprint())));

    huxBrokerTransport second;
    QVERIFY(huxBrokerTransport::prepare(QHostAddress::LocalHost, &second, &error));
    QCOMPARE(second.identity.fingerprint(), first.identity.fingerprint());

    // half a pair is never completed with a new half
    QVERIFY(QFile::remove(first.certificatePath));
    huxBrokerTransport third;
    QVERIFY(!huxBrokerTransport::prepare(QHostAddress::LocalHost, &third, &error));
    QVERIFY2(error.contains(first.keyPath), qPrintable(error));
}

void tst_huxBrokerTransport::siteFilesMustBeUsable_data()
{
    QTest::addColumn<bool>("certificateGiven");
    QTest::addColumn<bool>("keyGiven");
    QTest::addColumn<bool>("keyOpenToOthers");
    QTest::addColumn<bool>("starts");
    QTest::newRow("both, the key private") << true << true << false << true;
    QTest::newRow("both, the key readable by others") << true << true << true << false;
    QTest::newRow("only the certificate") << true << false << false << false;
    QTest::newRow("only the key") << false << true << false << false;
}

void tst_huxBrokerTransport::siteFilesMustBeUsable()
{
    QFETCH(bool, certificateGiven);
    QFETCH(bool, keyGiven);
    QFETCH(bool, keyOpenToOthers);
    QFETCH(bool, starts);
    QTemporaryDir site;
    const QString certificate = site.filePath(QStringLiteral("site.crt"));
    const QString key = site.filePath(QStringLiteral("site.key"));
    QString error;
    QVERIFY(huxTlsIdentity::createSelfSigned(certificate, key, QStringLiteral("broker.site"), {},
                                             &error));
    if (keyOpenToOthers)
        QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    set({ { Telvora::tlsCertificate.path(), certificateGiven ? certificate : QString() },
          { Telvora::tlsPrivateKey.path(), keyGiven ? key : QString() } });

    huxBrokerTransport transport;
    QCOMPARE(huxBrokerTransport::prepare(QHostAddress::AnyIPv4, &transport, &error), starts);
    if (starts) {
        QVERIFY(!transport.selfSigned);
        QCOMPARE(transport.identity.certificate().subjectInfo(QSslCertificate::CommonName).value(0),
                 QStringLiteral("broker.site"));
    } else {
        QVERIFY2(error.contains(Telvora::tlsPrivateKey.path()), qPrintable(error));
    }
}

QTEST_GUILESS_MAIN(tst_huxBrokerTransport)
#include "tst_huxBrokerTransport.moc"
