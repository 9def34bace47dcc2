// The two web panes of the table against a small HTTP server on 127.0.0.1, and the mouse moves
// over the strips and the wealth mark.
#include "app/app.h"
#include "app/table_client.h"
#include "protocol/wire/commands.h"
#include "protocol/wire/server_messages.h"
#include "table_window.h"
#include "ui/results/results.h"
#include "ui/table/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace vantrel;

// A server frame into the table client start-up made, as if the channel had cut it.
template <class Message> void Receive(const Message& message) {
    app::tableClient->frameReceived(wire::Encode(message));
}

// Without an argument the advertisement address stays empty, for tests that only need the login
// accepted.
wire::LoginReply Login(const QString& advert = {}) {
    wire::LoginReply reply;
    reply.result = wire::sub::loginAccepted;
    reply.turnSeconds = 15;
    reply.advertAddress = advert.toStdString();
    return reply;
}

// Both seat numbers are 2, so the record describes the player's own seat; the account is the one
// in the launch line of TableWindow.
wire::PlayerInfo OwnInfo(std::int32_t wealthDoubling) {
    wire::PlayerInfo info;
    info.ownSeat = 2;
    info.seat = 2;
    info.account = "tester";
    info.nickname = "测试者";
    info.wealthDoubling = wealthDoubling;
    return info;
}

// Answers every request with one status line and body, then closes.
class PageServer {
public:
    PageServer() {
        // No port is given, so the system picks a free one and Address() reads it back.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in several pieces, so they are gathered until the blank
                    // line that ends its headers. The connections share this buffer, so the tests
                    // load one page at a time.
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n")) return;
                    request_.clear();
                    socket->write("HTTP/1.1 " + status +
                                  "\r\nContent-Type: text/html; charset=utf-8\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    // Closes only after the bytes still waiting have been written, so the reply is
                    // not cut short.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString Address(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2")
            .arg(server_.serverPort())
            .arg(QLatin1String(path));
    }

    // Status and body are read when a request is answered, so a test can change them between two
    // loads.
    QByteArray status = "200 OK";
    QByteArray body = "<html><body><p>今日特惠</p></body></html>";

private:
    QTcpServer server_;
    QByteArray request_;
};

// Each test gets a freshly started table and a page server of its own. TearDown releases the table
// first, while the server still exists.
class WebPanes : public testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TableWindow>(QSize(1024, 768));
        ASSERT_TRUE(window->started());
    }
    void TearDown() override { window.reset(); }

    // Navigates the pane and waits for its first notification.
    static void Load(platform::WebPane& pane, const QString& address) {
        Await(pane, [&] { pane.Navigate(address); });
    }
    // Whatever `navigate` does, and the pane's first notification after it.
    static void Await(platform::WebPane& pane, const std::function<void()>& navigate) {
        bool done = false;
        // The table's own handlers are kept and called from the wrappers, so its reaction to the
        // notification has run by the time the wait ends. Both must be set beforehand, because the
        // wrappers call them unchecked.
        const auto shown = pane.onPageShown;
        const auto failed = pane.onNavigateError;
        pane.onPageShown = [&] {
            done = true;
            shown();
        };
        pane.onNavigateError = [&] {
            done = true;
            failed();
        };
        // Started only after the wrappers are in place, so a notification raised during the call
        // itself is caught too.
        navigate();
        QElapsedTimer clock;
        clock.start();
        // The page server lives on this same thread, so it can answer only while events are
        // processed here. The wait gives up after 10 seconds.
        while (!done && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        // The wrappers refer to locals of this function, so they have to be gone before it
        // returns, also after a timeout.
        pane.onPageShown = shown;
        pane.onNavigateError = failed;
        ASSERT_TRUE(done);
    }

    std::unique_ptr<TableWindow> window;
    PageServer server;
};

TEST_F(WebPanes, AdvertisementPageShowsOverTheBirdPicture) {
    platform::WebPane& pane = *vantrel::app::tablePresentation->WebBrowser1;
    Await(pane, [&] { Receive(Login(server.Address("/ad"))); }); // the login answer names it
    EXPECT_FALSE(pane.isHidden());
    EXPECT_EQ(pane.pos(), vantrel::app::tablePresentation->Bird->pos() + QPoint(2, 2));
    EXPECT_TRUE(pane.toPlainText().contains(QStringLiteral("今日特惠")));
    EXPECT_EQ(pane.contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(WebPanes, AFailedPaneStaysHiddenForTheRestOfTheRun) {
    struct Case {
        const char* name;
        QByteArray status;
        QString address; // empty: the server's page
    };
    // Only the first case depends on the server's status; the other two never reach the page
    // server.
    const Case cases[] = {
        {"HTTP error status", "404 Not Found", {}},
        {"not a web address", "200 OK", QStringLiteral("file:///etc/passwd")},
        {"nobody listening", "200 OK", QStringLiteral("http://127.0.0.1:1/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old table has to go first. A plain assignment would build the new one before
        // destroying the old, whose destructor would then release the new table window and clear
        // the lobby title.
        window.reset();
        window = std::make_unique<TableWindow>(QSize(1024, 768));
        platform::WebPane& bird = *vantrel::app::tablePresentation->WebBrowser1;
        server.status = c.status;
        Load(bird, c.address.isEmpty() ? server.Address("/ad") : c.address);
        EXPECT_TRUE(bird.isHidden());
        EXPECT_TRUE(vantrel::app::tablePresentation->birdPaneFailed);
        EXPECT_TRUE(bird.toPlainText().isEmpty());
        // A good page still notifies, which ends the wait in Load, but the earlier failure keeps
        // the pane hidden. That is why each case needs a new table.
        server.status = "200 OK";
        Load(bird, server.Address("/ad"));
        EXPECT_TRUE(bird.isHidden());
    }
}

TEST_F(WebPanes, ShufflePageShowsUntilItFailsOnce) {
    platform::WebPane& pane = *vantrel::app::tablePresentation->WebBrowser2();
    vantrel::app::tablePresentation->StartShuffleDisplay(server.Address("/ad.gamead"));
    // Checked before waiting for any page: starting the shuffle display is enough to show the
    // pane.
    EXPECT_FALSE(pane.isHidden());
    Load(pane, server.Address("/ad.gamead"));
    EXPECT_FALSE(pane.isHidden());

    server.status = "500 Internal Server Error";
    Load(pane, server.Address("/ad.gamead"));
    EXPECT_TRUE(pane.isHidden());
    EXPECT_TRUE(vantrel::app::tablePresentation->advertPaneFailed);
    server.status = "200 OK";
    // After one failure neither a new shuffle nor a page that loads well brings the pane back.
    vantrel::app::tablePresentation->StartShuffleDisplay(server.Address("/ad.gamead"));
    EXPECT_TRUE(pane.isHidden());
    Load(pane, server.Address("/ad.gamead"));
    EXPECT_TRUE(pane.isHidden());
}

TEST_F(WebPanes, APageOverTheLimitFails) {
    // One byte over is the smallest body that must fail. The status stays 200 OK, so the size
    // alone decides.
    server.body = QByteArray(platform::WebPane::kMaximumPageBytes + 1, 'x');
    platform::WebPane& pane = *vantrel::app::tablePresentation->WebBrowser1;
    Load(pane, server.Address("/big"));
    EXPECT_TRUE(vantrel::app::tablePresentation->birdPaneFailed);
    EXPECT_TRUE(pane.toPlainText().isEmpty());
}

// A client whose web module is missing fails every web navigation; the table goes on.
TEST_F(WebPanes, WithoutTheWebModuleAPageFails) {
    // An empty program folder stands in for the missing module.
    const QTemporaryDir empty;
    qputenv("VANTREL_PROGRAM_DIR", empty.path().toUtf8());
    platform::WebPane pane;
    int errors = 0;
    int shown = 0;
    // Load's wrappers pass each notification on to these handlers, so the counters see them all.
    pane.onNavigateError = [&] { ++errors; };
    pane.onPageShown = [&] { ++shown; };
    Load(pane, server.Address("/ad"));
    // Unset before the second load, which needs the module again, and so that later tests in this
    // process do not inherit the empty folder.
    qunsetenv("VANTREL_PROGRAM_DIR");
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(pane.toPlainText().isEmpty());
    // Once the module is there again, a later navigation fetches with it.
    Load(pane, server.Address("/ad"));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(pane.toPlainText().contains(QStringLiteral("今日特惠")));
}

// Sends the move straight to the control, wherever the real pointer is. sendEvent returns after
// the event is handled, so a test can check the effect on its next line.
void MoveOver(QWidget* control) {
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(control, &move);
}

TEST_F(WebPanes, TheBottomStripGivesTheButtonsTheirPicturesBackAndHidesTheInformation) {
    vantrel::app::tablePresentation->Operation[0]->setEnabled(true);
    vantrel::app::tablePresentation->Operation[0]->show();
    MoveOver(vantrel::app::tablePresentation->Operation[0]);
    ASSERT_TRUE(vantrel::app::tablePresentation->operationHover[0]);
    // Kept for comparison, so the test need not know the number of either picture.
    const QVariant hoverPicture =
        vantrel::app::tablePresentation->Operation[0]->property("pictureId");
    results::Information(*vantrel::app::mainForm).show();
    MoveOver(&app::mainForm->imgDinglan);
    EXPECT_FALSE(results::Information(*vantrel::app::mainForm).isVisible());

    // Shown again because the first strip has just hidden it; otherwise the last check would pass
    // without the second strip doing anything.
    results::Information(*vantrel::app::mainForm).show();
    MoveOver(&app::mainForm->imgDilan);
    EXPECT_FALSE(vantrel::app::tablePresentation->operationHover[0]);
    EXPECT_NE(vantrel::app::tablePresentation->Operation[0]->property("pictureId"), hoverPicture);
    EXPECT_FALSE(results::Information(*vantrel::app::mainForm).isVisible());
}

TEST_F(WebPanes, TheStartButtonGetsTheFaceOfItsMarkBackOnTheStrip) {
    struct Case {
        const char* name;
        bool ready;           // the start button was clicked: it shows continue
        std::uint16_t normal; // the catalogue entry of the button's normal picture
    };
    // Both cases run on one table, so their order counts: the click in the second moves the button
    // from start to continue, and nothing here moves it back.
    for (const Case& c : {Case{"start picture before the first game", false, 4},
                          Case{"continue picture once ready", true, 6}}) {
        SCOPED_TRACE(c.name);
        if (c.ready) {
            Receive(Login());
            Receive(OwnInfo(0));
            // The release alone is sent, and it counts as the click: the assertion below confirms
            // that the button has left its start face.
            QMouseEvent press(QEvent::MouseButtonRelease, QPointF(2, 2),
                              vantrel::app::tablePresentation->AnNiu[2]->mapToGlobal(QPointF(2, 2)),
                              Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(vantrel::app::tablePresentation->AnNiu[2], &press);
            ASSERT_FALSE(app::tableClient->game().startButtonShowsStart());
        }
        MoveOver(vantrel::app::tablePresentation->AnNiu[2]);
        // The hover must first change the picture. Only then does finding entry 4, or 6 once
        // ready, after the move over the strip show that it was put back.
        EXPECT_NE(vantrel::app::tablePresentation->AnNiu[2]->property("pictureId").toInt(),
                  vantrel::app::tablePresentation->pictureIds().button[c.normal]);
        MoveOver(&app::mainForm->imgDilan);
        EXPECT_FALSE(vantrel::app::tablePresentation->buttonHover[2]);
        EXPECT_EQ(vantrel::app::tablePresentation->AnNiu[2]->property("pictureId").toInt(),
                  vantrel::app::tablePresentation->pictureIds().button[c.normal]);
    }
}

TEST_F(WebPanes, WealthTooltipOnlyWithWealthDoubling) {
    Receive(Login());
    // The label already reads 4, yet no tooltip may appear: its text comes from the player
    // information, which has not arrived at this point.
    vantrel::app::tablePresentation->lbwealth->setText(QStringLiteral("4"));
    MoveOver(vantrel::app::tablePresentation->Imgwealth);
    EXPECT_TRUE(vantrel::app::tablePresentation->Imgwealth->toolTip().isEmpty());
    // With 300 received, a move over the label alone gives both the label and the picture the
    // tooltip ending in ×300.
    Receive(OwnInfo(300));
    MoveOver(vantrel::app::tablePresentation->lbwealth);
    EXPECT_EQ(vantrel::app::tablePresentation->Imgwealth->toolTip(),
              QStringLiteral("财富加倍 ×300"));
    EXPECT_EQ(vantrel::app::tablePresentation->lbwealth->toolTip(),
              QStringLiteral("财富加倍 ×300"));
}

} // namespace
