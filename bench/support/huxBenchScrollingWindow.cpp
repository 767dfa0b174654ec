#include "huxBenchScrollingWindow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

huxBenchScrollingWindow::huxBenchScrollingWindow(const QSize &size, QWidget *parent)
    : QWidget(parent)
    , m_document(size.width(), size.height() * 3, QImage::Format_RGB32)
{
    paintDocument();
    resize(size);
}

void huxBenchScrollingWindow::paintEvent(QPaintEvent *)
{
    // the document scrolls through its first two thirds and starts again
    const int scrollRange = m_document.height() - height();
    const int scrolled = (m_scrolled++ * ScrollPixelsPerPicture) % scrollRange;
    ++m_pictures;
    QPainter painter(this);
    painter.drawImage(QPoint(0, ToolbarHeight), m_document,
                      QRect(0, scrolled, width(), height() - ToolbarHeight));
    painter.fillRect(0, 0, width(), ToolbarHeight, QColor(90, 96, 110));
    painter.setPen(Qt::white);
    painter.drawText(20, 26, QStringLiteral("Series list"));
}

void huxBenchScrollingWindow::paintDocument()
{
    QPainter painter(&m_document);
    QLinearGradient background(0, 0, 0, m_document.height());
    background.setColorAt(0, QColor(52, 58, 70));
    background.setColorAt(1, QColor(20, 22, 28));
    painter.fillRect(m_document.rect(), background);

    constexpr int RowHeight = 16;
    painter.setPen(Qt::white);
    for (int row = 0; row * RowHeight < m_document.height(); ++row)
        painter.drawText(
            20, 20 + row * RowHeight,
            QStringLiteral("Series %1  CT  512 x 512  %2 images").arg(row + 1).arg(100 + row * 7));

    // a third of the document's height is the window's
    const QSize windowSize(m_document.width(), m_document.height() / 3);
    QImage image(windowSize.width() / 2, windowSize.height() * 3 / 4, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = (x * 3 + y * 2) % 200 + int(random.bounded(40));
            line[x] = qRgb(grey, grey, grey + 15);
        }
    }
    for (int top = 20; top < m_document.height(); top += image.height() + 40)
        painter.drawImage(m_document.width() / 2 - 20, top, image);
}
