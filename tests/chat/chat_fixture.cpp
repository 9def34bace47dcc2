#include "chat_fixture.h"

#include "app/app.h"
#include "chat/chat.h"
#include "net/net.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "protocol/wire/wire.h"
#include "sound/sound.h"
#include "table/own_play.h"
#include "table/table.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMouseEvent>
#include <string>

namespace {

using vantrel::protocol::table;

constexpr char kLobbyTitle[] = "Halvorn chat test";
constexpr const char* kNicknames[4] = {"甲", "乙", "丙", "丁"};

// Keeps the names of the files it is asked to play.
class RecordingDevice : public vantrel::sound::SoundDevice {
public:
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
    qputenv("VANTREL_SCREEN_SIZE", "1024x768");
    qputenv("VANTREL_PROGRAM_DIR", programDir_.path().toUtf8());
    namespace vt = vantrel;
    vt::app::mainForm.reset();
    // The order the program installs its modules in.
    vt::table::Install();
    vt::table::InstallOwnPlay();
    vt::dispatch::InstallTableHandlers();
    vt::chat::Install();
    // Hosted mode with our lobby's title; connection mode 3 starts no connection.
    vt::app::StartUp(std::string("tester$secret$127.0.0.1$1$测试房间$3$$0$$$1$") + kLobbyTitle +
                     "$Vantrel$");
    QApplication::processEvents();
    ASSERT_TRUE(vt::app::mainForm != nullptr);

    vt::protocol::SetOwnSeatCode(1);
    for (std::size_t p = 0; p < 4; ++p) {
        table.seats[p].seatCode = std::uint8_t(1U << p);
        table.seats[p].account = "acct" + std::to_string(p);
        table.players[p].nickname = kNicknames[p];
        table.players[p].voicePart1 = "a";
        table.players[p].voicePart2 = "b";
        table.players[p].sex = std::uint8_t(p % 2);
    }
    vt::net::countdownsActive = true;
    vt::net::echoToken = {0x34, 0x12};
    vt::sound::InstallDevice(std::make_unique<RecordingDevice>(sounds_));
}

void ChatTable::TearDown() {
    vantrel::sound::InstallDevice(nullptr);
    vantrel::net::countdownsActive = false;
    vantrel::app::mainForm.reset();
    vantrel::app::lobbyTitle.clear();
    lobby_.reset();
    qunsetenv("VANTREL_SCREEN_SIZE");
    qunsetenv("VANTREL_PROGRAM_DIR");
}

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
        Key(vantrel::table::Chat, 0, QString(character));
}

void ChatTable::Click(QWidget* control) {
    const QPointF centre(control->width() / 2.0, control->height() / 2.0);
    Post(control, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    Post(control, QEvent::MouseButtonRelease, centre, Qt::LeftButton);
}

void ChatTable::ClickItem(QListWidget& list, int row) {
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
    for (const QListWidget* list : vantrel::app::mainForm->Sysmsg)
        lines << Lines(*list).join(QLatin1Char('|'));
    return lines;
}

QStringList ChatTable::History() {
    return vantrel::chat::TalkLoaded() ? Lines(vantrel::chat::Talk().Text1) : QStringList();
}

std::vector<vantrel::wire::Frame> ChatTable::Queued() {
    namespace net = vantrel::net;
    std::vector<vantrel::wire::Frame> frames;
    const std::size_t size = net::sendRing.size();
    for (std::uint32_t start = 0; start + vantrel::wire::kFrameSize <= net::SendQueued();
         start += vantrel::wire::kFrameSize) {
        vantrel::wire::Frame frame{};
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = net::sendRing[(net::sendRead + start + i) % size];
        frames.push_back(frame);
    }
    return frames;
}

QString ChatTable::FrameText(const vantrel::wire::Frame& frame) {
    return QString::fromStdString(vantrel::wire::ReadGbkText(frame, 16, 216));
}
