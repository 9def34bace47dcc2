/*
 * Starts the real table program against a scripted peer, plays it into a seated game, and lets
 * tests act on it and read the result. SetUp prepares lobby, environment and peer before StartUp,
 * waits for the client's login, then hands the login reply and four player records straight to the
 * table client. Input helpers deliver synthetic Qt events synchronously, so their direct effects
 * can be checked on the next line. Server frames go in through Receive, bypassing the socket,
 * while client frames travel over it and come back through Sent. TearDown undoes the shared state,
 * since the application objects are globals that outlive one test.
 */
#include "chat_fixture.h"

#include "app/app.h"
#include "app/table_client.h"
#include "protocol/wire/commands.h"
#include "protocol/wire/server_messages.h"
#include "protocol/wire/wire.h"
#include "ui/chat/chat.h"
#include "ui/sound/sound.h"
#include "ui/table/table.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMouseEvent>
#include <string>

namespace {

constexpr char kLobbyTitle[] = "Halvorn chat test";
constexpr const char* kNicknames[4] = {"甲", "乙", "丙", "丁"};

// Keeps the names of the files it is asked to play.
class RecordingDevice : public vantrel::sound::SoundDevice {
public:
    // Holds a reference, so the list must outlive the device; TearDown uninstalls the device while
    // the fixture's sounds_ still exists.
    explicit RecordingDevice(QStringList& played) : played_(played) {}
    bool Play(const QString& path, bool) override {
        played_ << path;
        return true;
    }
    bool Stop() override { return true; }
    bool SetVolume(int) override { return true; }

private:
    QStringList& played_;
};

// Coordinates are local to the control. A move reports no button as its cause, as Qt expects of
// mouse moves, while a press or release passes its own button.
void Post(QWidget* control, QEvent::Type type, QPointF at, Qt::MouseButton button) {
    QMouseEvent event(type, at, control->mapToGlobal(at), button,
                      type == QEvent::MouseMove ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(control, &event);
}

} // namespace

void ChatTable::SetUp() {
    ASSERT_TRUE(programDir_.isValid());
    lobby_ = std::make_unique<LobbyStandIn>(QString::fromUtf8(kLobbyTitle));
    ASSERT_TRUE(lobby_->registered());
    // Both variables are set before StartUp runs, and TearDown unsets them so later tests in the
    // process do not inherit them.
    qputenv("VANTREL_SCREEN_SIZE", ScreenSize());
    qputenv("VANTREL_PROGRAM_DIR", programDir_.path().toUtf8());
    namespace vt = vantrel;
    server_ = std::make_unique<vt::testing::Peer>();
    // Hosted mode with our lobby's title, connected directly to the peer.
    vt::app::StartUp("tester$secret$127.0.0.1$" + std::to_string(server_->Port()) +
                     "$测试房间$0$$0$$$1$" + kLobbyTitle + "$Vantrel$");
    ASSERT_TRUE(vt::app::mainForm != nullptr);
    // Sent counts on the login being the first whole frame at the peer, so it has to arrive before
    // anything else is done.
    ASSERT_TRUE(server_->WaitForBytes(qsizetype(vt::wire::kFrameSize))) << "the login";

    vt::wire::LoginReply login;
    login.result = vt::wire::sub::loginAccepted;
    login.turnSeconds = 15;
    Receive(vt::wire::Encode(login));
    for (std::size_t p = 0; p < 4; ++p) {
        vt::wire::PlayerInfo info;
        info.ownSeat = 1;
        // One bit per seat: p = 2 gives 1 << 2 = 4, with account acct2 and nickname 丙.
        info.seat = std::uint8_t(1U << p);
        info.account = "acct" + std::to_string(p);
        info.nickname = kNicknames[p];
        info.voicePart1 = "a";
        info.voicePart2 = "b";
        info.sex = std::uint8_t(p % 2);
        Receive(vt::wire::Encode(info));
    }
    // Installed last, so sounds_ records only what is played after login and seating.
    vt::app::Sound().InstallDevice(std::make_unique<RecordingDevice>(sounds_));
}

void ChatTable::TearDown() {
    vantrel::app::Sound().InstallDevice(nullptr);
    vantrel::app::ReleaseTableWindow();
    server_.reset();
    // This title is a global, so it is emptied by hand; destroying the fixture would leave it set.
    vantrel::app::lobbyTitle.clear();
    lobby_.reset();
    qunsetenv("VANTREL_SCREEN_SIZE");
    qunsetenv("VANTREL_PROGRAM_DIR");
}

// WriteOnly truncates, so a second call replaces the earlier phrases. The file is flushed and
// closed when it goes out of scope, ready for reading on return.
void ChatTable::WritePhraseFile(const QString& text) const {
    QFile file(programDir_.filePath(QStringLiteral("chat.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const std::vector<std::uint8_t> gbk = vantrel::wire::Utf8ToGbk(text.toStdString());
    file.write(reinterpret_cast<const char*>(gbk.data()), qint64(gbk.size()));
}

void ChatTable::Key(QWidget* control, int key, const QString& text,
                    Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(control, &event);
}

void ChatTable::Type(const QString& text) {
    for (QChar character : text)
        Key(vantrel::app::tablePresentation->Chat, 0, QString(character));
}

void ChatTable::Click(QWidget* control) {
    const QPointF centre(control->width() / 2.0, control->height() / 2.0);
    Post(control, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    Post(control, QEvent::MouseButtonRelease, centre, Qt::LeftButton);
}

void ChatTable::ClickItem(QListWidget& list, int row) {
    // visualItemRect answers in viewport coordinates, which is why the events go to the viewport
    // and not to the list itself. The row must exist.
    const QPointF centre = list.visualItemRect(list.item(row)).center();
    Post(list.viewport(), QEvent::MouseButtonPress, centre, Qt::LeftButton);
    Post(list.viewport(), QEvent::MouseButtonRelease, centre, Qt::LeftButton);
}

void ChatTable::MoveOver(QWidget* control) {
    Post(control, QEvent::MouseMove, QPointF(control->width() / 2.0, control->height() / 2.0),
         Qt::NoButton);
}

QStringList ChatTable::Lines(const QListWidget& list) {
    QStringList lines;
    for (int i = 0; i < list.count(); ++i)
        lines << list.item(i)->text();
    return lines;
}

QStringList ChatTable::Ticker() {
    QStringList lines;
    // One entry per list, its rows joined by a bar: rows "a" and "b" give "a|b", and an empty list
    // still gives an empty entry.
    for (const QListWidget* list : vantrel::app::mainForm->Sysmsg)
        lines << Lines(*list).join(QLatin1Char('|'));
    return lines;
}

QStringList ChatTable::History() {
    return vantrel::chat::TalkLoaded(*vantrel::app::mainForm)
               ? Lines(vantrel::chat::Talk(*vantrel::app::mainForm).Text1)
               : QStringList();
}

void ChatTable::Receive(const vantrel::wire::Frame& frame) {
    vantrel::app::tableClient->frameReceived(frame);
}

std::vector<vantrel::wire::Frame> ChatTable::Sent(std::size_t count) {
    namespace wire = vantrel::wire;
    const auto frameSize = qsizetype(wire::kFrameSize);
    // The extra frame is the login, so Sent(2) waits for three. A timeout records a failure but
    // carries on with what has arrived, so callers check the size before indexing. The result may
    // also hold more than count frames; an incomplete frame at the end is left out.
    EXPECT_TRUE(server_->WaitForBytes(qsizetype(count + 1) * frameSize));
    const QByteArray bytes = server_->Received();
    std::vector<wire::Frame> frames;
    // The login comes first.
    for (qsizetype at = frameSize; at + frameSize <= bytes.size(); at += frameSize)
        frames.push_back(vantrel::testing::FrameOf(bytes, at));
    return frames;
}

QString ChatTable::FrameText(const vantrel::wire::Frame& frame) {
    return QString::fromStdString(vantrel::wire::ReadGbkText(frame, 16, 216));
}
