#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>

/*!
 * A window like a viewer while a user scrolls: a toolbar over a list of text
 * lines beside a noisy image, list and image moving up by a few pixels with
 * every picture painted. Like a viewer, it paints its document once and then
 * shows the part scrolled to, so that no two pictures in a row are alike
 * (the worst case for an encoder and for the bytes on the wire).
 */
class huxBenchScrollingWindow : public QWidget
{
public:
    explicit huxBenchScrollingWindow(const QSize &size, QWidget *parent = nullptr);

    int picturesPainted() const { return m_pictures; }
    //! The next picture shows the top of the document again, as the first did.
    void scrollToTop() { m_scrolled = 0; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int ToolbarHeight = 40;
    static constexpr int ScrollPixelsPerPicture = 3;

    void paintDocument();

    QImage m_document;
    int m_pictures = 0;
    int m_scrolled = 0; // pictures since the top
};
