// Payload layouts of the commands the client sends. The client encodes them; the reference
// server decodes them with the same code. The rules of server_messages.h hold here too; byte 6
// of every client frame but Login and Rejoin is the sender's own seat code.
#pragma once

#include "protocol/wire/commands.h"
#include "protocol/wire/fields.h"
#include "protocol/wire/frame.h"
#include "protocol/wire/server_messages.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::wire {

namespace layout::play_cards {
inline constexpr std::size_t seat = offset::senderSeat;
inline constexpr std::size_t subCode = offset::subCode;
inline constexpr std::size_t wildCount = 16;
inline constexpr std::size_t cardCount = 17;
inline constexpr std::size_t kind = 18;
inline constexpr std::size_t slots = 20;
inline constexpr std::size_t slotsCapacity = 20; // up to the wild records
inline constexpr std::size_t wildCards = 40;
inline constexpr std::size_t wildCardsCapacity = 55; // up to the echo token
} // namespace layout::play_cards

// A pass carries the header alone: its decoder leaves every play field empty.
struct PlayCards {
    static constexpr ClientCommand kCommand = ClientCommand::PlayCards;
    std::uint8_t seat = 0;
    std::uint8_t subCode = sub::pass; // sub::pass or sub::play
    std::uint8_t wildCount = 0;
    std::uint8_t cardCount = 0;
    std::uint8_t kind = 0;             // combination kind of the chosen reading
    std::vector<std::uint8_t> slots{}; // per card of the reading: the server slot, low four bits
    // Per wild card: its code with the rank it stands for in the high four bits of byte 0.
    std::vector<CardWord> wildCards{};

    bool operator==(const PlayCards&) const = default;
    template <class V> void visit(V&& v) const {
        v("seat", seat), v("subCode", subCode), v("wildCount", wildCount);
        v("cardCount", cardCount), v("kind", kind), v("slots", slots);
        v("wildCards", wildCards);
    }
};
Frame Encode(const PlayCards& message);
// Nothing also for a sub-code that is neither pass nor play.
template <> std::optional<PlayCards> Decode<PlayCards>(const Frame& frame);

namespace layout::ready_or_leave {
inline constexpr std::size_t seat = offset::senderSeat;
inline constexpr std::size_t subCode = offset::subCode;
} // namespace layout::ready_or_leave

struct ReadyOrLeave {
    static constexpr ClientCommand kCommand = ClientCommand::ReadyOrLeave;
    std::uint8_t seat = 0;
    std::uint8_t subCode = sub::ready; // sub::ready or sub::leave

    bool operator==(const ReadyOrLeave&) const = default;
    template <class V> void visit(V&& v) const { v("seat", seat), v("subCode", subCode); }
};
Frame Encode(const ReadyOrLeave& message);
// Nothing also for a sub-code that is neither ready nor leave.
template <> std::optional<ReadyOrLeave> Decode<ReadyOrLeave>(const Frame& frame);

namespace layout::login {
inline constexpr std::size_t account = 16;
inline constexpr std::size_t accountSize = 16;
inline constexpr std::size_t password = 32;
inline constexpr std::size_t passwordSize = 228; // up to the echo token
inline constexpr std::size_t table = 8;          // Watch only: the table's number, 32-bit
} // namespace layout::login

struct Login {
    static constexpr ClientCommand kCommand = ClientCommand::Login;
    std::string account{};
    std::string password{};

    bool operator==(const Login&) const = default;
    template <class V> void visit(V&& v) const { v("account", account), v("password", "(hidden)"); }
};
// True when both texts fit their fields and every character has a single-byte code, that is,
// when Encode writes them unchanged. Start-up refuses a launch line that fails this.
bool IsValidLogin(const Login& message);
Frame Encode(const Login& message);
template <> std::optional<Login> Decode<Login>(const Frame& frame);

namespace layout::chat_send {
inline constexpr std::size_t seat = offset::senderSeat;
inline constexpr std::size_t target = 11;
inline constexpr std::size_t text = 16;
inline constexpr std::size_t textEnd = 216;
inline constexpr std::size_t maxChars = 100;
} // namespace layout::chat_send

struct ChatSend {
    static constexpr ClientCommand kCommand = ClientCommand::ChatSend;
    std::uint8_t seat = 0;
    std::uint8_t target = 0; // 0 = the whole table
    std::string text{};      // at most 100 characters are sent

    bool operator==(const ChatSend&) const = default;
    template <class V> void visit(V&& v) const {
        v("seat", seat), v("target", target), v("text", text);
    }
};
// The chat step of the send queue: the text's first 100 characters from byte 16, every byte
// after them up to the end of the frame zero.
void WriteChatText(Frame& frame, std::string_view text);
Frame Encode(const ChatSend& message);
template <> std::optional<ChatSend> Decode<ChatSend>(const Frame& frame);

struct KeepAlive {
    static constexpr ClientCommand kCommand = ClientCommand::KeepAlive;
    std::uint8_t seat = 0;

    bool operator==(const KeepAlive&) const = default;
    template <class V> void visit(V&& v) const { v("seat", seat); }
};
Frame Encode(const KeepAlive& message);
template <> std::optional<KeepAlive> Decode<KeepAlive>(const Frame& frame);

// The login frame turned into a rejoin frame: account and password as Login wrote them.
struct Rejoin {
    static constexpr ClientCommand kCommand = ClientCommand::Rejoin;
    std::string account{};
    std::string password{};
    EchoToken echoToken = 0;
    std::int32_t rejoinKey = 0;

    bool operator==(const Rejoin&) const = default;
    template <class V> void visit(V&& v) const {
        v("account", account), v("password", "(hidden)"), v("echoToken", echoToken);
        v("rejoinKey", rejoinKey);
    }
};
// Rewrites the login frame in place: command 28, the echo token and the rejoin key.
void RewriteAsRejoin(Frame& loginFrame, EchoToken echoToken, std::int32_t rejoinKey);
Frame Encode(const Rejoin& message);
template <> std::optional<Rejoin> Decode<Rejoin>(const Frame& frame);

// A spectator logs in with its account and password, as a player does, and names the table it
// watches. A server that does not know the command ignores it, so no such server ever seats a
// spectator by mistake. The server answers with LoginReply and then shows it the table.
struct Watch {
    static constexpr ClientCommand kCommand = ClientCommand::Watch;
    std::string account{};
    std::string password{};
    std::uint32_t table = 0; // the table's number in its room; at most 0x7fffffff

    bool operator==(const Watch&) const = default;
    template <class V> void visit(V&& v) const {
        v("account", account), v("password", "(hidden)"), v("table", table);
    }
};
Frame Encode(const Watch& message);
// Nothing also for a table number of 0x80000000 or more.
template <> std::optional<Watch> Decode<Watch>(const Frame& frame);

} // namespace vantrel::wire
