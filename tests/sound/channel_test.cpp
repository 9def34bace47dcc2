// What the channel plays for a sequence of events, under each setting of the three flags.
#include "sound_fixture.h"

#include "app/forward.h"
#include "protocol/table_state.h"
#include "protocol/wire/server_messages.h"
#include "table/play_display.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace vantrel::testing {
namespace {

using protocol::table;

// Processes events long enough for TimerMusic (500 ms) to fire.
void PastTimerMusic() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 700)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The own seat shows a play of this combination kind.
void OwnPlayShown(int kind) {
    wire::Frame frame{};
    frame[wire::layout::play_report::actor] = protocol::ownSeatCode();
    frame[wire::layout::play_report::kind] = static_cast<std::uint8_t>(kind);
    frame[wire::layout::play_report::playedCount] = 1;
    table::showPlay(frame);
}

struct Flags {
    bool device;
    bool effects;
    bool music;
};
constexpr Flags kAllOn{true, true, true};

struct Case {
    const char* name;
    Flags flags;
    std::function<void()> events;
    Log expected;
};

const Case kCases[] = {
    {"OrdinaryPlayClicks", kAllOn, [] { OwnPlayShown(5); }, {"play qmxpa/sys070.wav", "volume 0"}},
    {"OrdinaryPlayIsSilentWithEffectsOff", {true, false, true}, [] { OwnPlayShown(5); }, {}},
    {"RocketSpeaksThenItsEffectFollows", kAllOn,
     [] {
         OwnPlayShown(12);
         PastTimerMusic();
     },
     {"play qmxpa/v111007.wav", "volume 0", "play qmxpa/sys060.wav", "volume 0"}},
    {"RocketIsSilentWithVoicesOff", {false, true, true},
     [] {
         OwnPlayShown(12);
         PastTimerMusic();
     },
     {}},
    {"RocketIsSilentWithEffectsOff", {true, false, true},
     [] {
         OwnPlayShown(12);
         PastTimerMusic();
     },
     {}},
    {"WarningTickSoundsWithEffectsOff", {true, false, false},
     [] { app::forward::PlayWarningSound(); },
     {"play music/tishi.wav", "volume 0"}},
    {"WarningTickIsSilentWithVoicesOff", {false, true, true}, [] { app::forward::PlayWarningSound(); }, {}},
    {"UnloadStopsTheSoundWithVoicesOn", kAllOn, [] { app::forward::StopSound(); }, {"stop"}},
    {"UnloadLeavesTheDeviceAloneWithVoicesOff", {false, true, true}, [] { app::forward::StopSound(); }, {}},
    {"VolumeScaleRunsFrom30DecibelsDownToFull", kAllOn,
     [] {
         for (const int volume : {3000, 1500, 0, 3001, -1})
             sound::SetSoundVolume(volume);
     },
     {"volume 0", "volume -1500", "volume -3000"}},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ChannelTest : public SoundTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ChannelTest, PlaysWhatTheFlagsAllow) {
    const Case& c = GetParam();
    table.players[0].voicePart1 = "1";
    table.players[0].voicePart2 = "1";
    table.players[0].sex = 1;
    protocol::SetOwnSeatCode(1);
    sound::soundDeviceOn = c.flags.device;
    sound::effectsOn = c.flags.effects;
    sound::musicOn = c.flags.music;
    Take();
    c.events();
    EXPECT_EQ(Take(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Events, ChannelTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, StartUpTurnsEverythingOnAndLoopsTheTune) {
    EXPECT_TRUE(sound::soundDeviceOn);
    EXPECT_TRUE(sound::effectsOn);
    EXPECT_TRUE(sound::musicOn);
    EXPECT_FALSE(sound::tableBackground);
    EXPECT_EQ(Take(), (Log{"stop", "play music/majiang.wav loop", "volume 0"}));
}

TEST_F(SoundTest, AFailingDeviceTurnsTheVoicesOffButEffectsAreStillAttempted) {
    failing_ = true;
    sound::SetSoundVolume(sound::kFullVolume);
    EXPECT_FALSE(sound::soundDeviceOn);
    Take();
    OwnPlayShown(11);
    app::forward::PlayWarningSound();
    EXPECT_EQ(Take(), Log{}) << "the sounds that need the device flag are skipped";
    OwnPlayShown(5);
    EXPECT_EQ(Take(), (Log{"play qmxpa/sys070.wav", "volume 0"}));
}

TEST(VoiceKey, ServerTextsCannotLeaveTheVoiceFolder) {
    protocol::PlayerRecord player;
    player.voicePart1 = "../..";
    player.voicePart2 = std::string("a\\b\x01", 4);
    player.sex = 7;
    player.voiceVariant = 12;
    EXPECT_EQ(sound::VoiceKey(player), QStringLiteral("v.._..a_b_712"));
}

TEST(LinearVolume, FollowsTheDecibelScale) {
    struct Row {
        int hundredths;
        double linear;
    };
    for (const Row& row : {Row{0, 1.0}, Row{-600, 0.50119}, Row{-2000, 0.1}, Row{-3000, 0.031623}})
        EXPECT_NEAR(sound::LinearVolume(row.hundredths), row.linear, 1e-4) << row.hundredths;
}

} // namespace
} // namespace vantrel::testing
