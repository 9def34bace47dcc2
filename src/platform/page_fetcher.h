// What the web pane needs of a page fetcher, and the module that provides the real one. The
// fetcher over Qt Network lives in a module of its own (vantrel_web_qt.so) that the pane loads at
// its first web navigation, so Qt Network and what it brings along (Kerberos, GSSAPI, libproxy)
// are not loaded at start, and never by a client that shows no web page.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace vantrel::platform {

struct PageRequest {
    // An http or https address.
    QString address;
    // A transfer that stays quiet this long fails.
    int timeoutMilliseconds = 0;
    // A page of more bytes fails, and its transfer is stopped once it has gone past.
    qint64 maximumBytes = 0;
};

struct PageResult {
    // The HTTP status of the last answer; 0 when none came.
    int status = 0;
    QByteArray body;
    // Why the transfer failed, for the log; empty when it did not.
    QString error;
};

class PageFetcher {
public:
    virtual ~PageFetcher() = default;
    // Cancels a fetch still running, then starts a GET of the request's address. Redirects are
    // followed unless they lead somewhere less safe (from https to http). `done` is called once,
    // from the event loop, unless the fetch is cancelled first.
    virtual void Get(const PageRequest& request, std::function<void(PageResult)> done) = 0;
    // Stops the running fetch, if any; its `done` is not called.
    virtual void Cancel() = 0;
};

// The module's one entry: a new fetcher, owned by the caller.
inline constexpr char kOpenPageFetcherSymbol[] = "vantrel_open_page_fetcher";
using OpenPageFetcherFunction = PageFetcher* (*)();

} // namespace vantrel::platform
