// What the channel plays for a sequence of events, under each setting of the three flags.
#include "app/app.h"
#include "app/table_client.h"
#include "game/table_state.h"
#include "protocol/wire/commands.h"
#include "protocol/wire/server_messages.h"
#include "rules/card.h"
#include "sound_fixture.h"
#include "support.h"
#include "ui/table/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <gmock/gmock.h>

namespace vantrel::testing {
namespace {

// Processes events long enough for TimerMusic (500 ms) to fire.
void PastTimerMusic() {
    // The timer fires from the event loop, so sleeping would not do. The 200 ms on top of its 500
    // leave room for a late start.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 700)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The own seat shows a play of this combination kind; the player has a voice.
void OwnPlayShown(int kind) {
    // The two voice parts and the sex give the start v111 of the file v111007 that the rocket case
    // expects.
    game::PlayerRecord player;
    player.voicePart1 = "1";
    player.voicePart2 = "1";
    player.sex = 1;
    vantrel::app::tablePresentation->showPlay(0, kind, {rules::makeCard(9, 8)}, 4, player);
}

// Encodes the message and hands the client the bytes, so it takes the same way in as a frame from
// the server.
template <class Message> void Receive(const Message& message) {
    vantrel::app::tableClient->frameReceived(wire::Encode(message));
}

// The own turn of two seconds comes.
void OwnTurnOfTwoSeconds() {
    wire::LoginReply login;
    login.result = wire::sub::loginAccepted;
    Receive(login);
    wire::PlayerInfo own;
    own.ownSeat = 2;
    // The same number in seat and ownSeat makes this the record of the player at this client; the
    // report below gives the turn to that seat.
    own.seat = 2;
    own.account = "tester";
    Receive(own);
    wire::Deal deal;
    deal.cardsPerSeat = wire::layout::deal::firstDeal;
    deal.cards = {rules::makeCard(9, 8)};
    Receive(deal);
    wire::PlayReport turn;
    turn.actor = 2;
    turn.next = 2;
    turn.turnKind = wire::sub::firstPlay;
    // Kept short, so the last second comes soon.
    turn.turnSeconds = 2;
    Receive(turn);
}

// The turn clock runs into its last second, when it turns red.
void TurnClockTurnsRed() {
    ASSERT_TRUE(WaitFor(
        [] { return vantrel::app::tablePresentation->Number->text() == QStringLiteral("1"); }));
}

// Cases fill these by position: voices, effects, music. {false, true, true} is the case with the
// voices off.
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
    // The complete log in order; an empty one means silence.
    Log expected;
    std::function<void()> before = [] {}; // what the table goes through first, unrecorded
};

const Case kCases[] = {
    {"OrdinaryPlayClicks", kAllOn, [] { OwnPlayShown(5); }, {"play qmxpa/sys070.wav", "volume 0"}},
    {"OrdinaryPlayIsSilentWithEffectsOff", {true, false, true}, [] { OwnPlayShown(5); }, {}},
    {"RocketSpeaksThenItsEffectFollows",
     kAllOn,
     [] {
         OwnPlayShown(12);
         PastTimerMusic();
     },
     {"play qmxpa/v111007.wav", "volume 0", "play qmxpa/sys060.wav", "volume 0"}},
    {"RocketIsSilentWithVoicesOff",
     {false, true, true},
     [] {
         // Waits past the timer although nothing is expected, or an effect that comes late would
         // go unnoticed.
         OwnPlayShown(12);
         PastTimerMusic();
     },
     {}},
    {"RocketIsSilentWithEffectsOff",
     {true, false, true},
     [] {
         OwnPlayShown(12);
         PastTimerMusic();
     },
     {}},
    {"WarningTickSoundsWithEffectsOff",
     {true, false, false},
     TurnClockTurnsRed,
     {"play music/tishi.wav", "volume 0"},
     OwnTurnOfTwoSeconds},
    {"WarningTickIsSilentWithVoicesOff",
     {false, true, true},
     TurnClockTurnsRed,
     {},
     OwnTurnOfTwoSeconds},
    {"VolumeScaleRunsFrom30DecibelsDownToFull",
     kAllOn,
     [] {
         // The scale is the volume minus 3000: 3000 gives 0, 1500 gives -1500 and 0 gives -3000.
         // The values 3001 and -1 lie outside it and must not reach the device, hence three
         // entries for five calls.
         for (const int volume : {3000, 1500, 0, 3001, -1})
             vantrel::app::Sound().SetSoundVolume(volume);
     },
     {"volume 0", "volume -1500", "volume -3000"}},
};

// Found by GoogleTest through the argument's type; failures then show the case's name instead of
// its raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ChannelTest : public SoundTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ChannelTest, PlaysWhatTheFlagsAllow) {
    const Case& c = GetParam();
    // The flags are set before the preparation runs, so it already happens under the settings of
    // the case.
    vantrel::app::Sound().soundDeviceOn = c.flags.device;
    vantrel::app::Sound().effectsOn = c.flags.effects;
    vantrel::app::Sound().musicOn = c.flags.music;
    c.before();
    // Drops the sounds of the start-up and of the preparation; only those of the events are
    // compared.
    Take();
    c.events();
    EXPECT_EQ(Take(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Events, ChannelTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundTest, StartUpTurnsEverythingOnAndLoopsTheTuneOnceTheTableIsDrawn) {
    EXPECT_TRUE(vantrel::app::Sound().soundDeviceOn);
    EXPECT_TRUE(vantrel::app::Sound().effectsOn);
    EXPECT_TRUE(vantrel::app::Sound().musicOn);
    EXPECT_FALSE(vantrel::app::Sound().tableBackground);
    EXPECT_EQ(Take(), (Log{"stop", "play music/majiang.wav loop", "volume 0"}));
}

TEST_F(SoundTest, AFailingDeviceTurnsTheVoicesOffButEffectsAreStillAttempted) {
    // The flag is not cleared by this line but by the failure of the next call to the device.
    failing_ = true;
    vantrel::app::Sound().SetSoundVolume(sound::kFullVolume);
    EXPECT_FALSE(vantrel::app::Sound().soundDeviceOn);
    Take();
    OwnPlayShown(11);
    // The clock needs a running turn before it can turn red. The Take below then leaves only the
    // sound of the last second to be compared.
    OwnTurnOfTwoSeconds();
    Take();
    TurnClockTurnsRed();
    EXPECT_EQ(Take(), Log{}) << "the sounds that need the device flag are skipped";
    // The device still fails, but the attempt is logged, which shows that this sound does not
    // depend on the device flag.
    OwnPlayShown(5);
    EXPECT_EQ(Take(), (Log{"play qmxpa/sys070.wav", "volume 0"}));
}

// Says on the error output what it is asked, for a child process that ends before its log can
// be read.
class TellingDevice : public sound::SoundDevice {
public:
    // Reports success, as a failure would turn the voices off and spoil the case that needs them
    // on.
    bool Play(const QString& path, bool) override {
        std::fprintf(stderr, "play %s\n", qPrintable(path));
        return true;
    }
    bool Stop() override {
        std::fputs("stop\n", stderr);
        return true;
    }
    bool SetVolume(int) override { return true; }
};

TEST_F(SoundTest, ClosingTheTableStopsTheSoundOnlyWithVoicesOn) {
    // In this style the child process runs the test program anew instead of going on from a copy
    // of this one, which matters when threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool voices : {true, false}) {
        SCOPED_TRACE(voices);
        const auto close = [voices] {
            // Installed inside the closure, so the replacement happens in the child that is about
            // to exit.
            vantrel::app::Sound().InstallDevice(std::make_unique<TellingDevice>());
            vantrel::app::Sound().soundDeviceOn = voices;
            app::TableWindowHost{}.windowClosed();
        };
        // The type is spelled out so that both branches of the choice below can become the same
        // matcher.
        const ::testing::Matcher<const std::string&> stopped = ::testing::HasSubstr("stop");
        EXPECT_EXIT(close(), ::testing::ExitedWithCode(app::kExitNormal),
                    voices ? stopped : ::testing::Not(stopped));
    }
}

TEST(VoiceKey, ServerTextsCannotLeaveTheVoiceFolder) {
    game::PlayerRecord player;
    player.voicePart1 = "../..";
    // The length 4 covers a, the backslash, b and the control character.
    player.voicePart2 = std::string("a\\b\x01", 4);
    player.sex = 7;
    player.voiceVariant = 12;
    // Slash, backslash and control character each become an underscore while the dots stay;
    // without a separator they cannot lead to another folder. Sex 7 and variant 12 make the ending
    // 712.
    EXPECT_EQ(sound::VoiceKey(player), QStringLiteral("v.._..a_b_712"));
}

TEST(LinearVolume, FollowsTheDecibelScale) {
    struct Row {
        int hundredths;
        double linear;
    };
    // The factor is 10 to the power of hundredths / 2000: -2000 gives 0.1, and -600 gives 10 to
    // the power of -0.3, about 0.50119.
    for (const Row& row : {Row{0, 1.0}, Row{-600, 0.50119}, Row{-2000, 0.1}, Row{-3000, 0.031623}})
        EXPECT_NEAR(sound::LinearVolume(row.hundredths), row.linear, 1e-4) << row.hundredths;
}

} // namespace
} // namespace vantrel::testing
