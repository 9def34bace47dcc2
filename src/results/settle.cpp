/*
 * Collects the result frames of a game and, with the fourth, carries out the whole settlement.
 * Each frame is decoded and mapped to a table position, whose hand, score lines, running total and
 * player record are then updated. After the four frames the score window is shown, the round's
 * flags are reset and the countdown to the next game starts. The work is cut into steps that fail
 * separately, and several steps read what an earlier one wrote, so their order matters.
 */
#include "app/app.h"
#include "game/messages.h"
#include "net/net.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "protocol/wire/server_messages.h"
#include "results/results.h"
#include "rules/card.h"
#include "rules/hand.h"
#include "sound/sound.h"
#include "table/dialog_place.h"
#include "table/image_catalogue.h"
#include "table/own_play.h"
#include "table/select_form.h"
#include "table/table.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace vantrel::results {

namespace {

using protocol::table;
using wire::GameResult;

// A step that fails (a missing control, an index out of range, a frame that does not read) is
// skipped and the settlement goes on with the next.
template <class Step> void RunStep(Step&& step) {
    // Whatever a step did before it threw stays done. Things that must not be lost together
    // therefore belong in separate steps.
    try {
        step();
    } catch (const std::exception&) {
    }
}

template <class Control> Control& Must(Control* control) {
    // The exception is meant for RunStep. settle has no catch of its own, so a call outside a step
    // would let it escape to the caller.
    if (control == nullptr) throw std::out_of_range("control not loaded");
    return *control;
}

QListWidget& StateList(std::size_t list) {
    // Lists 0 to 3 take the detailed lines of a position, lists 4 to 7 (position + 4) its final
    // score.
    return Must(Score().State.at(list));
}
void AddLine(std::size_t list, const QString& line) {
    StateList(list).addItem(line);
}

void AddSysmsgLine(int list, const QString& line, bool clearFirst) {
    if (!app::mainForm) return;
    if (clearFirst) app::ClearSysmsg(list);
    app::AddSysmsg(list, line);
}

QString Coins(double amount) {
    return FormatAmount(amount) + QStringLiteral("金币");
}

// Power lines of the bombs: one blank line when there were none.
QString CountLine(int count, const char* name, const char* unit, const char* times, double base,
                  const QString& none) {
    if (count == 0) return none;
    // The factor is base to the power of count: two soft bombs at base 2 give 4, two hard bombs at
    // base 4 give 16.
    return QString::fromUtf8(name) + QString::number(count) + QString::fromUtf8(unit) +
           QString::fromUtf8(times) + FormatAmount(std::pow(base, count));
}

void AddReportLines(std::size_t p, const GameResult& r, std::uint8_t seatByte) {
    // An absent item still adds a blank or empty line, so with hardTi 0 or 1 a position gets eight
    // lines here and the same item stands in the same row of each list.
    const QString blank = QStringLiteral(" ");
    AddLine(p, r.cardsLeft != 0 ? QStringLiteral("剩余的牌：%1张").arg(r.cardsLeft) : QString());
    AddLine(p, r.spring == 1 ? QStringLiteral("春天： × 2") : QString());
    AddLine(p, CountLine(r.softBombs, "软炸：", " 次", "  × ", 2, blank));
    AddLine(p, CountLine(r.hardBombs, "硬炸：", " 次", "  × ", 4, blank));
    AddLine(p, CountLine(r.rockets, "火箭：", " 次", "  × ", 4, blank));
    AddLine(p, CountLine(r.twosLeft, "剩余2的个数：", "个", "×", 2, QString()));
    if (r.hardTi == 1) AddLine(p, QStringLiteral("硬提：× 2"));
    if (r.hardTi == 0) AddLine(p, QString());
    // The seat code is in the low four bits of the seat byte, while payingSeat is compared whole:
    // seat byte 0x32 matches payingSeat 2.
    const bool pays = r.payForAll == 1 && r.payingSeat == (seatByte & 0x0F);
    AddLine(p, pays ? QStringLiteral("包牌") : QString());
}

// Position p's hand from the result, face up where its plays lie, then arranged.
void RevealHand(int p, const GameResult& r) {
    const auto position = std::size_t(p);
    const table::PlaySlots& play = table::currentPlay.at(position);
    // The last play used pictures from the same set as the hand. They are hidden first, because a
    // played slot at or above the new card count would otherwise stay visible.
    for (int k = 0; k < std::clamp<int>(play.count, 0, table::kPlaySlots); ++k) {
        Must(table::cardImage.at(position).at(std::size_t(play.slots.at(std::size_t(k))))).hide();
    }
    protocol::SeatRecord& seat = table.seats.at(position);
    // The count byte may say more than the hand can hold; the cards beyond it are not shown.
    const int count = std::min<int>(r.remainingCount, protocol::kHandCapacity);
    seat.cardCount = std::int16_t(count);
    for (int j = 0; j < count; ++j) {
        rules::HandCard& card = seat.cards.at(std::size_t(j));
        card.code = r.remaining.at(std::size_t(j));
        // The card carries its picture's slot, so the picture can still be found if the cards
        // change order.
        card.pictureSlot = std::int16_t(j);
        table::setCardPicture(std::int16_t(p), std::int16_t(j),
                              std::int16_t(table::cardPictureIndex(card.code)));
        QLabel& picture = Must(table::cardImage.at(position).at(std::size_t(j)));
        picture.setScaledContents(true);
        picture.resize(int(std::lround(80 * app::layoutScaleX)),
                       int(std::lround(108 * app::layoutScaleY)));
        picture.show();
        picture.raise();
    }
    rules::arrangeHand(seat.cards, count);
    table::arrangeOtherHand(p);
}

void LayOutOwnHand() {
    auto& own = table::cardImage.at(0);
    if (table.ownHandEmptied) {
        for (QLabel* picture : own)
            Must(picture).hide();
        return;
    }
    const protocol::SeatRecord& seat = table.seats[0];
    const int n = std::clamp<int>(seat.cardCount, 0, protocol::kHandCapacity);
    // The own cards take the size of position 1's first picture and overlap, each 22% of a width
    // after the one before: from 100 with width 80 they lie at 100, 118 and 135.
    const QSize size = Must(table::cardImage.at(1).at(0)).size();
    const double start = table::cardRowStart(seat.playAnchorX, n);
    for (int j = 0; j < n; ++j) {
        const std::int16_t slot = seat.cards.at(std::size_t(j)).pictureSlot;
        QLabel& picture = Must(own.at(std::size_t(slot)));
        picture.resize(size);
        picture.move(int(std::lround(start + j * 0.22 * size.width())), picture.y());
        picture.show();
    }
}

double MultiplierValue() {
    return NumberValue(QString::fromStdString(table.wealthMultiplier));
}

void SettleFrame(std::size_t i) {
    // This goes by frame index and comes before decoding, so the frames are hidden even when the
    // result cannot be read.
    RunStep([&] {
        const table::WildFrameList& frames = table::wildFrames.at(i);
        for (int k = 0; k < std::clamp<int>(frames.count, 0, table::kWildFrameEntries); ++k) {
            Must(table::imgLzkuang.at(std::size_t(frames.frames.at(std::size_t(k))))).hide();
        }
    });
    const wire::Frame& frame = settlementFrames[i];
    const std::optional<GameResult> decoded = wire::Decode<GameResult>(frame);
    if (!decoded) return; // every step of this frame would fail
    const GameResult& r = *decoded;
    // From here on things are indexed by the table position of the seat in the result, not by the
    // order in which the frames came.
    const int p = protocol::position(r.seat);
    const auto pos = std::size_t(p);
    const std::size_t finalList = pos + 4;

    // Position 0 is left out because settle has already laid out the own hand from the table
    // state.
    if (p > 0) RunStep([&] { RevealHand(p, r); });
    RunStep([&] { AddReportLines(pos, r, r.seat); });
    const bool gain = r.subtotalGain == 1;
    double s = r.subtotal;
    RunStep([&] { SetForeColour(&StateList(pos), gain ? kRed : kBlack); });
    RunStep([&] {
        if (MultiplierValue() == 0 || table.wealthDoubling == 0) return;
        AddLine(pos, QStringLiteral("---------------------"));
        // The minus is text chosen by subtotalGain, and a zero amount goes without it.
        if (gain)
            AddLine(pos, QStringLiteral("小计： ") + Coins(s));
        else
            AddLine(pos,
                    (s != 0 ? QStringLiteral("小计：- ") : QStringLiteral("小计：")) + Coins(s));
        AddLine(pos, QStringLiteral("财富加倍 ×") + QString::fromStdString(table.wealthMultiplier));
    });
    // s is the subtotal above this line and the total below it: 500 with multiplier 2 is shown as
    // 500, then as 1000.
    s *= MultiplierValue();
    RunStep([&] {
        if (gain)
            AddLine(pos, QStringLiteral("总分：") + Coins(s));
        else
            AddLine(pos,
                    (s != 0 ? QStringLiteral("总分：- ") : QStringLiteral("总分： ")) + Coins(s));
        AddLine(pos, QStringLiteral("-----------"));
    });
    const double f = r.finalScore;
    HeroForm& hero = Hero();
    if (r.outcome == 1) {
        RunStep([&] {
            for (const QString& line : {QString(), QString::fromStdString(table.dealCaption),
                                        QString(), QStringLiteral("总分：") + Coins(f)}) {
                AddLine(pos, line);
            }
        });
        RunStep([&] { AddLine(finalList, QStringLiteral("最终分：") + Coins(f)); });
        RunStep([&] { Must(hero.Grade.at(pos)).addItem(FormatAmount(f)); });
        // Running total across games: from 300, a final score of 200 leads to 500 here and to 100
        // in the other branch.
        RunStep([&] { scoreTotals.at(pos) += f; });
        RunStep([&] { SetForeColour(Score().ID.at(pos), kRed); });
    } else {
        RunStep([&] {
            // Three empty lines match the empty, caption and empty lines of a won game, so the
            // total stands in the same row.
            for (int k = 0; k < 3; ++k)
                AddLine(pos, QString());
            const QString line =
                (f != 0 ? QStringLiteral("总分：- ") : QStringLiteral("总分： ")) + Coins(f);
            AddLine(pos, line);
            AddLine(finalList, line);
        });
        RunStep([&] {
            Must(hero.Grade.at(pos))
                .addItem((f != 0 ? QStringLiteral("-") : QString()) + FormatAmount(f));
        });
        RunStep([&] { scoreTotals.at(pos) -= f; });
        RunStep([&] { SetForeColour(Score().ID.at(pos), kYellow); });
    }
    // Reads the total just changed, so it has to follow both branches.
    RunStep([&] { Must(hero.sunScore.at(pos)).setText(FormatAmount(scoreTotals.at(pos))); });
    RunStep([&] { game::ApplyResult(r, table.players.at(pos)); });
    RunStep([&] {
        // The range is that of levelNames. Returning leaves only this step; the label keeps its
        // text and the cash is still updated.
        if (r.level < 1 || r.level > 40) return;
        QLabel& level = Must(table::Level.at(pos));
        level.setText(levelNames().at(std::size_t(r.level - 1)));
        level.raise();
    });
    RunStep([&] {
        const QString unit = r.unit == 1 ? QStringLiteral("金条") : QStringLiteral("金币");
        // The coins come from the record handed to ApplyResult above, so this step must stay after
        // it.
        Must(table::Cash.at(pos)).setText(FormatAmount(table.players.at(pos).coins) + unit);
    });
}

void ShowSettlement() {
    // The outer step also catches what SettleFrame throws between its own steps, so the remaining
    // frames are still settled.
    for (std::size_t i = 0; i < 4; ++i)
        RunStep([&] { SettleFrame(i); });
    RunStep([] {
        for (QLabel* frame : table::imgLzkuang)
            Must(frame).hide();
    });
    RunStep([] {
        // Raised before the list is touched, and before writeGameRecord below, which gets the same
        // number. The width 12 pads the entry on the left with spaces.
        gameCount += 1;
        Must(Hero().Num).addItem(QStringLiteral("%1").arg(gameCount, 12));
    });
    // Outside the steps, so it happens whatever failed before. Without it the next single frame
    // would raise the count to 5 and start a settlement alone.
    settlementCount = 0;
    RunStep([] {
        ScoreForm& score = Score();
        for (std::size_t p = 0; p < 4; ++p) {
            const protocol::BoardPlayer& player = table.boardPlayers.at(p);
            Must(score.ID.at(p)).setText(QString::fromStdString(player.name));
            if (!player.avatar.empty()) ShowAvatar(score.Tou.at(p), player.avatar);
        }
    });
    RunStep([] {
        // Only the showing is skipped; the lists are already filled and the later steps still run.
        if (app::windowHidden) return;
        table::showCentredOverTable(Score());
    });
    RunStep([] {
        AddSysmsgLine(0, QString::fromUtf16(dispatch::kPressContinue), true);
        table.gameInProgress = false;
        dispatch::ReleaseStartButton();
        table::showHandButtons();
        table.continueRequested = false;
        table.roundResetDone = false;
        AddSysmsgLine(1, QString::fromUtf16(dispatch::kGameStartsSoon), true);
        table.settlementHold = false;
    });
    RunStep([] {
        if (table.watchMode) return;
        // Timer and countdown are set before the controls are touched, so a missing label costs
        // only the display. The label's text repeats the countdown's starting value; change both
        // together.
        net::Arm(net::kContinueSlot);
        table.countdown = 12;
        QLabel& number = Must(table::Number);
        number.setText(QStringLiteral("12"));
        SetForeColour(&number, kGreen);
        number.show();
        number.raise();
        QLabel& clock = Must(table::Time_Img);
        clock.show();
        clock.raise();
        Must(table::lblBeishu).hide();
    });
    RunStep([] {
        // The own final result picks the sound: a won game sounds sys121, any other sys150.
        const std::optional<GameResult> own = []() -> std::optional<GameResult> {
            // Resetting the count did not clear the frames, so they can be decoded again here.
            for (const wire::Frame& frame : settlementFrames) {
                auto r = wire::Decode<GameResult>(frame);
                if (r && protocol::position(r->seat) == 0) return r;
            }
            return std::nullopt;
        }();
        // With no readable own result, or a win with final score 0, the other sound is played.
        const bool won = own && own->outcome == 1 && own->finalScore > 0;
        if (!sound::effectsOn) return;
        sound::PlaySound(sound::CommonSoundPath(won ? u"pk/sys121.wav" : u"pk/sys150.wav"));
        sound::SetSoundVolume(sound::kFullVolume);
    });
    RunStep([] { writeGameRecord(gameCount); });
    RunStep(PublishSettlement);
}

} // namespace

bool ShowAvatar(QLabel* label, const std::string& avatar) {
    if (label == nullptr) return false;
    // The text must be a whole number that is an index into the picture table. The default code
    // "m1" is not one, so it gives false and the label keeps its picture.
    const QString text = QString::fromStdString(avatar).trimmed();
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < 0 || number >= int(table::avatarPictureIds.size())) return false;
    return table::loadResourcePicture(std::int16_t(table::avatarPictureIds[std::size_t(number)]),
                                      u"GIF", label);
}

void settle(const wire::Frame& frame) {
    // Frames are stored in order of arrival, and the remainder keeps the index inside the array.
    // Nothing is shown until the fourth has come.
    settlementFrames.at(std::size_t(settlementCount) % settlementFrames.size()) = frame;
    settlementCount += 1;
    if (settlementCount < 4) return;

    RunStep([] {
        for (QLabel* fan : table::shanImage)
            Must(fan).hide();
        for (QLabel* total : Hero().sunScore)
            Must(total).show();
    });
    // The lists only grow at the end, so the opening cash and the room amount must be added before
    // ShowSettlement appends the result lines.
    RunStep([] {
        for (std::size_t p = 0; p < 4; ++p) {
            AddLine(p, QStringLiteral("初始：") + QString::fromStdString(table.initialCash.at(p)));
            AddLine(p, QString());
        }
    });
    RunStep([] {
        // value() throws when the fourth frame does not decode; the step then adds no room line to
        // the four lists.
        const GameResult fourth = wire::Decode<GameResult>(settlementFrames[3]).value();
        for (std::size_t p = 0; p < 4; ++p) {
            AddLine(p, QStringLiteral("房间条数：") + Coins(double(fourth.roomAmount)));
        }
    });
    RunStep(LayOutOwnHand);
    ShowSettlement();
}

} // namespace vantrel::results
