// A lobby window for the table tests: registered under a title on a thread of its own, so the
// table's blocking window messages reach it, and counting the restore commands it gets.
#pragma once

#include "platform/platform.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

class LobbyStandIn {
public:
    explicit LobbyStandIn(const QString& title);
    ~LobbyStandIn();
    LobbyStandIn(const LobbyStandIn&) = delete;
    LobbyStandIn& operator=(const LobbyStandIn&) = delete;

    bool registered() const { return registered_; }
    int restores() const { return restores_; }

private:
    QThread thread_;
    QObject context_;
    std::unique_ptr<vantrel::platform::WindowEndpoint> endpoint_;
    bool registered_ = false;
    std::atomic<int> restores_{0};
};
