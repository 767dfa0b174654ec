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
    void holdsPictureMutexForTheCopyOnly();
    void viewerNoticeShowsOverThePicture();

private:
    //! One render brings the newest picture to the window.
    void renderNewest();
    QImage shown() const;
    void verifyShows(const QImage &expected);

    huxSharedImageBuffer m_buffer;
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
    }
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
    d3d9ViewTest::handOver(m_buffer, picture, windowSize);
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
        d3d9ViewTest::handOver(m_buffer, picture, ClientSize);
        m_view->customRender();
        verifyShows(picture);
    }
}

void tst_d3d9ClientView::followsPictureSizeChange()
{
    d3d9ViewTest::handOver(m_buffer, d3d9ViewTest::testPicture(ClientSize, 1), ClientSize);
    renderNewest();
    const int liveObjects = huxD3D9LiveObjectCount();
    QVERIFY(liveObjects > 0);

    const QImage padded = d3d9ViewTest::testPicture(QSize(320, 272), 2);
    d3d9ViewTest::handOver(m_buffer, padded, ClientSize);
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
        d3d9ViewTest::handOver(m_buffer, d3d9ViewTest::testPicture(ClientSize, ++seed), ClientSize);
        renderNewest();
        const QImage picture = d3d9ViewTest::testPicture(size, ++seed);
        d3d9ViewTest::handOver(m_buffer, picture, size);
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
    d3d9ViewTest::handOver(m_buffer, before, ClientSize);
    renderNewest();
    const int liveObjects = huxD3D9LiveObjectCount();

    huxD3D9InjectDeviceLost();
    const QImage after = d3d9ViewTest::testPicture(ClientSize, 4);
    d3d9ViewTest::handOver(m_buffer, after, ClientSize);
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
    d3d9ViewTest::handOver(m_buffer, d3d9ViewTest::testPicture(ClientSize, 5), ClientSize);
    int presented = huxD3D9PresentCount();
    m_view->render(); // as the decoder thread's frameUpdate() does
    QTRY_VERIFY(huxD3D9PresentCount() > presented);
    runEventLoopTurns();
    presented = huxD3D9PresentCount();
    runEventLoopTurns();
    QCOMPARE(huxD3D9PresentCount(), presented);

    d3d9ViewTest::handOver(m_buffer, d3d9ViewTest::testPicture(ClientSize, 6), ClientSize);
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
    d3d9ViewTest::handOver(m_buffer, d3d9ViewTest::testPicture(ClientSize, 7), ClientSize);
    renderNewest();
    d3d9ViewTest::handOver(m_buffer, d3d9ViewTest::testPicture(ClientSize, 8), ClientSize);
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
    d3d9ViewTest::handOver(m_buffer, d3d9ViewTest::testPicture(ClientSize), ClientSize);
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

    d3d9ViewTest::handOver(m_buffer, d3d9ViewTest::testPicture(ClientSize, 1), ClientSize);
    renderNewest();
    QVERIFY(psnr(onScreen(), expected) >= 35.);
}

QTEST_MAIN(tst_d3d9ClientView)
#include "tst_d3d9ClientView.moc"
