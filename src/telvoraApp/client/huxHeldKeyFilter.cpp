#include "huxHeldKeyFilter.h"

#include <QKeyEvent>

bool huxHeldKeyFilter::isHeldPress(const QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::KeyRelease)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    const bool release = type == QEvent::KeyRelease;
    const unsigned long now = key->timestamp();
    if (now == 0)
        return !release && key->isAutoRepeat();
    if (now == m_judgedTime && key->key() == m_judgedKey && release == m_judgedRelease)
        return m_judgedHeld;

    const auto last = m_lastEvent.constFind(key->key());
    const bool recent = last != m_lastEvent.constEnd() && now - *last < QuietMs;
    m_lastEvent.insert(key->key(), now);
    m_judgedTime = now;
    m_judgedKey = key->key();
    m_judgedRelease = release;
    m_judgedHeld = !release && (key->isAutoRepeat() || recent);
    return m_judgedHeld;
}
