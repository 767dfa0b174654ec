#include "huxClientMessageBox.h"

#include "huxHeldKeyFilter.h"
#include "telvoraAppLogging.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>

namespace {

// Swallows the keys that close a box while they repeat (a key held down, or
// one stuck) and, pressed afresh, until the box has been up for a while.
class huxEarlyKeyGuard : public QObject
{
public:
    explicit huxEarlyKeyGuard(int guardMs)
        : m_guardMs(guardMs)
    { }

    void start() { m_shown.start(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool held = m_heldKeys.isHeldPress(event);
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!held && m_shown.isValid() && m_shown.hasExpired(m_guardMs))
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Escape:
            if (event->type() == QEvent::KeyPress)
                qCDebug(lcTelvoraApp) << "A key held down, or pressed as the box came up, is "
                                         "ignored";
            return true;
        default:
            return false;
        }
    }

private:
    const int m_guardMs;
    QElapsedTimer m_shown;
    huxHeldKeyFilter m_heldKeys;
};

} // namespace

huxClientMessageBox::huxClientMessageBox(Kind kind, const QString &title, const QString &text)
    : m_kind(kind)
    , m_title(title)
    , m_text(text)
{ }

namespace {

int execGuarded(QMessageBox &box)
{
    // the keys reach the focused button, a child of the box, first
    huxEarlyKeyGuard guard(huxClientMessageBox::KeyGuardMs);
    box.installEventFilter(&guard);
    for (QWidget *child : box.findChildren<QWidget *>())
        child->installEventFilter(&guard);
    guard.start();
    return box.exec();
}

} // namespace

void huxClientMessageBox::exec() const
{
    QMessageBox box(m_kind == Warning ? QMessageBox::Warning : QMessageBox::Information, m_title,
                    m_text, QMessageBox::Ok);
    if (m_kind == SessionClosed) {
        box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        box.setWindowIcon(QIcon(QStringLiteral(":/icons/telvora.ico")));
    }
    execGuarded(box);
}

bool huxClientMessageBox::ask() const
{
    QMessageBox box(QMessageBox::Question, m_title, m_text, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // a fingerprint is read digit by digit: it can be selected and copied
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    return execGuarded(box) == QMessageBox::Yes;
}
