// The lobby's window: the account, the platform's web server, the connection and the hosted mode;
// the room list read from the platform with the chosen room's tables, each with "观战" to watch
// it; "入座" to sit down in the chosen room; the player's recent games, each with "回放" to see it
// again; a status line that says in words what the table does and why it closed. What it decides is
// the model's (lobby.h); the window reads its controls, shows the answers and keeps the settings.
#pragma once

#include "lobby/lobby.h"
#include "lobby/table_client_control.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkReply;

namespace vantrel::lobby {

struct LobbyWindowSetup {
    QString clientProgram;
    QString tableTitle;    // the table window to post to, when not the launched one's
    LaunchSettings titles; // the lobby's title (the window's) and the table's caption
    TableClientControl::LogSink log;
    // The secret store's service; the window keeps passwords there and nowhere else.
    QString secretService = QStringLiteral("vantrel-lobby");
    // When not empty: one JSON line of what the window shows (its sentences, the rooms, where its
    // buttons are on the screen) at each change, for tests that drive it through the X server.
    QString auditPath = {};
};

// What the lobby's command line puts into the form, over the saved settings; what it leaves out
// stays as saved.
struct FormFill {
    std::optional<QString> account{};
    std::optional<QString> password{};
    std::optional<QString> platformHost{};
    std::optional<QString> platformPort{};
    std::optional<int> connectMode{};
    std::optional<QString> proxyHost{};
    std::optional<QString> proxyPort{};
    std::optional<QString> proxyUser{};
    std::optional<QString> proxyPassword{};
    std::optional<bool> hosted{};
    std::optional<QString> room{};
};

class LobbyWindow : public QWidget {
public:
    // The form as `settings` kept it; the room list is read at once and every five seconds.
    LobbyWindow(LobbyWindowSetup setup, QSettings& settings);
    // Keeps the settings; a client still running is ended.
    ~LobbyWindow() override;

    void Fill(const FormFill& fill);
    // A window message to the lobby from the table.
    void Receive(const platform::WindowMessage& message);
    // The sentence for the client's end on the status line, the window restored in front.
    void ShowClientEnd(int status);
    // "入座" for the chosen room.
    void SitDown();
    // Launches `launch` at once, as the command line gives it.
    void SitNow(const LaunchSettings& launch, const QString& webAddress);
    void RefreshRooms();
    // "观战" on table `id` of the chosen room.
    void Watch(int id);
    // The recent games of the account in the form, read from the platform.
    void RefreshGames();
    // "回放" on game `id`: its replay file is fetched, then shown by the table client.
    void Replay(qint64 id);
    TableClientControl& Table() { return table_; }

    // After the client's end has been shown.
    std::function<void(int status)> afterClientEnd;

    QLineEdit account{this};
    QLineEdit password{this};
    QCheckBox remember{QStringLiteral("记住密码"), this};
    QLineEdit platformHost{this};
    QLineEdit platformPort{this};
    QRadioButton direct{QStringLiteral("直接连接"), this};
    QRadioButton socks5{QStringLiteral("SOCKS 5 代理"), this};
    QLineEdit proxyHost{this};
    QLineEdit proxyPort{this};
    QLineEdit proxyUser{this};
    QLineEdit proxyPassword{this};
    QCheckBox hosted{QStringLiteral("托管"), this};
    QTabWidget tabs{this};
    QTableWidget rooms{this};
    QTableWidget tables{this}; // the chosen room's tables
    QTableWidget games{this};  // the player's recent games
    QPushButton refreshGames{QStringLiteral("刷新牌局"), this};
    QLabel gamesStatus{this};
    QPushButton refresh{QStringLiteral("刷新"), this};
    QPushButton sitDown{QStringLiteral("入座"), this};
    QLabel status{this};     // the table's and the form's sentences
    QLabel roomStatus{this}; // the room list's

protected:
    bool event(QEvent* event) override;

private:
    void Say(QLabel& line, const QString& text);
    void Audit();
    // Now, and again once a list just filled has laid out its rows and buttons.
    void AuditLaidOut();
    LobbyForm Form() const;
    void Go(const LaunchSettings& launch, const QString& webAddress);
    void FinishRefresh();
    void ShowRooms(std::vector<Room> list);
    void ShowTables();
    void FinishGames();
    void ShowGames(std::vector<RecentGame> list);
    void FinishReplay(qint64 id);
    // A GET of `path` on the platform's web server through the form's proxy, answered at most
    // `limit` bytes; nothing, with the sentence on `line`, when the form's address is not usable.
    QNetworkReply* Fetch(const QString& path, qint64 limit, QLabel& line);
    const Room* ChosenRoom() const;
    void Load();
    void Save();
    void KeepSecrets();
    void ForgetSecrets();
    void ReadSecret(const QString& key, QLineEdit& field);
    void SecretStoreFailed();

    LobbyWindowSetup setup_;
    QSettings& settings_;
    TableClientControl table_;
    std::vector<Room> roomList_;
    QString wantedRoom_;
    QNetworkAccessManager network_;
    QNetworkReply* pending_ = nullptr; // owned by network_
    std::vector<TableListing> shownTables_;
    std::vector<RecentGame> gameList_;
    QNetworkReply* gamesPending_ = nullptr;  // owned by network_
    QNetworkReply* replayPending_ = nullptr; // owned by network_
    // Fetched replay files, private to the user, gone with the lobby.
    std::unique_ptr<QTemporaryDir> replayFolder_;
    QTimer refreshTimer_;
    bool secretStoreFailed_ = false;
    std::unique_ptr<QFile> audit_;
};

} // namespace vantrel::lobby
