#include "huxWindowTextureFeeder.h"

#include "huxSharedGlTexture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QWidget>

namespace {
constexpr int FeedIntervalMs = 33;
} // namespace

huxWindowTextureFeeder::huxWindowTextureFeeder(QWidget *window, huxSharedGlTexture *texture,
                                               QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_texture(texture)
{
    m_timer.setInterval(FeedIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &huxWindowTextureFeeder::feedIfChanged);
}

bool huxWindowTextureFeeder::start()
{
    feedIfChanged();
    if (m_changed)
        return false;
    // paints of any widget of the window, as they happen
    QCoreApplication::instance()->installEventFilter(this);
    m_timer.start();
    return true;
}

bool huxWindowTextureFeeder::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_rendering && (event->type() == QEvent::Paint || event->type() == QEvent::Resize)
        && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == m_window)
        m_changed = true;
    return QObject::eventFilter(watched, event);
}

void huxWindowTextureFeeder::feedIfChanged()
{
    if (!m_changed)
        return;
    const QScopedValueRollback<bool> rendering(m_rendering, true);
    if (m_texture->updateFromWidget(m_window))
        m_changed = false;
}
