// The sound settings dialog VosSet: four rows, each switching one setting at once (music,
// effects, voices, table background), and OK, which keeps the changes, or Cancel, which switches
// back every row clicked an odd number of times since the last OK or Cancel.
#pragma once

#include "ui/sound/sound.h"
#include "ui/widgets/click_label.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <array>

namespace vantrel::ui {
class MainForm;
}

namespace vantrel::sound {

inline constexpr int kSettingRows = 4;
enum SettingRow : int { kMusicRow = 0, kEffectsRow = 1, kVoicesRow = 2, kBackgroundRow = 3 };

class VosSet : public QWidget {
public:
    explicit VosSet(SoundChannel& sound);

    std::array<QLabel*, kSettingRows> Image1{};              // the row captions
    std::array<table::ClickLabel*, kSettingRows> Command2{}; // the row switches
    std::array<table::ClickLabel*, 2> Command1{};            // OK, Cancel

    // The switch pictures as the flags stand.
    void ShowRowPictures();

    // The table window the dialog was last opened over: its background is the one switched.
    QPointer<ui::MainForm> table;

private:
    // The table background can only change where the table picture is at its full size.
    bool BackgroundSwitchable() const;
    void PaintTableBackground() const;
    void SwitchRow(int row);
    void ClickRow(int row);
    void ClickOk();
    void ClickCancel();

    SoundChannel& sound_;
    // A row's mark flips at every click, so Cancel knows which rows to switch back.
    std::array<bool, kSettingRows> pendingMarks_{};
    QLabel title_{this};
    std::array<QLabel, kSettingRows> captions_;
    std::array<table::ClickLabel, kSettingRows> switches_;
    table::ClickLabel ok_{this};
    table::ClickLabel cancel_{this};
};

} // namespace vantrel::sound
