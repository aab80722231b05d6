#pragma once
// The CDDB client's work that runs on workers: the connection test, the handshake, the
// query, the choices of an inexact match and the entry read, and the records they fill.
// Shared by the client's window and its workers, so a worker never outlives what it uses;
// everything it shows goes to the main thread through the Reporter.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "GUI/CDDB/GHSocket.h"

namespace gui::cddb {

// Raised when quitting began: the worker leaves without posting anything more.
struct Quitting {};

class CddbSession {
  public:
    // Runs `work` on the main thread and waits for it; false when it was dropped because
    // quitting began.
    using MainThreadCall = std::function<bool(std::function<void()> work)>;
    struct Reporter {
        MainThreadCall onMain;
        std::function<void(const char* statusKey)> status;  // main thread
        std::function<void(const QString& name, const void* view)> post;  // main thread
        std::function<void()> ended;                         // main thread, after a lookup
    };

    CddbSession(QString server, int port, SocketLimits limits, Reporter reporter);

    // One whole lookup (the lookup thread), reported with `view` as the notifications'
    // object; lookups and choice reads run one at a time, in the order they began.
    void lookup(uint32_t drive, const void* view);
    // Reads the entry of choice `n` over the kept connection (a worker); false when `n` is not
    // a choice.
    bool readChoice(int n);
    bool testConnection();
    // Ends every wait of the workers and keeps them from reporting. Any thread.
    void cancel();

    QVariantMap discDict() const;
    QVariantList choices() const;
    void clearDiscDictAndTitles();

  private:
    void Status(const char* key);
    void Post(const QString& name);
    int Handshake();
    int GetCommandNumber();
    int RunInteriorProtocol(uint32_t drive);
    bool HandleExactMatchString(const QString& line);
    bool HandleInexactMatch();
    bool ReadInDiskInfo();
    GHSocket& Socket() const { return *socket_; }
    // Holds `socket` under the lock, so that cancel() can reach it.
    void Keep(std::unique_ptr<GHSocket> socket);

    const QString server_;
    const int port_;
    const SocketLimits limits_;
    const Reporter reporter_;
    std::atomic<bool> cancelled_{false};
    std::mutex runMutex_;  // one lookup or choice read at a time
    const void* view_ = nullptr;  // under runMutex_

    mutable std::mutex mutex_;  // the records, and the sockets' pointers for cancel()
    QVariantMap cdDictionary_;
    QStringList cdTracksArray_;
    QVariantList multipleMatchCDDBArray_;
    std::unique_ptr<GHSocket> socket_;
    GHSocket* probe_ = nullptr;
};

}  // namespace gui::cddb
