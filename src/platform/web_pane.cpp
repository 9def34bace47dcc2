#include "page_fetcher.h"
#include "platform.h"

#include <QLibrary>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace vantrel::platform {

namespace {

void Notify(const std::function<void()>& notification) {
    if (notification) notification();
}

} // namespace

WebPane::WebPane(QWidget* parent) : QTextBrowser(parent) {
    // The page's context-menu requests are all refused.
    setContextMenuPolicy(Qt::NoContextMenu);
    setOpenLinks(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

WebPane::~WebPane() = default;

void WebPane::Navigate(const QString& address) {
    if (fetcher_) fetcher_->Cancel();
    address_ = address;
    const QUrl url(address, QUrl::StrictMode);
    const bool webAddress = url.isValid() && (url.scheme() == QLatin1String("http") ||
                                              url.scheme() == QLatin1String("https"));
    PageFetcher* fetcher = webAddress ? Fetcher() : nullptr;
    if (fetcher == nullptr) {
        // Reported from the event loop, as a browser reports a failed navigation.
        QTimer::singleShot(0, this, [this] { Notify(onNavigateError); });
        return;
    }
    fetcher->Get({.address = address,
                  .timeoutMilliseconds = kTimeoutMilliseconds,
                  .maximumBytes = kMaximumPageBytes},
                 [this](PageResult result) { Finish(result); });
}

// The module stays loaded for the rest of the process: the fetcher it made lives with the pane.
PageFetcher* WebPane::Fetcher() {
    if (fetcher_) return fetcher_.get();
    QLibrary module(QString::fromStdString(ThisClientsFolders().webModule.string()));
    const auto open =
        reinterpret_cast<OpenPageFetcherFunction>(module.resolve(kOpenPageFetcherSymbol));
    if (open == nullptr) {
        qWarning("the web pane cannot fetch pages: %s", qPrintable(module.errorString()));
        return nullptr;
    }
    fetcher_.reset(open());
    return fetcher_.get();
}

void WebPane::Finish(const PageResult& result) {
    if (!result.error.isEmpty() || result.status >= 400) {
        Notify(onNavigateError);
        return;
    }
    // The page's own charset declaration when Qt knows it, otherwise UTF-8.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(result.body);
    setHtml(decoder.isValid() ? QString(decoder(result.body)) : QString::fromUtf8(result.body));
    Notify(onDocumentComplete);
    Notify(onPageShown);
}

} // namespace vantrel::platform
