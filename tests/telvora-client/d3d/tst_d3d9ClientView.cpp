#include "d3d9ViewTestSupport.h"
#include "eventLoopTurns.h"
#include "messageRecorder.h"

#include "ViewerPacket.h"
#include "huxDirect3DWidget.h"
#include "huxSharedImageBuffer.h"

#include <huxD3D9Testing.h>

#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace testSupport;

class tst_d3d9ClientView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsPicture_data();
    void showsPicture();
    void showsWhiteBeforeFirstPicture();
    void eachRenderShowsItsOwnPicture();
    void followsPictureSizeChange();
    void hideShowAndResizeCyclesReleaseEverything();
    void resumesAfterDeviceLoss();
    void drawsOnlyWhenSomethingChanges();
    void drawsOncePerNewPicture_data();
    void drawsOncePerNewPicture();
    void holdsPictureMutexForTheCopyOnly();
    void viewerNoticeShowsOverThePicture();

private:
    //! One render brings the newest picture to the window.
    void renderNewest();
    QImage shown() const;
    void verifyShows(const QImage &expected);

    huxSharedImageBuffer m_buffer;
    std::unique_ptr<d3d9ViewTest::pictureFeed> m_feed;
    std::unique_ptr<huxDirect3DWidget> m_view;
};

namespace {
const QSize ClientSize(320, 240);

//! What the window shows for a picture: the served window's rows at the
//! bottom of the picture, from the top-left corner, black where the picture
//! does not reach.
QImage expectedView(const QImage &picture, const QSize &windowSize, const QSize &clientSize)
{
    QImage view(clientSize, QImage::Format_RGB32);
    view.fill(Qt::black);
    const int top = picture.height() - windowSize.height();
    QPainter(&view).drawImage(QPoint(0, 0),
                              picture.copy(0, top, picture.width(), windowSize.height()));
    return view;
}
} // namespace

void tst_d3d9ClientView::init()
{
    {
        QMutexLocker locker(&m_buffer.mutex);
        m_buffer.pixels.clear();
        m_buffer.imageSize = QSize(-1, -1);
        m_buffer.windowSize = QSize(-1, -1);
        m_buffer.pictureNumber = 0;
    }
    m_feed = std::make_unique<d3d9ViewTest::pictureFeed>(m_buffer);
    m_view = std::make_unique<huxDirect3DWidget>();
    m_view->resize(ClientSize);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_view->setSharedImageBuffer(&m_buffer);
}

void tst_d3d9ClientView::cleanup()
{
    huxD3D9SetPresentObserver(nullptr, nullptr);
    huxD3D9EndDeviceLoss();
    m_view.reset();
    QCOMPARE(huxD3D9LiveObjectCount(), 0);
}

void tst_d3d9ClientView::renderNewest()
{
    m_view->customRender();
}

QImage tst_d3d9ClientView::shown() const
{
    return m_view->screen()
        ->grabWindow(m_view->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

void tst_d3d9ClientView::verifyShows(const QImage &expected)
{
    const QImage window = shown();
    QCOMPARE(window.size(), expected.size());
    const double quality = testSupport::psnr(window, expected);
    QVERIFY2(quality >= 35., qPrintable(QStringLiteral("PSNR %1 dB").arg(quality)));
}

void tst_d3d9ClientView::showsPicture_data()
{
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QSize>("windowSize"); // of the served window

    QTest::newRow("picture of the client's size") << ClientSize << ClientSize;
    // encoders round the height up; the rows above the served window are padding
    QTest::newRow("padding rows above the served window") << QSize(320, 256) << ClientSize;
    QTest::newRow("picture wider than the client") << QSize(400, 240) << QSize(400, 240);
    QTest::newRow("picture narrower than the client") << QSize(200, 240) << QSize(200, 240);
    // drawn as the OpenGL view draws it, and where the input goes: never stretched
    QTest::newRow("served window shorter than the client") << QSize(320, 192) << QSize(320, 192);
    QTest::newRow("served window taller than the client") << QSize(320, 300) << QSize(320, 300);
    QTest::newRow("served window smaller than the client, padded")
        << QSize(256, 208) << QSize(256, 200);
}

void tst_d3d9ClientView::showsPicture()
{
    QFETCH(QSize, pictureSize);
    QFETCH(QSize, windowSize);

    QSignalSpy firstFrame(m_view.get(), &huxTelvoraClientWidgetBase::renderedFirstFrame);
    const QImage picture = d3d9ViewTest::testPicture(pictureSize);
    m_feed->handOver(picture, windowSize);
    renderNewest();
    verifyShows(expectedView(picture, windowSize, ClientSize));
    m_view->customRender();
    QCOMPARE(firstFrame.count(), 1);
}

void tst_d3d9ClientView::showsWhiteBeforeFirstPicture()
{
    QSignalSpy firstFrame(m_view.get(), &huxTelvoraClientWidgetBase::renderedFirstFrame);
    QImage white(ClientSize, QImage::Format_RGB32);
    white.fill(Qt::white);
    // the first render makes the device and has no picture for it: white at
    // once, and no warning, since waiting for the first picture is no fault
    for (int render = 0; render < 2; ++render) {
        messageRecorder messages;
        m_view->customRender();
        QCOMPARE(messages.matching(QtWarningMsg, QString()).size(), 0);
        QCOMPARE(shown(), white);
    }
    QCOMPARE(firstFrame.count(), 0);
}

// A picture that stands still is rendered once: that render must show it,
// not the picture before.
void tst_d3d9ClientView::eachRenderShowsItsOwnPicture()
{
    for (int seed = 7; seed < 10; ++seed) {
        const QImage picture = d3d9ViewTest::testPicture(ClientSize, seed);
        m_feed->handOver(picture, ClientSize);
        m_view->customRender();
        verifyShows(picture);
    }
}

void tst_d3d9ClientView::followsPictureSizeChange()
{
    m_feed->handOver(d3d9ViewTest::testPicture(ClientSize, 1), ClientSize);
    renderNewest();
    const int liveObjects = huxD3D9LiveObjectCount();
    QVERIFY(liveObjects > 0);

    const QImage padded = d3d9ViewTest::testPicture(QSize(320, 272), 2);
    m_feed->handOver(padded, ClientSize);
    renderNewest();
    verifyShows(expectedView(padded, ClientSize, ClientSize));
    // the video surface of the old size is gone
    QCOMPARE(huxD3D9LiveObjectCount(), liveObjects);
}

void tst_d3d9ClientView::hideShowAndResizeCyclesReleaseEverything()
{
    const QSize sizes[] = { QSize(400, 300), QSize(256, 192), ClientSize };
    int seed = 0;
    for (const QSize &size : sizes) {
        // resized while visible: the next render makes a device of the new size
        m_feed->handOver(d3d9ViewTest::testPicture(ClientSize, ++seed), ClientSize);
        renderNewest();
        const QImage picture = d3d9ViewTest::testPicture(size, ++seed);
        m_feed->handOver(picture, size);
        m_view->resize(size);
        renderNewest();
        verifyShows(picture);
        QVERIFY(huxD3D9LiveObjectCount() > 0);

        m_view->hide();
        QCOMPARE(huxD3D9LiveObjectCount(), 0);
        m_view->customRender(); // a hidden window makes no device
        QCOMPARE(huxD3D9LiveObjectCount(), 0);

        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        renderNewest();
        verifyShows(picture);
    }
}

void tst_d3d9ClientView::resumesAfterDeviceLoss()
{
    const QImage before = d3d9ViewTest::testPicture(ClientSize, 3);
    m_feed->handOver(before, ClientSize);
    renderNewest();
    const int liveObjects = huxD3D9LiveObjectCount();

    huxD3D9InjectDeviceLost();
    const QImage after = d3d9ViewTest::testPicture(ClientSize, 4);
    m_feed->handOver(after, ClientSize);
    QTest::ignoreMessage(QtWarningMsg, "Bad HRESULT code D3DERR_DEVICELOST");
    m_view->customRender();
    verifyShows(before); // nothing is drawn while the device is lost

    huxD3D9EndDeviceLoss();
    QTest::ignoreMessage(QtWarningMsg, "D3DERR_DEVICENOTRESET detected, reseting device...");
    renderNewest();
    verifyShows(after);
    QCOMPARE(huxD3D9LiveObjectCount(), liveObjects);
}

// A still picture costs nothing: the view draws for a new picture or a
// resize, and then waits.
void tst_d3d9ClientView::drawsOnlyWhenSomethingChanges()
{
    m_feed->handOver(d3d9ViewTest::testPicture(ClientSize, 5), ClientSize);
    int presented = huxD3D9PresentCount();
    m_view->render(); // as the decoder thread's frameUpdate() does
    QTRY_VERIFY(huxD3D9PresentCount() > presented);
    runEventLoopTurns();
    presented = huxD3D9PresentCount();
    runEventLoopTurns();
    QCOMPARE(huxD3D9PresentCount(), presented);

    m_feed->handOver(d3d9ViewTest::testPicture(ClientSize, 6), ClientSize);
    m_view->render();
    QTRY_VERIFY(huxD3D9PresentCount() > presented);
    runEventLoopTurns();
    presented = huxD3D9PresentCount();
    runEventLoopTurns();
    QCOMPARE(huxD3D9PresentCount(), presented);

    m_view->resize(ClientSize + QSize(40, 30));
    QTRY_VERIFY(huxD3D9PresentCount() > presented);
    runEventLoopTurns();
    presented = huxD3D9PresentCount();
    runEventLoopTurns();
    QCOMPARE(huxD3D9PresentCount(), presented);
}

void tst_d3d9ClientView::drawsOncePerNewPicture_data()
{
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("presentations");

    // events: 'a' and 'b' hand two pictures over, 'w' picture a with another
    // served window size; 'r' the decoder's update request (render()), 'c' a
    // render called at once, 'p' a paint event
    QTest::newRow("a new picture each time") << "arbrar" << 3;
    // an H.264 stream refines a still picture with frames that often change no pixel
    QTest::newRow("frames that change no pixel") << "ararararar" << 1;
    // a render took the picture before its update request was handled
    QTest::newRow("update of a picture drawn already") << "acr" << 1;
    QTest::newRow("update requests of one picture") << "arrr" << 1;
    QTest::newRow("same pixels, other served window") << "arwr" << 2;
    // an expose asks for the picture whether it is new or not
    QTest::newRow("paint event") << "arpp" << 3;
}

// A 1920x1080 drawing keeps the GUI thread, and the input waiting in it, for
// tens of ms: the view draws each picture once, and never one it shows.
void tst_d3d9ClientView::drawsOncePerNewPicture()
{
    QFETCH(QString, events);
    QFETCH(int, presentations);

    const QImage pictures[] = { d3d9ViewTest::testPicture(ClientSize, 11),
                                d3d9ViewTest::testPicture(ClientSize, 12) };
    runEventLoopTurns(); // the paint of the window's showing is not counted
    const int before = huxD3D9PresentCount();
    QImage handedOver;
    QSize windowSize;
    for (const QChar event : events) {
        switch (event.toLatin1()) {
        case 'a':
        case 'b':
            handedOver = pictures[event.toLatin1() - 'a'];
            windowSize = ClientSize;
            m_feed->handOver(handedOver, windowSize);
            break;
        case 'w':
            handedOver = pictures[0];
            windowSize = ClientSize - QSize(0, 16);
            m_feed->handOver(handedOver, windowSize);
            break;
        case 'r':
            m_view->render();
            runEventLoopTurns();
            break;
        case 'c':
            m_view->customRender();
            break;
        default:
            m_view->repaint();
            break;
        }
    }
    runEventLoopTurns();
    QCOMPARE(huxD3D9PresentCount() - before, presentations);
    verifyShows(expectedView(handedOver, windowSize, ClientSize));
}

// The decoder thread waits for the picture's mutex: a render holds it for
// the copy of the picture only, not while it draws and presents.
void tst_d3d9ClientView::holdsPictureMutexForTheCopyOnly()
{
    struct Probe
    {
        QMutex *mutex;
        int presentations = 0;
        int whileLocked = 0;
    } probe { &m_buffer.mutex };
    huxD3D9SetPresentObserver(
        [](void *context) {
            auto *p = static_cast<Probe *>(context);
            ++p->presentations;
            if (p->mutex->tryLock())
                p->mutex->unlock();
            else
                ++p->whileLocked;
        },
        &probe);
    m_feed->handOver(d3d9ViewTest::testPicture(ClientSize, 7), ClientSize);
    renderNewest();
    m_feed->handOver(d3d9ViewTest::testPicture(ClientSize, 8), ClientSize);
    renderNewest();
    huxD3D9SetPresentObserver(nullptr, nullptr);
    QCOMPARE(probe.presentations, 2);
    QCOMPARE(probe.whileLocked, 0);
}

// The view presents straight into its native window: the notice of a viewer
// that joined must show over the picture all the same, and stay in front when
// the next picture is presented.
void tst_d3d9ClientView::viewerNoticeShowsOverThePicture()
{
    m_feed->handOver(d3d9ViewTest::testPicture(ClientSize), ClientSize);
    renderNewest();

    m_view->showViewerChange(ViewerPacket::ViewerJoined, 2);
    auto *notice = m_view->findChild<QLabel *>(QStringLiteral("viewerNotice"));
    QVERIFY(notice);
    QVERIFY(QTest::qWaitForWindowExposed(notice));
    const QImage expected = notice->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto onScreen = [notice] {
        const QRect area(notice->mapToGlobal(QPoint(0, 0)), notice->size());
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    QTRY_VERIFY(psnr(onScreen(), expected) >= 35.);

    m_feed->handOver(d3d9ViewTest::testPicture(ClientSize, 1), ClientSize);
    renderNewest();
    QVERIFY(psnr(onScreen(), expected) >= 35.);
}

QTEST_MAIN(tst_d3d9ClientView)
#include "tst_d3d9ClientView.moc"
