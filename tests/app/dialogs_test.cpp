// The exit question and the table's end notice over the real table window.
#include "app/app.h"
#include "client_fixture.h"
#include "ui/table/table.h"
#include "ui/widgets/image_catalogue.h"

#include <QFont>

namespace vantrel::testing {
namespace {

// Centred over the table window, to the pixel the halving rounds to.
void ExpectCentred(const QWidget& dialog) {
    // Measured against the frame geometry, which includes decorations the window system adds. For
    // a frame 1024 wide at x 0 and a dialog 301 wide, (1024 - 301) / 2 gives 361, and 360 to 362
    // pass.
    const QRect frame = app::mainForm->frameGeometry();
    EXPECT_LE(std::abs(dialog.x() - (frame.x() + (frame.width() - dialog.width()) / 2)), 1);
    EXPECT_LE(std::abs(dialog.y() - (frame.y() + (frame.height() - dialog.height()) / 2)), 1);
}

struct ExitRow {
    const char* name;
    bool inGame;
    bool warned; // Label2 shown
};

// The fixture is not itself parameterised, so the row comes in through WithParamInterface.
class ExitQuestion : public ConnectedTable, public ::testing::WithParamInterface<ExitRow> {};

// Walks one form through its whole life: opened and hidden by the button, by Escape on the table
// and by Escape on itself, then unloaded by Cancel. Hiding keeps the form, while Cancel destroys
// it.
TEST_P(ExitQuestion, TheExitButtonAndEscapeToggleItWithTheWarningOnlyInAGame) {
    const ExitRow& row = GetParam();
    if (row.inGame) Deal();
    // Gives the left player's speech label a picture, so that the check below can see that opening
    // the question clears it.
    vantrel::app::tablePresentation->Speak[1]->setPixmap(QPixmap(8, 8));

    Click(vantrel::app::tablePresentation->AnNiu[8]);
    ASSERT_TRUE(vantrel::app::mainForm->frmExit);
    // This reference holds while the form is merely hidden. After Cancel it must not be used, so
    // the last checks go through frmExit.
    const ui::ExitForm& dialog = *vantrel::app::mainForm->frmExit;
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Label1.text(), QStringLiteral("您真的要退出吗？"));
    EXPECT_EQ(dialog.Label2.text(), QStringLiteral("游戏正在进行，逃跑会扣分！"));
    // isHidden() reads the label's own state, so the answer does not depend on whether the dialog
    // around it is on screen.
    EXPECT_EQ(!dialog.Label2.isHidden(), row.warned);
    EXPECT_EQ(dialog.pbCloseMe.size(), QSize(65, 30));
    EXPECT_EQ(PictureId(&dialog.pbCloseMe), table::dialogPictureIds[0]);
    EXPECT_EQ(PictureId(&dialog.pbCancel), table::dialogPictureIds[2]);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::Tool));
    // An opacity of 200 out of 255, about 0.78.
    EXPECT_DOUBLE_EQ(dialog.windowOpacity(), 200.0 / 255.0);
    ExpectCentred(dialog);
    EXPECT_TRUE(vantrel::app::tablePresentation->Speak[1]->pixmap().isNull());

    Click(vantrel::app::tablePresentation->AnNiu[8]);
    EXPECT_FALSE(dialog.isVisible());
    // Escape goes to the table picture here and follows the same toggle as the button: the first
    // press shows the question, the second hides it.
    Key(&app::mainForm->Pic1, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    Key(&app::mainForm->Pic1, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    // Opened, the question holds the keyboard: Escape there hides it too.
    Key(&app::mainForm->Pic1, Qt::Key_Escape);
    // Sent to the question itself, which needs its own handling of Escape because the table
    // picture does not get the key.
    Key(vantrel::app::mainForm->frmExit, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());

    // Cancel unloads it; nothing else happens.
    Click(vantrel::app::tablePresentation->AnNiu[8]);
    Click(&vantrel::app::mainForm->frmExit->pbCancel);
    // The pointer turning null shows that the form was unloaded and not just hidden.
    EXPECT_FALSE(vantrel::app::mainForm->frmExit);
    EXPECT_TRUE(app::tableClient->connected());
}

INSTANTIATE_TEST_SUITE_P(States, ExitQuestion,
                         ::testing::Values(ExitRow{"InAGame", true, true},
                                           ExitRow{"BetweenGames", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A new deal unloads an open question; a toggle would have left the form alive and hidden.
TEST_F(ConnectedTable, TheDealClosesTheExitQuestion) {
    app::mainForm->ToggleExitDialog();
    ASSERT_TRUE(vantrel::app::mainForm->frmExit);
    Deal();
    EXPECT_FALSE(vantrel::app::mainForm->frmExit);
}

TEST_F(ConnectedTable, ADepartureShowsTheEndNoticeTopmostAndCentred) {
    wire::TableStatus departures;
    departures.subCode = wire::sub::departures;
    // The mask holds the seats still taken. Removing the bit of position 1 from 0x0F makes the
    // player named "left" the one who departed, which is the name the notice must show.
    departures.seats = 0x0F & ~kSeatAt[1];
    Serve(departures);
    // The boards are seen first, then the notice.
    ASSERT_TRUE(WaitFor([] {
        // The form does not exist until the notice is due, so the pointer is tested before its
        // visibility.
        return vantrel::app::mainForm->frmOtherExit &&
               vantrel::app::mainForm->frmOtherExit->isVisible();
    }));
    const ui::OtherExitForm& notice = *vantrel::app::mainForm->frmOtherExit;
    EXPECT_TRUE(notice.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(notice.Label1.text(), QStringLiteral("玩家left退出了游戏！游戏结束！"));
    EXPECT_EQ(notice.Label1.font().pointSize(), 14);
    EXPECT_EQ(notice.imgOK.size(), QSize(70, 30));
    EXPECT_EQ(notice.imgCancel.size(), QSize(70, 30));
    EXPECT_EQ(PictureId(&notice.imgOK), table::dialogPictureIds[0]);
    ExpectCentred(notice);
    // The client drops the connection itself; no button of the notice has been pressed yet.
    EXPECT_FALSE(app::tableClient->connected()) << "the table broke up";
}

} // namespace
} // namespace vantrel::testing
