// The nine table buttons AnNiu(0..8), clicked and hovered with real mouse events.
#include "connected_table.h"
#include "platform/platform.h"
#include "url_catcher.h"

#include <QListWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBrowser>

namespace vantrel::testing {
namespace {

using protocol::table;

using TableButtons = ConnectedTable;

TEST_F(TableButtons, TwoQuickStartClicksSendOneReadyFrame) {
    table.gameInProgress = false;
    table.roundResetDone = false;
    table::OK[0]->hide();
    net::Arm(net::kContinueSlot);
    table::Number->show();

    Click(table::AnNiu[2]);
    Click(table::AnNiu[2]);
    ManualTick(4);

    ASSERT_TRUE(peer.WaitForBytes(sentBase + 272));
    Pump(100);
    EXPECT_EQ(ReadyOrLeave(), std::vector<std::uint8_t>{1});
    EXPECT_TRUE(table::buttonPressed[2]);
    EXPECT_FALSE(dispatch::startPictureMark);
    EXPECT_EQ(PictureId(table::AnNiu[2]), table::buttonPictureIds[6]);
    EXPECT_FALSE(table::OK[0]->isHidden());
    EXPECT_TRUE(table.continueRequested);
    EXPECT_TRUE(table.roundResetDone);
    EXPECT_FALSE(net::tickSlots[net::kContinueSlot].armed);
    EXPECT_TRUE(table::Number->isHidden());
}

struct QuietStart {
    const char* name;
    bool pressed;
    bool inGame;
};

class StartButtonQuiet : public ConnectedTable, public ::testing::WithParamInterface<QuietStart> {};

TEST_P(StartButtonQuiet, QueuesNothing) {
    table::buttonPressed[2] = GetParam().pressed;
    table.gameInProgress = GetParam().inGame;
    table.roundResetDone = true;
    Click(table::AnNiu[2]);
    EXPECT_EQ(net::SendQueued(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Cases, StartButtonQuiet,
                         ::testing::Values(QuietStart{"WhilePressed", true, false},
                                           QuietStart{"DuringAGame", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ResultRow {
    const char* name;
    std::int16_t games;
    std::array<const char*, 4> lastLine; // Hero.Grade(i), entry games - 1
    std::array<int, 4> colours;
};

class ResultButton : public ConnectedTable, public ::testing::WithParamInterface<ResultRow> {};

TEST_P(ResultButton, ColoursTheNamesByTheLastGame) {
    const ResultRow& row = GetParam();
    results::HeroForm& hero = results::Hero();
    for (std::size_t i = 0; i < 4; ++i) {
        hero.Grade[i]->clear();
        for (int game = 0; game < row.games; ++game)
            hero.Grade[i]->addItem(game + 1 == row.games ? QString::fromUtf8(row.lastLine[i])
                                                         : QStringLiteral("99"));
    }
    results::gameCount = row.games;
    results::Score().hide();

    Click(table::AnNiu[5]);
    const results::ScoreForm& score = results::Score();
    EXPECT_TRUE(score.isVisible());
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(results::ForeColour(score.ID[i]), row.colours[i]) << i;
    Click(table::AnNiu[5]);
    EXPECT_FALSE(score.isVisible());
    results::gameCount = 0;
}

constexpr int R = results::kRed;
constexpr int Y = results::kYellow;
INSTANTIATE_TEST_SUITE_P(
    Games, ResultButton,
    ::testing::Values(ResultRow{"NoGamePlayed", 0, {"", "", "", ""}, {Y, Y, Y, Y}},
                      ResultRow{"AfterTwoGames", 2, {"30", "-10", "0", " 5"}, {R, Y, Y, R}}),
    [](const auto& info) { return std::string(info.param.name); });

struct HoverRow {
    const char* name;
    bool startMark;
    std::int16_t games;
    std::size_t normal, hover; // entries of buttonPictureIds for AnNiu(2)
};

class StartButtonHover : public ConnectedTable, public ::testing::WithParamInterface<HoverRow> {};

TEST_P(StartButtonHover, ShowsTheFaceOfTheWait) {
    const HoverRow& row = GetParam();
    dispatch::startPictureMark = row.startMark;
    results::gameCount = row.games;
    Move(table::AnNiu[2]);
    EXPECT_TRUE(table::buttonHover[2]);
    EXPECT_EQ(PictureId(table::AnNiu[2]), table::buttonPictureIds[row.hover]);
    Move(table::AnNiu[7]);
    EXPECT_EQ(PictureId(table::AnNiu[7]), table::buttonPictureIds[17]);

    Move(&app::mainForm->Pic1);
    EXPECT_FALSE(table::buttonHover[2]);
    EXPECT_FALSE(table::buttonHover[7]);
    EXPECT_EQ(PictureId(table::AnNiu[2]), table::buttonPictureIds[row.normal]);
    EXPECT_EQ(PictureId(table::AnNiu[7]), table::buttonPictureIds[16]);
    results::gameCount = 0;
    dispatch::startPictureMark = true;
}

INSTANTIATE_TEST_SUITE_P(Faces, StartButtonHover,
                         ::testing::Values(HoverRow{"BeforeTheFirstGame", true, 0, 4, 5},
                                           HoverRow{"AfterADeal", false, 0, 6, 7},
                                           HoverRow{"AfterAGameWasCounted", true, 1, 6, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableButtons, ChatSettingsAndSendReachTheirWindows) {
    for (int i : {0, 1, 3})
        Click(table::AnNiu[std::size_t(i)]);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"SendChatInput", "ToggleTalk", "ToggleSoundSettings"}));
}

TEST_F(TableButtons, HideMinimisesTheTableAndHidesTheBoards) {
    results::Hero().show();
    results::Score().show();
    Click(table::AnNiu[4]);
    EXPECT_TRUE(app::mainForm->isMinimized());
    EXPECT_FALSE(results::Hero().isVisible());
    EXPECT_FALSE(results::Score().isVisible());
    EXPECT_EQ(calls, (std::vector<std::string>{"HideTalk", "HideSoundSettings"}));
    // Not the hide key: automatic turns stay off.
    EXPECT_FALSE(app::autoTurns);
    EXPECT_FALSE(app::windowHidden);
}

TEST_F(TableButtons, HistoryTogglesTheScoreboard) {
    results::Hero().hide();
    Click(table::AnNiu[6]);
    EXPECT_TRUE(results::Hero().isVisible());
    Click(table::AnNiu[6]);
    EXPECT_FALSE(results::Hero().isVisible());
}

TEST_F(TableButtons, AButtonLeftByTheMouseGivesItsNormalPictureBack) {
    QEvent leave(QEvent::Leave);
    Move(table::AnNiu[6]);
    EXPECT_EQ(PictureId(table::AnNiu[6]), table::buttonPictureIds[15]);
    QCoreApplication::sendEvent(table::AnNiu[6], &leave);
    EXPECT_FALSE(table::buttonHover[6]);
    EXPECT_EQ(PictureId(table::AnNiu[6]), table::buttonPictureIds[14]);

    QLabel* hint = table::Operation[1];
    hint->setEnabled(true);
    hint->show();
    const int normal = PictureId(hint);
    Move(hint);
    ASSERT_TRUE(table::operationHover[1]);
    EXPECT_NE(PictureId(hint), normal);
    // Hidden under the mouse after a click, the button gets the same leave.
    QCoreApplication::sendEvent(hint, &leave);
    EXPECT_FALSE(table::operationHover[1]);
    EXPECT_EQ(PictureId(hint), normal);
}

// Answers every request on 127.0.0.1 with a small page, as the platform's web site would.
class WebSite {
public:
    WebSite() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            QTcpSocket* client = server_.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, client, [client] {
                client->readAll();
                client->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2"
                              "\r\nConnection: close\r\n\r\nok");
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
    qunsetenv("VANTREL_WEB_ADDRESS");
    EXPECT_EQ(table::gameInfoAddress(),
              QStringLiteral("http://127.0.0.1/gameinfo/vantrel/index.php"));
}

struct RulesRow {
    const char* name;
    enum Site { kAnswering, kSilent, kOther } site;
    const char* address; // for kOther
    bool opened;         // the page handed to the browser; otherwise the rule book shown
};

class RulesButton : public ConnectedTable, public ::testing::WithParamInterface<RulesRow> {};

TEST_P(RulesButton, OpensTheAnsweringPageOrElseTheRuleBook) {
    const RulesRow& row = GetParam();
    WebSite site;
    QString address = QString::fromUtf8(row.address);
    if (row.site == RulesRow::kAnswering) address = site.Address();
    if (row.site == RulesRow::kSilent)
        address = QStringLiteral("http://127.0.0.1:%1/").arg(UnusedPort());
    qputenv("VANTREL_WEB_ADDRESS", address.toUtf8());
    const QString page = table::gameInfoAddress();
    UrlCatcher browser({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"),
                        QStringLiteral("ftp")});
    Click(table::AnNiu[7]);
    ASSERT_TRUE(WaitFor([&] {
        return !browser.opened.isEmpty() || (table::ruleBook() && table::ruleBook()->isVisible());
    }));
    if (row.opened) {
        qunsetenv("VANTREL_WEB_ADDRESS");
        EXPECT_EQ(browser.opened, QStringList{page});
        EXPECT_EQ(table::ruleBook(), nullptr);
        return;
    }
    EXPECT_TRUE(browser.opened.isEmpty());
    const QWidget& book = *table::ruleBook();
    const auto* text = book.findChild<QTextBrowser*>();
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("The game as vantrel-server runs it")));
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Wild cards")));
    EXPECT_TRUE(platform::WorkAreaPixels().contains(book.geometry()));
    EXPECT_TRUE(book.windowFlags().testFlag(Qt::FramelessWindowHint));
    Click(book.findChild<QLabel*>(QStringLiteral("RuleBookClose")));
    EXPECT_FALSE(book.isVisible());
    Click(table::AnNiu[7]);
    ASSERT_TRUE(WaitFor([&] { return book.isVisible(); }));
    Click(table::AnNiu[7]);
    EXPECT_FALSE(book.isVisible()) << "the rules button puts the shown rule book away";
    qunsetenv("VANTREL_WEB_ADDRESS");
}

INSTANTIATE_TEST_SUITE_P(
    Sites, RulesButton,
    ::testing::Values(RulesRow{"SiteAnswers", RulesRow::kAnswering, nullptr, true},
                      RulesRow{"NoServerAnswers", RulesRow::kSilent, nullptr, false},
                      RulesRow{"NotAWebAddress", RulesRow::kOther, "file:///etc", false},
                      RulesRow{"OtherScheme", RulesRow::kOther, "ftp://games.example", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vantrel::testing
