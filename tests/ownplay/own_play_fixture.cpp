/*
 * Prepares an open own turn with recorded sounds and gives the tests short ways to set up and read
 * the table. SetUp installs the table code, lets ClientTest start the client, then resets the
 * table and opens the turn. Hand, Table and Raise write the global table state, while HandCodes,
 * Picture and Queued read it back without changing it. A test calls Hand before Raise or Picture,
 * as both work on hand entries.
 */
#include "own_play_fixture.h"

#include <QFileInfo>
#include <memory>

#include "net/net.h"
#include "protocol/table_state.h"
#include "table/own_play.h"
#include "table/play_display.h"
#include "table/table.h"

namespace vantrel::testing {

bool RecordingDevice::Play(const QString& path, bool) {
    // Keeps the file name without its folder, so tests can compare with names such as sys110.wav
    // wherever the sounds lie.
    played->push_back(QFileInfo(path).fileName());
    return true;
}

void OwnPlayTest::SetUp() {
    table::Install();
    table::InstallOwnPlay();
    ClientTest::SetUp();
    // A failed ASSERT in the base SetUp leaves only that function, so the rest has to be skipped
    // here.
    if (HasFatalFailure()) return;
    // Comes before the state below, which a later reset would undo.
    table::resetTable();
    protocol::SetOwnSeatCode(kOwnSeat);
    auto& state = protocol::table;
    state.gameInProgress = true;
    state.ownTurn = true;
    state.turnOpen = true;
    state.selectionOpen = true;
    net::countdownsActive = true;
    // Zeroed so that expected frames can leave their unused bytes at zero.
    net::echoToken = {0, 0};
    net::Arm(net::kTurnSlot);
    table::tablePlay = {};
    table::ResetHints();
    for (std::size_t i = 0; i < 3; ++i) {
        table::Operation[i]->setEnabled(true);
        table::Operation[i]->show();
    }
    // The device writes into the fixture's own list, so TearDown removes it before that list is
    // destroyed.
    sound::InstallDevice(std::make_unique<RecordingDevice>(&sounds));
    sound::effectsOn = true;
}

void OwnPlayTest::TearDown() {
    sound::InstallDevice(nullptr);
    sound::effectsOn = false;
    ClientTest::TearDown();
}

void OwnPlayTest::Hand(const std::vector<rules::CardCode>& codes) {
    protocol::SeatRecord& own = protocol::table.seats[0];
    own.cardCount = static_cast<std::int16_t>(codes.size());
    // Entry j starts with picture j; arranging may change this pairing later.
    for (std::size_t j = 0; j < codes.size(); ++j) own.cards[j] = {codes[j], static_cast<std::int16_t>(j)};
    table::layOutOwnHand();
}

void OwnPlayTest::Raise(std::initializer_list<int> entries) {
    rules::RaisedMask mask = 0;
    // Entry i becomes bit i, so entries 0 and 2 give 0b101.
    for (int entry : entries) mask |= rules::RaisedMask(1U << entry);
    table::raiseCards(mask, 24);
}

QLabel* OwnPlayTest::Picture(int entry) {
    // Goes through pictureSlot because an entry's position in the hand need not equal its picture
    // number.
    return table::cardImage[0][std::size_t(protocol::table.seats[0].cards[std::size_t(entry)].pictureSlot)];
}

std::vector<rules::CardCode> OwnPlayTest::HandCodes() {
    const protocol::SeatRecord& own = protocol::table.seats[0];
    std::vector<rules::CardCode> codes;
    for (int j = 0; j < own.cardCount; ++j) codes.push_back(own.cards[std::size_t(j)].code);
    return codes;
}

void OwnPlayTest::Table(rules::CombinationKind kind, std::initializer_list<int> ranks) {
    table::tablePlay = {};
    table::tablePlay.tablePlayKind = kind;
    // Only the rank is filled in, from bit 8 up: a 9 becomes 2304, with suit, slot and marks zero.
    for (int rank : ranks) table::tablePlay.tablePlayCards[std::size_t(table::tablePlay.tablePlayCount++)] = rank << 8;
}

std::vector<wire::Frame> OwnPlayTest::Queued() {
    std::vector<wire::Frame> frames;
    const std::size_t size = net::sendRing.size();
    // Copies whole frames from the read position without taking them out; an incomplete one at the
    // end is left out. The modulo carries a frame across the end of the ring.
    for (std::uint32_t start = 0; start + wire::kFrameSize <= net::SendQueued(); start += wire::kFrameSize) {
        wire::Frame frame{};
        for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = net::sendRing[(net::sendRead + start + i) % size];
        frames.push_back(frame);
    }
    return frames;
}

rules::CardCode Card(int rank, int suit, int slot, bool wild) { return rules::makeCard(rank, suit, wild, slot); }

}  // namespace vantrel::testing
