// The settings dialog VosSet on the real table window: rows switch at once, OK keeps, Cancel
// switches back the rows clicked an odd number of times.
#include "app/app.h"
#include "sound_fixture.h"
#include "ui/sound/settings_dialog.h"
#include "ui/widgets/image_catalogue.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPicture>

namespace vantrel::testing {
namespace {

// sendEvent delivers synchronously, so the effects of a click can be checked as soon as this
// returns. The held buttons differ between the two events: left during the press, none once it is
// released.
void Click(QWidget* target) {
    const QPointF at(5, 5);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
    }
}

// A control without the property reads as 0, since toInt on an invalid variant gives 0.
int PictureId(const QWidget* control) {
    return control->property("pictureId").toInt();
}

// The table picture is a recorded drawing: the same commands mean the same picture.
QByteArray Commands(const QPicture& drawing) {
    // This constructor copies the bytes, so a result taken before a click stays as it was when the
    // table is painted again.
    return QByteArray(drawing.data(), qsizetype(drawing.size()));
}

QByteArray TablePicture() {
    return Commands(app::mainForm->Pic1.picture());
}

QByteArray WindowPicture(const char* name) {
    return Commands(table::windowDrawing(QString::fromLatin1(name)));
}

class SettingsTest : public SoundTest {
protected:
    // The call is a toggle, so Open may be used only while the dialog is hidden; on a visible one
    // it would hide it and the last check would fail. A failed ASSERT leaves Open but not the test
    // that called it.
    void Open() {
        vantrel::app::Sound().ToggleSoundSettings(*vantrel::app::mainForm);
        ASSERT_NE(vantrel::app::Sound().SettingsDialog(), nullptr);
        ASSERT_TRUE(vantrel::app::Sound().SettingsDialog()->isVisible());
    }
    // Row numbers index Command2 directly. The click goes straight to the control, so it needs no
    // real pointer and no focus.
    void ClickRow(int row) {
        Click(vantrel::app::Sound().SettingsDialog()->Command2[std::size_t(row)]);
    }
    void ClickOk() { Click(vantrel::app::Sound().SettingsDialog()->Command1[0]); }
    void ClickCancel() { Click(vantrel::app::Sound().SettingsDialog()->Command1[1]); }
};

TEST_F(SettingsTest, TheSettingsButtonShowsTheDialogCentredOverTheTableAndHidesIt) {
    Open();
    // The reference is read again after the dialog has been hidden, so hiding must keep the object
    // alive.
    const sound::VosSet& dialog = *vantrel::app::Sound().SettingsDialog();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("音效设置"));
    // Borderless like the other dialogs: no window-manager frame, so no maximise button.
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowTitleHint));
    // The distance is the horizontal plus the vertical offset. Centres are whole pixels, so 2
    // leaves room for one pixel of rounding on each axis.
    EXPECT_LE((dialog.frameGeometry().center() - app::mainForm->frameGeometry().center())
                  .manhattanLength(),
              2);
    // The first three rows share one pair of pictures, index 5 for on and 4 for off. The fourth
    // has its own pair, 7 for the green table and 6 for the blue one.
    for (std::size_t row = 0; row < 3; ++row)
        EXPECT_EQ(PictureId(dialog.Command2[row]), table::dialogPictureIds[5]) << "switched on";
    EXPECT_EQ(PictureId(dialog.Command2[3]), table::dialogPictureIds[7]) << "the green table";
    EXPECT_EQ(dialog.Command1[0]->size(), QSize(65, 30));
    EXPECT_EQ(PictureId(dialog.Command1[0]), table::dialogPictureIds[0]);
    EXPECT_EQ(PictureId(dialog.Command1[1]), table::dialogPictureIds[2]);
    vantrel::app::Sound().ToggleSoundSettings(*vantrel::app::mainForm);
    EXPECT_FALSE(dialog.isVisible());
    Open();
    vantrel::app::Sound().HideSoundSettings();
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SettingsTest, EachRowSwitchesItsFlagAtOnceAndOkKeepsIt) {
    Open();
    ClickRow(sound::kEffectsRow);
    ClickRow(sound::kVoicesRow);
    EXPECT_FALSE(vantrel::app::Sound().effectsOn);
    EXPECT_FALSE(vantrel::app::Sound().soundDeviceOn);
    EXPECT_EQ(PictureId(vantrel::app::Sound().SettingsDialog()->Command2[1]),
              table::dialogPictureIds[4])
        << "switched off";
    ClickOk();
    EXPECT_FALSE(vantrel::app::Sound().SettingsDialog()->isVisible());
    // Opened again, Cancel has nothing to undo: OK kept the changes.
    Open();
    // The picture is read after reopening, which shows that the dialog still reflects the flags
    // that OK kept.
    EXPECT_EQ(PictureId(vantrel::app::Sound().SettingsDialog()->Command2[2]),
              table::dialogPictureIds[4]);
    ClickCancel();
    EXPECT_FALSE(vantrel::app::Sound().effectsOn);
    EXPECT_FALSE(vantrel::app::Sound().soundDeviceOn);
    EXPECT_TRUE(vantrel::app::Sound().musicOn);
}

TEST_F(SettingsTest, CancelSwitchesBackOnlyTheRowsClickedAnOddNumberOfTimes) {
    Open();
    ClickRow(sound::kEffectsRow);
    ClickRow(sound::kVoicesRow);
    // Two clicks take the voices off and on again, so they already have their old value. If Cancel
    // switched back each row that was touched, they would end up off.
    ClickRow(sound::kVoicesRow);
    EXPECT_FALSE(vantrel::app::Sound().effectsOn);
    ClickCancel();
    EXPECT_FALSE(vantrel::app::Sound().SettingsDialog()->isVisible());
    EXPECT_TRUE(vantrel::app::Sound().effectsOn);
    EXPECT_TRUE(vantrel::app::Sound().soundDeviceOn);
    EXPECT_EQ(PictureId(vantrel::app::Sound().SettingsDialog()->Command2[1]),
              table::dialogPictureIds[5]);
}

TEST_F(SettingsTest, MusicOffStopsTheTuneAndOnRestartsItLooped) {
    Open();
    // Drops what start-up and opening recorded, the first "volume 0" among it, so the next Take
    // holds only what the click caused.
    Take();
    ClickRow(sound::kMusicRow);
    EXPECT_FALSE(vantrel::app::Sound().musicOn);
    EXPECT_EQ(Take(), Log{"stop"});
    ClickRow(sound::kMusicRow);
    // The order counts: the tune starts first and its volume is set afterwards. The extra
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(Take(), (Log{"play music/majiang.wav loop", "volume 0"}));
    // Cancel after an even number of clicks changes nothing and plays nothing.
    ClickCancel();
    EXPECT_EQ(Take(), Log{});
    EXPECT_TRUE(vantrel::app::Sound().musicOn);
}

TEST_F(SettingsTest, TheBackgroundRowPaintsTheBlueTableAndCancelPaintsTheGreenOneBack) {
    Open();
    // Fixes the starting point: were the blue table already painted, the comparison after the
    // click would prove nothing.
    ASSERT_EQ(TablePicture(), WindowPicture("pic3"));
    ClickRow(sound::kBackgroundRow);
    EXPECT_TRUE(vantrel::app::Sound().tableBackground);
    EXPECT_EQ(TablePicture(), WindowPicture("pic4"));
    EXPECT_EQ(PictureId(vantrel::app::Sound().SettingsDialog()->Command2[3]),
              table::dialogPictureIds[6]);
    // One click is an odd number, so Cancel has to reset the flag and also repaint the table.
    ClickCancel();
    EXPECT_FALSE(vantrel::app::Sound().tableBackground);
    EXPECT_EQ(TablePicture(), WindowPicture("pic3"));
}

TEST_F(SettingsTest, OnAReducedScreenTheBackgroundRowDoesNothing) {
    // SetUp has already opened a table at 1024 by 768. Start closes that window before it installs
    // a new device and opens the smaller one.
    Start(QSize(800, 600));
    Open();
    // The picture is compared with itself before the click, so the test does not depend on which
    // drawing the reduced table uses.
    const QByteArray before = TablePicture();
    ClickRow(sound::kBackgroundRow);
    EXPECT_FALSE(vantrel::app::Sound().tableBackground);
    EXPECT_EQ(TablePicture(), before);
    EXPECT_EQ(PictureId(vantrel::app::Sound().SettingsDialog()->Command2[3]),
              table::dialogPictureIds[7]);
}

} // namespace
} // namespace vantrel::testing
