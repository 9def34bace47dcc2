// The Talk and huifu dialogs, the quick-phrase buttons, the phrase file and the chat button.
#include "app/app.h"
#include "chat_fixture.h"
#include "game/table_state.h"
#include "process_reads.h"
#include "protocol/wire/server_messages.h"
#include "rules/card.h"
#include "ui/chat/chat.h"
#include "ui/table/table.h"
#include "ui/widgets/image_catalogue.h"

#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

using namespace vantrel;

using ChatDialogs = ChatTable;

// A label without the property gives 0, because an invalid QVariant converts to 0.
int PictureId(const QLabel* label) {
    return label->property("pictureId").toInt();
}

TEST_F(ChatDialogs, LbchatTogglesTalkAtItsPlace) {
    Click(vantrel::app::tablePresentation->Lbchat);
    ASSERT_TRUE(chat::TalkLoaded(*vantrel::app::mainForm));
    const chat::TalkForm& talk = chat::Talk(*vantrel::app::mainForm);
    EXPECT_TRUE(talk.isVisible());
    EXPECT_TRUE(talk.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const QWidget& form = *app::mainForm;
    // The offsets are fractions of the form's size, truncated: a form 1024 wide and 768 high puts
    // the dialog 307 to the right (from 307.2) and 506 down (from 506.88).
    EXPECT_EQ(talk.pos(), form.pos() + QPoint(int(0.3 * form.width()), int(0.66 * form.height())));
    Click(vantrel::app::tablePresentation->Lbchat);
    EXPECT_FALSE(talk.isVisible());
    Click(vantrel::app::tablePresentation->AnNiu[1]); // the chat button
    EXPECT_TRUE(talk.isVisible());
}

TEST_F(ChatDialogs, TalkHidesByItsLabelAndByAltThenC) {
    chat::ShowTalk(*vantrel::app::tablePresentation);
    chat::TalkForm& talk = chat::Talk(*vantrel::app::mainForm);
    Click(&talk.Label1);
    EXPECT_FALSE(talk.isVisible());

    // The label click has just hidden the dialog, so it is shown again before the keys are tried.
    // Alt, X, C must leave it open; the Alt and C that follow directly must close it.
    chat::ShowTalk(*vantrel::app::tablePresentation);
    Key(&talk.Text1, Qt::Key_Alt, {}, Qt::AltModifier);
    Key(&talk.Text1, Qt::Key_X, u"x"_qs);
    Key(&talk.Text1, Qt::Key_C, u"c"_qs);
    EXPECT_TRUE(talk.isVisible()) << "another key between Alt and C";
    Key(&talk.Text1, Qt::Key_Alt, {}, Qt::AltModifier);
    Key(&talk.Text1, Qt::Key_C, u"c"_qs, Qt::AltModifier);
    EXPECT_FALSE(talk.isVisible());
}

// The keys go to the picture on the table, not to a dialog, and Talk may not have been loaded yet.
// That is why TalkLoaded is asserted before the form is touched.
TEST_F(ChatDialogs, AltThenCOnTheTableOpensTalk) {
    QWidget* picture = &app::mainForm->Pic1;
    Key(picture, Qt::Key_Alt, {}, Qt::AltModifier);
    Key(picture, Qt::Key_C, u"c"_qs, Qt::AltModifier);
    ASSERT_TRUE(chat::TalkLoaded(*vantrel::app::mainForm));
    EXPECT_TRUE(chat::Talk(*vantrel::app::mainForm).isVisible());
    Click(picture);
    EXPECT_FALSE(chat::Talk(*vantrel::app::mainForm).isVisible())
        << "a click on the table hides it";
}

TEST_F(ChatDialogs, EscapeAndAltCWorkWhileTheChatBoxHoldsTheKeyboard) {
    vantrel::app::tablePresentation->Chat->setFocus();
    Key(vantrel::app::tablePresentation->Chat, Qt::Key_Escape);
    ASSERT_TRUE(vantrel::app::mainForm->frmExit);
    EXPECT_TRUE(vantrel::app::mainForm->frmExit->isVisible()) << "the exit question";
    // The exit question is closed again so that the Alt and C below act on the table with no
    // dialog in the way.
    app::mainForm->CloseExitDialog();
    Key(vantrel::app::tablePresentation->Chat, Qt::Key_Alt, {}, Qt::AltModifier);
    Key(vantrel::app::tablePresentation->Chat, Qt::Key_C, u"c"_qs, Qt::AltModifier);
    ASSERT_TRUE(chat::TalkLoaded(*vantrel::app::mainForm));
    EXPECT_TRUE(chat::Talk(*vantrel::app::mainForm).isVisible());
    // The C event carries the text "c", so an empty box shows that the shortcut consumed the key
    // instead of typing it. The plain c typed next must reach the box, which shows that the
    // earlier Alt is no longer remembered.
    EXPECT_TRUE(vantrel::app::tablePresentation->Chat->text().isEmpty());
    Type(u"c"_qs);
    EXPECT_EQ(vantrel::app::tablePresentation->Chat->text(), u"c"_qs) << "a plain c is typed";
}

// The own turn: a hand of `cards` cards in the row and the pass, hint and play buttons shown.
struct OwnTurnRow {
    // Becomes the last part of the test's name, so it must be unique within the suite and made of
    // characters gtest accepts.
    const char* name;
    const char* screen;
    int cards;
};

class TalkOnTheOwnTurn : public ChatTable, public ::testing::WithParamInterface<OwnTurnRow> {
protected:
    // SetUp calls this virtual before StartUp, so each row's window is created for its own screen
    // size.
    const char* ScreenSize() const override { return GetParam().screen; }
};

TEST_P(TalkOnTheOwnTurn, HistoryOpensClearOfTheOwnCardsAndTurnButtons) {
    game::SeatRecord own;
    own.cardCount = std::int16_t(GetParam().cards);
    // The first argument runs from 3 to 7 for five cards and from 3 to 16 for fourteen, so no two
    // cards of a hand are equal. The second member numbers each card by its place in the hand.
    for (int j = 0; j < GetParam().cards; ++j)
        own.cards[std::size_t(j)] = {rules::makeCard(3 + j, 1), std::int16_t(j)};
    vantrel::app::tablePresentation->layOutOwnHand(own);
    // Only the first images of the own row are collected, one per card dealt; the remaining ones
    // play no part in this hand.
    std::vector<const QWidget*> needed(vantrel::app::tablePresentation->cardImage[0].begin(),
                                       vantrel::app::tablePresentation->cardImage[0].begin() +
                                           GetParam().cards);
    for (std::size_t i = 0; i < 3; ++i) {
        vantrel::app::tablePresentation->Operation[i]->show();
        needed.push_back(vantrel::app::tablePresentation->Operation[i]);
    }
    Click(vantrel::app::tablePresentation->Lbchat);
    const chat::TalkForm& talk = chat::Talk(*vantrel::app::mainForm);
    ASSERT_TRUE(talk.isVisible());
    const QRect history = talk.geometry();
    EXPECT_TRUE(app::mainForm->geometry().contains(history)) << "on the table";
    // The controls are placed relative to their parents while the dialog's geometry is in screen
    // coordinates, so each control is mapped to the screen before comparing. Rectangles that
    // merely touch, without a shared pixel, do not intersect.
    for (const QWidget* control : needed)
        EXPECT_FALSE(history.intersects(QRect(control->mapToGlobal(QPoint(0, 0)), control->size())))
            << control->objectName().toStdString();
}

// Five and fourteen cards are each tried on both screen sizes, so the dialog has to clear a short
// and a long row at either scale. The lambda names the instances after the rows, so a failure
// reads FullFive and not a bare index.
INSTANTIATE_TEST_SUITE_P(Hands, TalkOnTheOwnTurn,
                         ::testing::Values(OwnTurnRow{"FullFive", "1024x768", 5},
                                           OwnTurnRow{"FullFourteen", "1024x768", 14},
                                           OwnTurnRow{"ReducedFive", "800x600", 5},
                                           OwnTurnRow{"ReducedFourteen", "800x600", 14}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatDialogs, QuickPhrasesFromTheProgramFolder) {
    // The section and key differ in case from the other phrase files here, NUM has blanks around
    // its equals sign, and the second phrase has blanks on both sides. The list expected below has
    // the phrases trimmed.
    WritePhraseFile(u"[Chat]\r\nNUM = 3\r\n1=大家好\r\n2= 快点吧，我等到花儿都谢了 \r\n3=再见\r\n"
                    u"[voice]\r\nnum=1\r\n1=你的牌打得太好了！\r\n"_qs);
    chat::ShowTalk(*vantrel::app::tablePresentation);
    Click(vantrel::app::tablePresentation->imgword1);
    EXPECT_FALSE(chat::Talk(*vantrel::app::mainForm).isVisible())
        << "the phrase buttons hide the history";
    ASSERT_TRUE(chat::HuifuLoaded(*vantrel::app::mainForm));
    chat::HuifuForm& dialog = chat::huifu(*vantrel::app::mainForm);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Lines(dialog.List1),
              (QStringList{u"大家好"_qs, u"快点吧，我等到花儿都谢了"_qs, u"再见"_qs}));
    EXPECT_TRUE(dialog.Caption.text().contains(u"单击即发送"_qs));

    // Each button has its own list; the other button's list takes the open dialog.
    Click(vantrel::app::tablePresentation->imgword2);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Lines(dialog.List1), QStringList{u"你的牌打得太好了！"_qs});
    EXPECT_TRUE(dialog.Caption.text().startsWith(u"语音短语"_qs));
    Click(vantrel::app::tablePresentation->imgword1);
    EXPECT_EQ(dialog.List1.count(), 3);

    // One click on a phrase sends it.
    Click(vantrel::app::tablePresentation->Tou[3]);
    ClickItem(dialog.List1, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(vantrel::app::tablePresentation->Chat->text().isEmpty()) << "no longer private";
    // Quick phrases pass the flood gate the first one closed.
    Click(vantrel::app::tablePresentation->imgword1);
    ClickItem(dialog.List1, 2);
    const auto frames = Sent(2);
    ASSERT_EQ(frames.size(), 2U);
    EXPECT_EQ(frames[0][11], 8);
    EXPECT_EQ(FrameText(frames[0]), u"快点吧，我等到花儿都谢了"_qs);
    EXPECT_EQ(frames[1][11], 0);
    EXPECT_EQ(FrameText(frames[1]), u"甲说道： 再见"_qs);
}

TEST_F(ChatDialogs, PhraseFileMissingOrUnreadableGivesNoPhrases) {
    struct Row {
        const char* name;
        const char16_t* text; // nullptr: no file
    };
    const Row rows[] = {
        {"no file", nullptr},
        {"no num", u"[chat]\n1=大家好\n"},
        {"num not a number", u"[chat]\nnum=三\n1=大家好\n"},
        {"num negative", u"[chat]\nnum=-2\n1=大家好\n"},
        {"not a profile file at all", u"\x01\x02垃圾\n=\n[\n"},
    };
    for (const Row& row : rows) {
        // Each row starts without a file, so nothing from the row before can be read; removing a
        // file that is not there just returns false.
        QFile::remove(programDir_.filePath(u"chat.txt"_qs));
        if (row.text != nullptr) WritePhraseFile(QString::fromUtf16(row.text));
        // Calls the reader directly because the dialog keeps the lists it read first; going
        // through it would test only the first row.
        const auto lists =
            chat::ReadPhraseLists(programDir_.filePath(u"chat.txt"_qs).toStdString());
        EXPECT_TRUE(lists[chat::kTextPhrases].isEmpty()) << row.name;
    }
    // The last row's unusable file is still in place here. The dialog must open all the same, with
    // an empty list.
    chat::OpenQuickPhrases(*vantrel::app::tablePresentation, chat::kTextPhrases);
    EXPECT_TRUE(chat::huifu(*vantrel::app::mainForm).isVisible());
    EXPECT_EQ(chat::huifu(*vantrel::app::mainForm).List1.count(), 0);
}

// How often a file has been opened since the last count, from the kernel's file events. Closes
// are watched too: the kernel merges an event with an identical one just before it, so opens
// alone would count once however often they came.
class OpenCounter {
public:
    // inotify can only watch a path that exists, so the file has to be written before the counter
    // is built. IN_NONBLOCK matters to Count: once the queue is drained, read fails instead of
    // waiting, and that ends the loop.
    explicit OpenCounter(const QString& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, path.toLocal8Bit().constData(), IN_OPEN | IN_CLOSE);
    }
    ~OpenCounter() { ::close(fd_); }
    // The descriptor has one owner; a copy would close it a second time.
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    // Reading takes the events off the kernel's queue, so the next call counts only what came
    // later. Open, close, open, close gives four events and a result of 2.
    int Count() const {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < got;) {
                // One read can return several events back to back, each a header followed by len
                // bytes of name, so the step to the next depends on both. The buffer is aligned
                // for the header because it is read in place.
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                opens += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return opens;
    }

private:
    int fd_;
};

TEST_F(ChatDialogs, ThePhraseFileIsReadOnceForBothLists) {
    WritePhraseFile(u"[chat]\nnum=2\n1=大家好\n2=再见\n[voice]\nnum=1\n1=快点吧\n"_qs);
    // Built after the phrase file is written, so the fixture's own opening of it is not counted.
    const OpenCounter opens(programDir_.filePath(u"chat.txt"_qs));
    chat::OpenQuickPhrases(*vantrel::app::tablePresentation, chat::kTextPhrases);
    chat::OpenQuickPhrases(*vantrel::app::tablePresentation, chat::kVoicePhrases);
    // Two dialogs opened with different lists, yet one opening: the first call must have read the
    // voice phrases as well.
    EXPECT_EQ(opens.Count(), 1);
    EXPECT_EQ(Lines(chat::huifu(*vantrel::app::mainForm).List1), QStringList{u"快点吧"_qs});

    // A file changed afterwards changes nothing for the rest of the run.
    WritePhraseFile(u"[chat]\nnum=1\n1=新的\n"_qs);
    chat::HideHuifu(*vantrel::app::mainForm);
    chat::OpenQuickPhrases(*vantrel::app::tablePresentation, chat::kTextPhrases);
    EXPECT_EQ(Lines(chat::huifu(*vantrel::app::mainForm).List1),
              (QStringList{u"大家好"_qs, u"再见"_qs}));
}

TEST_F(ChatDialogs, AHugePhraseFileIsReadOnlyUpToItsBound) {
    QByteArray bytes = "[chat]\r\nnum=2\r\n1=hello\r\n2=bye\r\n[filler]\r\n";
    // Each filler line is 4 + 96 + 2 = 102 bytes, repeated until the file reaches 20 MiB. The
    // lines sit in a section of their own, leaving the chat section complete at the very start and
    // the voice section beyond the filler.
    const QByteArray line = "key=" + QByteArray(96, 'x') + "\r\n";
    while (bytes.size() < (20 << 20))
        bytes += line;
    bytes += "[voice]\r\nnum=1\r\n1=far away\r\n";
    QFile file(programDir_.filePath(u"chat.txt"_qs));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    // QFile buffers its writes, so the file is closed before the program opens it; otherwise the
    // tail might not be on disk yet.
    file.close();

    const std::uint64_t before = BytesReadByThisProcess();
    chat::OpenQuickPhrases(*vantrel::app::tablePresentation, chat::kTextPhrases);
    // The limit is 4 MiB, a fifth of the file. The counter covers the whole process, so other
    // reads during the call count towards it too, and the limit leaves room for them.
    EXPECT_LT(BytesReadByThisProcess() - before, std::uint64_t(4 << 20));
    EXPECT_EQ(Lines(chat::huifu(*vantrel::app::mainForm).List1),
              (QStringList{u"hello"_qs, u"bye"_qs}));
    chat::OpenQuickPhrases(*vantrel::app::tablePresentation,
                           chat::kVoicePhrases); // its phrases lie past what is read
    EXPECT_EQ(chat::huifu(*vantrel::app::mainForm).List1.count(), 0);
}

TEST_F(ChatDialogs, PhraseButtonsHoverUntilTheLocationStrip) {
    EXPECT_EQ(PictureId(vantrel::app::tablePresentation->imgword1), 506);
    MoveOver(vantrel::app::tablePresentation->imgword1);
    MoveOver(vantrel::app::tablePresentation->imgword2);
    // Moving on to the second button does not reset the first: both keep their hover pictures, 508
    // and 509, until the mouse reaches the location strip. Then both return to 506 and 507 and
    // both hover flags are cleared.
    EXPECT_EQ(PictureId(vantrel::app::tablePresentation->imgword1), 508);
    EXPECT_EQ(PictureId(vantrel::app::tablePresentation->imgword2), 509);
    MoveOver(vantrel::app::tablePresentation->imgLocation);
    EXPECT_EQ(PictureId(vantrel::app::tablePresentation->imgword1), 506);
    EXPECT_EQ(PictureId(vantrel::app::tablePresentation->imgword2), 507);
    EXPECT_EQ(vantrel::app::tablePresentation->phraseHover, (std::array<bool, 2>{false, false}));
}

TEST_F(ChatDialogs, ChatButtonBlinkPictures) {
    // True selects the picture at index 3 of the button set and false the one at index 2. Both are
    // looked up through pictureIds, so the test does not depend on particular numbers.
    chat::ShowChatButton(*vantrel::app::tablePresentation, true);
    EXPECT_EQ(PictureId(vantrel::app::tablePresentation->AnNiu[1]),
              vantrel::app::tablePresentation->pictureIds().button[3]);
    chat::ShowChatButton(*vantrel::app::tablePresentation, false);
    EXPECT_EQ(PictureId(vantrel::app::tablePresentation->AnNiu[1]),
              vantrel::app::tablePresentation->pictureIds().button[2]);
}

TEST_F(ChatDialogs, ClearAndHide) {
    chat::AddHistoryLine(*vantrel::app::mainForm, u"x"_qs);
    chat::ShowTalk(*vantrel::app::tablePresentation);
    chat::OpenQuickPhrases(*vantrel::app::tablePresentation, chat::kVoicePhrases);
    chat::ClearChatHistory(*vantrel::app::mainForm);
    chat::HideTalk(*vantrel::app::mainForm);
    chat::HideHuifu(*vantrel::app::mainForm);
    EXPECT_TRUE(History().isEmpty());
    // Hiding must not destroy the dialogs: both are still reached through their accessors here and
    // only their visibility has changed.
    EXPECT_FALSE(chat::Talk(*vantrel::app::mainForm).isVisible());
    EXPECT_FALSE(chat::huifu(*vantrel::app::mainForm).isVisible());
}

// The table with the history open over it, saved for a look: /tmp/chat_table_talk.png.
TEST_F(ChatDialogs, Screenshot) {
    app::mainForm->ClearSysmsg(0);
    for (const wire::ChatLine& line :
         {wire::ChatLine{2, 0, 0, 0, 0, "乙说道： 大家好，今天手气不错"},
          wire::ChatLine{4, 0, 1, 0, 0, "出牌快一点啊，等得花儿都谢了，再不出牌我就要睡着了"},
          wire::ChatLine{1, 0, 0, 0, 0, "甲说道： 马上来"},
          wire::ChatLine{0, 0, 0, 0, 0, "系统：本桌为新手房"}})
        Receive(wire::Encode(line));
    Click(vantrel::app::tablePresentation->Tou[2]);
    vantrel::app::tablePresentation->Chat->insert(u"好的"_qs);
    chat::ShowTalk(*vantrel::app::tablePresentation);
    // grab renders the form and its child widgets only. Talk is a window of its own, so it has to
    // be painted over the picture separately.
    QImage picture = app::mainForm->grab().toImage();
    {
        // The inner block ends the painter before the image is saved, so that no painter is still
        // active on it.
        QPainter painter(&picture);
        chat::TalkForm& talk = chat::Talk(*vantrel::app::mainForm);
        // Window opacity is applied by the window system and is missing from a grab, so the
        // painter applies it. The difference of the two positions turns Talk's screen position
        // into one within the picture.
        painter.setOpacity(talk.windowOpacity());
        painter.drawPixmap(talk.pos() - app::mainForm->pos(), talk.grab());
    }
    EXPECT_TRUE(picture.save(u"/tmp/chat_table_talk.png"_qs));
}

} // namespace
