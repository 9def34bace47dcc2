// The sound settings dialog VosSet: four rows, each switching one setting at once (music,
// effects, voices, table background), and OK, which keeps the changes, or Cancel, which switches
// back every row clicked an odd number of times since the last OK or Cancel.
#pragma once

#include "ui/widgets/click_label.h"

#include <QLabel>
#include <QWidget>
#include <array>

namespace vantrel::sound {

inline constexpr int kSettingRows = 4;
enum SettingRow : int { kMusicRow = 0, kEffectsRow = 1, kVoicesRow = 2, kBackgroundRow = 3 };

class VosSet : public QWidget {
public:
    VosSet();

    std::array<QLabel*, kSettingRows> Image1{};              // the row captions
    std::array<table::ClickLabel*, kSettingRows> Command2{}; // the row switches
    std::array<table::ClickLabel*, 2> Command1{};            // OK, Cancel

    // The switch pictures as the flags stand.
    void ShowRowPictures();

private:
    QLabel title_{this};
    std::array<QLabel, kSettingRows> captions_;
    std::array<table::ClickLabel, kSettingRows> switches_;
    table::ClickLabel ok_{this};
    table::ClickLabel cancel_{this};
};

// The dialog once the settings button has first opened it; null before.
VosSet* SettingsDialog();

// The settings button: hides the dialog when it is visible, otherwise shows it centred over the
// table window (made on first use).
void ToggleSoundSettings();
void HideSoundSettings();

} // namespace vantrel::sound
