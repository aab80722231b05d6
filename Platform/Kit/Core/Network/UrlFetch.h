#pragma once
// GET of an http or https URL on a worker thread, bounded in time, size and redirects; the
// answer comes back on the main thread. https peers are verified, and a redirect never goes
// from https to http.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

namespace platform::kit {

struct UrlFetchLimits {
    int timeoutMs = 30000;              // the whole exchange, connecting included
    qint64 maxBytes = 8 * 1024 * 1024;  // of the body
    int maxRedirects = 5;
};

struct UrlFetchResult {
    enum class Failure {
        None,
        BadUrl,  // not an absolute http or https URL
        TimedOut,
        TooLarge,
        TooManyRedirects,
        HttpStatus,  // the server answered with a status outside 200-299
        Network,     // refused, reset, name unknown, TLS failure, https to http, ...
    };

    bool ok() const { return failure == Failure::None; }

    Failure failure = Failure::None;
    int httpStatus = 0;  // 0 when no answer came
    QByteArray body;     // empty unless ok()
    QUrl finalUrl;       // after redirects
    QString error;       // a sentence for the log; empty when ok()
};

class UrlFetch {
  public:
    using Done = std::function<void(const UrlFetchResult& result)>;

    // Starts the GET at once; `done` runs on the main thread exactly once, unless quitting
    // began first. The worker ends by itself within the time limit.
    static void get(const QUrl& url, const UrlFetchLimits& limits, Done done);

    // The same, run on the calling worker thread (which must not be the main thread).
    static UrlFetchResult getOnThisThread(const QUrl& url, const UrlFetchLimits& limits);
};

}  // namespace platform::kit
