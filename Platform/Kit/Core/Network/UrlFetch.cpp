/*
 * Performs one GET inside a nested event loop on a worker thread and maps its outcome to a single
 * result. get() starts the thread and calls getOnThisThread() there, which checks the URL and the
 * thread before it runs an Exchange; the result is then handed to the main thread. Within an
 * Exchange the reply's signals and a timer lead to Read() and Stop(), and the first reason to stop
 * decides the outcome.
 */
#include "Platform/Kit/Core/Network/UrlFetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "Platform/Kit/Core/Threads/MainThread.h"

namespace platform::kit {
namespace {

using Failure = UrlFetchResult::Failure;

UrlFetchResult Failed(Failure failure, QString error) {
    UrlFetchResult result;
    result.failure = failure;
    result.error = std::move(error);
    return result;
}

bool Fetchable(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == u"http" || url.scheme() == u"https");
}

// One exchange inside the worker's own event loop.
class Exchange {
  public:
    Exchange(const QUrl& url, const UrlFetchLimits& limits) : limits_(limits) {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        // A negative limit counts as 0, which lets no redirect be followed.
        request.setMaximumRedirectsAllowed(std::max(limits.maxRedirects, 0));
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        reply_ = manager_.get(request);
        QObject::connect(reply_, &QNetworkReply::metaDataChanged, [this] { CheckDeclaredSize(); });
        QObject::connect(reply_, &QNetworkReply::readyRead, [this] { Read(); });
        QObject::connect(reply_, &QNetworkReply::finished, &loop_, &QEventLoop::quit);
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            Stop(Failure::TimedOut,
                 QStringLiteral("no complete answer within %1 ms").arg(limits_.timeoutMs));
        });
    }
    // The reply goes before the members its connections use. Left to the manager, its parent, it
    // would be deleted after body_, the timer and the loop were gone.
    ~Exchange() { delete reply_; }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    UrlFetchResult Run() {
        // A limit of 0 or less becomes 1 ms, so the timer gets an interval it can run.
        timer_.start(std::max(limits_.timeoutMs, 1));
        // A quit() before exec() has no effect, so entering the loop with a finished reply would
        // sit there until the timeout.
        if (!reply_->isFinished())
            loop_.exec();
        timer_.stop();
        // Picks up bytes not yet read when the reply finished. This may still stop the exchange as
        // too large, so it comes before stopped_ is looked at.
        Read();
        UrlFetchResult result;
        result.httpStatus = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.finalUrl = reply_->url();
        // Our own stop is asked first, since abort() leaves the reply with an error that would
        // read as a network failure. The status comes before the general error because Qt reports
        // a 404 as an error as well: it must give HttpStatus, not Network.
        if (stopped_ != Failure::None) {
            result.failure = stopped_;
            result.error = stopReason_;
        } else if (reply_->error() == QNetworkReply::TooManyRedirectsError) {
            result.failure = Failure::TooManyRedirects;
            result.error = reply_->errorString();
        } else if (result.httpStatus != 0 && (result.httpStatus < 200 || result.httpStatus > 299)) {
            result.failure = Failure::HttpStatus;
            result.error = QStringLiteral("the server answered %1").arg(result.httpStatus);
        } else if (reply_->error() != QNetworkReply::NoError) {
            result.failure = Failure::Network;
            result.error = reply_->errorString();
        } else {
            result.body = std::move(body_);
        }
        return result;
    }

  private:
    void CheckDeclaredSize() {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        // Refuses early, on the declared length alone; an answer that declares none passes here
        // and is measured by Read().
        if (length.isValid() && length.toLongLong() > limits_.maxBytes)
            Stop(Failure::TooLarge, QStringLiteral("the answer declares %1 bytes, more than %2")
                                        .arg(length.toLongLong())
                                        .arg(limits_.maxBytes));
    }
    void Read() {
        if (stopped_ != Failure::None)
            return;
        const qint64 available = reply_->bytesAvailable();
        if (available <= 0)
            return;
        // With maxBytes 100, 60 bytes kept and 50 waiting make 110, so the exchange stops before
        // the 50 are copied; exactly 100 is accepted.
        if (body_.size() + available > limits_.maxBytes) {
            Stop(Failure::TooLarge,
                 QStringLiteral("the answer is longer than %1 bytes").arg(limits_.maxBytes));
            return;
        }
        body_ += reply_->read(available);
    }
    void Stop(Failure failure, QString reason) {
        if (stopped_ != Failure::None)
            return;
        // Set before abort(), whose signals may enter Read() or Stop() again: both then return at
        // once and the first reason stays.
        stopped_ = failure;
        stopReason_ = std::move(reason);
        body_.clear();
        reply_->abort();  // finishes the reply, which ends the loop
        loop_.quit();
    }

    UrlFetchLimits limits_;
    QNetworkAccessManager manager_;
    QEventLoop loop_;
    QTimer timer_;
    QNetworkReply* reply_ = nullptr;
    QByteArray body_;
    Failure stopped_ = Failure::None;
    QString stopReason_;
};

}  // namespace

UrlFetchResult UrlFetch::getOnThisThread(const QUrl& url, const UrlFetchLimits& limits) {
    if (!Fetchable(url))
        return Failed(Failure::BadUrl, QStringLiteral("not an http or https URL"));
    // Run() blocks its caller for up to the whole time limit, so the main thread is turned away
    // before a request is made.
    if (isMainThread())
        return Failed(Failure::Network, QStringLiteral("fetched on the main thread"));
    Exchange exchange(url, limits);
    return exchange.Run();
}

void UrlFetch::get(const QUrl& url, const UrlFetchLimits& limits, Done done) {
    // Even a refused URL answers later, from the worker, as every other answer does.
    detachThread([url, limits, done = std::move(done)] {
        UrlFetchResult result = getOnThisThread(url, limits);
        performOnMainThread([done, result = std::move(result)] { done(result); }, false);
    });
}

}  // namespace platform::kit
