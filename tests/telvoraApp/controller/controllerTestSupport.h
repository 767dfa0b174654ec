#pragma once

#include "huxClientMessageBox.h"
#include "huxTelvoraClientWidgetBase.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

//! A session window that draws nothing.
class testSessionWindow : public huxTelvoraClientWidgetBase
{
    Q_OBJECT
public:
    using huxTelvoraClientWidgetBase::huxTelvoraClientWidgetBase;
    void customRender() override { }
    void toggleStatistics() override { }
};

//! The boxes a controller would have shown; hand presenter() to the controller.
class messageBoxLog
{
public:
    huxClientMessageBoxPresenter presenter();
    int count() const { return int(m_boxes.size()); }
    const huxClientMessageBox &at(int index) const { return m_boxes.at(std::size_t(index)); }

private:
    std::vector<huxClientMessageBox> m_boxes;
};

class huxTelvoraClientController;

//! A controller that shows its boxes in the log and connects straight to host:port.
std::unique_ptr<huxTelvoraClientController> bypassingController(huxTelvoraClientWidgetBase *window,
                                                                messageBoxLog &boxes,
                                                                const QString &host, int port);

//! A port on 127.0.0.1 that nothing listens on right now.
quint16 unusedPort();
//! The first of count consecutive ports on which nothing listens right now.
quint16 unusedPorts(int count);

/*!
 * A program of the tree run as a peer: its standard output and error are
 * read together, line by line.
 */
class peerProgram
{
public:
    peerProgram() = default;
    ~peerProgram();

    bool start(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    //! The first output line (also one seen before) that matches; no match after the time.
    QRegularExpressionMatch waitForLine(const QRegularExpression &pattern, int timeoutMs);
    QString output() const { return m_output; }
    void terminate();
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QString m_output;
};

//! Waits for a line of a text file that matches; no match after the time.
QRegularExpressionMatch waitForFileLine(const QString &path, const QRegularExpression &pattern,
                                        int timeoutMs);

/*!
 * The telvora-broker program with settings and data of its own. It starts
 * the demo session server through a small script that appends the server's
 * standard error to serverLogPath().
 */
class brokerRun
{
public:
    //! Session servers take the ports from firstServerPort on; arguments go to the broker.
    bool start(quint16 firstServerPort, int maxSessions,
               const QStringList &arguments = QStringList());
    quint16 port() const { return m_port; }
    QString serverLogPath() const;
    QString output() const { return m_program.output(); }

private:
    QTemporaryDir m_home;
    peerProgram m_program;
    quint16 m_port = 0;
};

//! Where the push button with the text sits in the demo window at that size.
QPoint demoButtonCentre(const QSize &windowSize, const QString &text);
