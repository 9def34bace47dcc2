// The table window started in this process and connected to a scripted peer, with a game in
// progress and the own turn open: each test deals the own hand and sets the play to beat.
#pragma once

#include <QLabel>
#include <initializer_list>
#include <vector>

#include "client_fixture.h"
#include "rules/rules.h"
#include "sound/sound.h"

namespace vantrel::testing {

inline constexpr std::uint8_t kOwnSeat = 2;

// What the sound channel was asked to play, by file name.
struct RecordingDevice : sound::SoundDevice {
    std::vector<QString>* played;
    explicit RecordingDevice(std::vector<QString>* log) : played(log) {}
    bool Play(const QString& path, bool) override;
    bool Stop() override { return true; }
    bool SetVolume(int) override { return true; }
};

class OwnPlayTest : public ClientTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The own hand in this order, entry j shown by picture j, laid out as after a deal.
    static void Hand(const std::vector<rules::CardCode>& codes);
    static void Raise(std::initializer_list<int> entries);
    static QLabel* Picture(int entry);
    static std::vector<rules::CardCode> HandCodes();
    // The play on the table: `kind` with these ranks.
    static void Table(rules::CombinationKind kind, std::initializer_list<int> ranks);

    // The frames waiting in the send queue, oldest first.
    static std::vector<wire::Frame> Queued();

    std::vector<QString> sounds;
};

// A card as the server deals it: `slot` is its server slot.
rules::CardCode Card(int rank, int suit, int slot, bool wild = false);

inline constexpr int kSpades = 8;
inline constexpr int kHearts = 4;
inline constexpr int kClubs = 2;
inline constexpr int kDiamonds = 1;

}  // namespace vantrel::testing
