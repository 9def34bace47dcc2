/*
 * Hosts a window endpoint on a private thread. Construction and destruction both hand their work
 * to that thread and block until it is done, so registered_ is settled when the constructor
 * returns.
 */
#include "lobby_stand_in.h"

using vantrel::platform::WindowEndpoint;
using vantrel::platform::WindowMessage;

LobbyStandIn::LobbyStandIn(const QString& title) {
    context_.moveToThread(&thread_);
    thread_.start();
    QMetaObject::invokeMethod(
        &context_,
        [this, title] {
            endpoint_ = std::make_unique<WindowEndpoint>();
            registered_ = endpoint_->Register(title);
            endpoint_->SetProcedure([this](const WindowMessage& message) {
                if (message.number == vantrel::platform::kSysCommand &&
                    message.wParam == vantrel::platform::kScRestore)
                    ++restores_;
                return std::int64_t{0};
            });
        },
        Qt::BlockingQueuedConnection);
}

LobbyStandIn::~LobbyStandIn() {
    // Must come before quit(): with the event loop stopped, this blocking call would never return.
    QMetaObject::invokeMethod(
        &context_, [this] { endpoint_.reset(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}
