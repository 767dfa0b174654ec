#include "huxTlsFingerprint.h"
#include "huxTlsIdentity.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QtTest>

#include <sys/stat.h>

class tst_huxTlsIdentity : public QObject
{
    Q_OBJECT
private slots:
    void selfSignedPairIsUsable();
    void refusesWhatMustNotServe_data();
    void refusesWhatMustNotServe();
    void neverReplacesAFile();

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    bool makePair(const QString &name)
    {
        QString error;
        return huxTlsIdentity::createSelfSigned(path(name + ".crt"), path(name + ".key"),
                                                QStringLiteral("broker.example"),
                                                { QStringLiteral("127.0.0.1") }, &error);
    }
};

void tst_huxTlsIdentity::selfSignedPairIsUsable()
{
    QVERIFY(makePair(QStringLiteral("a")));
    // the key is its owner's alone from the start
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(path("a.key")).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0600));

    QString error;
    const huxTlsIdentity identity =
        huxTlsIdentity::fromFiles(path("a.crt"), path("a.key"), &error);
    QVERIFY2(!identity.isNull(), qPrintable(error));
    const QSslCertificate certificate = identity.certificate();
    QCOMPARE(certificate.subjectInfo(QSslCertificate::CommonName),
             QStringList { QStringLiteral("broker.example") });
    const auto names = certificate.subjectAlternativeNames();
    QVERIFY(names.values(QSsl::DnsEntry).contains(QStringLiteral("broker.example")));
    QVERIFY(names.values(QSsl::IpAddressEntry).contains(QStringLiteral("127.0.0.1")));
    QVERIFY(certificate.expiryDate() > QDateTime::currentDateTimeUtc().addYears(5));
    QCOMPARE(identity.fingerprint(), huxTlsFingerprint::of(certificate));
    QCOMPARE(identity.fingerprint().size(), huxTlsFingerprint::SizeInBytes);

    const QSslConfiguration server = identity.serverConfiguration();
    QCOMPARE(server.protocol(), QSsl::TlsV1_2OrLater);
    QCOMPARE(server.localCertificate(), certificate);

    // a second pair is another certificate
    QVERIFY(makePair(QStringLiteral("b")));
    QVERIFY(huxTlsIdentity::fromFiles(path("b.crt"), path("b.key"), &error).fingerprint()
            != identity.fingerprint());
}

void tst_huxTlsIdentity::refusesWhatMustNotServe_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("why");
    QTest::newRow("the key of another certificate")
        << QStringLiteral("c.crt") << QStringLiteral("d.key") << QStringLiteral("does not belong");
    QTest::newRow("a key others may read")
        << QStringLiteral("c.crt") << QStringLiteral("open.key") << QStringLiteral("refused");
    QTest::newRow("a key behind a link")
        << QStringLiteral("c.crt") << QStringLiteral("link.key") << QStringLiteral("refused");
    QTest::newRow("a missing key") << QStringLiteral("c.crt") << QStringLiteral("none.key")
                                   << QStringLiteral("refused");
    QTest::newRow("no certificate")
        << QStringLiteral("c.key") << QStringLiteral("c.key") << QStringLiteral("PEM");
    QTest::newRow("a certificate as the key")
        << QStringLiteral("c.crt") << QStringLiteral("copy.key") << QStringLiteral("no private key");
}

void tst_huxTlsIdentity::refusesWhatMustNotServe()
{
    QFETCH(QString, certificate);
    QFETCH(QString, key);
    QFETCH(QString, why);
    if (!QFile::exists(path("c.crt"))) {
        QVERIFY(makePair(QStringLiteral("c")) && makePair(QStringLiteral("d")));
        QVERIFY(QFile::copy(path("c.key"), path("open.key")));
        QVERIFY(QFile::setPermissions(path("open.key"), QFile::ReadOwner | QFile::WriteOwner
                                                            | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(QFile::link(path("c.key"), path("link.key")));
        QVERIFY(QFile::copy(path("c.crt"), path("copy.key")));
        QVERIFY(QFile::setPermissions(path("copy.key"), QFile::ReadOwner | QFile::WriteOwner));
    }
    QString error;
    const huxTlsIdentity identity = huxTlsIdentity::fromFiles(path(certificate), path(key), &error);
    QVERIFY(identity.isNull());
    QVERIFY2(error.contains(why), qPrintable(error));
}

void tst_huxTlsIdentity::neverReplacesAFile()
{
    QVERIFY(makePair(QStringLiteral("e")));
    const QByteArray before = [this] {
        QFile key(path("e.key"));
        return key.open(QIODevice::ReadOnly) ? key.readAll() : QByteArray();
    }();
    QVERIFY(!makePair(QStringLiteral("e")));
    QFile key(path("e.key"));
    QVERIFY(key.open(QIODevice::ReadOnly));
    QCOMPARE(key.readAll(), before);

    // a link where the key goes is not followed
    QVERIFY(QFile::link(path("elsewhere.key"), path("f.key")));
    QVERIFY(!makePair(QStringLiteral("f")));
    QVERIFY(!QFile::exists(path("elsewhere.key")));
}

QTEST_GUILESS_MAIN(tst_huxTlsIdentity)
#include "tst_huxTlsIdentity.moc"
