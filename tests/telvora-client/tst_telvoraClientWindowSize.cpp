// A session window larger than the session, as a user may make it, and
// session windows at the display scales laptops run at (125, 150, 175 %):
// each view draws the served window as it is, pixel for pixel from the
// window's top-left corner, and a click lands on what is drawn there. By
// default the window is as large as the session. The telvora-broker
// program starts the demo session server; ffmpeg compares the pictures,
// xdotool clicks. Runs under Xvfb.

#include "clientSession.h"
#include "controllerTestSupport.h"
#include "servedWindowPicture.h"
#include "x11TestTools.h"

#include <QtTest>

#include <cmath>

using namespace testSupport;

namespace {

// larger than the session (800 x 600) in both directions, by different factors
const QSize WindowSize(1000, 760);
// the demo list's last patient; its row is drawn lower the more a view stretches
const QString LastPatient = QStringLiteral("Specimen^Hugo");
const QRegularExpression OpenedStudy(QStringLiteral("Demo action: Open study: (.*)$"));

/*!
 * Where to click in a row of the demo list, near its top or bottom edge:
 * two pixels inside the row the row before or after it starts or ends at,
 * so that a click mapped a pixel or two off selects another row.
 */
struct rowPick
{
    QString patient;
    bool nearTop;
};

QPoint pickPoint(const QString &snapshot, const rowPick &pick)
{
    // the rows' distance from the next one; the demo list has a row below the first
    const QPoint first = servedControl(snapshot, QStringLiteral("Sample^Anna"));
    const QPoint second = servedControl(snapshot, QStringLiteral("Example^Ben"));
    const QPoint centre = servedControl(snapshot, pick.patient);
    if (first.isNull() || second.isNull() || centre.isNull())
        return QPoint();
    const int pitch = second.y() - first.y();
    // a row of pitch lines spans centre - (pitch - 2) / 2 to centre + pitch / 2
    const int reach = pitch / 2 - 2;
    return centre + QPoint(0, pick.nearTop ? -reach : reach);
}

} // namespace

class tst_telvoraClientWindowSize : public QObject
{
    Q_OBJECT

private slots:
    void clickOnDrawnRowSelectsIt_data();
    void clickOnDrawnRowSelectsIt();
    void clicksSelectDrawnRowsAtEveryScale_data();
    void clicksSelectDrawnRowsAtEveryScale();
    void defaultWindowFitsTheSession_data();
    void defaultWindowFitsTheSession();
};

void tst_telvoraClientWindowSize::clickOnDrawnRowSelectsIt_data()
{
    QTest::addColumn<QStringList>("viewArguments");

    QTest::newRow("OpenGL view") << QStringList();
    QTest::newRow("Direct3D view") << QStringList { QStringLiteral("--directx") };
}

void tst_telvoraClientWindowSize::clickOnDrawnRowSelectsIt()
{
    QFETCH(QStringList, viewArguments);

    QTemporaryDir pictures;
    QVERIFY(pictures.isValid());
    const QString snapshot = pictures.filePath(QStringLiteral("served.png"));
    brokerRun broker;
    QVERIFY2(broker.startForSnapshots(snapshot, 1), qPrintable(broker.output()));
    clientSession session(demoSession::size, QPoint(0, 0), WindowSize);
    QVERIFY(session.home().isValid());
    QVERIFY2(session.start(broker,
                           QStringList { QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                                         QStringLiteral("--decoder"), QStringLiteral("image") }
                               + viewArguments,
                           demoSession::startMs),
             qPrintable(session.error()));

    // the served window is drawn undistorted from the top-left corner...
    const double quality = session.waitForServedPicture(pictures, QStringLiteral("client.png"));
    QVERIFY2(
        quality >= demoSession::minimumPsnr,
        qPrintable(QStringLiteral("PSNR %1 dB; pictures in %2").arg(quality).arg(pictures.path())));
    const QSize shown = QImage(pictures.filePath(QStringLiteral("client.png"))).size();
    QCOMPARE(shown, WindowSize);

    // ...so where the served window has the row, the client window shows it
    QVERIFY(requestServedSnapshot(snapshot));
    const QPoint row = servedControl(snapshot, LastPatient);
    const QPoint openStudy = servedControl(snapshot, QStringLiteral("Open study"));
    QVERIFY2(!row.isNull() && !openStudy.isNull(), "the demo window lists no such row or button");
    QVERIFY(clickAt(session.window(), row));
    QVERIFY(clickAt(session.window(), openStudy));
    const QString opened = waitForFileLine(broker.serverLogPath(), OpenedStudy, 15000).captured(1);
    QCOMPARE(opened, LastPatient);
}

void tst_telvoraClientWindowSize::clicksSelectDrawnRowsAtEveryScale_data()
{
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QStringList>("viewArguments");

    for (const char *scale : { "1.0", "1.25", "1.5", "1.75", "2.0" }) {
        QTest::addRow("OpenGL view, scale %s", scale)
            << QString::fromLatin1(scale) << QStringList();
        QTest::addRow("Direct3D view, scale %s", scale)
            << QString::fromLatin1(scale) << QStringList { QStringLiteral("--directx") };
    }
}

// With QT_SCALE_FACTOR the client's logical pixels are scale times larger
// than its device pixels, which the served window has: a window just large
// enough for the session (in device pixels) shows it whole, and a click near
// a row's top or bottom edge selects that row, in the first, a middle and
// the last row alike.
void tst_telvoraClientWindowSize::clicksSelectDrawnRowsAtEveryScale()
{
    QFETCH(QString, scale);
    QFETCH(QStringList, viewArguments);

    QTemporaryDir pictures;
    QVERIFY(pictures.isValid());
    const QString snapshot = pictures.filePath(QStringLiteral("served.png"));
    brokerRun broker;
    QVERIFY2(broker.startForSnapshots(snapshot, 1), qPrintable(broker.output()));
    const double factor = scale.toDouble();
    const QSize logicalWindow(int(std::ceil(demoSession::size.width() / factor)),
                              int(std::ceil(demoSession::size.height() / factor)));
    clientSession session(demoSession::size, QPoint(0, 0), logicalWindow);
    QVERIFY(session.home().isValid());
    session.client().setEnvironmentVariable(QStringLiteral("QT_SCALE_FACTOR"), scale);
    QVERIFY2(session.start(broker,
                           QStringList { QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                                         QStringLiteral("--decoder"), QStringLiteral("image") }
                               + viewArguments,
                           demoSession::startMs),
             qPrintable(session.error()));

    // drawn pixel for pixel from the top-left corner...
    const double quality = session.waitForServedPicture(pictures, QStringLiteral("client.png"));
    QVERIFY2(
        quality >= demoSession::minimumPsnr,
        qPrintable(QStringLiteral("PSNR %1 dB; pictures in %2").arg(quality).arg(pictures.path())));

    // ...so a click on a row, near either of its edges, selects it; each pick
    // another row than the one before, so that a click that selects nothing
    // shows too
    QVERIFY(requestServedSnapshot(snapshot));
    const QPoint openStudy = servedControl(snapshot, QStringLiteral("Open study"));
    QVERIFY2(!openStudy.isNull(), "the demo window has no such button");
    const QList<rowPick> picks { { LastPatient, true },
                                 { QStringLiteral("Sample^Anna"), false },
                                 { QStringLiteral("Dummy^Eva"), true },
                                 { LastPatient, false },
                                 { QStringLiteral("Sample^Anna"), true },
                                 { QStringLiteral("Dummy^Eva"), false } };
    for (int i = 0; i < picks.size(); ++i) {
        const QPoint row = pickPoint(snapshot, picks.at(i));
        QVERIFY2(!row.isNull(), "the demo window lists no such row");
        QVERIFY(clickAt(session.window(), row));
        QVERIFY(clickAt(session.window(), openStudy));
        const QString opened =
            waitForFileLine(broker.serverLogPath(), OpenedStudy, i + 1, 15000).captured(1);
        const QString edge = picks.at(i).nearTop ? QStringLiteral("top") : QStringLiteral("bottom");
        QVERIFY2(opened == picks.at(i).patient,
                 qPrintable(QStringLiteral("a click at %1,%2, near the %3 of %4's row, opened "
                                           "\"%5\"")
                                .arg(row.x())
                                .arg(row.y())
                                .arg(edge, picks.at(i).patient, opened)));
    }
}

void tst_telvoraClientWindowSize::defaultWindowFitsTheSession_data()
{
    clickOnDrawnRowSelectsIt_data();
}

// Without a placement of the user's, the window is as large as the session
// it asks for: no black beside the picture.
void tst_telvoraClientWindowSize::defaultWindowFitsTheSession()
{
    QFETCH(QStringList, viewArguments);

    QTemporaryDir pictures;
    QVERIFY(pictures.isValid());
    brokerRun broker;
    QVERIFY2(broker.startForSnapshots(pictures.filePath(QStringLiteral("served.png")), 1),
             qPrintable(broker.output()));
    clientSession session(demoSession::size);
    session.useDefaultPlacement();
    QVERIFY(session.home().isValid());
    QVERIFY2(session.start(broker,
                           QStringList { QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                                         QStringLiteral("--decoder"), QStringLiteral("image") }
                               + viewArguments,
                           demoSession::startMs),
             qPrintable(session.error()));
    QCOMPARE(windowSize(session.window()), demoSession::size);
    const double quality = session.waitForServedPicture(pictures, QStringLiteral("client.png"));
    QVERIFY2(
        quality >= demoSession::minimumPsnr,
        qPrintable(QStringLiteral("PSNR %1 dB; pictures in %2").arg(quality).arg(pictures.path())));
}

QTEST_GUILESS_MAIN(tst_telvoraClientWindowSize)
#include "tst_telvoraClientWindowSize.moc"
