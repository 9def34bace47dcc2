/*
 * Connects HTTP requests to the page functions and keeps the copy of the rooms that they show. The
 * constructor sets the limits, registers the routes and binds the port, but requests are answered
 * only once start() runs the listening loop. The room handlers take a snapshot from the board,
 * settle which host to name and pass both to a function that returns the finished text. When a
 * handler throws, the exception handler sets the status and the error handler then gives the empty
 * answer a body.
 */
#include "web.h"

#include "log.h"
#include "rule_book_text.h"
#include "web_task_queue.h"

#include <atomic>
#include <httplib.h>
#include <stdexcept>
#include <thread>

namespace vantrel::server {

namespace {

// A handful of pages for a lobby and a few clients: small requests and short waits.
constexpr std::size_t kLargestBody = 1024;
constexpr time_t kReadTimeoutSeconds = 3;
constexpr time_t kWriteTimeoutSeconds = 5;
// A worker stays with its connection between requests, so a silent client would otherwise keep one
// of the few workers from everybody else.
constexpr time_t kKeepAliveSeconds = 2;
constexpr std::size_t kRequestsPerConnection = 10;
constexpr const char* kHtml = "text/html; charset=utf-8";

} // namespace

// Ports belong to rooms by position. With three ports and two rooms the third port is ignored;
// with fewer ports than rooms the remaining rooms keep what they had.
void RoomBoard::setPorts(const std::vector<std::uint16_t>& ports) {
    const std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < ports.size() && i < rooms_.size(); ++i)
        rooms_[i].port = ports[i];
}

void RoomBoard::setCounts(std::size_t room, const HallCounts& counts) {
    const std::lock_guard lock(mutex_);
    if (room >= rooms_.size()) return;
    rooms_[room].seatedHumans = counts.seatedPlayers;
    rooms_[room].tables = counts.tables;
}

void RoomBoard::setTables(std::size_t room, std::vector<TableListing> tables) {
    const std::lock_guard lock(mutex_);
    if (room < rooms_.size()) rooms_[room].tableList = std::move(tables);
}

// Returns a copy made under the lock, so a page can be built from it while the io thread goes on
// writing.
std::vector<RoomListing> RoomBoard::listings() const {
    const std::lock_guard lock(mutex_);
    return rooms_;
}

struct WebServer::Impl {
    WebConfig config;
    // Held by reference, unlike the configuration: the board must outlive the server.
    const RoomBoard& board;
    // Rendered once, so that a request only copies finished text; a failure to render it makes the
    // WebServer constructor throw.
    const std::string ruleBook = ruleBookPage(ruleBookMarkdown());
    httplib::Server http;
    std::uint16_t port = 0;
    std::thread thread;
    // Set once the listening loop has returned for whatever reason, so that stop() does not wait
    // for a loop that has already ended.
    std::atomic<bool> listenEnded = false;

    Impl(const WebConfig& c, const RoomBoard& b) : config(c), board(b) {}

    // The host to name in pages: the configured one, else the one this request came to.
    std::string hostFor(const httplib::Request& request) const {
        if (!config.publicHost.empty()) return config.publicHost;
        // A missing header reads as empty text, which is turned down like a malformed one. An IPv6
        // host comes back without its brackets; siteAddress() puts them back.
        std::string host = hostOfHostHeader(request.get_header_value("Host"));
        return host.empty() ? config.bindAddress : host;
    }

    void routes() {
        http.Get("/api/rooms",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     response.set_content(roomsJson(board.listings(), hostFor(request)),
                                          "application/json; charset=utf-8");
                 });
        http.Get("/", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string host = hostFor(request);
            // The port is read at each request, through the captured this: routes() runs before
            // the bind, when it is still 0.
            response.set_content(welcomePage(board.listings(), host, siteAddress(host, port)),
                                 kHtml);
        });
        // Route paths are regular expressions to httplib, hence the escaped dot.
        http.Get("/gameinfo/vantrel/index\\.php",
                 [this](const httplib::Request&, httplib::Response& response) {
                     response.set_content(ruleBook, kHtml);
                 });
        http.Get("/advert", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(advertPage(), kHtml);
        });
        http.Get("/advert\\.gamead", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(shuffleAdvertPage(), kHtml);
        });
        // Only pages to read: any other method is refused before it is routed.
        http.set_pre_routing_handler(
            [](const httplib::Request& request, httplib::Response& response) {
                if (request.method == "GET" || request.method == "HEAD")
                    return httplib::Server::HandlerResponse::Unhandled;
                response.status = 405;
                response.set_header("Allow", "GET, HEAD");
                return httplib::Server::HandlerResponse::Handled;
            });
        // httplib calls this for statuses from 400 up, so the handlers here can set a bare 404,
        // 405 or 500 and leave the body to it.
        http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
            if (!response.body.empty()) return; // a page that told why keeps its words
            response.set_content("<html><body><p>" + std::to_string(response.status) +
                                     "</p></body></html>\n",
                                 kHtml);
        });
        // The path is the client's text: the log names only what failed.
        http.set_exception_handler(
            [](const httplib::Request&, httplib::Response& response, std::exception_ptr failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& ex) {
                    logError(std::string("web: a page failed: ") + ex.what());
                } catch (...) {
                    logError("web: a page failed");
                }
                response.status = 500;
            });
    }
};

WebServer::WebServer(const WebConfig& config, const RoomBoard& board)
    : impl_(std::make_unique<Impl>(config, board)) {
    httplib::Server& http = impl_->http;
    // httplib makes the queue when the listening loop starts and deletes it when the loop ends, so
    // no worker exists before start().
    http.new_task_queue = [] { return new BoundedTaskQueue(kWorkers, kLongestQueue); };
    http.set_payload_max_length(kLargestBody);
    http.set_read_timeout(kReadTimeoutSeconds);
    http.set_write_timeout(kWriteTimeoutSeconds);
    http.set_keep_alive_timeout(kKeepAliveSeconds);
    http.set_keep_alive_max_count(kRequestsPerConnection);
    impl_->routes();
    // Both ways of binding are brought to one result: the port really bound, or a value not above
    // 0 on failure.
    const int bound = config.port == 0
                          ? http.bind_to_any_port(config.bindAddress)
                          : (http.bind_to_port(config.bindAddress, config.port) ? config.port : -1);
    if (bound <= 0)
        throw std::runtime_error("cannot listen on " + config.bindAddress + ":" +
                                 std::to_string(config.port));
    impl_->port = static_cast<std::uint16_t>(bound);
}

void WebServer::serveGames(GameArchive& archive) {
    httplib::Server& http = impl_->http;
    http.Get(
        "/api/games", [&archive](const httplib::Request& request, httplib::Response& response) {
            const std::string account = request.get_param_value("account");
            if (!validAccountName(account)) {
                response.status = 400;
                response.set_content("account: 1 to 16 printable ASCII characters without blanks\n",
                                     "text/plain; charset=utf-8");
                return;
            }
            response.set_content(gamesJson(archive.recentGames(account)),
                                 "application/json; charset=utf-8");
        });
    http.Get("/api/games/([0-9]{1,18})/replay",
             [&archive](const httplib::Request& request, httplib::Response& response) {
                 // Up to 18 digits always fit; a leading zero names no game.
                 const std::string digits = request.matches[1];
                 // Without this check 017 would be read as 17 and fetch the same replay.
                 if (digits[0] == '0') {
                     response.status = 404;
                     return;
                 }
                 const ReplayFile file = archive.replayFile(std::stoll(digits));
                 if (!file.known) {
                     response.status = 404;
                     return;
                 }
                 if (!file.problem.empty()) {
                     logError("web: " + file.problem);
                     response.status = 500;
                     return;
                 }
                 response.set_content(file.bytes, "application/octet-stream");
             });
}

WebServer::~WebServer() {
    stop();
}

std::uint16_t WebServer::port() const {
    return impl_->port;
}

void WebServer::start() {
    // Call start() only while no thread is held: assigning over a joinable std::thread ends the
    // process.
    impl_->thread = std::thread([this] {
        impl_->http.listen_after_bind();
        impl_->listenEnded = true;
    });
}

void WebServer::stop() {
    // Nothing to do when start() was never called or an earlier stop() has joined the thread, so
    // the destructor may follow an explicit stop().
    if (!impl_->thread.joinable()) return;
    // A stop that came before the listening loop began would be lost: wait until it runs.
    while (!impl_->http.is_running() && !impl_->listenEnded)
        std::this_thread::yield();
    impl_->http.stop();
    impl_->thread.join();
}

} // namespace vantrel::server
