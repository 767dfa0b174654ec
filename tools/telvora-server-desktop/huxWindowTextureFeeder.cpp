#include "huxWindowTextureFeeder.h"

#include "huxFrameTimeLog.h"
#include "huxSharedGlTexture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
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
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &huxWindowTextureFeeder::feedIfChanged);
}

bool huxWindowTextureFeeder::start()
{
    feedIfChanged();
    if (m_changed)
        return false;
    // paints of any widget of the window, as they happen
    QCoreApplication::instance()->installEventFilter(this);
    m_following = true;
    return true;
}

bool huxWindowTextureFeeder::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_rendering && (event->type() == QEvent::Paint || event->type() == QEvent::Resize)
        && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == m_window) {
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Paint)
            m_painted += static_cast<QPaintEvent *>(event)->region().translated(
                widget->mapTo(m_window, QPoint(0, 0)));
        else
            m_painted = m_window->rect(); // a resize renders the window whole
        m_changed = true;
        scheduleFeed();
    }
    return QObject::eventFilter(watched, event);
}

void huxWindowTextureFeeder::scheduleFeed()
{
    if (m_timer.isActive())
        return;
    const qint64 sinceFeed = m_sinceFeed.isValid() ? m_sinceFeed.elapsed() : FeedIntervalMs;
    // 0: after the paint that is going on now, with whatever else it repaints
    m_timer.start(int(qMax<qint64>(0, FeedIntervalMs - sinceFeed)));
}

void huxWindowTextureFeeder::feedIfChanged()
{
    if (!m_changed)
        return;
    const QScopedValueRollback<bool> rendering(m_rendering, true);
    m_sinceFeed.start();
    const qint64 startUs = huxFrameTimeLog::isOn() ? huxFrameTimeLog::nowUs() : 0;
    // the first feed renders the whole window, later ones what was painted since
    const bool rendered = m_following ? m_texture->updateFromWidget(m_window, m_painted)
                                      : m_texture->updateFromWidget(m_window);
    if (startUs)
        qCDebug(huxFrameTimeLog::category()).noquote()
            << QStringLiteral("texture %1 rendered %2 %3")
                   .arg(m_texture->generation())
                   .arg(startUs)
                   .arg(huxFrameTimeLog::nowUs());
    if (rendered) {
        m_changed = false;
        m_painted = QRegion();
    } else if (m_following)
        scheduleFeed(); // again after the interval
}
