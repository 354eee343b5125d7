// The connection checker against a local web server: reachable, unreachable,
// and switched off.

#include "inet_connection_async.h"
#include "map_profile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace kv::map {
namespace {

// Answers every request with an empty 404: any answer means reachable. Keeps
// the user agent each request named.
class TinyServer {
public:
    // Each accepted socket gets its own handlers. The server listens on the loopback address at a
    // port the system picks, which Url reads back with serverPort.
    TinyServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Reads whatever has arrived and scans it line by line. The header name is
                    // matched in lower case, and mid(11) drops the 11 characters of "user-agent:"
                    // so that only the trimmed value is kept.
                    for (const QByteArray& line : socket->readAll().split('\n')) {
                        if (line.toLower().startsWith("user-agent:")) {
                            agents.append(line.mid(11).trimmed());
                        }
                    }
                    // Any answer counts as reachable, so an empty 404 is enough. The server closes
                    // the connection after answering, and deleteLater on disconnected frees the
                    // socket.
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                                  "Connection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        server_.listen(QHostAddress::LocalHost);
    }
    QUrl Url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()));
    }

    QByteArrayList agents;

private:
    QTcpServer server_;
};

// The checker's next result (runs the event loop until it comes).
bool NextResult(CInetConnectionAsync& checker) {
    // The spy is created before CheckConnection so that a result emitted during the call itself is
    // still caught.
    QSignalSpy spy(&checker, &CInetConnectionAsync::checked);
    checker.CheckConnection();
    // Waits up to 20 seconds in 100 ms steps, which keeps the event loop running for the checker.
    const QDeadlineTimer deadline(20000);
    while (spy.isEmpty() && !deadline.hasExpired()) {
        spy.wait(100);
    }
    EXPECT_FALSE(spy.isEmpty()) << "no result";
    // The first argument of the last checked signal is the result. When no signal came, the answer
    // is false as well as a failed expectation.
    return !spy.isEmpty() && spy.takeLast().at(0).toBool();
}

TEST(ConnectionChecker, ReachableUnreachableAndSwitchedOff) {
    TinyServer server;
    // Listening and then closing takes a port from the system that nobody listens on any more, so
    // a connection to nobody is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl nobody = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();

    struct Case {
        const char* name;
        QUrl target;
        bool enabled;
        bool want;
    };
    const std::vector<Case> cases = {
        {"server answers", server.Url(), true, true},
        {"nobody listens", nobody, true, false},
        {"switched off", server.Url(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CInetConnectionAsync checker(c.target, false);
        checker.SetEnabled(c.enabled);
        checker.Start();
        EXPECT_EQ(NextResult(checker), c.want);
        // The connected counter mirrors the result as 1 or 0.
        EXPECT_EQ(checker.connected.load(), c.want ? 1 : 0);
    }
    // The map service's usage policy: every request names the viewer.
    ASSERT_FALSE(server.agents.isEmpty());
    for (const QByteArray& agent : server.agents) {
        EXPECT_EQ(agent, MapUserAgent().toUtf8());
    }
}

TEST(ConnectionChecker, SwitchingOffForgetsTheConnectionAtOnce) {
    TinyServer server;
    CInetConnectionAsync checker(server.Url(), false);
    checker.SetEnabled(true);
    checker.Start();
    ASSERT_TRUE(NextResult(checker));
    // Turning the checker off clears connected immediately, before any new check runs, and the
    // next check then reports false.
    checker.SetEnabled(false);
    EXPECT_EQ(checker.connected.load(), 0);
    EXPECT_FALSE(NextResult(checker));
}

} // namespace
} // namespace kv::map
