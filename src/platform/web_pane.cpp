#include "platform.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace vantrel::platform {

namespace {

void Notify(const std::function<void()>& notification) {
    if (notification) notification();
}

} // namespace

WebPane::WebPane(QWidget* parent)
    : QTextBrowser(parent), network_(std::make_unique<QNetworkAccessManager>()) {
    // The page's context-menu requests are all refused.
    setContextMenuPolicy(Qt::NoContextMenu);
    setOpenLinks(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

WebPane::~WebPane() {
    if (pending_ != nullptr) pending_->abort();
}

void WebPane::Navigate(const QString& address) {
    if (pending_ != nullptr) {
        QNetworkReply* cancelled = pending_;
        pending_ = nullptr;
        cancelled->abort();
        cancelled->deleteLater();
    }
    address_ = address;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        // Reported from the event loop, as a browser reports a failed navigation.
        QTimer::singleShot(0, this, [this] { Notify(onNavigateError); });
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMilliseconds);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    pending_ = reply;
    QObject::connect(reply, &QNetworkReply::downloadProgress, this,
                     [reply](qint64 received, qint64) {
                         if (received > kMaximumPageBytes) reply->abort();
                     });
    QObject::connect(reply, &QNetworkReply::finished, this, [this, reply] { Finish(reply); });
}

void WebPane::Finish(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply != pending_) return; // replaced by a later navigation
    pending_ = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 400) {
        Notify(onNavigateError);
        return;
    }
    const QByteArray body = reply->readAll();
    if (body.size() > kMaximumPageBytes) {
        Notify(onNavigateError);
        return;
    }
    // The page's own charset declaration when Qt knows it, otherwise UTF-8.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(body);
    setHtml(decoder.isValid() ? QString(decoder(body)) : QString::fromUtf8(body));
    Notify(onDocumentComplete);
    Notify(onPageShown);
}

} // namespace vantrel::platform
