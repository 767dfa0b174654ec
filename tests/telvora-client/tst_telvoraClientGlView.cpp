// The OpenGL view of the client program against a texture record filled by
// the test, as the decoder thread would fill it.

#include "ViewerPacket.h"
#include "eventLoopTurns.h"
#include "huxSharedClientTexture.h"
#include "huxTelvoraClientWidget.h"
#include "huxTestPictures.h"
#include "messageRecorder.h"

#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QScreen>
#include <QtTest>

using namespace testSupport;

namespace {

const QSize PictureSize(200, 100);
const QSize WindowSize(400, 300);

// Red, green, blue and white quarters, the first row at the top.
QImage quarteredPicture()
{
    QImage picture(PictureSize, QImage::Format_RGBA8888);
    const int w = PictureSize.width() / 2;
    const int h = PictureSize.height() / 2;
    picture.fill(Qt::white);
    for (int y = 0; y < PictureSize.height(); ++y) {
        for (int x = 0; x < PictureSize.width(); ++x) {
            if (x < w && y < h)
                picture.setPixelColor(x, y, Qt::red);
            else if (y < h)
                picture.setPixelColor(x, y, Qt::green);
            else if (x < w)
                picture.setPixelColor(x, y, Qt::blue);
        }
    }
    return picture;
}

// What the X server shows in that area of the screen, whichever window draws it.
QImage onScreen(const QRect &area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool isColour(const QImage &image, const QPoint &point, const QColor &colour)
{
    const QColor pixel = image.pixelColor(point);
    return qAbs(pixel.red() - colour.red()) < 8 && qAbs(pixel.green() - colour.green()) < 8
        && qAbs(pixel.blue() - colour.blue()) < 8;
}

} // namespace

class tst_telvoraClientGlView : public QObject
{
    Q_OBJECT
public:
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void drawsNothingBeforeTheFirstPicture();
    void drawsOnlyWhenSomethingChanges();
    void drawsNothingWithoutShader();
    void drawsThePictureFromTheTopLeft();
    void statisticsBoxInTheBottomRightCorner();
    void joinedViewTakesTheServedWindowSize();
    void viewerNoticeShowsOverThePicture();

private:
    //! Puts the picture into the record's texture, as the decoder does.
    void deliverPicture(const QImage &picture);
    QImage shownPicture();
    QOpenGLWidget *child() const { return m_view->findChild<QOpenGLWidget *>(); }

    QOffscreenSurface m_surface;
    QOpenGLContext m_decoderContext;
    huxSharedClientTexture m_record;
    std::unique_ptr<huxTelvoraClientWidget> m_view;
};

void tst_telvoraClientGlView::initTestCase()
{
    QVERIFY(QOpenGLContext::globalShareContext());
    m_surface.create();
    m_decoderContext.setShareContext(QOpenGLContext::globalShareContext());
    QVERIFY(m_decoderContext.create());
    m_record.shareContext = QOpenGLContext::globalShareContext();
    m_record.surface = &m_surface;
}

void tst_telvoraClientGlView::init()
{
    m_view = std::make_unique<huxTelvoraClientWidget>();
    QSurfaceFormat format;
    format.setSamples(0);
    format.setSwapInterval(0);
    m_view->setFormat(format);
    m_view->setSharedTexture(&m_record);
    m_view->resize(WindowSize);
}

void tst_telvoraClientGlView::cleanup()
{
    m_view.reset();
    const QMutexLocker lock(&m_record.mutex);
    m_record.textureSize = QSize(-1, -1);
    m_record.windowSize = QSize(-1, -1);
}

void tst_telvoraClientGlView::cleanupTestCase()
{
    if (m_record.texture && m_decoderContext.makeCurrent(&m_surface))
        m_decoderContext.functions()->glDeleteTextures(1, &m_record.texture);
}

void tst_telvoraClientGlView::deliverPicture(const QImage &picture)
{
    QVERIFY(m_decoderContext.makeCurrent(&m_surface));
    QOpenGLFunctions *gl = m_decoderContext.functions();
    const QMutexLocker lock(&m_record.mutex);
    if (!m_record.texture)
        gl->glGenTextures(1, &m_record.texture);
    gl->glBindTexture(GL_TEXTURE_2D, m_record.texture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width(), picture.height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, picture.constBits());
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glFinish();
    m_record.textureSize = picture.size();
    m_record.windowSize = picture.size();
    m_decoderContext.doneCurrent();
}

QImage tst_telvoraClientGlView::shownPicture()
{
    auto *child = m_view->findChild<QOpenGLWidget *>();
    return child ? child->grabFramebuffer() : QImage();
}

void tst_telvoraClientGlView::drawsNothingBeforeTheFirstPicture()
{
    QSignalSpy firstFrame(m_view.get(), &huxTelvoraClientWidgetBase::renderedFirstFrame);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QSignalSpy drawn(child(), &QOpenGLWidget::frameSwapped);
    runEventLoopTurns();
    // no picture: no endless requests for paints either
    const int settled = drawn.count();
    runEventLoopTurns();
    QCOMPARE(drawn.count(), settled);
    QCOMPARE(firstFrame.count(), 0);

    QTest::ignoreMessage(QtDebugMsg, "First frame drawn");
    deliverPicture(quarteredPicture());
    m_view->render(); // as the decoder thread's frameUpdate() does
    QTRY_COMPARE(firstFrame.count(), 1);
    QCOMPARE(drawn.count(), settled + 1);
}

// A still picture costs nothing: the view draws for a new picture, a resize
// or an expose, once each, and then waits.
void tst_telvoraClientGlView::drawsOnlyWhenSomethingChanges()
{
    QSignalSpy firstFrame(m_view.get(), &huxTelvoraClientWidgetBase::renderedFirstFrame);
    QTest::ignoreMessage(QtDebugMsg, "First frame drawn");
    deliverPicture(quarteredPicture());
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QTRY_COMPARE(firstFrame.count(), 1);
    runEventLoopTurns(); // what showing the window brings
    QSignalSpy drawn(child(), &QOpenGLWidget::frameSwapped);
    runEventLoopTurns();
    QCOMPARE(drawn.count(), 0);

    // pictures faster than the window paints: one paint for all of them
    for (int picture = 0; picture < 3; ++picture) {
        deliverPicture(quarteredPicture().mirrored(picture % 2 == 0, false));
        m_view->render();
    }
    QTRY_COMPARE(drawn.count(), 1);
    runEventLoopTurns();
    QCOMPARE(drawn.count(), 1);
    // and the next picture is drawn too: the merged request was answered
    m_view->render();
    QTRY_COMPARE(drawn.count(), 2);
    runEventLoopTurns();
    QCOMPARE(drawn.count(), 2);

    // the window system may answer a resize with more than one expose
    m_view->resize(WindowSize + QSize(40, 30));
    QTRY_VERIFY(drawn.count() > 2);
    QTRY_COMPARE(m_view->size(), WindowSize + QSize(40, 30));
    runEventLoopTurns();
    const int afterResize = drawn.count();
    runEventLoopTurns();
    QCOMPARE(drawn.count(), afterResize);
    QCOMPARE(firstFrame.count(), 1);
}

void tst_telvoraClientGlView::drawsNothingWithoutShader()
{
    QSignalSpy firstFrame(m_view.get(), &huxTelvoraClientWidgetBase::renderedFirstFrame);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    // a second vertex shader with its own main(): the program no longer links
    auto *program = child()->findChild<QOpenGLShaderProgram *>();
    QVERIFY(program);
    child()->makeCurrent();
    QVERIFY(program->addShaderFromSourceCode(QOpenGLShader::Vertex,
                                             "void main(void) { gl_Position = vec4(0.0); }"));
    child()->doneCurrent();

    messageRecorder messages;
    deliverPicture(quarteredPicture());
    runEventLoopTurns(); // what showing the window brings
    QSignalSpy drawn(child(), &QOpenGLWidget::frameSwapped);
    for (int picture = 0; picture < 3; ++picture) {
        m_view->render();
        QTRY_COMPARE(drawn.count(), picture + 1);
    }
    QCOMPARE(messages.matching(QtWarningMsg, QStringLiteral("Cannot bind shader")).size(), 1);
    QCOMPARE(messages.matching(QtDebugMsg, QStringLiteral("First frame drawn")).size(), 0);
    QCOMPARE(firstFrame.count(), 0);
    // nothing drawn, not even the statistics box
    QTest::keyClick(m_view.get(), Qt::Key_F2, Qt::ControlModifier);
    QVERIFY(isColour(shownPicture(), QPoint(WindowSize.width() - 3, WindowSize.height() - 4),
                     Qt::black));
}

void tst_telvoraClientGlView::drawsThePictureFromTheTopLeft()
{
    deliverPicture(quarteredPicture());
    QSignalSpy firstFrame(m_view.get(), &huxTelvoraClientWidgetBase::renderedFirstFrame);
    QTest::ignoreMessage(QtDebugMsg, "First frame drawn");
    m_view->show();
    QTRY_COMPARE(firstFrame.count(), 1);

    const QImage shown = shownPicture();
    QCOMPARE(shown.size(), WindowSize);
    QVERIFY(isColour(shown, QPoint(10, 10), Qt::red));
    QVERIFY(isColour(shown, QPoint(190, 10), Qt::green));
    QVERIFY(isColour(shown, QPoint(10, 90), Qt::blue));
    QVERIFY(isColour(shown, QPoint(190, 90), Qt::white));
    // outside the picture the view is cleared
    QVERIFY(isColour(shown, QPoint(300, 200), Qt::black));
    QVERIFY(isColour(shown, QPoint(10, 110), Qt::black));
}

void tst_telvoraClientGlView::statisticsBoxInTheBottomRightCorner()
{
    deliverPicture(quarteredPicture());
    QSignalSpy firstFrame(m_view.get(), &huxTelvoraClientWidgetBase::renderedFirstFrame);
    QTest::ignoreMessage(QtDebugMsg, "First frame drawn");
    m_view->show();
    QTRY_COMPARE(firstFrame.count(), 1);
    const int right = WindowSize.width() - 1;
    const int bottom = WindowSize.height() - 1;
    QVERIFY(isColour(shownPicture(), QPoint(right - 2, bottom - 3), Qt::black));

    // Ctrl+F2, as the user presses it
    QTest::keyClick(m_view.get(), Qt::Key_F2, Qt::ControlModifier);
    QVERIFY(m_view->isShowingStatistics());
    const QImage shown = shownPicture();
    // white inside, black frame at the right edge, the bottom row free
    QVERIFY(isColour(shown, QPoint(right - 2, bottom - 3), Qt::white));
    QVERIFY(isColour(shown, QPoint(right - 238, bottom - 3), Qt::white));
    QVERIFY(isColour(shown, QPoint(right - 2, bottom - 48), Qt::white));
    QVERIFY(isColour(shown, QPoint(right - 2, bottom), Qt::black));
    QVERIFY(isColour(shown, QPoint(right - 300, bottom - 3), Qt::black));
    // some of the text, in the box's top-left part
    int darkPixels = 0;
    for (int y = bottom - 48; y < bottom - 30; ++y)
        for (int x = right - 236; x < right - 100; ++x)
            darkPixels += shown.pixelColor(x, y).lightness() < 128 ? 1 : 0;
    QVERIFY(darkPixels > 0);

    QTest::keyClick(m_view.get(), Qt::Key_F2, Qt::ControlModifier);
    QVERIFY(isColour(shownPicture(), QPoint(right - 2, bottom - 3), Qt::black));
}

// A viewer of somebody else's session: the view learns the served window's
// size while it paints the first picture, and the window follows it.
void tst_telvoraClientGlView::joinedViewTakesTheServedWindowSize()
{
    m_view->setViewMode(huxTelvoraClientWidgetBase::JoinedSession);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QSignalSpy firstFrame(m_view.get(), &huxTelvoraClientWidgetBase::renderedFirstFrame);
    QTest::ignoreMessage(QtDebugMsg, "First frame drawn");
    deliverPicture(quarteredPicture()); // a served window of the picture's size
    m_view->render();
    QTRY_COMPARE(firstFrame.count(), 1);
    QTRY_COMPARE(m_view->size(), PictureSize);

    // the whole picture fills the resized window
    QTRY_COMPARE(shownPicture().size(), PictureSize);
    const QImage shown = shownPicture();
    QVERIFY(isColour(shown, QPoint(10, 10), Qt::red));
    QVERIFY(isColour(shown, QPoint(190, 10), Qt::green));
    QVERIFY(isColour(shown, QPoint(10, 90), Qt::blue));
    QVERIFY(isColour(shown, QPoint(190, 90), Qt::white));
}

// The notice of a viewer that joined shows over the picture, and stays in
// front when the next picture is drawn.
void tst_telvoraClientGlView::viewerNoticeShowsOverThePicture()
{
    deliverPicture(quarteredPicture());
    QSignalSpy firstFrame(m_view.get(), &huxTelvoraClientWidgetBase::renderedFirstFrame);
    QTest::ignoreMessage(QtDebugMsg, "First frame drawn");
    m_view->show();
    QTRY_COMPARE(firstFrame.count(), 1);

    m_view->showViewerChange(ViewerPacket::ViewerJoined, 2);
    auto *notice = m_view->findChild<QLabel *>(QStringLiteral("viewerNotice"));
    QVERIFY(notice);
    QVERIFY(QTest::qWaitForWindowExposed(notice));
    const QImage expected = notice->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // where the notice sits on the screen, over the view
    const QRect noticeArea(notice->mapToGlobal(QPoint(0, 0)), notice->size());
    QTRY_VERIFY(testSupport::psnr(onScreen(noticeArea), expected) >= 35.);

    // the next picture, its red and green quarters swapped, on the screen
    deliverPicture(quarteredPicture().mirrored(true, false));
    m_view->customRender();
    const QRect redOrGreen(m_view->mapToGlobal(QPoint(10, 10)), QSize(1, 1));
    QTRY_VERIFY(isColour(onScreen(redOrGreen), QPoint(0, 0), Qt::green));
    QVERIFY(testSupport::psnr(onScreen(noticeArea), expected) >= 35.);
}

QTEST_MAIN(tst_telvoraClientGlView)
#include "tst_telvoraClientGlView.moc"
