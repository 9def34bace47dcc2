/*
 * Translates between the server's message structs and frames, one Encode and one Decode per
 * message. An Encode gets its frame from Start for its command and fills in fields at the offsets
 * of its layout namespace; a Decode first checks the command with Is and returns nothing for a
 * frame of another kind. Messages with card lists or 32-bit numbers read those through a Reader
 * and are dropped as a whole if it reports a fault. The two halves of a message must use the same
 * offsets and text forms, or a round trip changes the data.
 */
#include "protocol/wire/server_messages.h"

#include "protocol/wire/codec.h"
#include "protocol/wire/fields.h"

namespace vantrel::wire {

using codec::Is;
using codec::Reader;
using codec::Start;
using codec::WriteCards;

namespace {

// Ends the decoders that use a Reader. They ask for the fault only after their last read, so a
// read added to one of them belongs above this call. The message is taken as an rvalue and moved
// into the optional.
template <class T> std::optional<T> Unless(bool fault, T&& message) {
    if (fault) return std::nullopt;
    return std::forward<T>(message);
}

// The bytes 00 00 01 2C read as 300. The casts come before the shifts because a byte of 0x80 or
// more, promoted to int and shifted by 24, would run into the sign bit. There is no bounds check,
// so first + 3 must lie inside the frame.
std::uint32_t ReadBigEndian32(const Frame& frame, std::size_t first) {
    return static_cast<std::uint32_t>(frame[first]) << 24 |
           static_cast<std::uint32_t>(frame[first + 1]) << 16 |
           static_cast<std::uint32_t>(frame[first + 2]) << 8 | frame[first + 3];
}

// The shift falls from 24 to 0 as i rises, which puts the most significant byte first, the
// opposite of WriteU32.
void WriteBigEndian32(Frame& frame, std::size_t first, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        frame[first + i] = static_cast<std::uint8_t>(value >> (8 * (3 - i)));
    }
}

} // namespace

// The value of cardsPerSeat does two jobs: it goes out as the count and it picks the card area.
// The count is not taken from the size of m.cards, so a caller must set both to agree, or Decode
// asks for a different number of cards than were passed in.
Frame Encode(const Deal& m) {
    namespace at = layout::deal;
    Frame frame = Start(Deal::kCommand);
    frame[at::cardsPerSeat] = m.cardsPerSeat;
    if (m.cardsPerSeat == at::firstDeal) {
        WriteCards(frame, at::firstCards, m.cards, at::firstCardsCapacity);
    } else {
        WriteCards(frame, at::dealtCards, m.cards, at::dealtCardsCapacity);
    }
    WriteGbkText(frame, at::caption, at::captionEnd, m.caption);
    frame[at::receivers] = m.receivers;
    // The key goes out with its bit pattern unchanged. A negative one would set bit 7 of the
    // fourth byte, which ReadU32 answers with nothing.
    WriteU32(frame, at::rejoinKey, static_cast<std::uint32_t>(m.rejoinKey));
    return frame;
}

template <> std::optional<Deal> Decode<Deal>(const Frame& frame) {
    namespace at = layout::deal;
    if (!Is(frame, Deal::kCommand)) return std::nullopt;
    Reader read(frame);
    Deal m;
    m.cardsPerSeat = frame[at::cardsPerSeat];
    // Must make the same choice as Encode: the first-deal value selects one offset and capacity,
    // and every other value selects the other pair.
    m.cards = m.cardsPerSeat == at::firstDeal
                  ? read.cards(at::firstCards, m.cardsPerSeat, at::firstCardsCapacity)
                  : read.cards(at::dealtCards, m.cardsPerSeat, at::dealtCardsCapacity);
    m.caption = ReadGbkText(frame, at::caption, at::captionEnd);
    m.receivers = frame[at::receivers];
    m.rejoinKey = read.u32(at::rejoinKey);
    return Unless(read.fault(), std::move(m));
}

// Carries two independent card lists, played and dealt, each with its own count byte, area and
// capacity. As in Deal, the counts come from the struct and not from the lists, so they have to be
// set along with them.
Frame Encode(const PlayReport& m) {
    namespace at = layout::play_report;
    Frame frame = Start(PlayReport::kCommand);
    frame[at::actor] = m.actor;
    frame[at::next] = m.next;
    frame[at::turnKind] = m.turnKind;
    frame[at::playedCount] = m.playedCount;
    frame[at::kind] = m.kind;
    frame[at::cardsLeft] = m.cardsLeft;
    WriteCards(frame, at::played, m.played, at::playedCapacity);
    WriteU32(frame, at::multiplier, static_cast<std::uint32_t>(m.multiplier));
    frame[at::stockCount] = m.stockCount;
    frame[at::dealtCount] = m.dealtCount;
    frame[at::receivers] = m.receivers;
    WriteCards(frame, at::dealt, m.dealt, at::dealtCapacity);
    frame[at::turnSeconds] = m.turnSeconds;
    return frame;
}

// Single-byte fields are copied as they stand. A turn kind that the command table does not list,
// such as 3, therefore still decodes, and interpreting it is left to the caller.
template <> std::optional<PlayReport> Decode<PlayReport>(const Frame& frame) {
    namespace at = layout::play_report;
    if (!Is(frame, PlayReport::kCommand)) return std::nullopt;
    Reader read(frame);
    PlayReport m;
    m.actor = frame[at::actor];
    m.next = frame[at::next];
    m.turnKind = frame[at::turnKind];
    m.playedCount = frame[at::playedCount];
    m.kind = frame[at::kind];
    m.cardsLeft = frame[at::cardsLeft];
    // The count byte has to be read before this line, since it tells the Reader how many cards to
    // take; the same holds for dealtCount and dealt.
    m.played = read.cards(at::played, m.playedCount, at::playedCapacity);
    m.multiplier = read.u32(at::multiplier);
    m.stockCount = frame[at::stockCount];
    m.dealtCount = frame[at::dealtCount];
    m.receivers = frame[at::receivers];
    m.dealt = read.cards(at::dealt, m.dealtCount, at::dealtCapacity);
    m.turnSeconds = frame[at::turnSeconds];
    return Unless(read.fault(), std::move(m));
}

Frame Encode(const GameResult& m) {
    namespace at = layout::game_result;
    Frame frame = Start(GameResult::kCommand);
    frame[at::seat] = m.seat;
    // This is the one number in these messages stored most significant byte first. With WriteU32
    // the value 1 would go out as 01 00 00 00 and be decoded as 16777216.
    WriteBigEndian32(frame, at::roomAmount, m.roomAmount);
    frame[at::unit] = m.unit;
    frame[at::remainingCount] = m.remainingCount;
    WriteCards(frame, at::remaining, m.remaining, at::remainingCapacity);
    frame[at::subtotalGain] = m.subtotalGain;
    // WriteAmount cannot carry a sign or a fraction: -50 goes out as 0 and 12.9 as 12. The same
    // applies to finalScore below.
    WriteAmount(frame, at::subtotal, m.subtotal);
    frame[at::outcome] = m.outcome;
    WriteAmount(frame, at::finalScore, m.finalScore);
    frame[at::level] = m.level;
    frame[at::softBombs] = m.softBombs;
    frame[at::hardBombs] = m.hardBombs;
    frame[at::rockets] = m.rockets;
    frame[at::twosLeft] = m.twosLeft;
    frame[at::spring] = m.spring;
    frame[at::cardsLeft] = m.cardsLeft;
    frame[at::hardTi] = m.hardTi;
    frame[at::payForAll] = m.payForAll;
    frame[at::payingSeat] = m.payingSeat;
    return frame;
}

// Only the remaining cards go through the Reader, so they alone can make this decoder drop a frame
// of the right command. The amounts come from ReadAmount, which has no failure result.
template <> std::optional<GameResult> Decode<GameResult>(const Frame& frame) {
    namespace at = layout::game_result;
    if (!Is(frame, GameResult::kCommand)) return std::nullopt;
    Reader read(frame);
    GameResult m;
    m.seat = frame[at::seat];
    m.roomAmount = ReadBigEndian32(frame, at::roomAmount);
    m.unit = frame[at::unit];
    m.remainingCount = frame[at::remainingCount];
    m.remaining = read.cards(at::remaining, m.remainingCount, at::remainingCapacity);
    m.subtotalGain = frame[at::subtotalGain];
    m.subtotal = ReadAmount(frame, at::subtotal);
    m.outcome = frame[at::outcome];
    m.finalScore = ReadAmount(frame, at::finalScore);
    m.level = frame[at::level];
    m.softBombs = frame[at::softBombs];
    m.hardBombs = frame[at::hardBombs];
    m.rockets = frame[at::rockets];
    m.twosLeft = frame[at::twosLeft];
    m.spring = frame[at::spring];
    m.cardsLeft = frame[at::cardsLeft];
    m.hardTi = frame[at::hardTi];
    m.payForAll = frame[at::payForAll];
    m.payingSeat = frame[at::payingSeat];
    return Unless(read.fault(), std::move(m));
}

Frame Encode(const TableStatus& m) {
    namespace at = layout::table_status;
    Frame frame = Start(TableStatus::kCommand);
    frame[at::subCode] = m.subCode;
    frame[at::seats] = m.seats;
    frame[at::detail] = m.detail;
    frame[at::shuffleNow] = m.shuffleNow;
    // Under the other sub-codes the value is left out even if the struct holds one, so it does not
    // survive a round trip there.
    if (m.subCode == sub::tableWait) {
        WriteU32(frame, at::wealthDoubling, static_cast<std::uint32_t>(m.wealthDoubling));
    }
    return frame;
}

template <> std::optional<TableStatus> Decode<TableStatus>(const Frame& frame) {
    namespace at = layout::table_status;
    if (!Is(frame, TableStatus::kCommand)) return std::nullopt;
    Reader read(frame);
    TableStatus m;
    m.subCode = frame[at::subCode];
    m.seats = frame[at::seats];
    m.detail = frame[at::detail];
    m.shuffleNow = frame[at::shuffleNow];
    // Only the wait carries the wealth value; the other sub-codes may leave anything there.
    if (m.subCode == sub::tableWait) m.wealthDoubling = read.u32(at::wealthDoubling);
    return Unless(read.fault(), std::move(m));
}

// The address is written one byte per character and cut at the field size. A text that fills the
// field has no zero byte after it, which is fine because ReadByteText also stops at that size.
Frame Encode(const LoginReply& m) {
    namespace at = layout::login_reply;
    Frame frame = Start(LoginReply::kCommand);
    frame[at::result] = m.result;
    frame[at::autoTurnLimit] = m.autoTurnLimit;
    frame[at::turnSeconds] = m.turnSeconds;
    WriteByteText(frame, at::advertAddress, at::advertAddressSize, m.advertAddress);
    return frame;
}

// No field here can fault, so no Reader is needed and a matching command is enough for a result.
template <> std::optional<LoginReply> Decode<LoginReply>(const Frame& frame) {
    namespace at = layout::login_reply;
    if (!Is(frame, LoginReply::kCommand)) return std::nullopt;
    LoginReply m;
    m.result = frame[at::result];
    m.autoTurnLimit = frame[at::autoTurnLimit];
    m.turnSeconds = frame[at::turnSeconds];
    m.advertAddress = ReadByteText(frame, at::advertAddress, at::advertAddressSize);
    return m;
}

Frame Encode(const ChatLine& m) {
    namespace at = layout::chat_line;
    Frame frame = Start(ChatLine::kCommand);
    frame[at::sender] = m.sender;
    frame[at::quickPhrase] = m.quickPhrase;
    frame[at::addressee] = m.addressee;
    frame[at::voicePart1] = m.voicePart1;
    frame[at::voicePart2] = m.voicePart2;
    // WriteGbkText takes the offset where the field ends, not its length, unlike the byte and pair
    // writers. Text that does not fit is cut at a whole character.
    WriteGbkText(frame, at::text, at::textEnd, m.text);
    return frame;
}

template <> std::optional<ChatLine> Decode<ChatLine>(const Frame& frame) {
    namespace at = layout::chat_line;
    if (!Is(frame, ChatLine::kCommand)) return std::nullopt;
    ChatLine m;
    m.sender = frame[at::sender];
    m.quickPhrase = frame[at::quickPhrase];
    m.addressee = frame[at::addressee];
    m.voicePart1 = frame[at::voicePart1];
    m.voicePart2 = frame[at::voicePart2];
    m.text = ReadGbkText(frame, at::text, at::textEnd);
    return m;
}

// Uses all three text forms: the nickname is code-page text, location, levelTitle and tag are
// pairs, and the rest is one byte per character. The forms are not interchangeable: an ASCII
// letter takes one byte in the nickname but a full-width pair in the location.
Frame Encode(const PlayerInfo& m) {
    namespace at = layout::player_info;
    Frame frame = Start(PlayerInfo::kCommand);
    frame[at::ownSeat] = m.ownSeat;
    WriteGbkText(frame, at::nickname, at::nicknameEnd, m.nickname);
    WriteByteText(frame, at::avatarCode, at::avatarCodeSize, m.avatarCode);
    frame[at::sex] = m.sex;
    WritePairText(frame, at::location, at::locationSize, m.location);
    WriteAmount(frame, at::scorePoints, m.scorePoints);
    WriteAmount(frame, at::credit, m.credit);
    WriteAmount(frame, at::coins, m.coins);
    // The four kept amounts have separate offsets, so index and offset name must be paired here
    // just as in Decode.
    WriteAmount(frame, at::keptAmount0, m.keptAmounts[0]);
    WritePairText(frame, at::levelTitle, at::levelTitleSize, m.levelTitle);
    WriteAmount(frame, at::keptAmount1, m.keptAmounts[1]);
    WriteAmount(frame, at::keptAmount2, m.keptAmounts[2]);
    WriteAmount(frame, at::keptAmount3, m.keptAmounts[3]);
    WriteU32(frame, at::logins, static_cast<std::uint32_t>(m.logins));
    WriteU32(frame, at::disconnects, static_cast<std::uint32_t>(m.disconnects));
    WriteU32(frame, at::wins, static_cast<std::uint32_t>(m.wins));
    WriteU32(frame, at::losses, static_cast<std::uint32_t>(m.losses));
    WriteByteText(frame, at::account, at::accountSize, m.account);
    WritePairText(frame, at::tag, at::tagSize, m.tag);
    frame[at::ready] = m.ready;
    WriteByteText(frame, at::voicePart1, at::voicePartSize, m.voicePart1);
    WriteByteText(frame, at::voicePart2, at::voicePartSize, m.voicePart2);
    WriteAmount(frame, at::seatValue, m.seatValue);
    frame[at::seat] = m.seat;
    WriteU32(frame, at::wealthDoubling, static_cast<std::uint32_t>(m.wealthDoubling));
    return frame;
}

// One faulty 32-bit number is enough to lose the whole message, names and amounts included,
// because the fault is checked once for all of them at the end.
template <> std::optional<PlayerInfo> Decode<PlayerInfo>(const Frame& frame) {
    namespace at = layout::player_info;
    if (!Is(frame, PlayerInfo::kCommand)) return std::nullopt;
    Reader read(frame);
    PlayerInfo m;
    m.ownSeat = frame[at::ownSeat];
    m.nickname = ReadGbkText(frame, at::nickname, at::nicknameEnd);
    m.avatarCode = ReadByteText(frame, at::avatarCode, at::avatarCodeSize);
    // An empty code is replaced on reading, so a message encoded with an empty avatarCode does not
    // decode to an equal one.
    if (m.avatarCode.empty()) m.avatarCode = kDefaultAvatarCode;
    m.sex = frame[at::sex];
    m.location = ReadPairText(frame, at::location, at::locationSize);
    m.scorePoints = ReadAmount(frame, at::scorePoints);
    m.credit = ReadAmount(frame, at::credit);
    m.coins = ReadAmount(frame, at::coins);
    m.keptAmounts = {ReadAmount(frame, at::keptAmount0), ReadAmount(frame, at::keptAmount1),
                     ReadAmount(frame, at::keptAmount2), ReadAmount(frame, at::keptAmount3)};
    m.levelTitle = ReadPairText(frame, at::levelTitle, at::levelTitleSize);
    m.logins = read.u32(at::logins);
    m.disconnects = read.u32(at::disconnects);
    m.wins = read.u32(at::wins);
    m.losses = read.u32(at::losses);
    m.account = ReadByteText(frame, at::account, at::accountSize);
    m.tag = ReadPairText(frame, at::tag, at::tagSize);
    m.ready = frame[at::ready];
    m.voicePart1 = ReadByteText(frame, at::voicePart1, at::voicePartSize);
    m.voicePart2 = ReadByteText(frame, at::voicePart2, at::voicePartSize);
    m.seat = frame[at::seat];
    m.seatValue = ReadAmount(frame, at::seatValue);
    m.wealthDoubling = read.u32(at::wealthDoubling);
    return Unless(read.fault(), std::move(m));
}

// When firstByteRaised is 1, the first byte of the account travels one higher: "bob" goes out as
// "cob". Any other flag value is sent as it is and leaves the name unshifted.
Frame Encode(const PlayerLeft& m) {
    namespace at = layout::player_left;
    Frame frame = Start(PlayerLeft::kCommand);
    frame[at::firstByteRaised] = m.firstByteRaised;
    frame[at::shortWait] = m.shortWait;
    // The write has to stay the first operand. With the flag tested first, && would skip writing
    // the account whenever the flag is not 1. The count test keeps the first byte of an empty
    // account at zero.
    if (WriteByteText(frame, at::account, at::accountSize, m.account) > 0 &&
        m.firstByteRaised == 1) {
        ++frame[at::account];
    }
    return frame;
}

template <> std::optional<PlayerLeft> Decode<PlayerLeft>(const Frame& frame) {
    namespace at = layout::player_left;
    if (!Is(frame, PlayerLeft::kCommand)) return std::nullopt;
    PlayerLeft m;
    m.firstByteRaised = frame[at::firstByteRaised];
    m.shortWait = frame[at::shortWait];
    // The frame is const, so the shift is undone in a copy, and the account must be read from that
    // copy: "cob" becomes "bob" again.
    Frame lowered = frame;
    if (m.firstByteRaised == 1) {
        // A raised zero would stand for -1, which is no character: the name is empty.
        lowered[at::account] = lowered[at::account] == 0 ? 0 : lowered[at::account] - 1;
    }
    m.account = ReadByteText(lowered, at::account, at::accountSize);
    return m;
}

Frame Encode(const ServerNotice& m) {
    namespace at = layout::server_notice;
    Frame frame = Start(ServerNotice::kCommand);
    WriteGbkText(frame, at::text, at::textEnd, m.text);
    return frame;
}

template <> std::optional<ServerNotice> Decode<ServerNotice>(const Frame& frame) {
    namespace at = layout::server_notice;
    if (!Is(frame, ServerNotice::kCommand)) return std::nullopt;
    // The text is the only field, so the struct is built directly. This and the similar returns
    // below fill members by position, so reordering a struct's members would change which value
    // each one gets.
    return ServerNotice{ReadGbkText(frame, at::text, at::textEnd)};
}

Frame Encode(const ReadyMark& m) {
    namespace at = layout::ready_mark;
    Frame frame = Start(ReadyMark::kCommand);
    frame[at::ready] = m.ready;
    WriteByteText(frame, at::account, at::accountSize, m.account);
    return frame;
}

template <> std::optional<ReadyMark> Decode<ReadyMark>(const Frame& frame) {
    namespace at = layout::ready_mark;
    if (!Is(frame, ReadyMark::kCommand)) return std::nullopt;
    // The account is one byte per character here, as in PlayerInfo and PlayerLeft, so equal names
    // have equal bytes in these messages, apart from the raised first byte in PlayerLeft.
    return ReadyMark{frame[at::ready], ReadByteText(frame, at::account, at::accountSize)};
}

Frame Encode(const RejoinReply& m) {
    Frame frame = Start(RejoinReply::kCommand);
    frame[layout::rejoin_reply::result] = m.result;
    return frame;
}

template <> std::optional<RejoinReply> Decode<RejoinReply>(const Frame& frame) {
    if (!Is(frame, RejoinReply::kCommand)) return std::nullopt;
    return RejoinReply{frame[layout::rejoin_reply::result]};
}

namespace {

// Writes the part that both coin messages share; only the command differs. The direction of the
// change needs its own byte because WriteAmount turns a negative amount into 0.
Frame EncodeCoinsChange(ServerCommand command, std::uint8_t subtract, double amount) {
    namespace at = layout::coins_change;
    Frame frame = Start(command);
    frame[at::subtract] = subtract;
    WriteAmount(frame, at::amount, amount);
    return frame;
}

} // namespace

Frame Encode(const OwnCoinsChange& m) {
    return EncodeCoinsChange(OwnCoinsChange::kCommand, m.subtract, m.amount);
}

template <> std::optional<OwnCoinsChange> Decode<OwnCoinsChange>(const Frame& frame) {
    namespace at = layout::coins_change;
    if (!Is(frame, OwnCoinsChange::kCommand)) return std::nullopt;
    return OwnCoinsChange{frame[at::subtract], ReadAmount(frame, at::amount)};
}

Frame Encode(const OtherCoinsChange& m) {
    namespace at = layout::coins_change;
    Frame frame = EncodeCoinsChange(OtherCoinsChange::kCommand, m.subtract, m.amount);
    // Added after the shared part, as only this message names an account. It is code-page text,
    // unlike the byte text used for accounts in the other messages, so a name outside ASCII has
    // different bytes here.
    WriteGbkText(frame, at::account, at::accountEnd, m.account);
    return frame;
}

template <> std::optional<OtherCoinsChange> Decode<OtherCoinsChange>(const Frame& frame) {
    namespace at = layout::coins_change;
    if (!Is(frame, OtherCoinsChange::kCommand)) return std::nullopt;
    return OtherCoinsChange{frame[at::subtract], ReadAmount(frame, at::amount),
                            ReadGbkText(frame, at::account, at::accountEnd)};
}

} // namespace vantrel::wire
