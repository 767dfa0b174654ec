#include "huxDemoWindowSnapshot.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QWidget>
#include <QtDebug>

namespace {

constexpr int PollIntervalMs = 200;

} // namespace

huxDemoWindowSnapshot::huxDemoWindowSnapshot(QWidget *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_path(qEnvironmentVariable("TELVORA_DEMO_SNAPSHOT"))
{
    if (m_path.isEmpty())
        return;
    connect(&m_timer, &QTimer::timeout, this, &huxDemoWindowSnapshot::onTimeout);
    m_timer.start(PollIntervalMs);
}

void huxDemoWindowSnapshot::onTimeout()
{
    const QString request = m_path + QStringLiteral(".request");
    if (!QFile::exists(request))
        return;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || !m_window->grab().save(&file, "PNG") || !file.commit()
        || !writeControls(m_path + QStringLiteral(".controls")))
        qWarning().noquote() << "Cannot write the window snapshot" << m_path;
    else
        qInfo().noquote() << "Window snapshot written to" << m_path;
    QFile::remove(request);
}

bool huxDemoWindowSnapshot::writeControls(const QString &path) const
{
    QString lines;
    const auto addLine = [&](const QWidget *control, const QString &text) {
        const QPoint centre = control->mapTo(m_window, control->rect().center());
        lines += QStringLiteral("%1 %2 %3\n").arg(centre.x()).arg(centre.y()).arg(text);
    };
    const QList<QPushButton *> buttons = m_window->findChildren<QPushButton *>();
    for (const QPushButton *button : buttons)
        addLine(button, button->text());
    const QList<QLineEdit *> edits = m_window->findChildren<QLineEdit *>();
    for (const QLineEdit *edit : edits)
        addLine(edit, edit->placeholderText());
    // the rows of a list that are on screen, by the text of their first cell
    const QList<QTableWidget *> tables = m_window->findChildren<QTableWidget *>();
    for (const QTableWidget *table : tables) {
        const QWidget *viewport = table->viewport();
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem *item = table->item(row, 0);
            const QRect cell = item ? table->visualItemRect(item) : QRect();
            if (table->isRowHidden(row) || !viewport->rect().contains(cell))
                continue;
            const QPoint centre = viewport->mapTo(m_window, cell.center());
            lines += QStringLiteral("%1 %2 %3\n").arg(centre.x()).arg(centre.y()).arg(item->text());
        }
    }

    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Text) && file.write(lines.toUtf8()) >= 0
        && file.commit();
}
