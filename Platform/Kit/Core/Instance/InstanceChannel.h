#pragma once
// One running program per user. The first start holds a lock in a private folder of the
// user's runtime folder and listens on a local socket beside it; a later start finds the lock
// taken and hands its files over the socket instead of starting. The lock dies with its
// process, so the socket of a program that ended abnormally is simply taken over.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "Base/UniqueFd.h"

class QLocalServer;
class QLocalSocket;

namespace platform::kit {

class InstanceChannel final : public QObject {
  public:
    enum class Role {
        kRunning,     // this is the running program: it listens for later starts
        kHandedOver,  // another program of this user runs and took the files
        kFailed,      // no lock, or another program holds it and does not answer
    };
    // Longest hand-over accepted, in bytes of paths.
    static constexpr int kMaxMessageBytes = 1 << 20;

    // `folder` holds the lock and the socket; it is made with mode 0700 when missing.
    explicit InstanceChannel(QString folder);
    ~InstanceChannel() override;

    // $XDG_RUNTIME_DIR/quillmar (Qt's fallback when the variable is not set).
    static QString defaultFolder();

    // Becomes the running program, or hands `files` to the running one, waiting for its
    // answer up to `timeoutMs`. `error` tells why for kFailed.
    Role claimOrHandOver(const QStringList& files, int timeoutMs, QString* error = nullptr);
    // Called on this thread with the files of each later start.
    void setReceiver(std::function<void(const QStringList&)> receiver) {
        receiver_ = std::move(receiver);
    }

    QString socketPath() const { return folder_ + QStringLiteral("/instance.socket"); }

  private:
    bool Listen(QString* error);
    bool HandOver(const QStringList& files, int timeoutMs);
    void Accept();
    void Read(QLocalSocket* socket, QByteArray& pending);

    const QString folder_;
    UniqueFd lock_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void(const QStringList&)> receiver_;
};

// The message: a 4-byte big-endian length, then the UTF-8 paths, each ended by a NUL.
QByteArray encodeHandOver(const QStringList& files);
// The paths of a whole message; nothing while `bytes` is still short; `bad` set when the
// message can never be valid (too long, a path without its end).
QStringList decodeHandOver(const QByteArray& bytes, bool* complete, bool* bad);

}  // namespace platform::kit
