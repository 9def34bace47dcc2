/*
 * Applies every click in the sound settings to the shared SoundChannel at once, then redraws the
 * switches from the channel's flags. The dialog holds no copy of the settings, only one mark per
 * row telling whether the row now differs from its state at the last OK or Cancel. OK forgets the
 * marks; Cancel switches the marked rows once more, which works because each switch is its own
 * inverse. The channel sets the table pointer before showing the dialog, and the background row
 * acts on that table.
 */
#include "ui/sound/settings_dialog.h"

#include "ui/sound/sound.h"
#include "ui/widgets/image_catalogue.h"
#include "ui/window/dialog_place.h"
#include "ui/window/main_form.h"

#include <QCoreApplication>
#include <memory>

namespace vantrel::sound {

namespace {

constexpr double kDialogOpacity = 200.0 / 255.0;
constexpr int kWidth = 220;
constexpr int kMargin = 16;
// Without a window frame the dialog carries its title on its first line.
constexpr int kTitleHeight = 24;
// The last row ends at 24 + 16 + 3 * 36 + 26 = 174 and the buttons start at 234 - 16 - 30 = 188,
// so another row would need a taller dialog.
constexpr int kHeight = 210 + kTitleHeight;
constexpr int kCaptionWidth = 100;
constexpr int kRowHeight = 26;
constexpr int kRowStep = 36;
// Each switch stands 20 twips to the right of its caption.
constexpr int kSwitchGap = 20 / ui::kTwipsPerPixel;
constexpr int kButtonWidth = 65;
constexpr int kButtonHeight = 30;

// Entries of the dialog picture table.
enum DialogPicture : std::size_t { kOk = 0, kCancel = 2, kOff = 4, kOn = 5, kBlue = 6, kGreen = 7 };

// The entry is an index into dialogPictureIds, not a resource number, so the enum must keep the
// order of that table.
void SetPicture(QLabel* target, DialogPicture entry) {
    table::loadResourcePicture(static_cast<std::int16_t>(table::dialogPictureIds[entry]), u"GIF",
                               target);
}

} // namespace

VosSet::VosSet(SoundChannel& sound) : sound_(sound) {
    setObjectName(QStringLiteral("VosSet"));
    setWindowTitle(QStringLiteral("音效设置"));
    // Borderless like the other dialogs of the table: OK and Cancel are the ways out.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowOpacity(kDialogOpacity);
    setFixedSize(kWidth, kHeight);
    setStyleSheet(QStringLiteral("QWidget { background: #1d4d2f; color: #fff4c8; }"));
    title_.setText(windowTitle());
    title_.setAlignment(Qt::AlignCenter);
    title_.setGeometry(0, kMargin / 2, kWidth, kTitleHeight);
    const std::array<QString, kSettingRows> titles = {
        QStringLiteral("背景音乐"), QStringLiteral("游戏音效"), QStringLiteral("语音"),
        QStringLiteral("桌面背景")};
    for (int row = 0; row < kSettingRows; ++row) {
        const auto k = std::size_t(row);
        const int top = kTitleHeight + kMargin + row * kRowStep;
        // The public arrays only point at labels the dialog holds as members. These are destroyed
        // before the QWidget base and leave its child list then, so the parent does not delete
        // them a second time.
        Image1[k] = &captions_[k];
        Image1[k]->setParent(this);
        Image1[k]->setText(titles[k]);
        Image1[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Image1[k]->setGeometry(kMargin, top, kCaptionWidth, kRowHeight);
        Command2[k] = &switches_[k];
        Command2[k]->setParent(this);
        Command2[k]->move(kMargin + kCaptionWidth + kSwitchGap, top);
        Command2[k]->setCursor(Qt::PointingHandCursor);
        Command2[k]->onClick = [this, row] { ClickRow(row); };
    }
    Command1 = {&ok_, &cancel_};
    const int buttonsTop = kHeight - kMargin - kButtonHeight;
    // Equal gaps left of, between and right of the buttons: (220 - 130) / 3 = 30, which puts them
    // at x = 30 and x = 125.
    const int spacing = (kWidth - 2 * kButtonWidth) / 3;
    for (std::size_t i = 0; i < Command1.size(); ++i) {
        Command1[i]->setScaledContents(true);
        Command1[i]->setGeometry(spacing + int(i) * (kButtonWidth + spacing), buttonsTop,
                                 kButtonWidth, kButtonHeight);
        Command1[i]->setCursor(Qt::PointingHandCursor);
        SetPicture(Command1[i], i == 0 ? kOk : kCancel);
    }
    ok_.onClick = [this] { ClickOk(); };
    cancel_.onClick = [this] { ClickCancel(); };
    ShowRowPictures();
}

void VosSet::ShowRowPictures() {
    // The order must match rows 0 to 2 of SettingRow, since the index picks the switch.
    const std::array<bool, 3> switches = {sound_.musicOn, sound_.effectsOn, sound_.soundDeviceOn};
    for (std::size_t k = 0; k < switches.size(); ++k)
        SetPicture(Command2[k], switches[k] ? kOn : kOff);
    // The background row shows the table colour in use: green, or blue once switched.
    SetPicture(Command2[kBackgroundRow], sound_.tableBackground ? kBlue : kGreen);
}

// The table background can only change where the table picture is at its full size.
bool VosSet::BackgroundSwitchable() const {
    // The pointer turns null when the table window is destroyed, and the row then refuses clicks.
    return table && table->layoutScaleY == 1.0;
}

// Paints from the flag, so the flag has to be changed first.
void VosSet::PaintTableBackground() const {
    if (!table) return;
    table->Pic1.setPicture(table::windowDrawing(sound_.tableBackground ? QStringLiteral("pic4")
                                                                       : QStringLiteral("pic3")));
}

// Flips one setting and carries out its effect. Calling it twice restores the flag, which Cancel
// depends on.
void VosSet::SwitchRow(int row) {
    switch (row) {
    case kMusicRow:
        sound_.musicOn = !sound_.musicOn;
        if (sound_.musicOn) {
            // The volume comes second because PlaySound may be what opens the device, and
            // SetSoundVolume does nothing without one. The tune restarts from its beginning.
            sound_.PlaySound(sound_.startupTune, true);
            sound_.SetSoundVolume(kFullVolume);
        } else {
            // The channel holds one sound, so this silences whatever is playing, not just the
            // tune.
            sound_.StopSound();
        }
        break;
    case kEffectsRow:
        sound_.effectsOn = !sound_.effectsOn;
        break;
    case kVoicesRow:
        sound_.soundDeviceOn = !sound_.soundDeviceOn;
        break;
    default:
        sound_.tableBackground = !sound_.tableBackground;
        PaintTableBackground();
        break;
    }
}

void VosSet::ClickRow(int row) {
    // A refused click returns before the mark flips, so Cancel has nothing to undo for it.
    if (row == kBackgroundRow && !BackgroundSwitchable()) return;
    pendingMarks_[std::size_t(row)] = !pendingMarks_[std::size_t(row)];
    SwitchRow(row);
    // All rows are redrawn because stopping the music can find the device failed, which also turns
    // the voice flag off.
    ShowRowPictures();
}

void VosSet::ClickOk() {
    hide();
    // Only OK and Cancel clear the marks. Hiding the dialog with the settings button keeps them,
    // so a later Cancel still takes those clicks back.
    pendingMarks_ = {};
}

void VosSet::ClickCancel() {
    hide();
    // With music clicked twice and effects three times, only effects is marked and gets switched
    // back. Undoing a music switch-off starts the tune again.
    for (int row = 0; row < kSettingRows; ++row)
        if (pendingMarks_[std::size_t(row)]) SwitchRow(row);
    pendingMarks_ = {};
    ShowRowPictures();
}

} // namespace vantrel::sound
