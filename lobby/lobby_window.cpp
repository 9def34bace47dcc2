#include "lobby/lobby_window.h"

#include <QButtonGroup>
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
#include <QUrl>
#include <QVBoxLayout>
#include <qt6keychain/keychain.h>
#include <utility>

namespace vantrel::lobby {

namespace {

constexpr int kRefreshMilliseconds = 5000;
// A refresh that has not answered by the next one has failed.
constexpr int kRefreshTimeoutMilliseconds = 4000;
// Far above any list of rooms; a longer answer is no room list.
constexpr qint64 kRoomListBytes = 1 << 20;

enum RoomColumn { kNameColumn, kStakeColumn, kSeatedColumn, kTablesColumn, kColumnCount };

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The secret store's names for the two passwords.
QString AccountSecretKey(const QString& account) {
    return QStringLiteral("account:") + account;
}
QString ProxySecretKey(const QString& user, const QString& host) {
    return QStringLiteral("proxy:") + user + '@' + host;
}

// The proxy the room list is read through, as the table's connection goes.
std::optional<QNetworkProxy> RoomListProxy(const LobbyForm& form) {
    if (form.connectMode != kProxyConnection) return QNetworkProxy(QNetworkProxy::NoProxy);
    bool isNumber = false;
    const int port = Text(form.proxyPort).toInt(&isNumber);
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
    return {control.mapToGlobal(QPoint(0, 0)), control.size()};
}

} // namespace

LobbyWindow::LobbyWindow(LobbyWindowSetup setup, QSettings& settings)
    : setup_(std::move(setup)), settings_(settings),
      table_(setup_.clientProgram, setup_.tableTitle, setup_.titles, setup_.log) {
    setWindowTitle(Text(setup_.titles.lobbyTitle));
    password.setEchoMode(QLineEdit::Password);
    proxyPassword.setEchoMode(QLineEdit::Password);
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

    rooms.setColumnCount(kColumnCount);
    rooms.setHorizontalHeaderLabels({QStringLiteral("房间"), QStringLiteral("底注"),
                                     QStringLiteral("在座"), QStringLiteral("桌数")});
    rooms.horizontalHeader()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    rooms.verticalHeader()->hide();
    rooms.setSelectionBehavior(QAbstractItemView::SelectRows);
    rooms.setSelectionMode(QAbstractItemView::SingleSelection);
    rooms.setEditTriggers(QAbstractItemView::NoEditTriggers);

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
    layout->addWidget(&rooms, 1);
    layout->addLayout(buttons);
    layout->addLayout(statusLine);
    resize(640, 480); // within an 800 x 600 screen with its panels

    const auto proxyFields = [this] {
        for (QLineEdit* field : {&proxyHost, &proxyPort, &proxyUser, &proxyPassword})
            field->setEnabled(socks5.isChecked());
    };
    QObject::connect(&socks5, &QRadioButton::toggled, this, proxyFields);
    QObject::connect(&refresh, &QPushButton::clicked, this, [this] { RefreshRooms(); });
    QObject::connect(&sitDown, &QPushButton::clicked, this, [this] { SitDown(); });
    QObject::connect(&rooms, &QTableWidget::cellDoubleClicked, this, [this] { SitDown(); });
    QObject::connect(&remember, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) ForgetSecrets();
    });
    table_.onEnded = [this](int code) { ShowClientEnd(code); };
    if (!setup_.auditPath.isEmpty()) {
        audit_ = std::make_unique<QFile>(setup_.auditPath);
        if (!audit_->open(QIODevice::WriteOnly | QIODevice::Append)) audit_.reset();
    }

    Load();
    proxyFields();
    refreshTimer_.setInterval(kRefreshMilliseconds);
    QObject::connect(&refreshTimer_, &QTimer::timeout, this, [this] { RefreshRooms(); });
    refreshTimer_.start();
    // After the command line has filled the form.
    QTimer::singleShot(0, this, [this] { RefreshRooms(); });
}

LobbyWindow::~LobbyWindow() {
    // A refresh still running ends with the network manager, and reaches no half-gone window.
    if (pending_) QObject::disconnect(pending_, nullptr, this, nullptr);
    Save();
}

void LobbyWindow::Load() {
    // The form keeps the line's default account and connection until the player changes them.
    const LaunchSettings defaults;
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
    wantedRoom_ = settings_.value(QStringLiteral("lastRoom")).toString();
    {
        // Loading the remembered box must not delete what it remembers.
        const QSignalBlocker quiet(remember);
        remember.setChecked(settings_.value(QStringLiteral("remember"), false).toBool());
    }
    restoreGeometry(settings_.value(QStringLiteral("geometry")).toByteArray());
}

void LobbyWindow::Save() {
    // Never a password: those live in the desktop's secret store or in memory only.
    settings_.setValue(QStringLiteral("account"), account.text());
    settings_.setValue(QStringLiteral("platformHost"), platformHost.text());
    settings_.setValue(QStringLiteral("platformPort"), platformPort.text());
    settings_.setValue(QStringLiteral("connectMode"),
                       socks5.isChecked() ? kProxyConnection : kDirectConnection);
    settings_.setValue(QStringLiteral("proxyHost"), proxyHost.text());
    settings_.setValue(QStringLiteral("proxyPort"), proxyPort.text());
    settings_.setValue(QStringLiteral("proxyUser"), proxyUser.text());
    settings_.setValue(QStringLiteral("hosted"), hosted.isChecked());
    settings_.setValue(QStringLiteral("lastRoom"), wantedRoom_);
    settings_.setValue(QStringLiteral("remember"), remember.isChecked());
    settings_.setValue(QStringLiteral("geometry"), saveGeometry());
    settings_.sync();
}

void LobbyWindow::Fill(const FormFill& fill) {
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
    if (remember.isChecked() && password.text().isEmpty())
        ReadSecret(AccountSecretKey(account.text()), password);
    if (remember.isChecked() && socks5.isChecked() && proxyPassword.text().isEmpty() &&
        !proxyUser.text().isEmpty())
        ReadSecret(ProxySecretKey(proxyUser.text(), proxyHost.text()), proxyPassword);
}

LobbyForm LobbyWindow::Form() const {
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

void LobbyWindow::RefreshRooms() {
    // One request at a time: a slow platform is not asked again until it has answered.
    if (pending_) return;
    const WebAddress web = PlatformWebAddress(platformHost.text(), platformPort.text());
    const auto proxy = RoomListProxy(Form());
    if (!web.refusal.isEmpty() || !proxy) {
        Say(roomStatus,
            QStringLiteral("房间列表无法刷新：%1")
                .arg(web.refusal.isEmpty() ? QStringLiteral("代理服务器的地址或端口有误。")
                                           : web.refusal));
        return;
    }
    network_.setProxy(*proxy);
    QNetworkRequest request(QUrl(web.address + QStringLiteral("/api/rooms")));
    request.setTransferTimeout(kRefreshTimeoutMilliseconds);
    pending_ = network_.get(request);
    QObject::connect(pending_, &QNetworkReply::downloadProgress, this,
                     [reply = pending_](qint64 received) {
                         if (received > kRoomListBytes) reply->abort();
                     });
    QObject::connect(pending_, &QNetworkReply::finished, this, [this] { FinishRefresh(); });
}

void LobbyWindow::FinishRefresh() {
    QNetworkReply* reply = std::exchange(pending_, nullptr);
    reply->deleteLater();
    const auto failed = [this](const QString& why) {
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
        for (const auto& [column, text] : cells)
            rooms.setItem(row, column, new QTableWidgetItem(text));
        if (room.name == wantedRoom_) rooms.selectRow(row);
    }
    Audit();
}

// ---- sitting down -----------------------------------------------------------------------------

void LobbyWindow::SitDown() {
    const int row = rooms.currentRow();
    if (row < 0 || row >= static_cast<int>(roomList_.size()) || rooms.selectedItems().isEmpty()) {
        Say(status, QStringLiteral("请先在房间列表中选择一个房间。"));
        return;
    }
    const Room& room = roomList_[static_cast<std::size_t>(row)];
    const SitDownPlan plan = PlanSitDown(Form(), room, setup_.titles);
    const WebAddress web = PlatformWebAddress(platformHost.text(), platformPort.text());
    const QString refusal = plan.refusal.isEmpty() ? web.refusal : plan.refusal;
    if (!refusal.isEmpty()) {
        Say(status, refusal);
        return;
    }
    wantedRoom_ = room.name;
    Save();
    if (remember.isChecked()) KeepSecrets();
    Go(plan.launch, web.address);
}

void LobbyWindow::SitNow(const LaunchSettings& launch, const QString& webAddress) {
    Go(launch, webAddress);
}

void LobbyWindow::Go(const LaunchSettings& launch, const QString& webAddress) {
    const SitDownChoice choice = ChooseSitDown(table_.Running(), table_.Phase(), launch);
    switch (choice) {
    case SitDownChoice::kLaunch:
    case SitDownChoice::kRelaunch:
        Say(status, table_.Launch(launch, webAddress)
                        ? QStringLiteral("正在进入“%1”……").arg(Text(launch.roomTitle))
                        : QStringLiteral("无法把启动参数交给游戏（参数过长或系统资源不足）。"));
        return;
    case SitDownChoice::kReconnect:
        table_.Reconnect();
        Say(status, QStringLiteral("正在重新进入“%1”……").arg(Text(launch.roomTitle)));
        return;
    case SitDownChoice::kShowTable:
        table_.RestoreTable();
        Say(status, QStringLiteral("您还在游戏桌上：已切换到游戏窗口。要换房间，请先离开游戏桌。"));
        return;
    }
}

// ---- what the table says --------------------------------------------------------------------

void LobbyWindow::Receive(const platform::WindowMessage& message) {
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
    if (const QString sentence = NoticeSentence(before, message); !sentence.isEmpty())
        Say(status, sentence);
}

void LobbyWindow::ShowClientEnd(int code) {
    Say(status, ClientEndSentence(code));
    showNormal();
    raise();
    activateWindow();
    if (afterClientEnd) afterClientEnd(code);
}

// ---- what a person sees -----------------------------------------------------------------------

void LobbyWindow::Say(QLabel& line, const QString& text) {
    line.setText(text);
    Audit();
}

bool LobbyWindow::event(QEvent* event) {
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

void LobbyWindow::Audit() {
    if (!audit_) return;
    QJsonArray list;
    for (const Room& room : roomList_)
        list.append(QJsonObject{{QStringLiteral("name"), room.name},
                                {QStringLiteral("seated"), room.seatedHumans},
                                {QStringLiteral("tables"), room.tables}});
    const int row = rooms.currentRow();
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
    };
    audit_->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    audit_->flush();
}

// ---- the secret store -------------------------------------------------------------------------

void LobbyWindow::KeepSecrets() {
    const LobbyForm form = Form();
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
        QObject::connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job* done) {
            if (done->error() != QKeychain::NoError) SecretStoreFailed();
        });
        job->start();
    }
}

void LobbyWindow::ForgetSecrets() {
    for (const QString& key : {AccountSecretKey(account.text().trimmed()),
                               ProxySecretKey(proxyUser.text(), proxyHost.text().trimmed())}) {
        auto* job = new QKeychain::DeletePasswordJob(setup_.secretService); // deletes itself
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job* done) {
            if (done->error() != QKeychain::NoError && done->error() != QKeychain::EntryNotFound)
                SecretStoreFailed();
        });
        job->start();
    }
}

void LobbyWindow::ReadSecret(const QString& key, QLineEdit& field) {
    auto* job = new QKeychain::ReadPasswordJob(setup_.secretService); // deletes itself
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, this, [this, &field](QKeychain::Job* done) {
        const auto* read = static_cast<QKeychain::ReadPasswordJob*>(done);
        if (read->error() == QKeychain::NoError) {
            // What the player typed meanwhile stays.
            if (field.text().isEmpty()) field.setText(read->textData());
        } else if (read->error() != QKeychain::EntryNotFound) {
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
