// The nine table buttons AnNiu(0..8), clicked and hovered with real mouse events.
#include "app/app.h"
#include "client_fixture.h"
#include "platform/platform.h"
#include "ui/chat/chat.h"
#include "ui/results/results.h"
#include "ui/sound/settings_dialog.h"
#include "ui/table/table.h"
#include "ui/widgets/image_catalogue.h"
#include "url_catcher.h"

#include <QListWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBrowser>

namespace vantrel::testing {
namespace {

using TableButtons = ConnectedTable;

// The first click must do all the work: it sends the ready frame, marks the button pressed and
// turns its picture to the continue face, so the second click finds nothing left to send.
TEST_F(TableButtons, TwoQuickStartClicksSendOneReadyFrame) {
    Click(vantrel::app::tablePresentation->AnNiu[2]);
    Click(vantrel::app::tablePresentation->AnNiu[2]);

    ASSERT_TRUE(peer.WaitForBytes(sentBase + 272));
    // The wait above ends with the first frame. These 200 ms give a wrongly sent second one time
    // to arrive before the frames are counted.
    Pump(200);
    EXPECT_EQ(ReadyOrLeave(), std::vector<std::uint8_t>{1});
    EXPECT_TRUE(vantrel::app::tablePresentation->buttonPressed[2]);
    EXPECT_FALSE(Session().startButtonShowsStart());
    EXPECT_EQ(PictureId(vantrel::app::tablePresentation->AnNiu[2]),
              vantrel::app::tablePresentation->pictureIds().button[6]);
    EXPECT_FALSE(vantrel::app::tablePresentation->OK[0]->isHidden());
    EXPECT_TRUE(Table().continueRequested);
    EXPECT_TRUE(Table().roundResetDone);
    EXPECT_EQ(Session().waitCountdown(), std::nullopt);
    EXPECT_TRUE(vantrel::app::tablePresentation->Number->isHidden());
}

TEST_F(TableButtons, TheStartButtonSendsNothingDuringAGame) {
    Deal();
    Click(vantrel::app::tablePresentation->AnNiu[2]);
    Pump(300);
    EXPECT_TRUE(ReadyOrLeave().empty());
}

// A game settled with these final results, in seat order from the own seat.
struct FinalResult {
    // 1 for a winner, 0 otherwise; the name colours follow this, not the score.
    std::uint8_t outcome;
    double finalScore;
};

class ResultButton : public ConnectedTable {
protected:
    // Plays one game to its end: a deal, then one result per seat. It waits for a game count of
    // exactly 1, so it fits only the first game of a test.
    void Settle(const std::array<FinalResult, 4>& results) {
        Deal();
        for (std::size_t p = 0; p < 4; ++p) {
            wire::GameResult result;
            result.seat = kSeatAt[p];
            result.outcome = results[p].outcome;
            result.finalScore = results[p].finalScore;
            Serve(result);
        }
        ASSERT_TRUE(WaitFor([] { return Session().gameCount() == 1; }));
        // The results button toggles this window, so it has to be hidden here for the next click
        // to open it.
        results::Score(*vantrel::app::mainForm).hide();
    }
};

TEST_F(ResultButton, ColoursTheNamesByTheLastGame) {
    constexpr int R = results::kRed;
    constexpr int Y = results::kYellow;
    // Opens the window with one click, reads the four name colours and closes it with a second, so
    // the lambda can be called again from the same starting state.
    const auto coloursShown = [] {
        Click(vantrel::app::tablePresentation->AnNiu[5]);
        const results::ScoreForm& score = results::Score(*vantrel::app::mainForm);
        EXPECT_TRUE(score.isVisible());
        std::array<int, 4> colours{};
        for (std::size_t i = 0; i < 4; ++i)
            colours[i] = results::ForeColour(score.ID[i]);
        Click(vantrel::app::tablePresentation->AnNiu[5]);
        EXPECT_FALSE(score.isVisible());
        return colours;
    };
    EXPECT_EQ(coloursShown(), (std::array<int, 4>{Y, Y, Y, Y})) << "no game played";
    // The second player's 10 beats the fourth's 5, yet the second stays yellow and the fourth
    // turns red: outcome decides, and the score has no say.
    Settle({{{1, 30}, {0, 10}, {0, 0}, {1, 5}}});
    EXPECT_EQ(coloursShown(), (std::array<int, 4>{R, Y, Y, R})) << "the winners of the game";
}

TEST_F(TableButtons, TheStartButtonsHoverShowsTheFaceOfTheWait) {
    // Walks the mouse from the start button to button 7 and on to the bare table, then returns the
    // start button's normal and hover pictures. The last move matters: it ends the hover, so the
    // first value of the pair is the normal face again.
    const auto faces = [] {
        Move(vantrel::app::tablePresentation->AnNiu[2]);
        EXPECT_TRUE(vantrel::app::tablePresentation->buttonHover[2]);
        const int hover = PictureId(vantrel::app::tablePresentation->AnNiu[2]);
        Move(vantrel::app::tablePresentation->AnNiu[7]);
        EXPECT_EQ(PictureId(vantrel::app::tablePresentation->AnNiu[7]),
                  vantrel::app::tablePresentation->pictureIds().button[17]);
        Move(&app::mainForm->Pic1);
        EXPECT_FALSE(vantrel::app::tablePresentation->buttonHover[2]);
        EXPECT_FALSE(vantrel::app::tablePresentation->buttonHover[7]);
        EXPECT_EQ(PictureId(vantrel::app::tablePresentation->AnNiu[7]),
                  vantrel::app::tablePresentation->pictureIds().button[16]);
        return std::pair{PictureId(vantrel::app::tablePresentation->AnNiu[2]), hover};
    };
    // Each face has its hover picture right after the normal one: 4 and 5 for start, 6 and 7 for
    // continue, just as button 7 uses 16 and 17.
    const auto ids = [](std::size_t normal, std::size_t hover) {
        return std::pair{int(vantrel::app::tablePresentation->pictureIds().button[normal]),
                         int(vantrel::app::tablePresentation->pictureIds().button[hover])};
    };
    EXPECT_EQ(faces(), ids(4, 5)) << "before the first game: start";
    Deal();
    EXPECT_EQ(faces(), ids(6, 7)) << "after a deal: continue";
}

TEST_F(TableButtons, SendChatAndSettingsReachTheirWindows) {
    vantrel::app::tablePresentation->Chat->setText(QStringLiteral("大家好"));
    Click(vantrel::app::tablePresentation->AnNiu[0]);
    EXPECT_TRUE(vantrel::app::tablePresentation->Chat->text().isEmpty());
    ASSERT_TRUE(peer.WaitForBytes(sentBase + 272));
    // The clicks on the talk and settings buttons come after this check, so the first frame sent
    // can only stem from the send button.
    EXPECT_EQ(Sent().front()[3], static_cast<std::uint8_t>(wire::ClientCommand::ChatSend));
    Click(vantrel::app::tablePresentation->AnNiu[1]);
    EXPECT_TRUE(chat::Talk(*vantrel::app::mainForm).isVisible());
    Click(vantrel::app::tablePresentation->AnNiu[3]);
    ASSERT_NE(vantrel::app::Sound().SettingsDialog(), nullptr);
    EXPECT_TRUE(vantrel::app::Sound().SettingsDialog()->isVisible());
}

TEST_F(TableButtons, HideMinimisesTheTableAndHidesTheBoards) {
    // All three windows are opened first; otherwise the checks that they are hidden would pass
    // without the button doing anything.
    results::Hero(*vantrel::app::mainForm).show();
    results::Score(*vantrel::app::mainForm).show();
    chat::ShowTalk(*vantrel::app::tablePresentation);
    Click(vantrel::app::tablePresentation->AnNiu[4]);
    EXPECT_TRUE(app::mainForm->isMinimized());
    EXPECT_FALSE(results::Hero(*vantrel::app::mainForm).isVisible());
    EXPECT_FALSE(results::Score(*vantrel::app::mainForm).isVisible());
    EXPECT_FALSE(chat::Talk(*vantrel::app::mainForm).isVisible());
}

TEST_F(TableButtons, HistoryTogglesTheScoreboard) {
    // The button flips whatever state it finds, so the test sets a known one before the first
    // click.
    results::Hero(*vantrel::app::mainForm).hide();
    Click(vantrel::app::tablePresentation->AnNiu[6]);
    EXPECT_TRUE(results::Hero(*vantrel::app::mainForm).isVisible());
    Click(vantrel::app::tablePresentation->AnNiu[6]);
    EXPECT_FALSE(results::Hero(*vantrel::app::mainForm).isVisible());
}

TEST_F(TableButtons, AButtonLeftByTheMouseGivesItsNormalPictureBack) {
    QEvent leave(QEvent::Leave);
    Move(vantrel::app::tablePresentation->AnNiu[6]);
    EXPECT_EQ(PictureId(vantrel::app::tablePresentation->AnNiu[6]),
              vantrel::app::tablePresentation->pictureIds().button[15]);
    // The event goes straight to the button, without the mouse reaching another widget, so the
    // button has to restore its picture from the leave alone.
    QCoreApplication::sendEvent(vantrel::app::tablePresentation->AnNiu[6], &leave);
    EXPECT_FALSE(vantrel::app::tablePresentation->buttonHover[6]);
    EXPECT_EQ(PictureId(vantrel::app::tablePresentation->AnNiu[6]),
              vantrel::app::tablePresentation->pictureIds().button[14]);

    QLabel* hint = vantrel::app::tablePresentation->Operation[1];
    // The button is enabled and shown by hand, since no turn is under way that would offer it to
    // the player.
    hint->setEnabled(true);
    hint->show();
    // Remembered before the hover, so that the leave can be checked against the picture this
    // button really had.
    const int normal = PictureId(hint);
    Move(hint);
    ASSERT_TRUE(vantrel::app::tablePresentation->operationHover[1]);
    EXPECT_NE(PictureId(hint), normal);
    // Hidden under the mouse after a click, the button gets the same leave.
    QCoreApplication::sendEvent(hint, &leave);
    EXPECT_FALSE(vantrel::app::tablePresentation->operationHover[1]);
    EXPECT_EQ(PictureId(hint), normal);
}

// Answers every request on 127.0.0.1 with a small page, as the platform's web site would.
class WebSite {
public:
    WebSite() {
        // No port is given, so the system picks a free one, and Address() reads it back from the
        // server. The server lives on the test's own thread and answers only while the test lets
        // events run, as WaitFor does.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            QTcpSocket* client = server_.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, client, [client] {
                client->readAll();
                client->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2"
                              "\r\nConnection: close\r\n\r\nok");
                // Qt closes the socket only after the pending bytes are written, so the two-byte
                // body still reaches the reader.
                client->disconnectFromHost();
            });
        });
    }
    QString Address() const {
        return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort());
    }

private:
    QTcpServer server_;
};

TEST_F(TableButtons, TheInformationPageIsOnTheServersHost) {
    // The variable overrides the web address, and the host expected here is the one used without
    // it.
    qunsetenv("VANTREL_WEB_ADDRESS");
    EXPECT_EQ(vantrel::app::tablePresentation->gameInfoAddress(),
              QStringLiteral("http://127.0.0.1/gameinfo/vantrel/index.php"));
}

// `site` decides where the address comes from: kAnswering takes that of the running WebSite,
// kSilent a local port nobody listens on, and kOther the literal in `address`, which is null for
// the first two.
struct RulesRow {
    const char* name;
    enum Site { kAnswering, kSilent, kOther } site;
    const char* address; // for kOther
    bool sitePage;       // the book shows the site's page; otherwise the one of the program
};

class RulesButton : public ConnectedTable, public ::testing::WithParamInterface<RulesRow> {};

// Follows one rule book through its life: opened by the button, closed by its own close label,
// opened again and put away by the button. Only the first opening checks the text, which is the
// site's "ok" or the program's own rules.
TEST_P(RulesButton, ShowsTheAnsweringPageOrElseTheProgramsRuleBook) {
    const RulesRow& row = GetParam();
    WebSite site;
    // A null `address` simply becomes an empty string here, and the two branches below replace it
    // for the rows that have none.
    QString address = QString::fromUtf8(row.address);
    if (row.site == RulesRow::kAnswering) address = site.Address();
    if (row.site == RulesRow::kSilent)
        address = QStringLiteral("http://127.0.0.1:%1/").arg(UnusedPort());
    qputenv("VANTREL_WEB_ADDRESS", address.toUtf8());
    // Catches these schemes for as long as the test runs, so an address passed to the desktop
    // would be recorded here instead of opening a real browser.
    UrlCatcher browser({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                        QStringLiteral("ftp")});
    Click(vantrel::app::tablePresentation->AnNiu[7]);
    // The page is fetched while events run, so the book is not there right after the click; the
    // pointer is tested first because it may still be null.
    ASSERT_TRUE(WaitFor([&] {
        return vantrel::app::tablePresentation->ruleBook() &&
               vantrel::app::tablePresentation->ruleBook()->isVisible();
    }));
    EXPECT_TRUE(browser.opened.isEmpty()) << "nothing is handed to the desktop";
    const QWidget& book = *vantrel::app::tablePresentation->ruleBook();
    const auto* text = book.findChild<QTextBrowser*>();
    ASSERT_NE(text, nullptr);
    if (row.sitePage) {
        EXPECT_EQ(text->toPlainText(), QStringLiteral("ok"));
    } else {
        EXPECT_TRUE(
            text->toPlainText().contains(QStringLiteral("The game as vantrel-server runs it")));
        EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Wild cards")));
    }
    EXPECT_TRUE(platform::WorkAreaPixels().contains(book.geometry()));
    EXPECT_TRUE(book.windowFlags().testFlag(Qt::FramelessWindowHint));
    // Closing only hides the book. The reference stays valid, and the checks below rely on the
    // same widget appearing again.
    Click(book.findChild<QLabel*>(QStringLiteral("RuleBookClose")));
    EXPECT_FALSE(book.isVisible());
    Click(vantrel::app::tablePresentation->AnNiu[7]);
    ASSERT_TRUE(WaitFor([&] { return book.isVisible(); }));
    Click(vantrel::app::tablePresentation->AnNiu[7]);
    EXPECT_FALSE(book.isVisible()) << "the rules button puts the shown rule book away";
    qunsetenv("VANTREL_WEB_ADDRESS");
}

// The last two rows use schemes other than http and https, and both must end at the program's own
// book. The names become part of the test names, where googletest allows only letters, digits and
// underscores, and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Sites, RulesButton,
    ::testing::Values(RulesRow{"SiteAnswers", RulesRow::kAnswering, nullptr, true},
                      RulesRow{"NoServerAnswers", RulesRow::kSilent, nullptr, false},
                      RulesRow{"NotAWebAddress", RulesRow::kOther, "file:///etc", false},
                      RulesRow{"OtherScheme", RulesRow::kOther, "ftp://games.example", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel::testing
