#include "huxSharedGlTexture.h"

#include <QApplication>
#include <QAtomicInt>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_1_4>
#include <QPainter>
#include <QRegion>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QWidget>

namespace {

// Four flat quadrants in colours that tell every flip and channel swap apart.
class QuadrantWidget : public QWidget
{
public:
    static QColor topLeft() { return QColor(230, 20, 20); }
    static QColor topRight() { return QColor(20, 200, 40); }
    static QColor bottomLeft() { return QColor(30, 40, 220); }
    static QColor bottomRight() { return QColor(240, 220, 30); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int w = width() / 2;
        const int h = height() / 2;
        painter.fillRect(0, 0, w, h, topLeft());
        painter.fillRect(w, 0, width() - w, h, topRight());
        painter.fillRect(0, h, w, height() - h, bottomLeft());
        painter.fillRect(w, h, width() - w, height() - h, bottomRight());
    }
};

// A window of stock widgets beside a quadrant widget that counts its paints.
class FormWidget : public QWidget
{
public:
    class CountingQuadrants : public QuadrantWidget
    {
    public:
        using QuadrantWidget::QuadrantWidget;
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent *event) override
        {
            ++paints;
            QuadrantWidget::paintEvent(event);
        }
    };

    explicit FormWidget(bool translucent)
    {
        if (translucent)
            setAttribute(Qt::WA_TranslucentBackground);
        resize(320, 240);
        status = new QLabel(QStringLiteral("Ready"), this);
        status->setGeometry(8, 210, 200, 22);
        edit = new QLineEdit(QStringLiteral("search"), this);
        edit->setGeometry(8, 8, 150, 24);
        table = new QTableWidget(3, 2, this);
        table->setGeometry(8, 40, 220, 160);
        for (int row = 0; row < 3; ++row)
            table->setItem(row, 0, new QTableWidgetItem(QStringLiteral("row %1").arg(row)));
        quadrants = new CountingQuadrants;
        quadrants->setParent(this);
        quadrants->setGeometry(240, 8, 72, 72);
    }

    QLabel *status;
    QLineEdit *edit;
    QTableWidget *table;
    CountingQuadrants *quadrants;
};

} // namespace

// The host side of the shared texture, read the way the server's video
// workers read it: from a context of their own that shares with the global
// one, drawing the texture with t = 1 at the top.
class tst_huxSharedGlTexture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void readerSeesWidgetUpright_data();
    void readerSeesWidgetUpright();
    void clearRemovesTexture();
    void refusesNullWidget();
    void changesCountAndReachReadersThreads();
    void partialUpdateGivesWholePicture_data();
    void partialUpdateGivesWholePicture();

private:
    // The texture drawn into a framebuffer of its size by the reader context.
    QImage drawnByReader(const huxSharedGlTexture &texture);

    QOffscreenSurface m_surface;
    QOpenGLContext m_reader;
};

void tst_huxSharedGlTexture::initTestCase()
{
    huxSharedGlTexture texture;
    QVERIFY(texture.shareContext());
    m_surface.setFormat(texture.shareContext()->format());
    m_surface.create();
    m_reader.setFormat(texture.shareContext()->format());
    m_reader.setShareContext(texture.shareContext());
    QVERIFY(m_reader.create());
}

void tst_huxSharedGlTexture::cleanupTestCase()
{
    m_reader.doneCurrent();
}

QImage tst_huxSharedGlTexture::drawnByReader(const huxSharedGlTexture &texture)
{
    QMutexLocker lock(texture.mutex());
    if (!m_reader.makeCurrent(&m_surface) || texture.textureId() == 0)
        return QImage();
    auto *gl = m_reader.versionFunctions<QOpenGLFunctions_1_4>();
    if (!gl || !gl->initializeOpenGLFunctions())
        return QImage();

    const QSize size = texture.textureSize();
    QOpenGLFramebufferObject target(size);
    target.bind();
    gl->glViewport(0, 0, size.width(), size.height());
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadIdentity();
    gl->glOrtho(0., 1., 0., 1., 1., -1.);
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();
    gl->glClearColor(0.f, 0.f, 0.f, 1.f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glEnable(GL_TEXTURE_2D);
    gl->glBindTexture(GL_TEXTURE_2D, texture.textureId());
    gl->glBegin(GL_QUADS);
    gl->glTexCoord2f(0.f, 0.f);
    gl->glVertex2f(0.f, 0.f);
    gl->glTexCoord2f(0.f, 1.f);
    gl->glVertex2f(0.f, 1.f);
    gl->glTexCoord2f(1.f, 1.f);
    gl->glVertex2f(1.f, 1.f);
    gl->glTexCoord2f(1.f, 0.f);
    gl->glVertex2f(1.f, 0.f);
    gl->glEnd();
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glDisable(GL_TEXTURE_2D);
    target.release();
    return target.toImage(); // top row first
}

void tst_huxSharedGlTexture::readerSeesWidgetUpright_data()
{
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::newRow("one upload") << QList<QSize> { QSize(64, 48) };
    QTest::newRow("same size again") << QList<QSize> { QSize(64, 48), QSize(64, 48) };
    QTest::newRow("grown") << QList<QSize> { QSize(64, 48), QSize(200, 90) };
    QTest::newRow("shrunk, odd") << QList<QSize> { QSize(200, 90), QSize(33, 17) };
}

void tst_huxSharedGlTexture::readerSeesWidgetUpright()
{
    QFETCH(QList<QSize>, sizes);
    QuadrantWidget widget;
    huxSharedGlTexture texture;
    for (const QSize &size : qAsConst(sizes)) {
        widget.resize(size);
        QVERIFY(texture.updateFromWidget(&widget));
        QVERIFY(texture.textureId() != 0);
        QCOMPARE(texture.textureSize(), size);
    }

    const QImage drawn = drawnByReader(texture);
    QCOMPARE(drawn.size(), sizes.constLast());
    const int w = drawn.width();
    const int h = drawn.height();
    QCOMPARE(drawn.pixelColor(w / 4, h / 4), QuadrantWidget::topLeft());
    QCOMPARE(drawn.pixelColor(3 * w / 4, h / 4), QuadrantWidget::topRight());
    QCOMPARE(drawn.pixelColor(w / 4, 3 * h / 4), QuadrantWidget::bottomLeft());
    QCOMPARE(drawn.pixelColor(3 * w / 4, 3 * h / 4), QuadrantWidget::bottomRight());
    // every texel lands on its pixel: the whole picture is the widget's
    QCOMPARE(drawn.convertToFormat(QImage::Format_RGB32),
             widget.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

void tst_huxSharedGlTexture::clearRemovesTexture()
{
    QuadrantWidget widget;
    widget.resize(40, 30);
    huxSharedGlTexture texture;
    QCOMPARE(texture.textureId(), 0u);
    QVERIFY(texture.updateFromWidget(&widget));
    QVERIFY(texture.textureId() != 0);

    texture.clear();
    QCOMPARE(texture.textureId(), 0u);
    QVERIFY(!texture.textureSize().isValid());
    QVERIFY(drawnByReader(texture).isNull());

    QVERIFY(texture.updateFromWidget(&widget));
    QCOMPARE(drawnByReader(texture).pixelColor(30, 25), QuadrantWidget::bottomRight());
}

void tst_huxSharedGlTexture::refusesNullWidget()
{
    huxSharedGlTexture texture;
    QTest::ignoreMessage(QtWarningMsg, "No widget to render into the shared texture");
    QVERIFY(!texture.updateFromWidget(nullptr));
    QCOMPARE(texture.textureId(), 0u);
}

// Readers learn of every change of the picture in their own threads, and
// tell from the generation whether the picture is still the one they read.
void tst_huxSharedGlTexture::changesCountAndReachReadersThreads()
{
    QuadrantWidget widget;
    widget.resize(40, 30);
    huxSharedGlTexture texture;
    QCOMPARE(texture.generation(), 0u);

    QThread readerThread;
    QObject reader;
    reader.moveToThread(&readerThread);
    readerThread.start();
    const auto stop = qScopeGuard([&readerThread] {
        readerThread.quit();
        readerThread.wait();
    });
    QAtomicInt calls;
    QAtomicInt inReaderThread;
    texture.onPictureChanged(&reader, [&] {
        calls.fetchAndAddOrdered(1);
        if (QThread::currentThread() == &readerThread)
            inReaderThread.fetchAndAddOrdered(1);
    });

    QVERIFY(texture.updateFromWidget(&widget));
    QCOMPARE(texture.generation(), 1u);
    QVERIFY(texture.updateFromWidget(
        &widget)); // the same picture is drawn again: a change all the same
    texture.clear();
    QCOMPARE(texture.generation(), 3u);
    texture.clear(); // nothing to clear: no change
    QTest::ignoreMessage(QtWarningMsg, "No widget to render into the shared texture");
    QVERIFY(!texture.updateFromWidget(nullptr));
    QCOMPARE(texture.generation(), 3u);
    QTRY_COMPARE(calls.loadAcquire(), 3);
    QCOMPARE(inReaderThread.loadAcquire(), 3);
}

void tst_huxSharedGlTexture::partialUpdateGivesWholePicture_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("translucent");
    QTest::addColumn<bool>("wholeRender"); // the change needs the whole window rendered
    QTest::newRow("label text") << "label" << false << false;
    QTest::newRow("child hidden") << "hide" << false << false;
    QTest::newRow("two children apart") << "label and cell" << false << false;
    QTest::newRow("label text, translucent window") << "label" << true << false;
    QTest::newRow("nothing") << "nothing" << false << false;
    QTest::newRow("window resized, a label named") << "resize and label" << false << true;
}

// Only the changed part of a window is rendered again and uploaded, and the
// texture holds the picture a whole render gives, pixel for pixel.
void tst_huxSharedGlTexture::partialUpdateGivesWholePicture()
{
    QFETCH(QString, change);
    QFETCH(bool, translucent);
    QFETCH(bool, wholeRender);
    FormWidget form(translucent);
    huxSharedGlTexture texture;
    QVERIFY(texture.updateFromWidget(&form));
    const quint64 generation = texture.generation();

    QRegion changed;
    if (change.startsWith(QLatin1String("resize")))
        form.resize(360, 250);
    if (change.contains(QLatin1String("label"))) {
        form.status->setText(QStringLiteral("12:34:56.789 and a longer text"));
        changed += form.status->geometry();
    }
    if (change.endsWith(QLatin1String("cell"))) {
        form.table->item(1, 0)->setText(QStringLiteral("changed"));
        changed += QRect(form.table->viewport()->mapTo(&form, QPoint(0, 0)),
                         form.table->viewport()->size());
    }
    if (change == QLatin1String("hide")) {
        changed += form.edit->geometry();
        form.edit->hide();
    }
    form.quadrants->paints = 0;
    QVERIFY(texture.updateFromWidget(&form, changed));

    // the quadrants lie outside every change: painted again only for a whole render
    QCOMPARE(form.quadrants->paints, wholeRender ? 1 : 0);
    QCOMPARE(texture.generation(), generation + (changed.isEmpty() ? 0 : 1));
    const QImage drawn = drawnByReader(texture);
    const QImage whole = form.grab().toImage();
    QCOMPARE(drawn.size(), whole.size());
    const QImage::Format format =
        translucent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QCOMPARE(drawn.convertToFormat(format), whole.convertToFormat(format));
}

int main(int argc, char *argv[])
{
    huxSharedGlTexture::enableSharedContexts();
    QApplication app(argc, argv);
    tst_huxSharedGlTexture test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_huxSharedGlTexture.moc"
