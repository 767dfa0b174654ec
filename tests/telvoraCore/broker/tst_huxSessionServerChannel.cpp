// The messages of the broker's private channel to a session server, and the
// bounded line reading of the server's end: lines written by hand from the
// documented layout are read, the encoder's lines are checked with Qt's own
// JSON reader, and whatever cannot be used is told apart from what a later
// broker may send.

#include "huxAdmissionSecret.h"
#include "huxChannelLineBuffer.h"
#include "huxSessionServerChannel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using Channel = huxSessionServerChannel;

Q_DECLARE_METATYPE(huxSessionServerChannel::Kind)

namespace {

const QByteArray SecretText = QByteArray("00112233445566778899aabbccddeeff"
                                         "00112233445566778899aabbccddeeff");
const QString UuidText = QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}");

Channel::Session sampleSession()
{
    Channel::Session session;
    session.clientSize = QSize(1344, 756);
    session.sessionUuid = QUuid(UuidText);
    session.admissionSecret = huxAdmissionSecret::fromText(QString::fromLatin1(SecretText));
    session.clientOptions = {
        { QStringLiteral("clientVersion"), 125 },
        { QStringLiteral("dpi"), 96.5 },
        { QStringLiteral("roomId"), QStringLiteral("R 12\n\"Nord\" \u00e9") },
        { QStringLiteral("display-list"), QString() },
        { QStringLiteral("redirect-annotations-to-file"), QVariant() },
        { QStringLiteral("fixed"), true },
    };
    return session;
}

} // namespace

class tst_huxSessionServerChannel : public QObject
{
    Q_OBJECT

private slots:
    void sessionLineHasTheDocumentedFields();
    void linesReadBack();
    void userNamesTravelWithSessionAndAdmit_data();
    void userNamesTravelWithSessionAndAdmit();
    void decode_data();
    void decode();
    void encodeRefusesWhatCannotBeSent_data();
    void encodeRefusesWhatCannotBeSent();
    void logShowsNoValues();
    void viewersLinesReadBack_data();
    void viewersLinesReadBack();
    void viewerCountFromLine_data();
    void viewerCountFromLine();
    void lineBuffer_data();
    void lineBuffer();
};

void tst_huxSessionServerChannel::sessionLineHasTheDocumentedFields()
{
    const QByteArray line = Channel::encode(sampleSession());
    QVERIFY(line.endsWith('\n'));
    QCOMPARE(line.count('\n'), 1);
    QJsonParseError error;
    const QJsonObject fields = QJsonDocument::fromJson(line, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(
        fields.keys(),
        QStringList({ "admissionSecret", "clientOptions", "clientSize", "sessionUuid", "type" }));
    QCOMPARE(fields.value("type").toString(), QStringLiteral("session"));
    QCOMPARE(fields.value("clientSize").toArray(), QJsonArray({ 1344, 756 }));
    QCOMPARE(fields.value("sessionUuid").toString(), UuidText);
    QCOMPARE(fields.value("admissionSecret").toString(), QString::fromLatin1(SecretText));
    const QJsonObject options = fields.value("clientOptions").toObject();
    QCOMPARE(options.value("clientVersion"), QJsonValue(125));
    QCOMPARE(options.value("dpi"), QJsonValue(96.5));
    QCOMPARE(options.value("roomId"), QJsonValue(QStringLiteral("R 12\n\"Nord\" \u00e9")));
    QCOMPARE(options.value("display-list"), QJsonValue(QString()));
    QCOMPARE(options.value("redirect-annotations-to-file"), QJsonValue(QJsonValue::Null));
    QCOMPARE(options.value("fixed"), QJsonValue(true));

    const QByteArray admit =
        Channel::encode(Channel::Admit { 7, sampleSession().admissionSecret, QString() });
    QCOMPARE(QJsonDocument::fromJson(admit).object(),
             QJsonObject({ { "type", "admit" },
                           { "id", 7 },
                           { "admissionSecret", QString::fromLatin1(SecretText) } }));
    QVERIFY(admit.endsWith('\n'));
}

void tst_huxSessionServerChannel::linesReadBack()
{
    const Channel::Session sent = sampleSession();
    const Channel::Message session = Channel::decode(Channel::encode(sent).chopped(1));
    QCOMPARE(session.kind, Channel::Kind::Session);
    QCOMPARE(session.session.clientSize, sent.clientSize);
    QCOMPARE(session.session.sessionUuid, sent.sessionUuid);
    QCOMPARE(session.session.admissionSecret, sent.admissionSecret);
    QCOMPARE(session.session.clientOptions.keys(), sent.clientOptions.keys());
    for (auto it = sent.clientOptions.cbegin(); it != sent.clientOptions.cend(); ++it) {
        const QVariant read = session.session.clientOptions.value(it.key());
        QCOMPARE(read.isValid(), it.value().isValid());
        QCOMPARE(read.toString(), it.value().toString());
    }

    const Channel::Message admit = Channel::decode(
        Channel::encode(Channel::Admit { 3, sent.admissionSecret, QString() }).chopped(1));
    QCOMPARE(admit.kind, Channel::Kind::Admit);
    QCOMPARE(admit.admit.id, 3);
    QCOMPARE(admit.admit.admissionSecret, sent.admissionSecret);
}

void tst_huxSessionServerChannel::userNamesTravelWithSessionAndAdmit_data()
{
    QTest::addColumn<QString>("userName");
    QTest::newRow("no login") << QString();
    QTest::newRow("a user") << QStringLiteral("jdoe");
    QTest::newRow("a name a peer could choose")
        << QStringLiteral("Zo\u00eb \"x\"\n\u202e") + QString(200, QLatin1Char('z'));
}

// Who started the session and who joins reach the server with the session and
// each admit message; without a login the fields are absent, as from a
// broker before logins.
void tst_huxSessionServerChannel::userNamesTravelWithSessionAndAdmit()
{
    QFETCH(QString, userName);
    Channel::Session sent = sampleSession();
    sent.startedBy = userName;
    const QByteArray sessionLine = Channel::encode(sent);
    const QJsonObject sessionFields = QJsonDocument::fromJson(sessionLine).object();
    QCOMPARE(sessionFields.contains("startedBy"), !userName.isEmpty());
    QCOMPARE(sessionFields.value("startedBy").toString(), userName);
    const Channel::Message session = Channel::decode(sessionLine.chopped(1));
    QCOMPARE(session.kind, Channel::Kind::Session);
    QCOMPARE(session.session.startedBy, userName);

    const QByteArray admitLine =
        Channel::encode(Channel::Admit { 2, sent.admissionSecret, userName });
    const QJsonObject admitFields = QJsonDocument::fromJson(admitLine).object();
    QCOMPARE(admitFields.contains("userName"), !userName.isEmpty());
    const Channel::Message admit = Channel::decode(admitLine.chopped(1));
    QCOMPARE(admit.kind, Channel::Kind::Admit);
    QCOMPARE(admit.admit.userName, userName);

    // the session's log line names who started it, quoted and escaped
    const QString logged = Channel::describeForLog(session.session);
    QCOMPARE(logged.contains(QLatin1String(", started by \"")), !userName.isEmpty());
    QVERIFY(!logged.contains(QLatin1Char('\n')));
}

void tst_huxSessionServerChannel::decode_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Channel::Kind>("kind");
    QTest::addColumn<QString>("problem");

    const QByteArray secret = "\"admissionSecret\":\"" + SecretText + "\"";
    const QByteArray uuid = "\"sessionUuid\":\"" + UuidText.toLatin1() + "\"";
    const auto session = [&](const QByteArray &size, const QByteArray &options) {
        return "{\"type\":\"session\",\"clientSize\":" + size + "," + uuid
            + ",\"clientOptions\":" + options + "," + secret + "}";
    };
    QTest::newRow("session") << session("[1,8191]", "{\"dpi\":96}") << Channel::Kind::Session
                             << QString();
    QTest::newRow("admit") << "{\"type\":\"admit\",\"id\":1," + secret + "}" << Channel::Kind::Admit
                           << QString();
    // a later broker's message is skipped, not refused
    QTest::newRow("another type") << QByteArray("{\"type\":\"resize\",\"to\":[1,2]}")
                                  << Channel::Kind::Unknown << QStringLiteral("\"resize\"");
    QTest::newRow("another type, escaped")
        << QByteArray("{\"type\":\"a\\nb\"}") << Channel::Kind::Unknown
        << QStringLiteral("\"a\\nb\"");

    const Channel::Kind unusable = Channel::Kind::Unusable;
    QTest::newRow("no JSON") << QByteArray("--size 1x1") << unusable
                             << QStringLiteral("the line is no JSON object");
    QTest::newRow("an array") << QByteArray("[]") << unusable
                              << QStringLiteral("the line is no JSON object");
    QTest::newRow("no type") << "{" + secret + "}" << unusable
                             << QStringLiteral("the message has no type");
    QTest::newRow("size 0x1") << session("[0,1]", "{}") << unusable
                              << QStringLiteral("the client size 0x1 is not from 1x1 to 8191x8191");
    QTest::newRow("size 8192") << session("[8192,1]", "{}") << unusable
                               << QStringLiteral(
                                      "the client size 8192x1 is not from 1x1 to 8191x8191");
    QTest::newRow("size not whole") << session("[1.5,2]", "{}") << unusable
                                    << QStringLiteral("the client size is missing or no pair of "
                                                      "whole numbers");
    QTest::newRow("size three numbers") << session("[1,2,3]", "{}") << unusable
                                        << QStringLiteral("the client size is missing or no pair "
                                                          "of whole numbers");
    QTest::newRow("no options") << session("[1,1]", "null") << unusable
                                << QStringLiteral("the client options are missing");
    QTest::newRow("an option's value a list")
        << session("[1,1]", "{\"dpi\":[96]}") << unusable
        << QStringLiteral("the client option \"dpi\" has a value that is no text, number, true, "
                          "false or null");
    QTest::newRow("a UUID that is none")
        << QByteArray(session("[1,1]", "{}")).replace(UuidText.toLatin1(), "x") << unusable
        << QStringLiteral("the session UUID is missing");
    QTest::newRow("a secret too short")
        << QByteArray(session("[1,1]", "{}")).replace(SecretText, SecretText.left(62)) << unusable
        << QStringLiteral("the admission secret is missing or malformed");
    QTest::newRow("a secret with a non-digit")
        << QByteArray(session("[1,1]", "{}")).replace(SecretText, SecretText.left(63) + "x")
        << unusable << QStringLiteral("the admission secret is missing or malformed");
    QTest::newRow("admit without id") << "{\"type\":\"admit\"," + secret
            + "}" << unusable << QStringLiteral("the admit message's id is missing or below 1");
    QTest::newRow("admit id 0") << "{\"type\":\"admit\",\"id\":0," + secret + "}" << unusable
                                << QStringLiteral("the admit message's id is missing or below 1");
    QTest::newRow("admit without secret")
        << QByteArray("{\"type\":\"admit\",\"id\":1}") << unusable
        << QStringLiteral("the admission secret is missing or malformed");
    QTest::newRow("a user name that is no text")
        << "{\"type\":\"admit\",\"id\":1,\"userName\":5," + secret + "}" << unusable
        << QStringLiteral("the joining user's name is no text of at most 256 characters");
    QTest::newRow("a user name too long")
        << "{\"type\":\"admit\",\"id\":1,\"userName\":\"" + QByteArray(257, 'u') + "\"," + secret
            + "}"
        << unusable
        << QStringLiteral("the joining user's name is no text of at most 256 characters");
    QTest::newRow("a starter that is no text")
        << QByteArray(session("[1,1]", "{}")).chopped(1) + ",\"startedBy\":[]}" << unusable
        << QStringLiteral("the user who started the session is no text of at most 256 characters");
    QTest::newRow("a line too long")
        << "{\"type\":\"x\",\"pad\":\"" + QByteArray(Channel::MaxLineBytes, 'x') + "\"}" << unusable
        << QStringLiteral("the line is longer than 65535 bytes");
}

void tst_huxSessionServerChannel::decode()
{
    QFETCH(QByteArray, line);
    QFETCH(Channel::Kind, kind);
    QFETCH(QString, problem);

    const Channel::Message message = Channel::decode(line);
    QCOMPARE(message.kind, kind);
    QCOMPARE(message.problem, problem);
}

void tst_huxSessionServerChannel::encodeRefusesWhatCannotBeSent_data()
{
    QTest::addColumn<int>("field"); // which value of the sample is spoiled
    QTest::newRow("no secret") << 0;
    QTest::newRow("size 0x0") << 1;
    QTest::newRow("no session UUID") << 2;
    QTest::newRow("an option that is no text nor number") << 3;
    QTest::newRow("a line longer than the limit") << 4;
}

void tst_huxSessionServerChannel::encodeRefusesWhatCannotBeSent()
{
    QFETCH(int, field);
    Channel::Session session = sampleSession();
    switch (field) {
    case 0:
        session.admissionSecret.clear();
        break;
    case 1:
        session.clientSize = QSize(0, 0);
        break;
    case 2:
        session.sessionUuid = QUuid();
        break;
    case 3:
        session.clientOptions.insert(QStringLiteral("list"), QStringList { "a" });
        break;
    default:
        session.clientOptions.insert(QStringLiteral("study-uid"),
                                     QString(Channel::MaxLineBytes, QLatin1Char('1')));
    }
    QCOMPARE(Channel::encode(session), QByteArray());
    // the longest line that fits is sent
    if (field == 4) {
        Channel::Session longest = sampleSession();
        longest.clientOptions.clear();
        const int overhead = Channel::encode(longest).size() + int(qstrlen("\"k\":\"\""));
        longest.clientOptions.insert(QStringLiteral("k"),
                                     QString(Channel::MaxLineBytes - overhead, QLatin1Char('1')));
        QCOMPARE(Channel::encode(longest).size(), Channel::MaxLineBytes);
    }
    QCOMPARE(Channel::encode(Channel::Admit { 0, sampleSession().admissionSecret, QString() }),
             QByteArray());
    QCOMPARE(Channel::encode(Channel::Admit { 1, QByteArray(31, 'x'), QString() }), QByteArray());
}

void tst_huxSessionServerChannel::logShowsNoValues()
{
    const QString logged = Channel::describeForLog(sampleSession());
    QCOMPARE(logged,
             QStringLiteral("client size 1344x756, session %1, client options {"
                            "\"clientVersion\"=<hidden>, \"display-list\"=<hidden>, "
                            "\"dpi\"=<hidden>, \"fixed\"=<hidden>, "
                            "\"redirect-annotations-to-file\"=<hidden>, \"roomId\"=<hidden>}")
                 .arg(UuidText));
    QVERIFY(!logged.contains(QLatin1String(SecretText)));
}

void tst_huxSessionServerChannel::viewersLinesReadBack_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("read");

    QTest::newRow("none") << 0 << "TELVORA_VIEWERS 0" << 0;
    QTest::newRow("one") << 1 << "TELVORA_VIEWERS 1" << 1;
    QTest::newRow("the most") << 65535 << "TELVORA_VIEWERS 65535" << 65535;
    QTest::newRow("beyond the most: bounded") << 70000 << "TELVORA_VIEWERS 65535" << 65535;
    QTest::newRow("below none: bounded") << -3 << "TELVORA_VIEWERS 0" << 0;
}

void tst_huxSessionServerChannel::viewersLinesReadBack()
{
    QFETCH(int, count);
    QFETCH(QString, line);
    QFETCH(int, read);

    QCOMPARE(Channel::viewersLine(count), line);
    int readBack = -1;
    QVERIFY(Channel::viewerCountFromLine(Channel::viewersLine(count), &readBack));
    QCOMPARE(readBack, read);
}

void tst_huxSessionServerChannel::viewerCountFromLine_data()
{
    QTest::addColumn<QString>("text");

    // the server's other lines
    QTest::newRow("ready marker") << "TELVORA_SERVER_IS_READY";
    QTest::newRow("admitted") << "TELVORA_CLIENT_ADMITTED 3";
    QTest::newRow("empty") << "";
    QTest::newRow("no count") << "TELVORA_VIEWERS ";
    QTest::newRow("no blank") << "TELVORA_VIEWERS";
    QTest::newRow("lower case") << "telvora_viewers 2";
    QTest::newRow("inside a line") << "log: TELVORA_VIEWERS 2";
    QTest::newRow("two blanks") << "TELVORA_VIEWERS  2";
    QTest::newRow("trailing blank") << "TELVORA_VIEWERS 2 ";
    QTest::newRow("line end") << "TELVORA_VIEWERS 2\n";
    QTest::newRow("carriage return") << "TELVORA_VIEWERS 2\r";
    QTest::newRow("more words") << "TELVORA_VIEWERS 2 3";
    QTest::newRow("minus") << "TELVORA_VIEWERS -1";
    QTest::newRow("plus") << "TELVORA_VIEWERS +1";
    QTest::newRow("leading zero") << "TELVORA_VIEWERS 02";
    QTest::newRow("hexadecimal") << "TELVORA_VIEWERS 0x2";
    QTest::newRow("a fraction") << "TELVORA_VIEWERS 2.0";
    QTest::newRow("other digits") << QString("TELVORA_VIEWERS \u0662"); // Arabic-Indic two
    QTest::newRow("beyond the most") << "TELVORA_VIEWERS 65536";
    QTest::newRow("six digits") << "TELVORA_VIEWERS 100000";
    QTest::newRow("beyond an int") << "TELVORA_VIEWERS 99999999999999999999";
}

// Only what viewersLine() makes is read; anything else leaves the count alone.
void tst_huxSessionServerChannel::viewerCountFromLine()
{
    QFETCH(QString, text);

    int count = 42;
    QVERIFY(!Channel::viewerCountFromLine(text, &count));
    QCOMPARE(count, 42);
}

void tst_huxSessionServerChannel::lineBuffer_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<int>("dropped");
    QTest::addColumn<bool>("insideLine");

    // a limit of 8 bytes, "\n" included: 7 bytes of text at most
    QTest::newRow("lines in one piece")
        << QList<QByteArray> { "ab\ncd\n" } << QList<QByteArray> { "ab", "cd" } << 0 << false;
    QTest::newRow("a line in pieces")
        << QList<QByteArray> { "a", "b", "c\nd" } << QList<QByteArray> { "abc" } << 0 << true;
    QTest::newRow("empty lines") << QList<QByteArray> { "\n\n" } << QList<QByteArray> { "", "" }
                                 << 0 << false;
    QTest::newRow("the longest line")
        << QList<QByteArray> { "1234567\n" } << QList<QByteArray> { "1234567" } << 0 << false;
    QTest::newRow("one byte too long, then a line")
        << QList<QByteArray> { "12345678\nok\n" } << QList<QByteArray> { "ok" } << 1 << false;
    QTest::newRow("too long across pieces")
        << QList<QByteArray> { "1234", "5678", "9", "0\nok", "\n" } << QList<QByteArray> { "ok" }
        << 1 << false;
    QTest::newRow("a long line not yet ended")
        << QList<QByteArray> { "ok\n", "123456789abc" } << QList<QByteArray> { "ok" } << 1 << true;
}

void tst_huxSessionServerChannel::lineBuffer()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(int, dropped);
    QFETCH(bool, insideLine);

    huxChannelLineBuffer buffer(8);
    QList<QByteArray> read;
    for (const QByteArray &piece : qAsConst(pieces))
        read += buffer.append(piece);
    QCOMPARE(read, lines);
    QCOMPARE(buffer.droppedLines(), dropped);
    QCOMPARE(buffer.isInsideLine(), insideLine);
}

QTEST_GUILESS_MAIN(tst_huxSessionServerChannel)
#include "tst_huxSessionServerChannel.moc"
