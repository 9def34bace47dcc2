/*
 * Runs the lobby window: a form for the account and connection, the platform's rooms with their
 * tables, the player's recent games, and the buttons that start the game client. A timer asks for
 * the rooms; each answer passes through FinishRefresh and ShowRooms into roomList_, and ShowTables
 * then lists the tables of the chosen room. SitDown and Watch turn the form and that room into a
 * launch plan, which Go hands to table_; what comes back arrives through Receive and
 * ShowClientEnd. The pending_, gamesPending_ and replayPending_ pointers allow one request of each
 * kind at a time. Load must run before Fill, since Fill overrides stored values and reads the
 * remembered passwords. Status texts pass through Say, which also writes a line to the audit file
 * when one is open.
 */
#include "lobby/lobby_window.h"

#include <QButtonGroup>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTabBar>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <qt6keychain/keychain.h>
#include <span>
#include <utility>

namespace vantrel::lobby {

namespace {

constexpr int kRefreshMilliseconds = 5000;
// A refresh that has not answered by the next one has failed.
constexpr int kRefreshTimeoutMilliseconds = 4000;
// Far above any list of rooms or games; a longer answer is no list.
constexpr qint64 kRoomListBytes = 1 << 20;
// Far above the longest replay file the client reads.
constexpr qint64 kReplayBytes = qint64{32} << 20;

// The values are column indexes, so their order must match the header texts given to SetUpList in
// the constructor.
enum RoomColumn { kNameColumn, kStakeColumn, kSeatedColumn, kTablesColumn, kColumnCount };
// Column indexes in the order of the headers. kWatchColumn holds a button instead of a text cell,
// so its header is empty.
enum TableColumn {
    kTableNumberColumn,
    kPlayersColumn,
    kStateColumn,
    kWatchersColumn,
    kWatchColumn
};
// Column indexes again tied to header order; kReplayColumn holds the replay buttons, which
// CellButtons later finds by this index.
enum GameColumn { kEndedColumn, kRoomColumn, kGamePlayersColumn, kResultColumn, kReplayColumn };

// A read-only list of whole rows, one chosen at a time.
void SetUpList(QTableWidget& list, const QStringList& headers, int stretched) {
    // The columns must exist first: labels are applied only to columns already there, and the
    // stretched column is addressed by its index.
    list.setColumnCount(static_cast<int>(headers.size()));
    list.setHorizontalHeaderLabels(headers);
    list.horizontalHeader()->setSectionResizeMode(stretched, QHeaderView::Stretch);
    list.verticalHeader()->hide();
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// One row's text cells, by column.
void FillRow(QTableWidget& list, int row, std::span<const std::pair<int, QString>> cells) {
    // The list takes ownership of each new item and deletes the one it replaces, so a row can be
    // filled again without clearing it.
    for (const auto& [column, text] : cells)
        list.setItem(row, column, new QTableWidgetItem(text));
}

// A button in a row's cell, named for the audit.
QPushButton* AddRowButton(QTableWidget& list, int row, int column, const QString& text,
                          const QString& name) {
    // setCellWidget makes the list the button's owner and deletes the cell's former widget.
    // Callers connect the returned pointer at once and must not keep it past the next rebuild.
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    list.setCellWidget(row, column, button);
    return button;
}

// The players of a table as one cell: the free seats as "空位".
QString PlayersText(const std::vector<QString>& players) {
    // Seats keep their order: a table holding "A", an empty name and "B" reads "A、空位、B".
    QStringList names;
    for (const QString& name : players)
        names << (name.isEmpty() ? QStringLiteral("空位") : name);
    return names.join(QStringLiteral("、"));
}

// Both directions use UTF-8: Form() makes its strings with toStdString, so Chinese names survive
// the way there and back.
QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The secret store's names for the two passwords.
QString AccountSecretKey(const QString& account) {
    // The prefix keeps account and proxy entries apart, as both kinds lie under the same
    // secretService. Changing either format leaves stored passwords unfound.
    return QStringLiteral("account:") + account;
}
// The user "li" on the host "gate" gives "proxy:li@gate", so one user name can have a different
// password on each proxy host.
QString ProxySecretKey(const QString& user, const QString& host) {
    return QStringLiteral("proxy:") + user + '@' + host;
}

// The proxy the room list is read through, as the table's connection goes.
std::optional<QNetworkProxy> RoomListProxy(const LobbyForm& form) {
    // An explicit NoProxy keeps a direct connection direct even if the application has a default
    // proxy. An empty optional means something else: the proxy fields cannot be used, and Fetch
    // refuses.
    if (form.connectMode != kProxyConnection) return QNetworkProxy(QNetworkProxy::NoProxy);
    bool isNumber = false;
    const int port = Text(form.proxyPort).toInt(&isNumber);
    // The range is checked before the narrowing cast below: 65536 would become port 0 as a
    // quint16. Text such as "abc" is caught by isNumber.
    if (form.proxyHost.empty() || !isNumber || port < 1 || port > 65535) return {};
    return QNetworkProxy(QNetworkProxy::Socks5Proxy, Text(form.proxyHost),
                         static_cast<quint16>(port), Text(form.proxyUser),
                         Text(form.proxyPassword));
}

// [x, y, width, height], as the table's audit writes rectangles.
QJsonArray RectArray(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

// Where a control is on the screen.
QRect ScreenRect(const QWidget& control) {
    // The position is mapped to the screen because the control's own coordinates are relative to
    // its parent.
    return {control.mapToGlobal(QPoint(0, 0)), control.size()};
}

// The buttons in one column of a list, by their names, with where they are on the screen and
// whether a person can see them. A button's place is its cell's: the list moves its buttons into
// their cells only when it next lays itself out.
QJsonArray CellButtons(const QTableWidget& list, int column) {
    QJsonArray buttons;
    for (int row = 0; row < list.rowCount(); ++row) {
        // A cell without a widget gives null and is left out, so the array can be shorter than the
        // list.
        const QWidget* button = list.cellWidget(row, column);
        if (!button) continue;
        const QRect cell = list.visualRect(list.model()->index(row, column));
        // Only the part inside the viewport counts. A cell 30 high at y = 90 in a viewport 100
        // high is reported 10 high; one scrolled out entirely gives an empty rectangle and is
        // marked not visible. isVisible() also turns false while the list's tab is in the
        // background.
        const QRect shown = cell.intersected(list.viewport()->rect());
        buttons.append(
            QJsonObject{{QStringLiteral("name"), button->objectName()},
                        {QStringLiteral("rect"),
                         RectArray({list.viewport()->mapToGlobal(shown.topLeft()), shown.size()})},
                        {QStringLiteral("visible"), list.isVisible() && !shown.isEmpty()}});
    }
    return buttons;
}

} // namespace

// table_ is built from setup_, not from the parameter, which has already been moved from. Members
// are initialised in the order the class declares them, so setup_ must stay declared before
// table_.
LobbyWindow::LobbyWindow(LobbyWindowSetup setup, QSettings& settings)
    : setup_(std::move(setup)), settings_(settings),
      table_(setup_.clientProgram, setup_.tableTitle, setup_.titles, setup_.log) {
    setWindowTitle(Text(setup_.titles.lobbyTitle));
    password.setEchoMode(QLineEdit::Password);
    proxyPassword.setEchoMode(QLineEdit::Password);
    // The group makes the two choices exclusive. Load and Fill rely on this: they check one button
    // and expect the other to go off.
    auto* connection = new QButtonGroup(this);
    connection->addButton(&direct);
    connection->addButton(&socks5);
    direct.setChecked(true);

    auto* form = new QGridLayout;
    const auto label = [&](const char* text, int row, int column) {
        form->addWidget(new QLabel(QString::fromUtf8(text), this), row, column);
    };
    label("账号", 0, 0);
    form->addWidget(&account, 0, 1);
    label("密码", 0, 2);
    form->addWidget(&password, 0, 3);
    form->addWidget(&remember, 0, 4);
    label("服务器", 1, 0);
    form->addWidget(&platformHost, 1, 1);
    label("端口", 1, 2);
    form->addWidget(&platformPort, 1, 3);
    form->addWidget(&hosted, 1, 4);
    label("连接", 2, 0);
    form->addWidget(&direct, 2, 1);
    form->addWidget(&socks5, 2, 3);
    label("代理服务器", 3, 0);
    form->addWidget(&proxyHost, 3, 1);
    label("端口", 3, 2);
    form->addWidget(&proxyPort, 3, 3);
    label("代理用户", 4, 0);
    form->addWidget(&proxyUser, 4, 1);
    label("代理密码", 4, 2);
    form->addWidget(&proxyPassword, 4, 3);

    // The last argument names the column that takes up the spare width.
    SetUpList(rooms,
              {QStringLiteral("房间"), QStringLiteral("底注"), QStringLiteral("在座"),
               QStringLiteral("桌数")},
              kNameColumn);
    SetUpList(tables,
              {QStringLiteral("桌号"), QStringLiteral("玩家"), QStringLiteral("状态"),
               QStringLiteral("旁观"), QString()},
              kPlayersColumn);
    SetUpList(games,
              {QStringLiteral("结束时间 (UTC)"), QStringLiteral("房间"), QStringLiteral("玩家"),
               QStringLiteral("结果"), QString()},
              kGamePlayersColumn);
    gamesStatus.setObjectName(QStringLiteral("gamesStatus"));
    gamesStatus.setWordWrap(true);

    // Adding the lists to a page's layout makes them children of that page, and tabs owns the
    // pages. As the lists are also members of the window, they must be declared after tabs: they
    // are then destroyed first and leave their pages before tabs deletes those.
    auto* roomPage = new QWidget;
    auto* roomLayout = new QVBoxLayout(roomPage);
    roomLayout->addWidget(&rooms, 3);
    roomLayout->addWidget(new QLabel(QStringLiteral("所选房间的桌子"), roomPage));
    roomLayout->addWidget(&tables, 2);
    auto* gamePage = new QWidget;
    auto* gameLayout = new QVBoxLayout(gamePage);
    gameLayout->addWidget(&games, 1);
    auto* gameLine = new QHBoxLayout;
    gameLine->addWidget(&gamesStatus, 1);
    gameLine->addWidget(&refreshGames);
    gameLayout->addLayout(gameLine);
    // The order of the tabs matters: the handler of currentChanged and ShowClientEnd both know the
    // games page as index 1.
    tabs.addTab(roomPage, QStringLiteral("房间"));
    tabs.addTab(gamePage, QStringLiteral("我的牌局"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(&refresh);
    buttons->addWidget(&sitDown);
    status.setObjectName(QStringLiteral("status"));
    status.setWordWrap(true);
    status.setStyleSheet(QStringLiteral("QLabel { font-weight: bold; padding: 4px; }"));
    roomStatus.setObjectName(QStringLiteral("roomStatus"));
    roomStatus.setWordWrap(true);
    auto* statusLine = new QHBoxLayout;
    statusLine->addWidget(&status, 2);
    statusLine->addWidget(&roomStatus, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(&tabs, 1);
    layout->addLayout(buttons);
    layout->addLayout(statusLine);
    resize(640, 480); // within an 800 x 600 screen with its panels

    // The proxy fields can be edited only while SOCKS5 is chosen. Listening to socks5 alone is
    // enough, because choosing direct switches it off and so fires its signal too.
    const auto proxyFields = [this] {
        for (QLineEdit* field : {&proxyHost, &proxyPort, &proxyUser, &proxyPassword})
            field->setEnabled(socks5.isChecked());
    };
    QObject::connect(&socks5, &QRadioButton::toggled, this, proxyFields);
    QObject::connect(&refresh, &QPushButton::clicked, this, [this] { RefreshRooms(); });
    QObject::connect(&sitDown, &QPushButton::clicked, this, [this] { SitDown(); });
    // A double click first makes its row the current one, so SitDown finds the room through
    // ChosenRoom just as the button does.
    QObject::connect(&rooms, &QTableWidget::cellDoubleClicked, this, [this] { SitDown(); });
    // This covers a choice made by the player. ShowRooms blocks the signal while it rebuilds the
    // list and calls ShowTables itself.
    QObject::connect(&rooms, &QTableWidget::itemSelectionChanged, this, [this] { ShowTables(); });
    QObject::connect(&refreshGames, &QPushButton::clicked, this, [this] { RefreshGames(); });
    QObject::connect(&tabs, &QTabWidget::currentChanged, this, [this](int page) {
        // The games are read when their page is opened, by the refresh button, and when a client
        // ends while the page is showing; the timer does not ask for them.
        if (page == 1) RefreshGames();
        Audit();
    });
    // Unticking deletes the stored passwords at once. Ticking stores nothing yet: KeepSecrets runs
    // when the player next sits down or watches.
    QObject::connect(&remember, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) ForgetSecrets();
    });
    table_.onEnded = [this](int code) { ShowClientEnd(code); };
    if (!setup_.auditPath.isEmpty()) {
        // Append keeps the lines of earlier runs. If the file cannot be opened, audit_ goes back
        // to null, which turns Audit into a no-op, and the lobby works without it.
        audit_ = std::make_unique<QFile>(setup_.auditPath);
        if (!audit_->open(QIODevice::WriteOnly | QIODevice::Append)) audit_.reset();
    }

    Load();
    // Called once by hand, because toggled fires only on a change: when Load leaves direct
    // checked, no signal comes and the proxy fields would stay enabled.
    proxyFields();
    refreshTimer_.setInterval(kRefreshMilliseconds);
    QObject::connect(&refreshTimer_, &QTimer::timeout, this, [this] { RefreshRooms(); });
    refreshTimer_.start();
    // After the command line has filled the form.
    QTimer::singleShot(0, this, [this] { RefreshRooms(); });
}

LobbyWindow::~LobbyWindow() {
    // Requests still running end with the network manager, and reach no half-gone window.
    for (QNetworkReply* reply : {pending_, gamesPending_, replayPending_})
        if (reply) QObject::disconnect(reply, nullptr, this, nullptr);
    // Closing the window keeps form changes even if the player never sat down.
    Save();
}

void LobbyWindow::Load() {
    // The form keeps the line's default account and connection until the player changes them.
    const LaunchSettings defaults;
    // The second argument of value() is what a first run shows, before anything has been saved.
    account.setText(settings_.value(QStringLiteral("account"), Text(defaults.account)).toString());
    platformHost.setText(
        settings_.value(QStringLiteral("platformHost"), QStringLiteral("127.0.0.1")).toString());
    platformPort.setText(settings_.value(QStringLiteral("platformPort"), 80).toString());
    (settings_.value(QStringLiteral("connectMode"), kDirectConnection).toInt() == kProxyConnection
         ? socks5
         : direct)
        .setChecked(true);
    proxyHost.setText(settings_.value(QStringLiteral("proxyHost")).toString());
    proxyPort.setText(settings_.value(QStringLiteral("proxyPort")).toString());
    proxyUser.setText(settings_.value(QStringLiteral("proxyUser")).toString());
    hosted.setChecked(settings_.value(QStringLiteral("hosted"), false).toBool());
    // The first room list to arrive selects this room, if the platform still has it.
    wantedRoom_ = settings_.value(QStringLiteral("lastRoom")).toString();
    {
        // Loading the remembered box must not delete what it remembers.
        const QSignalBlocker quiet(remember);
        remember.setChecked(settings_.value(QStringLiteral("remember"), false).toBool());
    }
    // Without a saved geometry the byte array is empty, restoreGeometry changes nothing, and the
    // size set in the constructor stays. For that reason Load has to come after the resize.
    restoreGeometry(settings_.value(QStringLiteral("geometry")).toByteArray());
}

void LobbyWindow::Save() {
    // Never a password: those live in the desktop's secret store or in memory only.
    settings_.setValue(QStringLiteral("account"), account.text());
    settings_.setValue(QStringLiteral("platformHost"), platformHost.text());
    settings_.setValue(QStringLiteral("platformPort"), platformPort.text());
    // The mode is stored as its number, and Load treats anything other than kProxyConnection as
    // direct.
    settings_.setValue(QStringLiteral("connectMode"),
                       socks5.isChecked() ? kProxyConnection : kDirectConnection);
    settings_.setValue(QStringLiteral("proxyHost"), proxyHost.text());
    settings_.setValue(QStringLiteral("proxyPort"), proxyPort.text());
    settings_.setValue(QStringLiteral("proxyUser"), proxyUser.text());
    settings_.setValue(QStringLiteral("hosted"), hosted.isChecked());
    settings_.setValue(QStringLiteral("lastRoom"), wantedRoom_);
    settings_.setValue(QStringLiteral("remember"), remember.isChecked());
    settings_.setValue(QStringLiteral("geometry"), saveGeometry());
    // Written out right away, so the settings are on disk before a client is launched instead of
    // at some later moment.
    settings_.sync();
}

void LobbyWindow::Fill(const FormFill& fill) {
    // Each pair joins an optional value to its field. An absent value leaves what Load put there,
    // while a present but empty one clears the field.
    const std::pair<const std::optional<QString>*, QLineEdit*> texts[] = {
        {&fill.account, &account},           {&fill.password, &password},
        {&fill.platformHost, &platformHost}, {&fill.platformPort, &platformPort},
        {&fill.proxyHost, &proxyHost},       {&fill.proxyPort, &proxyPort},
        {&fill.proxyUser, &proxyUser},       {&fill.proxyPassword, &proxyPassword},
    };
    for (const auto& [given, field] : texts)
        if (*given) field->setText(**given);
    if (fill.connectMode)
        (*fill.connectMode == kProxyConnection ? socks5 : direct).setChecked(true);
    if (fill.hosted) hosted.setChecked(*fill.hosted);
    if (fill.room) wantedRoom_ = *fill.room;
    // The secrets are read after the texts are set, because the account, proxy user and host form
    // the keys. A password already given is kept and the store is not asked. Remembered passwords
    // are read only here, so Fill must run even when it has no values to pass.
    if (remember.isChecked() && password.text().isEmpty())
        ReadSecret(AccountSecretKey(account.text()), password);
    if (remember.isChecked() && socks5.isChecked() && proxyPassword.text().isEmpty() &&
        !proxyUser.text().isEmpty())
        ReadSecret(ProxySecretKey(proxyUser.text(), proxyHost.text()), proxyPassword);
}

LobbyForm LobbyWindow::Form() const {
    // Spaces around the account, hosts and ports are typing slips and are cut. The passwords and
    // the proxy user are passed as typed, since a space may belong to them.
    return {account.text().trimmed().toStdString(),
            password.text().toStdString(),
            socks5.isChecked() ? kProxyConnection : kDirectConnection,
            proxyHost.text().trimmed().toStdString(),
            proxyPort.text().trimmed().toStdString(),
            proxyUser.text().toStdString(),
            proxyPassword.text().toStdString(),
            hosted.isChecked()};
}

// ---- the room list ----------------------------------------------------------------------------

QNetworkReply* LobbyWindow::Fetch(const QString& path, qint64 limit, QLabel& line) {
    // The address and proxy are taken from the form anew for each request, so an edit takes effect
    // with the next one. A null return means nothing was sent and the reason already stands in the
    // given line; callers just stop.
    const WebAddress web = PlatformWebAddress(platformHost.text(), platformPort.text());
    const auto proxy = RoomListProxy(Form());
    if (!web.refusal.isEmpty() || !proxy) {
        Say(line, QStringLiteral("无法连接平台：%1")
                      .arg(web.refusal.isEmpty() ? QStringLiteral("代理服务器的地址或端口有误。")
                                                 : web.refusal));
        return nullptr;
    }
    // The manager is shared by the three kinds of request. Setting the proxy affects only requests
    // made afterwards, so it has to come before get().
    network_.setProxy(*proxy);
    QNetworkRequest request(QUrl(web.address + path));
    // This limits the time without progress, not the whole transfer. A long replay that keeps
    // arriving is not cut off, and a room list that trickles in past the next tick is covered by
    // the pending_ check in RefreshRooms.
    request.setTransferTimeout(kRefreshTimeoutMilliseconds);
    QNetworkReply* reply = network_.get(request);
    // The size is watched while the bytes arrive, so an oversized answer is stopped early. abort()
    // makes the reply finish with an error, which takes the caller's finished handler down its
    // ordinary failure path.
    QObject::connect(reply, &QNetworkReply::downloadProgress, this,
                     [reply, limit](qint64 received) {
                         if (received > limit) reply->abort();
                     });
    return reply;
}

void LobbyWindow::RefreshRooms() {
    // One request at a time: a slow platform is not asked again until it has answered.
    if (pending_) return;
    pending_ = Fetch(QStringLiteral("/api/rooms"), kRoomListBytes, roomStatus);
    // Connecting after the request is sent loses nothing: the reply finishes from the event loop,
    // which cannot run before this function returns.
    if (pending_)
        QObject::connect(pending_, &QNetworkReply::finished, this, [this] { FinishRefresh(); });
}

void LobbyWindow::FinishRefresh() {
    // pending_ is cleared before anything can return, or one failed refresh would block all later
    // ones. The reply is still emitting its signal here, hence deleteLater instead of delete.
    QNetworkReply* reply = std::exchange(pending_, nullptr);
    reply->deleteLater();
    const auto failed = [this](const QString& why) {
        // A failure leaves roomList_ and the chosen room untouched, so the player can go on using
        // the last list.
        Say(roomStatus, QStringLiteral("房间列表刷新失败（%1），仍显示上次的列表。").arg(why));
    };
    if (reply->error() != QNetworkReply::NoError) return failed(reply->errorString());
    RoomList list = ParseRoomList(reply->readAll());
    if (!list.error.isEmpty()) return failed(list.error);
    Say(roomStatus, QStringLiteral("共 %1 个房间。").arg(list.rooms.size()));
    ShowRooms(std::move(list.rooms));
}

void LobbyWindow::ShowRooms(std::vector<Room> list) {
    // The chosen room stays chosen across refreshes, found again by its name.
    const int current = rooms.currentRow();
    if (current >= 0 && current < static_cast<int>(roomList_.size()))
        wantedRoom_ = roomList_[static_cast<std::size_t>(current)].name;
    // The tables below are shown once, for the room chosen in the end.
    const QSignalBlocker quiet(rooms);
    // The selection belongs to a row number, not to a room. Left in place, it would pass to
    // whichever room now stands in that row when the wanted one is gone.
    rooms.clearSelection();
    rooms.setCurrentItem(nullptr);
    roomList_ = std::move(list);
    rooms.setRowCount(static_cast<int>(roomList_.size()));
    for (int row = 0; row < rooms.rowCount(); ++row) {
        const Room& room = roomList_[static_cast<std::size_t>(row)];
        const std::pair<int, QString> cells[] = {
            {kNameColumn, room.name},
            {kStakeColumn, QString::number(room.stake)},
            {kSeatedColumn, QString::number(room.seatedHumans)},
            {kTablesColumn, QString::number(room.tables)},
        };
        FillRow(rooms, row, cells);
        // If no name matches, nothing is selected and ChosenRoom returns null. If two rooms share
        // the name, the later row wins, as the list allows one selected row.
        if (room.name == wantedRoom_) rooms.selectRow(row);
    }
    ShowTables();
    Audit();
}

const Room* LobbyWindow::ChosenRoom() const {
    // Both the current row and the selection are asked for, since a row can be current without
    // being selected. The returned pointer looks into roomList_ and holds only until ShowRooms
    // replaces that list.
    const int row = rooms.currentRow();
    if (row < 0 || row >= static_cast<int>(roomList_.size()) || rooms.selectedItems().isEmpty())
        return nullptr;
    return &roomList_[static_cast<std::size_t>(row)];
}

void LobbyWindow::ShowTables() {
    const Room* room = ChosenRoom();
    // With no room chosen the list is empty, which clears the tables of the room shown before.
    std::vector<TableListing> list = room ? room->tableList : std::vector<TableListing>{};
    // Rebuilt only when something changed, so a refresh never takes a button from under a click.
    if (list == shownTables_ && tables.rowCount() == static_cast<int>(list.size())) return;
    shownTables_ = std::move(list);
    tables.setRowCount(static_cast<int>(shownTables_.size()));
    for (int row = 0; row < tables.rowCount(); ++row) {
        const TableListing& table = shownTables_[static_cast<std::size_t>(row)];
        const std::pair<int, QString> cells[] = {
            {kTableNumberColumn, QStringLiteral("%1").arg(table.id)},
            {kPlayersColumn, PlayersText(table.players)},
            {kStateColumn, table.playing ? QStringLiteral("游戏中") : QStringLiteral("等待中")},
            {kWatchersColumn, QString::number(table.spectators)},
        };
        FillRow(tables, row, cells);
        // The button carries the table's id by value, since shownTables_ may be replaced before a
        // click. The room is looked up at the click, so the buttons remain right when a newly
        // chosen room has an identical list and nothing is rebuilt.
        QObject::connect(AddRowButton(tables, row, kWatchColumn, QStringLiteral("观战"),
                                      QStringLiteral("watch%1").arg(table.id)),
                         &QPushButton::clicked, this, [this, id = table.id] { Watch(id); });
    }
    AuditLaidOut();
}

void LobbyWindow::Watch(int id) {
    const Room* room = ChosenRoom();
    if (!room) {
        Say(status, QStringLiteral("请先在房间列表中选择一个房间。"));
        return;
    }
    // Works like SitDown, but plans for the given table. The room is the one chosen at this
    // moment, not one stored with the button.
    const SitDownPlan plan = PlanWatch(Form(), *room, id, setup_.titles);
    const WebAddress web = PlatformWebAddress(platformHost.text(), platformPort.text());
    // One sentence is shown at a time, and the plan's refusal goes before that of the web address.
    const QString refusal = plan.refusal.isEmpty() ? web.refusal : plan.refusal;
    if (!refusal.isEmpty()) {
        Say(status, refusal);
        return;
    }
    // Set before Save, which writes wantedRoom_ as the last room. Nothing is stored when the plan
    // or the address was refused.
    wantedRoom_ = room->name;
    Save();
    if (remember.isChecked()) KeepSecrets();
    Go(plan.launch, web.address);
}

// ---- the player's recent games ------------------------------------------------------------------

void LobbyWindow::RefreshGames() {
    if (gamesPending_) return;
    const QString name = account.text().trimmed();
    if (name.isEmpty()) {
        Say(gamesStatus, QStringLiteral("请填写账号，才能列出您的牌局。"));
        return;
    }
    QUrlQuery query;
    // The name is encoded by hand first, because QUrlQuery leaves a plus sign as it is and a
    // server may read that as a space. "a+b" is sent as "a%2Bb".
    query.addQueryItem(QStringLiteral("account"), QString::fromUtf8(QUrl::toPercentEncoding(name)));
    gamesPending_ = Fetch(QStringLiteral("/api/games?") + query.toString(QUrl::FullyEncoded),
                          kRoomListBytes, gamesStatus);
    if (gamesPending_)
        QObject::connect(gamesPending_, &QNetworkReply::finished, this, [this] { FinishGames(); });
}

void LobbyWindow::FinishGames() {
    // Freed at once, as in FinishRefresh, so each way out below leaves the next request possible.
    QNetworkReply* reply = std::exchange(gamesPending_, nullptr);
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return Say(gamesStatus,
                   QStringLiteral("牌局列表读取失败（%1）。").arg(reply->errorString()));
    RecentGames list = ParseRecentGames(reply->readAll());
    // An answer that cannot be read as a list leaves the games already shown in place.
    if (!list.error.isEmpty()) return Say(gamesStatus, list.error);
    Say(gamesStatus, list.games.empty() ? QStringLiteral("还没有记录下来的牌局。")
                                        : QStringLiteral("最近 %1 局。").arg(list.games.size()));
    ShowGames(std::move(list.games));
}

void LobbyWindow::ShowGames(std::vector<RecentGame> list) {
    // Rebuilt only when something changed, so a refresh never takes a button from under a click.
    if (list == gameList_ && games.rowCount() == static_cast<int>(list.size())) return;
    gameList_ = std::move(list);
    games.setRowCount(static_cast<int>(gameList_.size()));
    for (int row = 0; row < games.rowCount(); ++row) {
        const RecentGame& game = gameList_[static_cast<std::size_t>(row)];
        // Only a gain needs its sign added, as a negative number brings its own: a win of 40 reads
        // "胜 +40 金币", a loss of 40 reads "负 -40 金币", and 0 has no sign.
        const QString result = QStringLiteral("%1 %2%3 金币")
                                   .arg(game.won ? QStringLiteral("胜") : QStringLiteral("负"))
                                   .arg(game.coins > 0 ? QStringLiteral("+") : QString())
                                   .arg(game.coins);
        const std::pair<int, QString> cells[] = {
            {kEndedColumn, game.ended},
            {kRoomColumn, QStringLiteral("%1 第%2桌").arg(game.room).arg(game.table)},
            {kGamePlayersColumn, game.players.join(QStringLiteral("、"))},
            {kResultColumn, result},
        };
        FillRow(games, row, cells);
        // The id is copied into the handler, because gameList_ may have been replaced by the time
        // of the click.
        QObject::connect(AddRowButton(games, row, kReplayColumn, QStringLiteral("回放"),
                                      QStringLiteral("replay%1").arg(game.id)),
                         &QPushButton::clicked, this, [this, id = game.id] { Replay(id); });
    }
    AuditLaidOut();
}

void LobbyWindow::Replay(qint64 id) {
    // While one replay is being fetched, clicks on this or another replay button do nothing.
    if (replayPending_) return;
    // A replay would end the client at its table.
    if (table_.Running() && table_.Phase() != TablePhase::kLeft) {
        Say(status, QStringLiteral("您还在游戏桌上：请先离开游戏桌，再看回放。"));
        return;
    }
    replayPending_ = Fetch(QStringLiteral("/api/games/%1/replay").arg(id), kReplayBytes, status);
    if (!replayPending_) return;
    // Said only after Fetch has accepted the request; said earlier, it would overwrite nothing
    // useful on success but hide no refusal order, so the refusal from Fetch stays the last word
    // when it returns null.
    Say(status, QStringLiteral("正在取回第 %1 局的记录……").arg(id));
    QObject::connect(replayPending_, &QNetworkReply::finished, this,
                     [this, id] { FinishReplay(id); });
}

void LobbyWindow::FinishReplay(qint64 id) {
    QNetworkReply* reply = std::exchange(replayPending_, nullptr);
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return Say(
            status,
            QStringLiteral("第 %1 局的记录取不回来（%2）。").arg(id).arg(reply->errorString()));
    // Created at the first replay and kept by the window, because the client opens the file after
    // this function has returned. The folder and its files are removed when the QTemporaryDir is
    // destroyed.
    if (!replayFolder_) replayFolder_ = std::make_unique<QTemporaryDir>();
    QFile file(QDir(replayFolder_->path()).filePath(QStringLiteral("game-%1.vtrp").arg(id)));
    // Truncate lets the same game be replayed again under the same file name. The flush is checked
    // as well, since a full disk may show itself only when the buffer is written out.
    if (!replayFolder_->isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reply->readAll()) < 0 || !file.flush())
        return Say(status, QStringLiteral("第 %1 局的记录无法存放到临时文件夹。").arg(id));
    // Closed before the launch, so the client finds a complete file that the lobby no longer holds
    // open.
    file.close();
    table_.LaunchReplay(file.fileName());
    Say(status, QStringLiteral("正在回放第 %1 局。").arg(id));
}

// ---- sitting down -----------------------------------------------------------------------------

void LobbyWindow::SitDown() {
    const Room* chosen = ChosenRoom();
    if (!chosen) {
        Say(status, QStringLiteral("请先在房间列表中选择一个房间。"));
        return;
    }
    const Room& room = *chosen;
    // The plan either carries launch settings or a refusal to show; the launch part is used only
    // once both refusals are known to be empty.
    const SitDownPlan plan = PlanSitDown(Form(), room, setup_.titles);
    const WebAddress web = PlatformWebAddress(platformHost.text(), platformPort.text());
    const QString refusal = plan.refusal.isEmpty() ? web.refusal : plan.refusal;
    if (!refusal.isEmpty()) {
        Say(status, refusal);
        return;
    }
    // The form is saved and the passwords are kept before Go, so they are stored even if the
    // launch itself then fails.
    wantedRoom_ = room.name;
    Save();
    if (remember.isChecked()) KeepSecrets();
    Go(plan.launch, web.address);
}

void LobbyWindow::SitNow(const LaunchSettings& launch, const QString& webAddress) {
    // Skips the checks, Save and KeepSecrets of SitDown: the caller supplies finished settings,
    // and the form is neither read nor stored.
    Go(launch, webAddress);
}

void LobbyWindow::Go(const LaunchSettings& launch, const QString& webAddress) {
    // The choice depends on whether a client runs, the phase of its table and what is asked for.
    // Launching and relaunching share one branch, as table_.Launch is called the same way for
    // both.
    const SitDownChoice choice = ChooseSitDown(table_.Running(), table_.Phase(), launch);
    switch (choice) {
    case SitDownChoice::kLaunch:
    case SitDownChoice::kRelaunch:
        // Launch runs first and its result picks the sentence. A watchTable above 0 means
        // watching: 3 gives the sentence with "第 3 桌观战", while 0 names the room alone.
        Say(status, !table_.Launch(launch, webAddress)
                        ? QStringLiteral("无法把启动参数交给游戏（参数过长或系统资源不足）。")
                    : launch.watchTable > 0
                        ? QStringLiteral("正在进入“%1”第 %2 桌观战……")
                              .arg(Text(launch.roomTitle))
                              .arg(launch.watchTable)
                        : QStringLiteral("正在进入“%1”……").arg(Text(launch.roomTitle)));
        return;
    case SitDownChoice::kReconnect:
        table_.Reconnect();
        Say(status, QStringLiteral("正在重新进入“%1”……").arg(Text(launch.roomTitle)));
        return;
    case SitDownChoice::kShowTable:
        // The new request is dropped here: the player is taken back to the running table and told
        // to leave it before changing rooms.
        table_.RestoreTable();
        Say(status, QStringLiteral("您还在游戏桌上：已切换到游戏窗口。要换房间，请先离开游戏桌。"));
        return;
    }
}

// ---- what the table says --------------------------------------------------------------------

void LobbyWindow::Receive(const platform::WindowMessage& message) {
    // Read before table_ handles the message, because that may move the phase, and NoticeSentence
    // needs the one in which the message arrived.
    const TablePhase before = table_.Phase();
    table_.Receive(message);
    if (message.number == platform::kSysCommand) {
        if (message.wParam == platform::kScRestore) {
            // Back in front with the keyboard, as the table hands the player back.
            showNormal();
            raise();
            activateWindow();
        }
        if (message.wParam == platform::kScMinimize) showMinimized();
    }
    // Most messages need no words: an empty sentence leaves the status line as it was.
    if (const QString sentence = NoticeSentence(before, message); !sentence.isEmpty())
        Say(status, sentence);
}

void LobbyWindow::ShowClientEnd(int code) {
    Say(status, ClientEndSentence(code));
    // A game just played may be in the list now.
    if (tabs.currentIndex() == 1) RefreshGames();
    showNormal();
    raise();
    activateWindow();
    // Called last, when the status is set and the window is back in front. The hook is optional
    // and may be empty.
    if (afterClientEnd) afterClientEnd(code);
}

// ---- what a person sees -----------------------------------------------------------------------

void LobbyWindow::Say(QLabel& line, const QString& text) {
    line.setText(text);
    Audit();
}

bool LobbyWindow::event(QEvent* event) {
    // The base class goes first, so the audit line describes the window after it has dealt with
    // the event. Its result is returned unchanged, as auditing does not consume the event.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::WindowActivate:
        Audit();
        break;
    default:
        break;
    }
    return handled;
}

void LobbyWindow::AuditLaidOut() {
    // Two lines are written: one at once with the new contents, and one from the event loop.
    Audit();
    // Once the list has laid itself out with its new rows.
    QTimer::singleShot(0, this, [this] { Audit(); });
}

void LobbyWindow::Audit() {
    // Without an audit file nothing is gathered, so the many calls to this method cost almost
    // nothing.
    if (!audit_) return;
    QJsonArray list;
    for (const Room& room : roomList_)
        list.append(QJsonObject{{QStringLiteral("name"), room.name},
                                {QStringLiteral("seated"), room.seatedHumans},
                                {QStringLiteral("tables"), room.tables}});
    const int row = rooms.currentRow();
    QJsonArray tabRects;
    for (int page = 0; page < tabs.count(); ++page) {
        // Tab rectangles are relative to the tab bar and need mapping to the screen, like the
        // buttons in the lists.
        const QRect rect = tabs.tabBar()->tabRect(page);
        tabRects.append(RectArray({tabs.tabBar()->mapToGlobal(rect.topLeft()), rect.size()}));
    }
    // Rectangles are in screen coordinates. The "password" entry holds the field's place only; the
    // text of a password must not get into this file.
    const QJsonObject line{
        {QStringLiteral("status"), status.text()},
        {QStringLiteral("roomStatus"), roomStatus.text()},
        {QStringLiteral("rooms"), list},
        {QStringLiteral("selected"), row >= 0 && row < static_cast<int>(roomList_.size())
                                         ? roomList_[static_cast<std::size_t>(row)].name
                                         : QString()},
        {QStringLiteral("visible"), isVisible() && !isMinimized()},
        {QStringLiteral("active"), isActiveWindow()},
        {QStringLiteral("frame"), RectArray(frameGeometry())},
        {QStringLiteral("sitDown"), RectArray(ScreenRect(sitDown))},
        {QStringLiteral("refresh"), RectArray(ScreenRect(refresh))},
        {QStringLiteral("password"), RectArray(ScreenRect(password))},
        {QStringLiteral("tab"), tabs.currentIndex()},
        {QStringLiteral("tabs"), tabRects},
        {QStringLiteral("watch"), CellButtons(tables, kWatchColumn)},
        {QStringLiteral("replay"), CellButtons(games, kReplayColumn)},
        {QStringLiteral("gamesStatus"), gamesStatus.text()},
    };
    // Compact JSON contains no line breaks, so each state is exactly one line. The flush lets a
    // reader of the file see it right away.
    audit_->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    audit_->flush();
}

// ---- the secret store -------------------------------------------------------------------------

void LobbyWindow::KeepSecrets() {
    const LobbyForm form = Form();
    // The account's entry is always a candidate; the proxy's joins it only when SOCKS5 is chosen
    // and a user is named. An empty password is skipped below, which leaves an entry stored
    // earlier as it is.
    std::vector<std::pair<QString, QString>> secrets{
        {AccountSecretKey(Text(form.account)), Text(form.password)}};
    if (form.connectMode == kProxyConnection && !form.proxyUser.empty())
        secrets.emplace_back(ProxySecretKey(Text(form.proxyUser), Text(form.proxyHost)),
                             Text(form.proxyPassword));
    for (const auto& [key, secret] : secrets) {
        if (secret.isEmpty()) continue;                                    // nothing worth keeping
        auto* job = new QKeychain::WritePasswordJob(setup_.secretService); // deletes itself
        job->setKey(key);
        job->setTextData(secret);
        // The jobs run on their own and may end after this method has returned. Tying the handler
        // to the window drops it if the window is gone by then.
        QObject::connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job* done) {
            if (done->error() != QKeychain::NoError) SecretStoreFailed();
        });
        job->start();
    }
}

void LobbyWindow::ForgetSecrets() {
    // The keys come from the form as it stands when the box is unticked. The proxy's entry is
    // deleted even under a direct connection, as it may have been stored while SOCKS5 was chosen.
    for (const QString& key : {AccountSecretKey(account.text().trimmed()),
                               ProxySecretKey(proxyUser.text(), proxyHost.text().trimmed())}) {
        auto* job = new QKeychain::DeletePasswordJob(setup_.secretService); // deletes itself
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job* done) {
            // EntryNotFound is no failure here: there was nothing to delete, as when the passwords
            // were never stored.
            if (done->error() != QKeychain::NoError && done->error() != QKeychain::EntryNotFound)
                SecretStoreFailed();
        });
        job->start();
    }
}

void LobbyWindow::ReadSecret(const QString& key, QLineEdit& field) {
    auto* job = new QKeychain::ReadPasswordJob(setup_.secretService); // deletes itself
    job->setKey(key);
    // The answer comes later, so the field is captured by reference and has to live as long as the
    // window; the callers pass its member fields.
    QObject::connect(job, &QKeychain::Job::finished, this, [this, &field](QKeychain::Job* done) {
        const auto* read = static_cast<QKeychain::ReadPasswordJob*>(done);
        if (read->error() == QKeychain::NoError) {
            // What the player typed meanwhile stays.
            if (field.text().isEmpty()) field.setText(read->textData());
        } else if (read->error() != QKeychain::EntryNotFound) {
            // A missing entry is passed over in silence and the field stays empty; only a store
            // that does not work is reported.
            SecretStoreFailed();
        }
    });
    job->start();
}

void LobbyWindow::SecretStoreFailed() {
    // Said once: the passwords still work for this run.
    if (std::exchange(secretStoreFailed_, true)) return;
    Say(status, QStringLiteral("没有可用的系统密码库：密码只在本次运行中保留。"));
}

} // namespace vantrel::lobby
