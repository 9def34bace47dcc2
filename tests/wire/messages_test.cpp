/*
 * Checks that message structs survive being written into a fixed-size frame and read back, and
 * pins where their bytes lie. Typed tests take one filled-in struct per message through Encode and
 * Decode, so adding a message means adding a Sample and an entry in Payloads. A round trip alone
 * would not notice both directions moving a field together, so further tests compare single bytes
 * or whole frames. The rest damage frames by hand to fix what the decoders refuse, cut short or
 * ignore.
 */
#include "protocol/wire/wire.h"

#include <gtest/gtest.h>
#include <string>

namespace vantrel::wire {
namespace {

// Samples with every field set to something that is not its default.
template <class T> T Sample();

// The count and the list have to agree, here five and five cards, because the decoder takes the
// number of cards from the count. A mismatch would come back as a list of another length and fail
// the comparison.
template <> Deal Sample() {
    return {
        5, {0x00010E04, 0x01000301, 0x02100F08, 0x03000B02, 0x04001104}, "财富加倍", 0, 0x12345678};
}
// Both card lists match their counts, three played and two dealt, for the same reason as in the
// deal.
template <> PlayReport Sample() {
    return {.actor = 4,
            .next = 8,
            .turnKind = sub::newTrick,
            .playedCount = 3,
            .kind = 3,
            .cardsLeft = 9,
            .played = {0x00000504, 0x00000608, 0x07017101},
            .multiplier = 16,
            .stockCount = 7,
            .dealtCount = 2,
            .receivers = 0x0F,
            .dealt = {0x00000A01, 0x00000B02},
            .turnSeconds = 30};
}
// roomAmount has its top bit set on purpose: this field must survive with it, while the fields
// listed in the top-bit test further down are refused. finalScore is 2^53 - 1, the end of the
// range in which a double holds every whole number exactly, so the exact comparison is meaningful.
template <> GameResult Sample() {
    return {.seat = 2,
            .roomAmount = 0x80000001,
            .unit = 1,
            .remainingCount = 2,
            .remaining = {0x00000F01, 0x00011102},
            .subtotalGain = 1,
            .subtotal = 12000,
            .outcome = 1,
            .finalScore = 9007199254740991.0,
            .level = 40,
            .softBombs = 1,
            .hardBombs = 2,
            .rockets = 1,
            .twosLeft = 3,
            .spring = 1,
            .cardsLeft = 2,
            .hardTi = 1,
            .payForAll = 1,
            .payingSeat = 8};
}
// The sub-code decides which fields are read. The last value, 300, comes back only under a
// sub-code that carries it, as tableWait does; with departures it would be ignored and the round
// trip would fail.
template <> TableStatus Sample() {
    return {sub::tableWait, 0x0B, 1, 1, 300};
}
template <> LoginReply Sample() {
    return {sub::loginAccepted, 3, 25, "http://ads.example.org/table?id=7"};
}
// The text mixes Chinese with ASCII because the wire text is GBK, where the former take two bytes
// a character and the latter one.
template <> ChatLine Sample() {
    return {4, 1, 2, 3, 7, "大家好，我是新手 hello!"};
}
// Two values are bound by the layout. The lowest byte of seatValue, 0x04, must equal seat, since
// both live in the same byte of the frame. avatarCode must not be empty, since an empty one reads
// back as "m1".
template <> PlayerInfo Sample() {
    return {.ownSeat = 2,
            .nickname = "小王子",
            .avatarCode = "w12",
            .sex = 1,
            .location = "北京",
            .scorePoints = 1500,
            .credit = 99,
            .coins = 25000,
            .keptAmounts = {1, 2, 3, 4},
            .levelTitle = "赌神",
            .logins = 7,
            .disconnects = 1,
            .wins = 70,
            .losses = 65,
            .account = "bob_01",
            .tag = "会员",
            .ready = 1,
            .voicePart1 = "ab",
            .voicePart2 = "cd",
            .seat = 4,
            .seatValue = 0x030405060704,
            .wealthDoubling = 150};
}
template <> PlayerLeft Sample() {
    return {1, 1, "bob"};
}
template <> ServerNotice Sample() {
    return {"系统维护，请稍后再来！"};
}
template <> ReadyMark Sample() {
    return {sub::ready, "alice"};
}
template <> RejoinReply Sample() {
    return {sub::accepted};
}
template <> OwnCoinsChange Sample() {
    return {1, 5000};
}
template <> OtherCoinsChange Sample() {
    return {0, 123456789, "张三abc"};
}
// The top byte of the wild card, 0x0D, is 13, the last of the three slots, so the card names the
// slot it was played from. wildCount and cardCount match the lengths of their lists.
template <> PlayCards Sample() {
    return {.seat = 1,
            .subCode = sub::play,
            .wildCount = 1,
            .cardCount = 3,
            .kind = 3,
            .slots = {4, 9, 13},
            .wildCards = {0x0D011171}};
}
template <> ReadyOrLeave Sample() {
    return {8, sub::leave};
}
template <> Login Sample() {
    return {"bob_01", "s3cret!"};
}
template <> ChatSend Sample() {
    return {2, 8, "你好 there"};
}
template <> KeepAlive Sample() {
    return {4};
}
// 0x7FFFFFFF is the largest key the decoder takes; one more would set the top bit and be refused.
template <> Rejoin Sample() {
    return {"bob_01", "s3cret!", 0x1234, 0x7FFFFFFF};
}
template <> Watch Sample() {
    return {"carol", "pw2", 0x01020304};
}

// Empty, because the typed tests need only a class template to hang their type parameter on.
template <class T> class RoundTrip : public testing::Test {};

using Payloads = testing::Types<Deal, PlayReport, GameResult, TableStatus, LoginReply, ChatLine,
                                PlayerInfo, PlayerLeft, ServerNotice, ReadyMark, RejoinReply,
                                OwnCoinsChange, OtherCoinsChange, PlayCards, ReadyOrLeave, Login,
                                ChatSend, KeepAlive, Rejoin, Watch>;
TYPED_TEST_SUITE(RoundTrip, Payloads);

// The result of Decode is an optional, and an empty one never equals a struct, so a refused frame
// fails here as surely as a wrong field does.
TYPED_TEST(RoundTrip, EncodeThenDecodeGivesTheSameStruct) {
    const TypeParam sample = Sample<TypeParam>();
    const Frame frame = Encode(sample);
    EXPECT_EQ(frame[offset::command], static_cast<std::uint8_t>(TypeParam::kCommand));
    EXPECT_EQ(Decode<TypeParam>(frame), sample);
}

// 77 has to stay different from the kCommand of each type in Payloads. A message that took this
// number would decode here and fail the test.
TYPED_TEST(RoundTrip, AnotherCommandDecodesAsNothing) {
    Frame frame = Encode(Sample<TypeParam>());
    frame[offset::command] = 77;
    EXPECT_EQ(Decode<TypeParam>(frame), std::nullopt);
}

// Variants that one sample per type cannot show: a deal with an empty text and its fourth field
// set, where the sample has it the other way round, a pass with no cards, and a table status with
// another sub-code.
TEST(RoundTrip, LaterDealAndPassAndOtherSubCodes) {
    const Deal later{3, {0x00000304, 0x00010E01, 0x00000508}, "", 0x05, 9};
    EXPECT_EQ(Decode<Deal>(Encode(later)), later);
    const PlayCards pass{.seat = 8, .subCode = sub::pass};
    EXPECT_EQ(Decode<PlayCards>(Encode(pass)), pass);
    const TableStatus shortOfCoins{9, 0x05, 0x01, 0, 0};
    EXPECT_EQ(Decode<TableStatus>(Encode(shortOfCoins)), shortOfCoins);
}

// Compares the whole frame, so a stray byte anywhere fails. The account starts at byte 16 and the
// password at byte 32, and what they do not fill stays zero.
TEST(LoginFrame, HasExactlyItsBytes) {
    const Frame frame = Encode(Login{"bob", "pw1"});
    Frame expected{};
    expected[3] = 18;
    expected[16] = 'b', expected[17] = 'o', expected[18] = 'b';
    expected[32] = 'p', expected[33] = 'w', expected[34] = '1';
    EXPECT_EQ(frame, expected);
}

// The limits follow from the layout: the account has bytes 16 to 31, so 16 characters, and the
// password bytes 32 to 259, so 228. Both may fill their area completely, with no zero byte after
// them. Text outside ASCII is refused in either field.
TEST(LoginFrame, AcceptsOnlyWhatFitsUnchanged) {
    EXPECT_TRUE(IsValidLogin({"abcdefghijklmnop", std::string(228, 'p')}));
    EXPECT_FALSE(IsValidLogin({"abcdefghijklmnopq", "pw"}));    // would run into the password
    EXPECT_FALSE(IsValidLogin({"bob", std::string(229, 'p')})); // would run into the token
    EXPECT_FALSE(IsValidLogin({"bób", "pw"}));
    EXPECT_FALSE(IsValidLogin({"bob", "密码"}));
}

// The table number lies low byte first from byte 8, so 0x0107 becomes 0x07, 0x01. All else is
// taken from the login frame, which makes the test fail if the two layouts drift apart.
TEST(WatchFrame, IsTheLoginFrameWithItsCommandAndTheTable) {
    Frame expected = Encode(Login{"bob", "pw1"});
    expected[3] = 30;
    expected[8] = 0x07, expected[9] = 0x01;
    EXPECT_EQ(Encode(Watch{"bob", "pw1", 0x0107}), expected);
}

// A rejoin frame is made in place from a login frame, so the account and password written earlier
// must stay where they are while the command, the token and the key are put in.
TEST(RejoinFrame, RewritesTheLoginFrameAndSendsTheKeyBackByteForByte) {
    Frame frame = Encode(Login{"bob", "pw1"});
    Frame deal = Encode(Deal{});
    // Low byte first this is 0x12345780. The low byte has its own top bit set, which is allowed:
    // only the top bit of the highest byte makes a key a fault. It also shows that this bit does
    // not spill into the bytes above.
    deal[268] = 0x80, deal[269] = 0x57, deal[270] = 0x34, deal[271] = 0x12;
    const std::optional<Deal> received = Decode<Deal>(deal);
    // Stops the test here if nothing was decoded, since the key is read through the optional
    // below.
    ASSERT_TRUE(received);
    RewriteAsRejoin(frame, 0xA1B2, received->rejoinKey);
    EXPECT_EQ(frame[3], 28);
    EXPECT_EQ(frame[16], 'b');
    EXPECT_EQ(frame[32], 'p');
    EXPECT_EQ(frame[260], 0xB2);
    EXPECT_EQ(frame[261], 0xA1);
    EXPECT_EQ(frame[268], 0x80);
    EXPECT_EQ(frame[269], 0x57);
    EXPECT_EQ(frame[270], 0x34);
    EXPECT_EQ(frame[271], 0x12);
}

// Takes valid frames and sets bit 31 of one field in each. The fields are little-endian, so that
// bit is the 0x80 of the byte with the highest offset: the rejoin key lies in bytes 268 to 271 and
// its topByte is 271.
TEST(Decoders, A32BitFieldWithItsTopBitSetIsAFault) {
    struct Row {
        const char* name;
        Frame frame;
        std::size_t topByte;
    };
    // Rows are copied, not referenced, because the loop changes the frame and the elements of an
    // initializer list are const.
    for (Row row : {Row{"DealRejoinKey", Encode(Sample<Deal>()), 271},
                    Row{"DealCard", Encode(Sample<Deal>()), 19},
                    Row{"PlayReportMultiplier", Encode(Sample<PlayReport>()), 71},
                    Row{"PlayReportDealtCard", Encode(Sample<PlayReport>()), 91},
                    Row{"PlayerInfoWealth", Encode(Sample<PlayerInfo>()), 237},
                    Row{"PlayerInfoLosses", Encode(Sample<PlayerInfo>()), 167},
                    Row{"GameResultCard", Encode(Sample<GameResult>()), 20},
                    Row{"TableWaitWealth", Encode(Sample<TableStatus>()), 19},
                    Row{"PlayCardsWild", Encode(Sample<PlayCards>()), 43},
                    Row{"RejoinKey", Encode(Sample<Rejoin>()), 271},
                    Row{"WatchTable", Encode(Sample<Watch>()), 11}}) {
        row.frame[row.topByte] |= 0x80;
        const std::uint8_t command = row.frame[offset::command];
        // The frame's own command picks the decoder. A row for a further message needs its own arm
        // here: it would otherwise reach the Rejoin decoder, which refuses foreign commands, and
        // the row would pass without its field being looked at.
        const bool decoded = command == 1    ? Decode<Deal>(row.frame).has_value()
                             : command == 6  ? Decode<PlayReport>(row.frame).has_value()
                             : command == 20 ? Decode<PlayerInfo>(row.frame).has_value()
                             : command == 9  ? Decode<GameResult>(row.frame).has_value()
                             : command == 16 ? Decode<TableStatus>(row.frame).has_value()
                             : command == 7  ? Decode<PlayCards>(row.frame).has_value()
                             : command == 30 ? Decode<Watch>(row.frame).has_value()
                                             : Decode<Rejoin>(row.frame).has_value();
        EXPECT_FALSE(decoded) << row.name;
    }
}

TEST(Decoders, ReadOnlyTheFieldsOfTheSubCode) {
    // Departures carry no wealth value, so whatever lies there is no fault.
    Frame frame = Encode(TableStatus{sub::departures, 0x0B, 0, 0, 0});
    // This is the top byte of the value that tableWait reads, and the very change that is a fault
    // under that sub-code.
    frame[19] = 0xFF;
    EXPECT_EQ(Decode<TableStatus>(frame), (TableStatus{sub::departures, 0x0B, 0, 0, 0}));
    // A pass ignores the play fields; an unknown sub-code is refused.
    Frame pass = Encode(PlayCards{.seat = 2,
                                  .subCode = sub::play,
                                  .wildCount = 1,
                                  .cardCount = 1,
                                  .slots = {3},
                                  .wildCards = {0x03000000}});
    // Encoded as a play first so that the counts, the slot and the card are really in the frame;
    // only then does the sub-code byte turn it into a pass.
    pass[15] = sub::pass;
    EXPECT_EQ(Decode<PlayCards>(pass), (PlayCards{.seat = 2, .subCode = sub::pass}));
    pass[15] = 3;
    EXPECT_EQ(Decode<PlayCards>(pass), std::nullopt);
    // Encode writes the unknown sub-code 5 without complaint; refusing it is the decoder's part.
    EXPECT_EQ(Decode<ReadyOrLeave>(Encode(ReadyOrLeave{1, 5})), std::nullopt);
}

// The count is reported as it was sent, but the list stops at what its area holds. Multiplier and
// turnSeconds are compared as well, to show that an overlong list does not run over the fields
// that follow.
TEST(Decoders, ReadCardsUpToTheCapacityOfTheirArea) {
    PlayReport report = Sample<PlayReport>();
    report.playedCount = 14;
    report.played.assign(14, 0x00000504);
    // Far more than the two cards in the list, so here the count alone asks for too much.
    report.dealtCount = 200;
    const std::optional<PlayReport> decoded = Decode<PlayReport>(Encode(report));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->playedCount, 14);
    EXPECT_EQ(decoded->played.size(), layout::play_report::playedCapacity);
    EXPECT_EQ(decoded->multiplier, report.multiplier);
    EXPECT_EQ(decoded->dealt.size(), layout::play_report::dealtCapacity);
    EXPECT_EQ(decoded->turnSeconds, report.turnSeconds);

    // 255 is the most a one-byte count can say.
    Frame result = Encode(GameResult{.remainingCount = 255});
    EXPECT_EQ(Decode<GameResult>(result)->remaining.size(), 14u);
    Frame deal = Encode(Deal{.cardsPerSeat = 255});
    EXPECT_EQ(Decode<Deal>(deal)->cards.size(), layout::deal::dealtCardsCapacity);
}

TEST(PlayerInfoDecoder, EmptyAvatarCodeReadsAsM1) {
    PlayerInfo info = Sample<PlayerInfo>();
    info.avatarCode.clear();
    EXPECT_EQ(Decode<PlayerInfo>(Encode(info))->avatarCode, "m1");
}

// The nickname has bytes 16 to 47. 0xD5 opens a two-byte GBK character, but its second byte would
// belong to the next field, so the decoder must not fetch it and gives the replacement character
// U+FFFD, EF BF BD in UTF-8.
TEST(PlayerInfoDecoder, NicknameLeadByteAtItsLastByteIsACharacterOfItsOwn) {
    Frame frame = Encode(Sample<PlayerInfo>());
    std::fill(frame.begin() + 16, frame.begin() + 47, 'a');
    frame[47] = 0xD5;
    EXPECT_EQ(Decode<PlayerInfo>(frame)->nickname, std::string(31, 'a') + "\xEF\xBF\xBD");
}

// On encoding, seat wins the shared byte: 0x0100 has 0x00 there, 0x24 takes its place, and
// seatValue reads back as 0x0124. Callers that set both must keep them in step.
TEST(PlayerInfoDecoder, ByteOf226IsTheSeatAndTheLowestByteOfSeatValue) {
    Frame frame = Encode(PlayerInfo{.seat = 0x24, .seatValue = 0x0100});
    EXPECT_EQ(frame[226], 0x24);
    EXPECT_EQ(frame[227], 0x01);
    const std::optional<PlayerInfo> info = Decode<PlayerInfo>(frame);
    EXPECT_EQ(info->seat, 0x24);
    EXPECT_EQ(info->seatValue, 0x0124);
}

// With byte 8 set to 1, the first byte of the account is stored one too high, so 'b' reads as 'a';
// with 0 it is read as it stands.
TEST(PlayerLeftDecoder, LowersARaisedFirstByte) {
    Frame frame = Encode(PlayerLeft{});
    frame[8] = 1;
    frame[16] = 'b', frame[17] = 'o', frame[18] = 'b';
    EXPECT_EQ(Decode<PlayerLeft>(frame)->account, "aob");
    frame[8] = 0;
    EXPECT_EQ(Decode<PlayerLeft>(frame)->account, "bob");
    // Raised zero would be -1: no name at all, which matches no seat.
    frame[8] = 1;
    frame[16] = 0;
    EXPECT_EQ(Decode<PlayerLeft>(frame)->account, "");
    // One lowered gives zero, which ends the text at once, although "ob" still follows in the
    // frame.
    frame[16] = 1;
    EXPECT_EQ(Decode<PlayerLeft>(frame)->account, "");
}

// The one frame holds both byte orders. 0x01020304 starts with its high byte at byte 8, while
// 0x0A0B starts with its low byte at byte 74, so neither field can be moved to the other's reader.
TEST(GameResultLayout, RoomAmountIsBigEndianAndMagnitudesLittleEndian) {
    const Frame frame = Encode(GameResult{.roomAmount = 0x01020304, .subtotal = 0x0A0B});
    EXPECT_EQ(frame[8], 0x01);
    EXPECT_EQ(frame[11], 0x04);
    EXPECT_EQ(frame[74], 0x0B);
    EXPECT_EQ(frame[75], 0x0A);
}

TEST(PlayCardsLayout, MatchesAPlayOfTwoNaturalsAndAWildJoker) {
    // Natural 5 (slot 3), natural 6 (slot 7) and a wild small joker (slot 11) read as 5-6-7.
    const PlayCards play{.seat = 2,
                         .subCode = sub::play,
                         .wildCount = 1,
                         .cardCount = 3,
                         .kind = 3,
                         .slots = {3, 7, 11},
                         .wildCards = {0x0B011074}};
    const Frame frame = Encode(play);
    EXPECT_EQ(frame[6], 2);
    EXPECT_EQ(frame[15], 2);
    EXPECT_EQ((std::array{frame[16], frame[17], frame[18], frame[19]}),
              (std::array<std::uint8_t, 4>{1, 3, 3, 0}));
    EXPECT_EQ((std::array{frame[20], frame[21], frame[22], frame[23]}),
              (std::array<std::uint8_t, 4>{3, 7, 11, 0}));
    // 0x0B011074 low byte first. The lowest byte is 0x74, the rank 7 it stands in for times 16
    // plus 4, and the highest is slot 11.
    EXPECT_EQ((std::array{frame[40], frame[41], frame[42], frame[43]}),
              (std::array<std::uint8_t, 4>{7 * 16 + 4, 16, 0x01, 0x0B}));
}

// The limit counts characters, not bytes. A hundred two-byte characters fill bytes 16 to 215
// exactly, and the last one starts at 16 + 99 * 2 = 214.
TEST(ChatText, KeepsTheFirstHundredCharactersAndZeroesTheRest) {
    std::string hundredWide;
    for (int i = 0; i < 101; ++i)
        hundredWide += "好";
    Frame frame{};
    // A frame full of 0xEE shows which bytes the writer touches; with a zeroed frame the check of
    // the tail would prove nothing.
    frame.fill(0xEE);
    WriteChatText(frame, hundredWide);
    EXPECT_EQ(ReadGbkText(frame, 16, 216).size(), 100 * std::string("好").size());
    EXPECT_EQ(frame[214], 0xBA);
    EXPECT_EQ(frame[215], 0xC3);
    for (std::size_t i = 216; i < kFrameSize; ++i)
        EXPECT_EQ(frame[i], 0) << i;
    EXPECT_EQ(frame[15], 0xEE); // the header is not the text's

    // 101 single-byte characters would fit in the area, yet the last is dropped: the text ends at
    // byte 115 and byte 116 is zero.
    const Frame ascii = Encode(ChatSend{1, 0, std::string(101, 'x')});
    EXPECT_EQ(Decode<ChatSend>(ascii)->text, std::string(100, 'x'));
    EXPECT_EQ(ascii[116], 0);
}

// Failed comparisons print these forms. Cards appear in hex without leading zeros, so 0x00010E04
// shows as 0x10e04, and the password of a login must not appear.
TEST(PrintableForm, ShowsTheCommandAndItsFields) {
    EXPECT_EQ(testing::PrintToString(Sample<ReadyMark>()), "ReadyMark{ready=1, account=\"alice\"}");
    const std::string deal = testing::PrintToString(Sample<Deal>());
    EXPECT_NE(deal.find("Deal{cardsPerSeat=5, cards=[0x10e04 0x1000301"), std::string::npos)
        << deal;
    EXPECT_EQ(testing::PrintToString(Sample<Login>()).find("s3cret"), std::string::npos);
}

} // namespace
} // namespace vantrel::wire
