#include "IPacket.h"
#include "huxAdmissionList_p.h"
#include "huxAdmissionSecret.h"

#include <QTest>

namespace {

constexpr int Input = IPacket::InputStreamType;
constexpr int Video = IPacket::VideoStreamType;

// A lifetime the tests wait out. The steps that must come within it (an
// admission, then a look or a claim) take far less even on a busy machine.
constexpr int ShortLifetimeMs = 1000;

const QUuid clientA = QUuid::fromString(QStringLiteral("{11111111-2222-4333-8444-555555555555}"));
const QUuid clientB = QUuid::fromString(QStringLiteral("{66666666-7777-4888-9999-aaaaaaaaaaaa}"));

// One presentation of a secret: which secret (0 the admitted one, 1 one never
// admitted), by which client, on which stream, and whether it must pass.
struct Presentation
{
    int secret;
    QUuid client;
    int streamType;
    bool admitted;
};

} // namespace

Q_DECLARE_METATYPE(QList<Presentation>)

class tst_huxAdmissionList : public QObject
{
    Q_OBJECT

private slots:
    void presentationsInTurn_data();
    void presentationsInTurn();
    void refusesWhatIsNoSecret();
    void forgetsUnusedSecrets();
    void partnerMustComeInTime();
    void eachSecretKeepsItsUser();
};

void tst_huxAdmissionList::presentationsInTurn_data()
{
    QTest::addColumn<QList<Presentation>>("presentations");

    QTest::newRow("a client's input, then its video")
        << QList<Presentation> { { 0, clientA, Input, true }, { 0, clientA, Video, true } };
    QTest::newRow("video first")
        << QList<Presentation> { { 0, clientA, Video, true }, { 0, clientA, Input, true } };
    QTest::newRow("spent once both streams came")
        << QList<Presentation> { { 0, clientA, Input, true },
                                 { 0, clientA, Video, true },
                                 { 0, clientA, Video, false },
                                 { 0, clientA, Input, false } };
    QTest::newRow("a stream's second connection")
        << QList<Presentation> { { 0, clientA, Input, true }, { 0, clientA, Input, false } };
    QTest::newRow("another client with the bound secret")
        << QList<Presentation> { { 0, clientA, Input, true },
                                 { 0, clientB, Video, false },
                                 { 0, clientA, Video, true } };
    QTest::newRow("a secret never admitted")
        << QList<Presentation> { { 1, clientA, Input, false }, { 0, clientA, Input, true } };
    QTest::newRow("an unknown stream type") << QList<Presentation> { { 0, clientA, 0, false } };
    QTest::newRow("no client UUID") << QList<Presentation> { { 0, QUuid(), Input, false } };
}

void tst_huxAdmissionList::presentationsInTurn()
{
    QFETCH(QList<Presentation>, presentations);
    huxAdmissionList list;
    const QByteArray secrets[] = { huxAdmissionSecret::generate(),
                                   huxAdmissionSecret::generate() };
    QVERIFY(list.admit(secrets[0]));
    for (int i = 0; i < presentations.size(); ++i) {
        const Presentation &p = presentations.at(i);
        QVERIFY2(list.claim(secrets[p.secret], p.client, p.streamType) == p.admitted,
                 qPrintable(QStringLiteral("presentation %1").arg(i)));
    }
}

void tst_huxAdmissionList::refusesWhatIsNoSecret()
{
    huxAdmissionList list;
    QVERIFY(!list.admit(QByteArray()));
    QVERIFY(!list.admit(QByteArray(huxAdmissionSecret::SizeInBytes - 1, 'x')));
    QCOMPARE(list.count(), 0);
    // a header of version 125 without a secret carries zero bytes: never admitted
    QVERIFY(!list.claim(QByteArray(huxAdmissionSecret::SizeInBytes, '\0'), clientA, Input));
    QVERIFY(!list.claim(QByteArray(), clientA, Input));
}

void tst_huxAdmissionList::forgetsUnusedSecrets()
{
    huxAdmissionList list(ShortLifetimeMs);
    const QByteArray secret = huxAdmissionSecret::generate();
    QVERIFY(list.admit(secret));
    QCOMPARE(list.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(list.count(), 0, 10 * ShortLifetimeMs);
    QVERIFY(!list.claim(secret, clientA, Input));
}

void tst_huxAdmissionList::partnerMustComeInTime()
{
    huxAdmissionList list(ShortLifetimeMs);
    const QByteArray secret = huxAdmissionSecret::generate();
    QVERIFY(list.admit(secret));
    QVERIFY(list.claim(secret, clientA, Input));
    QTRY_COMPARE_WITH_TIMEOUT(list.count(), 0, 10 * ShortLifetimeMs);
    QVERIFY(!list.claim(secret, clientA, Video));
}

// The user the broker let a client in with comes with its secret, to both of
// that client's connections, and with no other secret.
void tst_huxAdmissionList::eachSecretKeepsItsUser()
{
    huxAdmissionList list;
    const QByteArray jdoes = huxAdmissionSecret::generate();
    const QByteArray anonymous = huxAdmissionSecret::generate();
    QVERIFY(list.admit(jdoes, QStringLiteral("jdoe")));
    QVERIFY(list.admit(anonymous));

    QString user = QStringLiteral("untouched");
    QVERIFY(list.claim(anonymous, clientB, Input, &user));
    QCOMPARE(user, QString());
    QVERIFY(list.claim(jdoes, clientA, Video, &user));
    QCOMPARE(user, QStringLiteral("jdoe"));
    user.clear();
    QVERIFY(list.claim(jdoes, clientA, Input, &user));
    QCOMPARE(user, QStringLiteral("jdoe"));
    // a refused presentation tells no user
    user = QStringLiteral("untouched");
    QVERIFY(!list.claim(jdoes, clientB, Video, &user));
    QCOMPARE(user, QStringLiteral("untouched"));
}

QTEST_APPLESS_MAIN(tst_huxAdmissionList)
#include "tst_huxAdmissionList.moc"
