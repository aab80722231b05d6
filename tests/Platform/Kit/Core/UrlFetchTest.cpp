/*
 * Fetches URLs from small servers on the loopback address and checks the answer, or the kind of
 * failure, that UrlFetch reports. LoopbackServer runs on the test's own event loop and builds its
 * replies with Response(), while Fetch() starts the worker and pumps that same loop. Pumping
 * therefore serves both sides, and a plain blocking wait would leave the server unable to answer.
 * The last test uses a TLS server with a self-signed certificate instead.
 */
#include "Platform/Kit/Core/Network/UrlFetch.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdlib>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Kit/Core/Threads/MainThread.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using platform::kit::UrlFetch;
using platform::kit::UrlFetchLimits;
using platform::kit::UrlFetchResult;
using Failure = UrlFetchResult::Failure;

// An HTTP server on the loopback address only. `answer` gets the request's path and gives the
// bytes to send back; an empty answer sends nothing and keeps the connection open.
class LoopbackServer {
  public:
    // Port 0 lets the system pick a free port, so parallel runs don't collide; url() then asks the
    // server which one it got.
    explicit LoopbackServer(std::function<QByteArray(const QByteArray& path)> answer)
        : answer_(std::move(answer)) {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { Accept(); });
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    int requests() const { return requests_; }

  private:
    // One signal may stand for several waiting connections, so the queue is drained until it gives
    // null.
    void Accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            sockets_.emplace_back(socket);
            // Each connection gets its own buffer, shared with the handler because it must outlive
            // this function.
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, request] {
                *request += socket->readAll();
                // A request may arrive in pieces; the blank line marks the end of its headers, and
                // nothing is answered before that.
                if (!request->contains("\r\n\r\n"))
                    return;
                ++requests_;
                // The path is the second word of the request line: "GET /db HTTP/1.1" gives "/db".
                // value() gives an empty array if there is no second word.
                const QByteArray path = request->split(' ').value(1);
                // Emptied so that a second request on the same connection isn't read together with
                // the first.
                request->clear();
                const QByteArray reply = answer_(path);
                if (reply.isEmpty())
                    return;
                socket->write(reply);
                // Closes after the pending bytes are written, so the reply isn't cut short.
                socket->disconnectFromHost();
            });
        }
    }

    std::function<QByteArray(const QByteArray&)> answer_;
    QTcpServer server_;
    // Declared after server_, so the sockets are destroyed first. They are also children of the
    // server, and deleting them first takes them off its child list, which avoids a double delete.
    std::vector<std::unique_ptr<QTcpSocket>> sockets_;
    int requests_ = 0;
};

// Builds a whole reply with a matching length; the body "disc database" gives Content-Length: 13.
// Each extra header must end in its own "\r\n", because the blank line is added straight after
// them.
QByteArray Response(const QByteArray& status, const QByteArray& body,
                    const QByteArray& extraHeaders = {}) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// Fetches through the worker and serves the event loop until the answer is back and the
// worker has ended.
UrlFetchResult Fetch(const QUrl& url, UrlFetchLimits limits = {}) {
    std::optional<UrlFetchResult> result;
    UrlFetch::get(url, limits, [&](const UrlFetchResult& r) {
        EXPECT_TRUE(platform::kit::isMainThread());
        result = r;
    });
    // Waiting for the worker count to reach zero as well keeps one fetch's thread from running on
    // into the next test.
    EXPECT_TRUE(testsupport::pumpUntil(
        [&] { return result.has_value() && platform::kit::liveWorkers() == 0; }, 60000));
    // If no answer came, the expectation above has already failed; this stand-by result avoids
    // reading an empty optional.
    return result.value_or(UrlFetchResult{Failure::Network, 0, {}, {}, "no answer"});
}

TEST(UrlFetch, AnOkAnswerBringsItsBody) {
    LoopbackServer server([](const QByteArray&) { return Response("200 OK", "disc database"); });
    const UrlFetchResult result = Fetch(server.url("/db"));
    EXPECT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.httpStatus, 200);
    EXPECT_EQ(result.body, "disc database");
    EXPECT_EQ(result.finalUrl, server.url("/db"));
}

TEST(UrlFetch, AnErrorStatusIsAFailureWithThatStatus) {
    LoopbackServer server([](const QByteArray&) { return Response("404 Not Found", "gone"); });
    const UrlFetchResult result = Fetch(server.url("/missing"));
    EXPECT_EQ(result.failure, Failure::HttpStatus);
    EXPECT_EQ(result.httpStatus, 404);
    // The server did send "gone", but the body of an error answer isn't passed on.
    EXPECT_TRUE(result.body.isEmpty());
    EXPECT_FALSE(result.error.isEmpty());
}

TEST(UrlFetch, AServerThatNeverAnswersEndsAtTheTimeLimit) {
    LoopbackServer server([](const QByteArray&) { return QByteArray(); });
    UrlFetchLimits limits;
    limits.timeoutMs = 300;
    const UrlFetchResult result = Fetch(server.url("/slow"), limits);
    EXPECT_EQ(result.failure, Failure::TimedOut);
    EXPECT_EQ(result.httpStatus, 0);
    // The request did reach the server, so the time ran out while waiting for the answer and not
    // while connecting.
    EXPECT_EQ(server.requests(), 1);
}

TEST(UrlFetch, ABodyOverTheLimitIsRefusedWhetherDeclaredOrNot) {
    // 65536 bytes against a limit of 1000, so both paths go far over it.
    const QByteArray big(64 * 1024, 'x');
    LoopbackServer server([&](const QByteArray& path) {
        if (path == "/declared")
            return Response("200 OK", big);
        // No length given: the body simply runs on until the connection closes.
        return QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") + big;
    });
    UrlFetchLimits limits;
    limits.maxBytes = 1000;
    for (const char* path : {"/declared", "/undeclared"}) {
        SCOPED_TRACE(path);
        const UrlFetchResult result = Fetch(server.url(QString::fromLatin1(path)), limits);
        EXPECT_EQ(result.failure, Failure::TooLarge);
        EXPECT_TRUE(result.body.isEmpty());
    }
    // The limit is inclusive: 65536 bytes pass when maxBytes is 65536.
    limits.maxBytes = big.size();  // exactly at the limit is fine
    EXPECT_TRUE(Fetch(server.url("/declared"), limits).ok());
}

TEST(UrlFetch, RedirectsAreFollowedButALoopIsBounded) {
    // The replies need the server's own address, whose port is known only after construction. The
    // pointer is filled in below, before the first fetch.
    LoopbackServer* self = nullptr;
    LoopbackServer server([&](const QByteArray& path) {
        if (path == "/moved")
            return Response("302 Found", {},
                            "Location: " + self->url("/here").toEncoded() + "\r\n");
        if (path == "/here")
            return Response("200 OK", "arrived");
        // Any other path, /loop included, redirects to /loop, so following it would never end.
        return Response("302 Found", {}, "Location: " + self->url("/loop").toEncoded() + "\r\n");
    });
    self = &server;
    const UrlFetchResult moved = Fetch(server.url("/moved"));
    EXPECT_TRUE(moved.ok()) << moved.error.toStdString();
    EXPECT_EQ(moved.body, "arrived");
    EXPECT_EQ(moved.finalUrl, server.url("/here"));

    UrlFetchLimits limits;
    limits.maxRedirects = 3;
    // The /moved fetch has already raised the count, so the loop is measured from here.
    const int before = server.requests();
    const UrlFetchResult loop = Fetch(server.url("/loop"), limits);
    EXPECT_EQ(loop.failure, Failure::TooManyRedirects);
    // Bounded: the first request and three redirects, each sent at most twice (Qt resends a
    // request once when it raced with the server closing the connection).
    EXPECT_GE(server.requests() - before, limits.maxRedirects + 1);
    // With maxRedirects at 3 the count must lie between 4 and 8.
    EXPECT_LE(server.requests() - before, 2 * (limits.maxRedirects + 1));
}

// The list covers other schemes, a relative path, an empty string and an http URL without a host.
// All must be refused as BadUrl.
TEST(UrlFetch, OnlyHttpAndHttpsUrlsAreFetched) {
    for (const char* url :
         {"file:///etc/passwd", "ftp://127.0.0.1/x", "relative/path", "", "http://"}) {
        SCOPED_TRACE(url);
        EXPECT_EQ(Fetch(QUrl(QString::fromLatin1(url))).failure, Failure::BadUrl);
    }
}

TEST(UrlFetch, ARefusedConnectionIsANetworkFailure) {
    quint16 port = 0;
    {
        // Listening for a moment finds a free port; once this server is destroyed nothing listens
        // there and the connection is refused.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    const UrlFetchResult result = Fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    EXPECT_EQ(result.failure, Failure::Network);
    EXPECT_FALSE(result.error.isEmpty());
}

TEST(UrlFetch, AnHttpsServerWhoseCertificateIsNotTrustedIsRefused) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    testsupport::TempDir dir;
    const std::string key = (dir.Path() / "key.pem").string();
    const std::string certificate = (dir.Path() / "cert.pem").string();
    // The certificate is self-signed, so no authority known to the client vouches for it, although
    // its name matches the address. The command needs the openssl tool on the machine.
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
        " -keyout '" +
        key + "' -out '" + certificate + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    QFile keyFile(QString::fromStdString(key));
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    tls.setLocalCertificateChain(QSslCertificate::fromPath(QString::fromStdString(certificate)));
    QSslServer server;
    server.setSslConfiguration(tls);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    int served = 0;
    // QSslServer queues a connection after its handshake, so a client that breaks off the
    // handshake need not show up here at all.
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, [&served, socket] {
                socket->readAll();
                ++served;
                socket->write(Response("200 OK", "secret"));
                socket->disconnectFromHost();
            });
        }
    });
    const UrlFetchResult result =
        Fetch(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(server.serverPort())));
    EXPECT_EQ(result.failure, Failure::Network);
    // A refused connection is a Network failure too; the error text shows that the certificate was
    // the cause.
    EXPECT_TRUE(result.error.contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
        << result.error.toStdString();
    EXPECT_TRUE(result.body.isEmpty());
    EXPECT_EQ(served, 0);  // no request went over the untrusted connection
}

}  // namespace
