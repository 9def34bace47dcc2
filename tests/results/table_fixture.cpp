/*
 * Builds a running table with four seated players in a known state before each test, takes it down
 * afterwards, and supplies the four encoded results of one finished game. SetUp starts the window
 * first, then installs handlers and recorders, and last writes the same player data to each place
 * that keeps a copy: seats, players, board entries and labels. Much of this state is global and
 * outlives the fixture object, so TearDown has to undo the hooks that point into it. The amounts
 * in GoldenFrames are chosen against the coins in kSeats, so a change to one changes the expected
 * texts of the other.
 */
#include "table_fixture.h"

#include "app/app.h"
#include "net/net.h"
#include "protocol/dispatch/end_handlers.h"
#include "protocol/table_state.h"
#include "results/results.h"
#include "rules/card.h"
#include "sound/sound.h"
#include "table/table.h"

#include <QFileInfo>
#include <QListWidget>

namespace {

using vantrel::protocol::table;

struct Seat {
    const char* account;
    const char* nickname;
    double coins;
    const char* avatar;
};
// Position 3 holds 50 coins, less than it loses in GoldenFrames, which covers cash that stops at
// zero.
constexpr Seat kSeats[4] = {{"acct0", "甲", 1000, "0"},
                            {"acct1", "乙", 1000, "5"},
                            {"acct2", "丙", 100, ""},
                            {"acct3", "丁", 50, "19"}};

// Keeps the names of the files it is asked to play.
class RecordingDevice : public vantrel::sound::SoundDevice {
public:
    // Holds a reference, so the list must outlive the device; TearDown removes the device while
    // the fixture still exists.
    explicit RecordingDevice(QStringList& played) : played_(played) {}
    bool Play(const QString& path, bool) override {
        // Drops the folder, so tests can compare names such as "sys121.wav" wherever the sound
        // files lie.
        played_ << QFileInfo(path).fileName();
        return true;
    }
    bool Stop() override { return true; }
    bool SetVolume(int) override { return true; }

private:
    QStringList& played_;
};

} // namespace

void SeatedTable::SetUp() {
    // Destroys the old window before the new one is built; assigning directly would have both
    // alive for a moment.
    window_.reset(); // a test may set up again
    noticeTexts_.clear();
    noticesShown_ = 0;
    noticeFontSize_ = 0;
    sounds_.clear();
    window_ = std::make_unique<TableWindow>(QSize(1024, 768));
    // A failure here ends SetUp and skips the test body, but TearDown still runs and must cope
    // with a half-prepared fixture.
    ASSERT_TRUE(window_->started());
    namespace dispatch = vantrel::dispatch;
    namespace results = vantrel::results;
    dispatch::InstallEndHandlers();
    // These lambdas capture this, so they must not stay installed once the fixture is gone.
    dispatch::SetOtherExitText = [this](const QString& text) { noticeTexts_ << text; };
    dispatch::ShowOtherExit = [this] { ++noticesShown_; };
    dispatch::SetOtherExitFontSize = [this](int size) { noticeFontSize_ = size; };
    vantrel::sound::InstallDevice(std::make_unique<RecordingDevice>(sounds_));
    vantrel::sound::effectsOn = true;
    // The boards and the result count are shared by all tests in the process; leftover lines or a
    // count above zero would upset the next settlement.
    results::ClearBoards();
    results::HideBoards();
    results::settlementCount = 0;

    vantrel::protocol::SetOwnSeatCode(1);
    for (int p = 0; p < 4; ++p) {
        const Seat& seat = kSeats[p];
        const auto at = std::size_t(p);
        table.seats[at].account = seat.account;
        // Gives the codes 1, 2, 4 and 8 for positions 0 to 3, matching the seat values in
        // GoldenFrames.
        table.seats[at].seatCode = std::uint8_t(1 << p);
        table.players[at].account = seat.account;
        table.players[at].nickname = seat.nickname;
        table.players[at].coins = seat.coins;
        table.boardPlayers[at] = {seat.nickname, seat.avatar};
        table.initialCash[at] = vantrel::results::FormatAmount(seat.coins).toStdString() + "金币";
        vantrel::table::Cash[at]->setText(QString::fromStdString(table.initialCash[at]));
        // Marker texts L0 to L3 show whether a settlement replaced a label or left it alone.
        vantrel::table::Level[at]->setText(QStringLiteral("L%1").arg(p));
    }
    table.seatedCount = 4;
    table.dealCaption = "本局底分：100";
    table.wealthMultiplier = "1";
    table.wealthDoubling = 0;
    vantrel::app::ClearSysmsg(0);
    vantrel::app::ClearSysmsg(1);
}

void SeatedTable::TearDown() {
    namespace dispatch = vantrel::dispatch;
    dispatch::SetOtherExitText = nullptr;
    dispatch::ShowOtherExit = nullptr;
    dispatch::SetOtherExitFontSize = nullptr;
    vantrel::sound::InstallDevice(nullptr);
    vantrel::sound::effectsOn = false;
    vantrel::results::HideBoards();
    // Handling the fourth result arms a timer slot; it is stopped before the window is destroyed.
    vantrel::net::DisarmAll();
    window_.reset();
}

QStringList SeatedTable::Lines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

QStringList SeatedTable::Sysmsg(int list) {
    return Lines(vantrel::app::mainForm->Sysmsg[std::size_t(list)]);
}

vantrel::wire::Frame ResultFrame(const vantrel::wire::GameResult& result) {
    return vantrel::wire::Encode(result);
}

std::array<vantrel::wire::Frame, 4> GoldenFrames() {
    using vantrel::rules::makeCard;
    // The braces zero every field, so each result below names only what differs from zero.
    vantrel::wire::GameResult own{};
    own.seat = 1;
    own.roomAmount = 7; // only the fourth frame's amount counts
    own.subtotalGain = 1;
    own.subtotal = 300;
    own.outcome = 1;
    own.finalScore = 600;
    own.level = 5;
    own.softBombs = 1;
    own.spring = 1;
    own.hardTi = 1;
    own.payForAll = 1;
    own.payingSeat = 2;

    // Amounts are sent without a sign: with outcome and subtotalGain left at 0, the 200 and 400
    // are shown as losses.
    vantrel::wire::GameResult payer{};
    payer.seat = 2;
    payer.unit = 1;
    payer.remainingCount = 16;
    // Ranks run from 3 to 15 for j = 0 to 12, and j = 13 starts again at 3. The suit bit cycles
    // through 1, 2, 4, 8, so the two threes differ in suit.
    for (int j = 0; j < 14; ++j)
        payer.remaining.push_back(makeCard(3 + j % 13, 1 << (j % 4)));
    payer.cardsLeft = 16;
    payer.subtotal = 200;
    payer.finalScore = 400;
    payer.level = 0;
    payer.hardBombs = 2;
    payer.rockets = 1;
    payer.twosLeft = 3;
    payer.hardTi = 2;
    payer.payForAll = 1;
    payer.payingSeat = 2;

    vantrel::wire::GameResult even{};
    even.seat = 4;
    even.level = 41;
    even.payForAll = 1;
    even.payingSeat = 2;

    vantrel::wire::GameResult broke{};
    broke.seat = 8;
    broke.roomAmount = 1000;
    broke.remainingCount = 2;
    broke.remaining = {makeCard(14, 8), makeCard(9, 2)};
    broke.cardsLeft = 2;
    broke.subtotal = 5;
    broke.finalScore = 1234567890123456789.0;
    broke.level = 40;
    broke.softBombs = 3;
    // The order matters: the room amount is taken from the last frame, here 1000.
    return {ResultFrame(own), ResultFrame(payer), ResultFrame(even), ResultFrame(broke)};
}
