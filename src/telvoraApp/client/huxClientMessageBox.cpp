#include "huxClientMessageBox.h"

#include <QIcon>
#include <QMessageBox>

huxClientMessageBox::huxClientMessageBox(Kind kind, const QString &title, const QString &text)
    : m_kind(kind)
    , m_title(title)
    , m_text(text)
{ }

void huxClientMessageBox::exec() const
{
    QMessageBox box(m_kind == Warning ? QMessageBox::Warning : QMessageBox::Information, m_title,
                    m_text, QMessageBox::Ok);
    if (m_kind == SessionClosed) {
        box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        box.setWindowIcon(QIcon(QStringLiteral(":/icons/telvora.ico")));
    }
    box.exec();
}
