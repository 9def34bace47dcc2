// A client started in this process against a scripted peer, with the headless lobby running.
#pragma once

#include "app/forward.h"
#include "net/net.h"
#include "protocol/dispatch/dispatch.h"
#include "protocol/table_state.h"
#include "support.h"

#include <gtest/gtest.h>
#include <vector>

namespace vantrel::testing {

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        LineFields fields;
        fields.port = peer.Port();
        StartClient(LaunchLine(fields));
        ASSERT_TRUE(peer.WaitForClient());
        ASSERT_TRUE(WaitFor([] { return net::Winsock1->State() == 7; }));
        // The fourth tick is the first poll: it sends the login frame.
        ManualTick(4);
        ASSERT_TRUE(peer.WaitForBytes(272));
        sentBase = peer.Received().size();
        for (wire::ServerCommand command : dispatch::kDispatchOrder)
            dispatch::SetHandler(command,
                                 [this](const wire::Frame& f) { dispatched.push_back(f); });
    }

    void TearDown() override {
        for (wire::ServerCommand command : dispatch::kDispatchOrder)
            dispatch::SetHandler(command, {});
    }

    // Waits until the client has queued `count` received bytes.
    bool WaitForQueued(std::uint32_t count) {
        return WaitFor([count] { return net::RecvQueued() == count; });
    }

    static wire::Frame Frame(std::uint8_t command, std::uint8_t marker = 0) {
        wire::Frame frame{};
        frame[3] = command;
        frame[16] = marker;
        return frame;
    }

    LobbyProcess lobby;
    Peer peer;
    qsizetype sentBase = 0;
    std::vector<wire::Frame> dispatched;
};

} // namespace vantrel::testing
