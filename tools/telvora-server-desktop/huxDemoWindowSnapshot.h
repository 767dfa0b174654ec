#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

/*!
 * Pictures of the served window on request, for demos and tests that
 * compare what the client shows with what the server serves.
 *
 * Active when the environment variable TELVORA_DEMO_SNAPSHOT names a PNG
 * file: whenever a file of that name with ".request" appended exists, the
 * window is grabbed into the PNG file, where its controls sit is written to
 * a file of that name with ".controls" appended, and the request file is
 * removed. Each file is complete once it appears under its name. Requests
 * are looked for five times a second.
 *
 * The controls file has one line per push button, line edit and list row
 * on screen: the centre in window pixels and the button's text, the edit's
 * placeholder text or the text of the row's first cell, "x y text".
 *
 * GUI thread; the window is not owned.
 */
class huxDemoWindowSnapshot : public QObject
{
    Q_OBJECT
public:
    explicit huxDemoWindowSnapshot(QWidget *window, QObject *parent = nullptr);

private:
    void onTimeout();
    bool writeControls(const QString &path) const;

    QWidget *const m_window;
    const QString m_path;
    QTimer m_timer;
};
