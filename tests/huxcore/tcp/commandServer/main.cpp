// A command server for tcp_frames.py: accepts huxTcpSockets on 127.0.0.1,
// answers every valid command 30 with one fixed command 31 and closes a
// connection that sends anything else. Prints its port on the first line of
// its output and ends when its standard input closes.

#include "huxTcpCommandBrokerToClientHandshake.h"
#include "huxTcpCommandClientToBrokerHandshake.h"
#include "huxTcpSocket.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTextStream>

#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 1;

    const huxTcpCommandBrokerToClientHandshake reply(
        QStringLiteral("session-host"), 3456,
        QUuid(QStringLiteral("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}")), QStringLiteral("01234567"),
        124);

    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *accepted = server.nextPendingConnection()) {
            auto *connection = new huxTcpSocket(&server);
            QObject::connect(connection, &huxTcpSocket::socketDisconnected, connection,
                             &QObject::deleteLater);
            QObject::connect(connection, &huxTcpSocket::commandReceived, connection,
                             [connection, &reply](const huxTcpCommand &command) {
                                 if (command.commandType() == huxTcpCommand::ClientToBrokerHandshake
                                     && command.isValid()) {
                                     connection->writeCommand(reply, true);
                                     return;
                                 }
                                 qWarning() << "Closing after bad command" << command;
                                 connection->disconnectFromHost();
                             });
            connection->setSocket(accepted);
        }
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });

    QTextStream(stdout) << server.serverPort() << Qt::endl;
    return app.exec();
}
