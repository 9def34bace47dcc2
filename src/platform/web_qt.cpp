// The web module: the page fetcher over QNetworkAccessManager, one request at a time.
#include "page_fetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>
#include <utility>

namespace vantrel::platform {

namespace {

class QtPageFetcher : public PageFetcher {
public:
    ~QtPageFetcher() override { Cancel(); }

    void Get(const PageRequest& request, std::function<void(PageResult)> done) override {
        Cancel();
        QNetworkRequest get(QUrl(request.address, QUrl::StrictMode));
        get.setTransferTimeout(request.timeoutMilliseconds);
        get.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply* reply = network_.get(get);
        pending_ = reply;
        const qint64 limit = request.maximumBytes;
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [reply, limit](qint64 received, qint64) {
                             if (received > limit) reply->abort();
                         });
        QObject::connect(
            reply, &QNetworkReply::finished, reply,
            [this, reply, limit, done = std::move(done)] { Finish(reply, limit, done); });
    }

    void Cancel() override {
        if (pending_ == nullptr) return;
        // Aborting finishes the reply at once; it is no longer the pending one, so that finish
        // reports nothing.
        QNetworkReply* cancelled = std::exchange(pending_, nullptr);
        cancelled->abort();
        cancelled->deleteLater();
    }

private:
    void Finish(QNetworkReply* reply, qint64 limit, const std::function<void(PageResult)>& done) {
        reply->deleteLater();
        if (reply != pending_) return;
        pending_ = nullptr;
        PageResult result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError) {
            result.error = reply->errorString();
        } else {
            result.body = reply->readAll();
            if (result.body.size() > limit)
                result.error = QStringLiteral("the page is larger than %1 bytes").arg(limit);
        }
        // The owner may destroy this fetcher from its completion: nothing of it is used after.
        done(std::move(result));
    }

    QNetworkAccessManager network_;
    QNetworkReply* pending_ = nullptr; // owned by network_
};

} // namespace

} // namespace vantrel::platform

extern "C" Q_DECL_EXPORT vantrel::platform::PageFetcher* vantrel_open_page_fetcher() {
    return std::make_unique<vantrel::platform::QtPageFetcher>().release();
}
