#include "huxWindowTextureFeeder.h"

#include "huxGlTestContext.h"
#include "huxSharedGlTexture.h"

#include <QApplication>
#include <QLabel>
#include <QMutexLocker>
#include <QPainter>
#include <QTest>
#include <QWidget>

namespace {

constexpr int FeedWaitMs = 10000; // a feed comes within 33 ms; a busy machine takes longer

// A child that counts its paints, on screen and into the texture alike.
class CountingPanel : public QWidget
{
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter painter(this);
        painter.fillRect(rect(), QColor(30, 120, 200));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("unchanged"));
    }
};

// A served window: a status line that changes, below a panel that does not,
// each in a container of its own so that their positions in the window are
// not their positions in their parents.
class ServedWindow : public QWidget
{
public:
    ServedWindow()
    {
        resize(300, 200);
        auto *top = new QWidget(this);
        top->setGeometry(10, 10, 280, 120);
        panel = new CountingPanel(top);
        panel->setGeometry(20, 10, 240, 100);
        auto *bottom = new QWidget(this);
        bottom->setGeometry(10, 140, 280, 50);
        status = new QLabel(QStringLiteral("Ready"), bottom);
        status->setGeometry(15, 12, 250, 26);
        // opaque: its paints are the only ones a change of its text causes
        status->setAutoFillBackground(true);
    }

    CountingPanel *panel;
    QLabel *status;
};

} // namespace

// The feeder renders into the texture what was painted in the served window
// since its last feed, and only that.
class tst_huxWindowTextureFeeder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void feedsWhatWasPaintedOnly();

private:
    // The texture's picture with the window's top row first.
    QImage texturePicture(const huxSharedGlTexture &texture);

    testSupport::huxGlTestContext m_reader;
};

void tst_huxWindowTextureFeeder::initTestCase()
{
    huxSharedGlTexture texture;
    QVERIFY(texture.shareContext());
    QVERIFY(m_reader.create(texture.shareContext()));
}

QImage tst_huxWindowTextureFeeder::texturePicture(const huxSharedGlTexture &texture)
{
    QMutexLocker lock(texture.mutex());
    if (!m_reader.makeCurrent())
        return QImage();
    // row 0 of the texture is the window's bottom row
    return m_reader.readTexture(texture.textureId(), texture.textureSize()).mirrored(false, true);
}

void tst_huxWindowTextureFeeder::feedsWhatWasPaintedOnly()
{
    ServedWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    huxSharedGlTexture texture;
    huxWindowTextureFeeder feeder(&window, &texture);
    QVERIFY(feeder.start());
    QCOMPARE(texture.generation(), 1u);

    window.panel->paints = 0;
    for (int change = 1; change <= 5; ++change) {
        const quint64 generation = texture.generation();
        window.status->setText(QStringLiteral("change %1 of the status line").arg(change));
        QTRY_VERIFY_WITH_TIMEOUT(texture.generation() > generation, FeedWaitMs);
    }
    // the panel did not change: neither the screen nor the feeds painted it again
    QCOMPARE(window.panel->paints, 0);
    // the feeds of the parts give the whole window's picture (the grab, which
    // paints the whole window, comes last: the feeder takes its paints too)
    QCOMPARE(texturePicture(texture).convertToFormat(QImage::Format_RGB32),
             window.grab().toImage().convertToFormat(QImage::Format_RGB32));

    // a resize renders the whole window
    const quint64 generation = texture.generation();
    window.resize(320, 210);
    QTRY_VERIFY_WITH_TIMEOUT(texture.generation() > generation, FeedWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(texture.textureSize(), window.size(), FeedWaitMs);
    QCOMPARE(texturePicture(texture).convertToFormat(QImage::Format_RGB32),
             window.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

int main(int argc, char *argv[])
{
    huxSharedGlTexture::enableSharedContexts();
    QApplication app(argc, argv);
    tst_huxWindowTextureFeeder test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_huxWindowTextureFeeder.moc"
