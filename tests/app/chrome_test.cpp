// The frame the table window draws for itself on a screen larger than the table.
#include "app/app.h"
#include "client_fixture.h"
#include "ui/chat/chat.h"
#include "ui/widgets/image_catalogue.h"

#include <QImage>

namespace vantrel::testing {
namespace {

// Runs the same connected client on a bigger screen. The size travels through an environment
// variable, which belongs to the whole process, so a value left behind would reach whichever test
// runs next.
class BorderedTable : public ConnectedTable {
protected:
    void SetUp() override {
        // Must come before the base set-up, because the client and its table window are made
        // there.
        qputenv("VANTREL_SCREEN_SIZE", "1280x1024");
        ConnectedTable::SetUp();
    }
    void TearDown() override {
        ConnectedTable::TearDown();
        // Set after the base has torn the client down, so the running window does not see the size
        // change.
        qputenv("VANTREL_SCREEN_SIZE", "1024x768");
    }

    static QImage Shown(const QLabel* label) { return label->pixmap().toImage(); }
    // Slot 0 of a button is the label on screen. Slots 1, 2 and 3 hold its normal, hover and
    // pressed pictures, so a test compares slot 0 with one of them.
    static QImage Look(const std::array<QPointer<QLabel>, 4>& button, std::size_t k) {
        return Shown(button[k]);
    }
};

TEST_F(BorderedTable, PaintsTheSkinAndPlacesTheControls) {
    const ui::WindowChrome& chrome = vantrel::app::mainForm->chrome;
    ASSERT_TRUE(chrome.Skin && chrome.ImgClose[0] && chrome.ImgMin[0] && chrome.LbMove &&
                chrome.lcaption);
    // The framed window is 16 pixels wider and 28 higher than 1024x768.
    EXPECT_EQ(app::mainForm->size(), QSize(1040, 796));
    EXPECT_EQ(chrome.Skin->geometry(), QRect(0, 0, 1040, 796));
    // Corners keep the Skin's corners; the edges are stretched from its middle strips.
    const QImage skin = table::windowPicture(QStringLiteral("Skin")).toImage();
    // grab() renders the label as it is laid out, so the stretched result is compared and not the
    // source picture.
    const QImage frame = chrome.Skin->grab().toImage();
    EXPECT_EQ(frame.pixel(0, 0), skin.pixel(0, 0));
    // Column 1039 is the last of 1040 and must match Skin column 45; likewise row 795 must match
    // Skin row 219.
    EXPECT_EQ(frame.pixel(1039, 0), skin.pixel(45, 0));
    EXPECT_EQ(frame.pixel(1039, 795), skin.pixel(45, 219));
    EXPECT_EQ(frame.pixel(0, 795), skin.pixel(0, 219));
    // Row 400 lies well below the Skin's own corner rows, so this pixel of the left edge can come
    // from stretching alone.
    EXPECT_EQ(frame.pixel(4, 400), skin.pixel(4, 115));

    // The close button ends at 1009 + 26 = 1035, five pixels short of the right edge. The minimise
    // button ends at 981 + 26 = 1007, two pixels before it, and the drag strip ends at 19 + 962 =
    // 981, where the minimise button starts.
    EXPECT_EQ(chrome.ImgClose[0]->geometry(), QRect(1009, 2, 26, 17));
    EXPECT_EQ(chrome.ImgMin[0]->geometry(), QRect(981, 2, 26, 17));
    EXPECT_EQ(chrome.LbMove->geometry(), QRect(19, 0, 962, 20));
    EXPECT_EQ(chrome.lcaption->pos(), QPoint(20, 2));
    EXPECT_EQ(chrome.lcaption->text(), app::mainForm->windowTitle());
    // The picture holders stay hidden; were one shown, it would appear beside or over the live
    // button.
    for (std::size_t k = 1; k < 4; ++k) {
        EXPECT_TRUE(chrome.ImgClose[k]->isHidden()) << k;
        EXPECT_TRUE(chrome.ImgMin[k]->isHidden()) << k;
    }
    EXPECT_EQ(Shown(chrome.ImgClose[0]), Look(chrome.ImgClose, 1));
}

TEST_F(BorderedTable, ButtonsShowHoverAndPressedPicturesAndAct) {
    ui::WindowChrome& chrome = vantrel::app::mainForm->chrome;
    QLabel* close = chrome.ImgClose[0];
    QLabel* minimise = chrome.ImgMin[0];

    Move(close);
    // Entering a button clears this flag, and the next button reached stays normal while it is
    // clear.
    EXPECT_FALSE(vantrel::app::mainForm->buttonsNormal);
    EXPECT_EQ(Shown(close), Look(chrome.ImgClose, 2));
    // Only the first button the mouse reaches lights up until the mouse is back on the frame.
    Move(minimise);
    EXPECT_EQ(Shown(minimise), Look(chrome.ImgMin, 1));
    // Moving over the drag strip counts as returning to the frame: it sets the flag and restores
    // the close button.
    Move(chrome.LbMove);
    EXPECT_TRUE(vantrel::app::mainForm->buttonsNormal);
    EXPECT_EQ(Shown(close), Look(chrome.ImgClose, 1));

    Mouse(close, QEvent::MouseButtonPress);
    EXPECT_EQ(Shown(close), Look(chrome.ImgClose, 3));
    // The release falls on the button itself, so the picture goes back to hover and not to normal.
    Mouse(close, QEvent::MouseButtonRelease);
    EXPECT_EQ(Shown(close), Look(chrome.ImgClose, 2));
    ASSERT_TRUE(vantrel::app::mainForm->frmExit);
    EXPECT_TRUE(vantrel::app::mainForm->frmExit->isVisible());
    // A second click hides the question but keeps the form, which is why it can still be asked for
    // its visibility.
    Click(close);
    EXPECT_FALSE(vantrel::app::mainForm->frmExit->isVisible());

    chat::ShowTalk(*vantrel::app::tablePresentation);
    chat::OpenQuickPhrases(*vantrel::app::tablePresentation, chat::kTextPhrases);
    // Pressing the strip to drag the window must first put away both chat windows opened above.
    Mouse(chrome.LbMove, QEvent::MouseButtonPress);
    EXPECT_FALSE(chat::Talk(*vantrel::app::mainForm).isVisible());
    EXPECT_FALSE(chat::huifu(*vantrel::app::mainForm).isVisible());
    EXPECT_EQ(chrome.LbMove->cursor().shape(), Qt::SizeAllCursor);

    Click(minimise);
    EXPECT_TRUE(app::mainForm->isMinimized());
}

// Uses the plain fixture, without the larger screen. The chrome's pointers then stay null, so code
// that touches them has to test them first.
TEST_F(ConnectedTable, AScreenTheTableFillsHasNoFrame) {
    EXPECT_FALSE(vantrel::app::mainForm->chrome.Skin);
    EXPECT_FALSE(vantrel::app::mainForm->chrome.ImgClose[0]);
}

} // namespace
} // namespace vantrel::testing
