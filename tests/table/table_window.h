// Starts the real table window the way the lobby does, on a screen of a chosen size, with a
// lobby stand-in to hand back to and no connection: the table as start-up leaves it.
#pragma once

#include "lobby_stand_in.h"

#include <QSize>
#include <memory>

class TableWindow {
public:
    explicit TableWindow(QSize screen);
    ~TableWindow();
    TableWindow(const TableWindow&) = delete;
    TableWindow& operator=(const TableWindow&) = delete;

    bool started() const { return started_; }

private:
    std::unique_ptr<LobbyStandIn> lobby_;
    bool started_ = false;
};
