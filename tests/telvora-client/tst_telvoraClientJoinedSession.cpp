// Two telvora-client programs in one session, each with a home of its own:
// the first starts the session through the telvora-broker program, the
// second joins it by its short id, as a viewer does. The joiner must show
// the served window, and follow what the first client does in it, with JPEG
// pictures and with H.264 decoded by each hardware decoder on its stand-in
// runtime. Runs under Xvfb; ffmpeg compares the windows, xdotool drives them.

#include "brokerRun.h"
#include "clientSession.h"
#include "servedWindowPicture.h"
#include "x11TestTools.h"

#include <QtTest>

#include <memory>

using namespace testSupport;

namespace {

// Side by side on the test screen (1280 pixels wide), and whole H.264 macroblocks.
const QSize SessionSize(640, 480);
// the first client's session, H.264 included, on a busy machine
constexpr int SessionStartMs = 90000;
// the joiner, from its start to its first picture
constexpr int JoinStartMs = 30000;
// the served window, from the first client's keys to its changed picture
constexpr int FollowMs = 20000;

} // namespace

class tst_telvoraClientJoinedSession : public QObject
{
    Q_OBJECT

private slots:
    void joinerShowsTheSessionAndFollowsIt_data();
    void joinerShowsTheSessionAndFollowsIt();
};

void tst_telvoraClientJoinedSession::joinerShowsTheSessionAndFollowsIt_data()
{
    QTest::addColumn<QStringList>("brokerArguments");
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<QString>("runtimeFolder");

    const QStringList h264 { QStringLiteral("--encoder"), QStringLiteral("x264TestEncoder") };
    QTest::newRow("JPEG") << QStringList() << QStringLiteral("image") << QString();
    QTest::newRow("H.264, Quick Sync")
        << h264 << QStringLiteral("intel") << QStringLiteral(HUX_MFX_STANDIN_DIR);
    QTest::newRow("H.264, CUVID") << h264 << QStringLiteral("cuda")
                                  << QStringLiteral(HUX_CUDA_STANDIN_DIR);
}

void tst_telvoraClientJoinedSession::joinerShowsTheSessionAndFollowsIt()
{
    QFETCH(QStringList, brokerArguments);
    QFETCH(QString, decoder);
    QFETCH(QString, runtimeFolder);

    QTemporaryDir pictures;
    QVERIFY(pictures.isValid());
    const QString snapshot = pictures.filePath(QStringLiteral("served.png"));
    brokerRun broker;
    QVERIFY2(broker.startForSnapshots(snapshot, 2, brokerArguments), qPrintable(broker.output()));
    const QStringList clientArguments { QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                                        QStringLiteral("--decoder"), decoder };

    clientSession sharing(SessionSize);
    QVERIFY(sharing.home().isValid());
    sharing.client().setEnvironmentVariable(QStringLiteral("LD_LIBRARY_PATH"), runtimeFolder);
    QVERIFY2(sharing.start(broker, clientArguments, SessionStartMs),
             qPrintable(sharing.error()));
    QVERIFY(!sharing.sessionId().isEmpty());

    // The viewer's window right of the first one, smaller than the session
    // until it takes the served window's size.
    clientSession joining(SessionSize, QPoint(SessionSize.width(), 0), SessionSize * 0.75);
    QVERIFY(joining.home().isValid());
    joining.client().setEnvironmentVariable(QStringLiteral("LD_LIBRARY_PATH"), runtimeFolder);
    QVERIFY2(joining.start(broker,
                           clientArguments
                               + QStringList { QStringLiteral("--join"), sharing.sessionId() },
                           JoinStartMs),
             qPrintable(joining.error()));
    QCOMPARE(joining.sessionId(), sharing.sessionId());

    // the window as the session shows it now
    const double joined = joining.waitForServedPicture(pictures, QStringLiteral("joined.png"));
    QVERIFY2(
        joined >= demoSession::minimumPsnr,
        qPrintable(QStringLiteral("PSNR %1 dB; pictures in %2").arg(joined).arg(pictures.path())));

    // The first client filters the served patient list: most of its rows go.
    const QPoint search = servedControl(snapshot, QStringLiteral("Search patient"));
    QVERIFY(!search.isNull());
    QVERIFY(clickAt(sharing.window(), search));
    QVERIFY(typeText(sharing.window(), QStringLiteral("Ben")));
    // The served window takes the keys in their time: the viewer is compared
    // with it once the change is one the comparison sees, the viewer's earlier
    // picture no longer passing.
    const QString joinedPicture = pictures.filePath(QStringLiteral("joined.png"));
    const QDeadlineTimer changeDeadline(FollowMs);
    double before = -1;
    forever
    {
        if (requestServedSnapshot(snapshot))
            before = lumaPsnr(joinedPicture, snapshot, SessionSize);
        if ((before >= 0 && before < demoSession::minimumPsnr) || changeDeadline.hasExpired())
            break;
        QTest::qWait(200);
    }
    QVERIFY2(before >= 0 && before < demoSession::minimumPsnr,
             qPrintable(QStringLiteral("the picture before the change: PSNR %1 dB; pictures in %2")
                            .arg(before)
                            .arg(pictures.path())));
    const double followed = joining.waitForServedPicture(pictures, QStringLiteral("followed.png"));
    QVERIFY2(followed >= demoSession::minimumPsnr,
             qPrintable(
                 QStringLiteral("PSNR %1 dB; pictures in %2").arg(followed).arg(pictures.path())));

    qInfo().noquote() << decoder << "decoder: the joined window at" << joined
                      << "dB, after the change" << followed << "dB (before it:" << before << "dB)";
}

QTEST_GUILESS_MAIN(tst_telvoraClientJoinedSession)
#include "tst_telvoraClientJoinedSession.moc"
