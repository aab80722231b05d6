#pragma once
// One file rewritten whole, away from the caller's thread: documents handed over are written
// in order by one writer thread, and a document not yet begun is replaced by a later one
// (only the latest matters when each is the whole file). Each write is atomic.

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::kit {

class LatestFileWriter {
  public:
    // `what` names the file in the log line of a failed write.
    LatestFileWriter(QString path, const char* what);
    // Writes what is still pending before it returns: nothing handed over is lost.
    ~LatestFileWriter();
    LatestFileWriter(const LatestFileWriter&) = delete;
    LatestFileWriter& operator=(const LatestFileWriter&) = delete;

    // Returns at once; the writer creates the file's folder when needed.
    void write(QByteArray document);

    // Waits until every document handed over is on disk (or failed). False when a write
    // since the previous flush failed; the file then holds the last document written whole.
    bool flush();

  private:
    void Run();
    bool WriteNow(const QByteArray& document) const;

    const QString path_;
    const char* const what_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<QByteArray> pending_;
    bool writing_ = false;
    bool failed_ = false;
    bool stopping_ = false;
    std::thread thread_;  // started by the first write
};

}  // namespace platform::kit
