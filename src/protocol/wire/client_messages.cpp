/*
 * Turns each client message into a fixed-size frame and back. An encoder starts from a zeroed
 * frame and writes its fields at the layout offsets; the matching decoder checks the command byte
 * first and returns nothing if it differs. Login, Rejoin and Watch share one account and password
 * layout, so the latter two are encoded as a login frame and then altered, and all three are
 * decoded through ReadLogin.
 */
#include "protocol/wire/client_messages.h"

#include "protocol/wire/codec.h"
#include "protocol/wire/codepage.h"

#include <algorithm>

namespace vantrel::wire {

using codec::Is;
using codec::Reader;
using codec::Start;
using codec::WriteCards;

Frame Encode(const PlayCards& m) {
    namespace at = layout::play_cards;
    Frame frame = Start(PlayCards::kCommand);
    frame[at::seat] = m.seat;
    frame[at::subCode] = m.subCode;
    // Any sub-code but play sends the header alone, even if the play fields are filled.
    if (m.subCode != sub::play) return frame;
    frame[at::wildCount] = m.wildCount;
    // The count is written as given, not taken from slots. The decoder trusts this byte, so a
    // count of 5 with 3 slots comes back as 5 slots, the last two zero.
    frame[at::cardCount] = m.cardCount;
    frame[at::kind] = m.kind;
    // Without the limit, a slot beyond the twentieth would overwrite the wild cards, which begin
    // at byte 40.
    std::copy_n(m.slots.begin(), std::min(m.slots.size(), at::slotsCapacity),
                frame.begin() + at::slots);
    WriteCards(frame, at::wildCards, m.wildCards, at::wildCardsCapacity);
    return frame;
}

template <> std::optional<PlayCards> Decode<PlayCards>(const Frame& frame) {
    namespace at = layout::play_cards;
    if (!Is(frame, PlayCards::kCommand)) return std::nullopt;
    PlayCards m;
    m.seat = frame[at::seat];
    m.subCode = frame[at::subCode];
    if (m.subCode == sub::pass) return m;
    if (m.subCode != sub::play) return std::nullopt;
    Reader read(frame);
    m.wildCount = frame[at::wildCount];
    m.cardCount = frame[at::cardCount];
    m.kind = frame[at::kind];
    const auto slots = frame.begin() + at::slots;
    // The limit applies to the list only: a count byte of 25 yields 20 slots while cardCount stays
    // 25.
    m.slots.assign(slots, slots + std::min<std::size_t>(m.cardCount, at::slotsCapacity));
    m.wildCards = read.cards(at::wildCards, m.wildCount, at::wildCardsCapacity);
    // Tested once after all the cards, since the reader remembers a fault in any of them.
    if (read.fault()) return std::nullopt;
    return m;
}

Frame Encode(const ReadyOrLeave& m) {
    namespace at = layout::ready_or_leave;
    Frame frame = Start(ReadyOrLeave::kCommand);
    frame[at::seat] = m.seat;
    frame[at::subCode] = m.subCode;
    return frame;
}

template <> std::optional<ReadyOrLeave> Decode<ReadyOrLeave>(const Frame& frame) {
    namespace at = layout::ready_or_leave;
    if (!Is(frame, ReadyOrLeave::kCommand)) return std::nullopt;
    const std::uint8_t subCode = frame[at::subCode];
    // Checked before building the message, so a decoded ReadyOrLeave holds one of these two
    // sub-codes.
    if (subCode != sub::ready && subCode != sub::leave) return std::nullopt;
    return ReadyOrLeave{frame[at::seat], subCode};
}

bool IsValidLogin(const Login& m) {
    namespace at = layout::login;
    // Single-byte text has one byte per character, so size() is also the number of field bytes
    // needed; an account of exactly 16 characters passes.
    return IsSingleByteText(m.account) && IsSingleByteText(m.password) &&
           m.account.size() <= at::accountSize && m.password.size() <= at::passwordSize;
}

Frame Encode(const Login& m) {
    namespace at = layout::login;
    Frame frame = Start(Login::kCommand);
    WriteByteText(frame, at::account, at::accountSize, m.account);
    WriteByteText(frame, at::password, at::passwordSize, m.password);
    return frame;
}

namespace {

// Does not look at the command, so each caller must check it first.
Login ReadLogin(const Frame& frame) {
    namespace at = layout::login;
    return {ReadByteText(frame, at::account, at::accountSize),
            ReadByteText(frame, at::password, at::passwordSize)};
}

} // namespace

template <> std::optional<Login> Decode<Login>(const Frame& frame) {
    if (!Is(frame, Login::kCommand)) return std::nullopt;
    return ReadLogin(frame);
}

void WriteChatText(Frame& frame, std::string_view text) {
    namespace at = layout::chat_send;
    const std::size_t written = WriteGbkText(frame, at::text, at::textEnd, text, at::maxChars);
    // Clears what a longer earlier text may have left in a reused frame. The fill runs past
    // textEnd to the end of the frame and so wipes the echo token too; a token has to be written
    // after this call. With 10 bytes written, it starts at byte 26.
    std::fill(frame.begin() + static_cast<std::ptrdiff_t>(at::text + written), frame.end(), 0);
}

Frame Encode(const ChatSend& m) {
    namespace at = layout::chat_send;
    Frame frame = Start(ChatSend::kCommand);
    frame[at::seat] = m.seat;
    frame[at::target] = m.target;
    WriteChatText(frame, m.text);
    return frame;
}

template <> std::optional<ChatSend> Decode<ChatSend>(const Frame& frame) {
    namespace at = layout::chat_send;
    if (!Is(frame, ChatSend::kCommand)) return std::nullopt;
    return ChatSend{frame[at::seat], frame[at::target], ReadGbkText(frame, at::text, at::textEnd)};
}

Frame Encode(const KeepAlive& m) {
    Frame frame = Start(KeepAlive::kCommand);
    frame[offset::senderSeat] = m.seat;
    return frame;
}

template <> std::optional<KeepAlive> Decode<KeepAlive>(const Frame& frame) {
    if (!Is(frame, KeepAlive::kCommand)) return std::nullopt;
    return KeepAlive{frame[offset::senderSeat]};
}

// Expects a frame already encoded as Login; the account and password bytes stay as they are.
void RewriteAsRejoin(Frame& loginFrame, EchoToken echoToken, std::int32_t rejoinKey) {
    loginFrame[offset::command] = static_cast<std::uint8_t>(ClientCommand::Rejoin);
    WriteEchoToken(loginFrame, echoToken);
    WriteU32(loginFrame, offset::rejoinKey, static_cast<std::uint32_t>(rejoinKey));
}

Frame Encode(const Rejoin& m) {
    Frame frame = Encode(Login{m.account, m.password});
    RewriteAsRejoin(frame, m.echoToken, m.rejoinKey);
    return frame;
}

template <> std::optional<Rejoin> Decode<Rejoin>(const Frame& frame) {
    if (!Is(frame, Rejoin::kCommand)) return std::nullopt;
    const std::optional<std::int32_t> rejoinKey = ReadU32(frame, offset::rejoinKey);
    // A key that cannot be read refuses the whole frame instead of passing on a rejoin with key 0.
    if (!rejoinKey) return std::nullopt;
    Login login = ReadLogin(frame);
    return Rejoin{std::move(login.account), std::move(login.password), ReadEchoToken(frame),
                  *rejoinKey};
}

Frame Encode(const Watch& m) {
    Frame frame = Encode(Login{m.account, m.password});
    frame[offset::command] = static_cast<std::uint8_t>(Watch::kCommand);
    // The table number takes bytes 8 to 11, ahead of the account at byte 16, so the login fields
    // are untouched. A number above 0x7fffffff is written but refused by the decoder.
    WriteU32(frame, layout::login::table, m.table);
    return frame;
}

template <> std::optional<Watch> Decode<Watch>(const Frame& frame) {
    if (!Is(frame, Watch::kCommand)) return std::nullopt;
    const std::optional<std::int32_t> table = ReadU32(frame, layout::login::table);
    if (!table) return std::nullopt;
    Login login = ReadLogin(frame);
    return Watch{std::move(login.account), std::move(login.password),
                 static_cast<std::uint32_t>(*table)};
}

} // namespace vantrel::wire
