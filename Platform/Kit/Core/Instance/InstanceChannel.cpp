/*
 * Settles which start of the program is the running one. The start that gets the lock on
 * instance.lock listens on a local socket; a later one sends its files there and waits for a
 * one-byte answer. claimOrHandOver() chooses between Listen() and HandOver(), and on the listening
 * side Accept() gathers each connection's bytes while Read() decodes them, answers and calls
 * receiver_. The lock, not the socket file, tells that a program is running, so lock_ has to stay
 * open while the channel serves.
 */
#include "Platform/Kit/Core/Instance/InstanceChannel.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>

#include "Platform/Files/PrivateFolder.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

namespace platform::kit {
namespace {

constexpr char kAnswer = '\1';
constexpr int kLengthBytes = 4;
// How long a late start waits between tries while the running program is still starting.
constexpr int kRetryMs = 20;

}  // namespace

// Frames the list as a four-byte length, highest byte first, and then each path with a zero byte
// after it: "/a" and "/b" make a body of 6 bytes and a message of 10 that starts 0, 0, 0, 6.
QByteArray encodeHandOver(const QStringList& files) {
    QByteArray body;
    for (const QString& file : files)
        body += file.toUtf8() + '\0';
    const auto size = static_cast<uint32_t>(body.size());
    QByteArray message(kLengthBytes, '\0');
    for (int i = 0; i < kLengthBytes; ++i)
        message[i] = static_cast<char>(size >> (8 * (kLengthBytes - 1 - i)));
    return message + body;
}

QStringList decodeHandOver(const QByteArray& bytes, bool* complete, bool* bad) {
    *complete = false;
    *bad = false;
    // Neither complete nor bad: the caller keeps its bytes and tries again when more have come.
    if (bytes.size() < kLengthBytes)
        return {};
    uint32_t size = 0;
    for (int i = 0; i < kLengthBytes; ++i)
        size = size << 8 | static_cast<uint8_t>(bytes[i]);
    // The announced length is judged as soon as the header is there, without waiting for the body.
    // Bytes past the announced end are bad too: a length of 3 allows 7 bytes in all, so 8 are
    // refused.
    if (size > static_cast<uint32_t>(InstanceChannel::kMaxMessageBytes) ||
        bytes.size() > kLengthBytes + static_cast<qsizetype>(size)) {
        *bad = true;
        return {};
    }
    if (bytes.size() < kLengthBytes + static_cast<qsizetype>(size))
        return {};
    const QByteArray body = bytes.mid(kLengthBytes);
    // The loop below relies on this final zero byte: without it indexOf() would answer -1, start
    // would go back to 0 and the loop would never end.
    if (!body.isEmpty() && !body.endsWith('\0')) {
        *bad = true;
        return {};
    }
    QStringList files;
    qsizetype start = 0;
    while (start < body.size()) {
        const qsizetype end = body.indexOf('\0', start);
        if (end > start)  // an empty path names nothing
            files << QString::fromUtf8(body.mid(start, end - start));
        start = end + 1;
    }
    *complete = true;
    return files;
}

InstanceChannel::InstanceChannel(QString folder) : folder_(std::move(folder)) {}

InstanceChannel::~InstanceChannel() {
    // Only the listening side has a server_, so a start that handed its files over leaves the
    // running program's socket file in place.
    if (server_ != nullptr) {
        server_->close();
        QFile::remove(socketPath());
    }
}

QString InstanceChannel::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/quillmar");
}

InstanceChannel::Role InstanceChannel::claimOrHandOver(const QStringList& files, int timeoutMs,
                                                       QString* error) {
    QString reason;
    const UniqueFd folder =
        files::OpenPrivateFolder(platform::kit::nativePath(folder_).toStdString());
    if (!folder.IsOpen()) {
        reason = QStringLiteral("cannot use the folder %1").arg(folder_);
    } else {
        // O_CLOEXEC keeps the lock's handle out of programs started from this one, which could
        // otherwise hold the lock after it ends; O_NOFOLLOW refuses a symbolic link in the lock's
        // place.
        lock_ = UniqueFd(::openat(folder.Get(), "instance.lock",
                                  O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!lock_.IsOpen()) {
            reason = QStringLiteral("cannot open the lock in %1").arg(folder_);
        } else if (::flock(lock_.Get(), LOCK_EX | LOCK_NB) == 0) {
            if (Listen(&reason))
                return Role::kRunning;
        } else {
            lock_.Reset();
            if (HandOver(files, timeoutMs))
                return Role::kHandedOver;
            reason = QStringLiteral("the running program does not answer on %1").arg(socketPath());
        }
    }
    if (error != nullptr)
        *error = reason;
    return Role::kFailed;
}

// To be called with the lock held: removing the socket file would otherwise cut new starts off
// from a program still listening on it.
bool InstanceChannel::Listen(QString* error) {
    // A socket left by a program that ended without cleaning up: its lock died with it.
    QLocalServer::removeServer(socketPath());
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath())) {
        *error = server_->errorString();
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] { Accept(); });
    return true;
}

bool InstanceChannel::HandOver(const QStringList& files, int timeoutMs) {
    // One deadline covers connecting, sending and waiting for the answer: of 1000 ms, 300 spent on
    // connecting leave 700 for the rest.
    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray message = encodeHandOver(files);
    // The running program may hold the lock and not listen yet.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            QThread::msleep(kRetryMs);
            continue;
        }
        socket.write(message);
        while (socket.bytesToWrite() > 0 &&
               socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
        }
        // Sent bytes alone prove nothing; the answer comes only after Read() has decoded the whole
        // list.
        if (socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return socket.read(1) == QByteArray(1, kAnswer);
        return false;
    }
    return false;
}

void InstanceChannel::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Each connection gets its own buffer, kept alive by the lambda, so pieces from two starts
        // at once do not mix.
        auto pending = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, pending] { Read(socket, *pending); });
    }
}

void InstanceChannel::Read(QLocalSocket* socket, QByteArray& pending) {
    // A message may arrive in several pieces, so each call appends to what came before and decodes
    // again from the header.
    pending += socket->readAll();
    bool complete = false;
    bool bad = false;
    const QStringList files = decodeHandOver(pending, &complete, &bad);
    if (bad) {
        socket->abort();
        return;
    }
    if (!complete)
        return;
    pending.clear();
    socket->write(QByteArray(1, kAnswer));
    // Lets the answer just written go out before the socket closes, where abort() would drop it.
    socket->disconnectFromServer();
    if (receiver_)
        receiver_(files);
}

}  // namespace platform::kit
