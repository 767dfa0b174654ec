#pragma once

#include "IPacket.h"
#include "huxTlsPeerCheck.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSslSocket>
#include <QTouchEvent>
#include <QUuid>
#include <QWidget>

#include <memory>

class QLineEdit;
class QTimer;
class QPushButton;
class QScrollArea;
class huxRemoteWindowServer;

// The admission secret a test client of this UUID presents unless told
// otherwise: derived from the UUID, so that both streams of one client and the
// test that admits it agree without passing it around.
QByteArray testSecretFor(const QUuid &clientUuid);
// Lets the client of this UUID in: admits testSecretFor(clientUuid).
void admitTestClient(huxRemoteWindowServer &server, const QUuid &clientUuid);

// One stream of a test client: a loopback socket that greets the server with a
// header packet and then writes packets and reads what the server sends back.
// The header presents testSecretFor(uuid) unless setAdmissionSecret() says otherwise.
// It speaks the unencrypted protocol, as a server without a TLS identity does,
// unless setTlsPeerCheck() gives the check of a TLS server.
// Lives in the test's thread, which is also the server's GUI thread, so every
// wait below keeps the event loop turning.
class StreamTestClient
{
public:
    StreamTestClient(quint16 port, const QUuid &clientUuid,
                     IPacket::e_StreamType streamType = IPacket::InputStreamType);

    // The secret the header presents; empty presents none (a header of
    // version 125 then carries zero bytes).
    void setAdmissionSecret(const QByteArray &secret) { m_admissionSecret = secret; }
    // How the server is checked: TLS unless the check is plain (before open()).
    void setTlsPeerCheck(const huxTlsPeerCheck &check) { m_peerCheck = check; }
    // Connects within timeoutMs (the TLS handshake and the check of the server
    // included) and writes a header of this client's UUID and stream type.
    bool open(int timeoutMs = 5000);
    // Connects (as open() does) and writes the bytes as they are (a hand-made header).
    bool openWithRawHeader(const QByteArray &bytes);
    bool send(const IPacket &packet);
    // Sends a study packet and waits until the server reports it: the stream
    // is paired and its worker runs.
    bool awaitPaired(huxRemoteWindowServer &server);
    // The next packet the server sends, or null after timeoutMs.
    std::unique_ptr<IPacket> nextPacket(int timeoutMs = 5000);
    // True when the server closes the connection within timeoutMs.
    bool waitForServerClose(int timeoutMs = 5000);
    void close();

    const QUuid &uuid() const { return m_uuid; }
    QSslSocket &socket() { return m_socket; }

private:
    bool connectToServer(int timeoutMs);

    quint16 m_port;
    QUuid m_uuid;
    IPacket::e_StreamType m_streamType;
    QByteArray m_admissionSecret;
    huxTlsPeerCheck m_peerCheck = huxTlsPeerCheck::plain();
    QSslSocket m_socket;
};

// The options that make a session server program started by hand speak TLS
// with the tests' identity (tlsTest::serverIdentity()), and the check of its
// clients (StreamTestClient::setTlsPeerCheck()) pinned to that identity.
QStringList testServerTlsArguments();
huxTlsPeerCheck testServerCheck();

// The quit reason of the client's next packet, -1 when none or another kind came.
int nextQuitReason(StreamTestClient &client);

// The bytes of a header packet of the newest stream version for a client
// that presents the admission secret (for StreamTestClient::openWithRawHeader()).
QByteArray admittedHeader(const QUuid &clientUuid, IPacket::e_StreamType streamType,
                          const QByteArray &admissionSecret);

// Writes the secrets into the file at path, one per line in their text form,
// readable by its owner only, as a session server started by hand takes them
// ("--admission-file"). False, with a warning, when the file cannot be written.
bool writeAdmissionFile(const QString &path, const QList<QByteArray> &secrets);

// A running timer of the object (or its children) with that interval, or null.
QTimer *activeTimerWithInterval(const QObject &owner, int intervalMs);

// Records the mouse and touch events it receives.
class InputRecorder : public QWidget
{
    Q_OBJECT
public:
    struct MouseRecord
    {
        QEvent::Type type;
        QPointF localPos;
        QPointF screenPos;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
    };
    struct TouchRecord
    {
        QEvent::Type type;
        Qt::TouchPointStates states;
        QList<QTouchEvent::TouchPoint> points;
    };

    explicit InputRecorder(QWidget *parent = nullptr);

    QList<MouseRecord> mouseEvents;
    QList<TouchRecord> touchEvents;

protected:
    bool event(QEvent *event) override;
};

// The served window of the tests: 640 x 480 at (100, 50) on the screen, with
// a touch and mouse recorder at (40, 40), a text field at (40, 400), a button
// at (400, 300) and a scroll area at (300, 40).
class ServedTestWindow : public QWidget
{
    Q_OBJECT
public:
    ServedTestWindow();

    InputRecorder *recorder;
    QLineEdit *textField;
    QPushButton *button;
    QScrollArea *scrollArea;
};

// A legacy (stream version 123, 40-byte) input-stream header of the client
// legacyFixtureUuid, written byte by byte from the wire layout, not by
// HeaderPacket.
extern const QUuid legacyFixtureUuid;
QByteArray legacyInputHeaderBytes();
