// Profiles as the clients see them.
#include "table_internal.h"

#include <algorithm>

namespace vantrel::server {

// Turns a seat's stored profile into the frame a client shows for it, with the level spelled out
// as a Chinese numeral title. playerInfoFrame reads the table without changing it and calls
// levelName for that title. Levels are clamped to 1 to 40 and ten has no digit before it: 10 gives
// 第十级, 23 gives 第二十三级, and 40 gives 第四十级 because digit zero is empty.
std::string levelName(int level) {
    static constexpr std::array<std::string_view, 10> digits = {"",   "一", "二", "三", "四",
                                                                "五", "六", "七", "八", "九"};
    level = std::clamp(level, 1, 40);
    std::string numeral;
    if (level >= 20) numeral += digits[static_cast<std::size_t>(level / 10)];
    if (level >= 10) numeral += "十";
    numeral += digits[static_cast<std::size_t>(level % 10)];
    return "第" + numeral + "级";
}

namespace detail {

// The stored flag counts only while the table waits; in any other phase the answer is false.
bool shownReady(const Table& t, int seat) {
    return t.phase == Phase::waiting && t.seats[static_cast<std::size_t>(seat)].ready;
}

// The receiver fills ownSeat alone; all other fields come from the described seat or from ready.
wire::Frame playerInfoFrame(const Table& t, int described, int receiver, bool ready) {
    const Seat& s = t.seats[static_cast<std::size_t>(described)];
    const Profile& p = s.profile;
    wire::PlayerInfo info;
    info.ownSeat = seatCode(receiver);
    info.nickname = p.nickname;
    info.avatarCode = p.avatar;
    info.sex = static_cast<std::uint8_t>(p.sex == 0 ? 0 : 1);
    info.scorePoints = static_cast<double>(p.points);
    info.coins = static_cast<double>(p.coins);
    info.levelTitle = levelName(p.level);
    info.logins = static_cast<std::int32_t>(p.logins);
    info.disconnects = static_cast<std::int32_t>(p.disconnects);
    info.wins = static_cast<std::int32_t>(p.wins);
    info.losses = static_cast<std::int32_t>(p.losses);
    info.account = p.account;
    info.tag = s.kind == SeatKind::bot ? "电脑" : "玩家";
    info.ready = ready ? 1 : 0;
    info.voicePart1 = p.voice1;
    info.voicePart2 = p.voice2;
    info.seat = seatCode(described);
    info.seatValue = seatCode(described);
    info.wealthDoubling = seatWealth(t, described);
    return wire::Encode(info);
}

} // namespace detail
} // namespace vantrel::server
