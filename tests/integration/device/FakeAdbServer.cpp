// A stand-in for an adb server that no longer obeys, for the tests of the refresh
// command's restart of adb. Copied under the name adb (or another) and run as
//   NAME PORT MODE
// it listens on 127.0.0.1:PORT and prints "listening". MODE "close": every request
// is read and the connection closed without an answer (kill-server is ignored);
// "silent": connections stay open and nothing is ever answered (a hung server).
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3 || (args[2] != QLatin1String("close") && args[2] != QLatin1String("silent"))) {
        std::fprintf(stderr, "usage: %s PORT close|silent\n", argv[0]);
        return 2;
    }
    const bool close = args[2] == QLatin1String("close");
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, quint16(args[1].toUInt()))) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            if (!close)
                continue;  // kept open, owned by the server
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    std::printf("listening\n");
    std::fflush(stdout);
    return app.exec();
}
