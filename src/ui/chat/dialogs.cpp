// The two chat dialogs, Talk (history) and huifu (quick phrases), their places over the table,
// the quick-phrase buttons that open huifu, and the phrase file.
#include "platform/platform.h"
#include "profile/profile.h"
#include "ui/chat/chat.h"
#include "ui/table/table.h"
#include "ui/widgets/image_catalogue.h"
#include "ui/widgets/widget_helpers.h"
#include "ui/window/dialog_place.h"
#include "ui/window/main_form.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace vantrel::chat {

namespace {

constexpr double kDialogOpacity = 200.0 / 255.0;
constexpr QSize kTalkSize{330, 190};
constexpr QSize kHuifuSize{220, 250};
constexpr int kCloseSize = 18;
constexpr std::size_t kTurnButtons = 3; // play, hint, pass
constexpr int kTalkGap = 8;
constexpr std::array<std::int16_t, 2> kPhraseButtonNormal = {506, 507};
constexpr std::array<std::int16_t, 2> kPhraseButtonHover = {508, 509};
constexpr std::array<const char*, 2> kPhraseCaptions = {"快捷短语（单击即发送）",
                                                        "语音短语（单击即发送）"};

// A small dialog over the table: tool window, topmost, translucent where the system composes.
void PrepareDialog(QWidget& dialog, const QString& name, QSize size) {
    dialog.setObjectName(name);
    dialog.setWindowTitle(name);
    dialog.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    dialog.setWindowOpacity(kDialogOpacity);
    dialog.setFixedSize(size);
    dialog.setStyleSheet(QStringLiteral(
        "QWidget { background: #1d3b2a; color: #ffffff; }"
        "QListWidget { background: #fbf6e4; color: #202020; border: 1px solid #6b5a2c; }"));
}

// The close label in the top right corner of a dialog; a click hides the dialog.
void PrepareClose(QLabel& close, QWidget& dialog) {
    close.setObjectName(QStringLiteral("Label1"));
    close.setText(QStringLiteral("×"));
    close.setAlignment(Qt::AlignCenter);
    close.setCursor(Qt::PointingHandCursor);
    close.setGeometry(dialog.width() - kCloseSize - 4, 3, kCloseSize, kCloseSize);
}

// Hides its dialog on a click of its close label.
class CloseClick : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            static_cast<QWidget*>(watched)->window()->hide();
            return true;
        }
        return false;
    }
};

void WatchClose(QLabel& close) {
    close.installEventFilter(std::make_unique<CloseClick>(&close).release()); // owned by the label
}

// What the player must see on the own turn: the own cards and the pass, hint and play buttons,
// in screen coordinates.
std::vector<QRect> OwnTurnControls(const table::TablePresentation& table) {
    std::vector<QRect> shown;
    const auto add = [&shown](const QLabel* control) {
        if (control != nullptr && control->isVisible())
            shown.emplace_back(control->mapToGlobal(QPoint(0, 0)), control->size());
    };
    for (const QLabel* card : table.cardImage[0])
        add(card);
    for (std::size_t i = 0; i < kTurnButtons; ++i)
        add(table.Operation[i]);
    return shown;
}

// The history's place: a share of the table window's size from its top left corner. Where that
// would hide the own cards or the turn buttons it opens beside them instead: right of them, left
// of them, or else above them, the first of these that lies on the table.
QPoint TalkPlace(const table::TablePresentation& table, const TalkForm& dialog) {
    const ui::MainForm& window = table.form();
    const bool reduced = window.layoutScaleX < 1.0;
    const QRect tableArea = window.geometry();
    const QRect wanted(tableArea.topLeft() + QPoint(int((reduced ? 0.27 : 0.3) * window.width()),
                                                    int((reduced ? 0.6 : 0.66) * window.height())),
                       dialog.size());
    const std::vector<QRect> busy = OwnTurnControls(table);
    const auto clear = [&busy](const QRect& place) {
        return std::none_of(busy.begin(), busy.end(),
                            [&place](const QRect& control) { return control.intersects(place); });
    };
    if (clear(wanted)) return wanted.topLeft();
    const QRect held = std::accumulate(busy.begin(), busy.end(), QRect(), std::bit_or<QRect>());
    const QSize size = dialog.size();
    const int bottomAligned = held.bottom() + 1 - size.height();
    const std::array<QRect, 3> beside = {{
        {QPoint(held.right() + 1 + kTalkGap, bottomAligned), size},
        {QPoint(held.left() - kTalkGap - size.width(), bottomAligned), size},
        {QPoint(wanted.left(), held.top() - kTalkGap - size.height()), size},
    }};
    for (const QRect& place : beside)
        if (tableArea.contains(place) && clear(place)) return place.topLeft();
    return beside.back().topLeft();
}

// The phrase list opens just above the quick-phrase buttons.
QPoint HuifuPlace(const table::TablePresentation& table, const HuifuForm& dialog) {
    const QPoint corner = table.imgword1->mapToGlobal(QPoint(0, 0));
    return {corner.x(), std::max(table.form().y(), corner.y() - dialog.height() - 4)};
}

void SetPhraseButton(table::TablePresentation& table, int button,
                     const std::array<std::int16_t, 2>& pictures) {
    QLabel* label = button == 0 ? table.imgword1 : table.imgword2;
    if (label != nullptr) table::loadResourcePicture(pictures[std::size_t(button)], u"GIF", label);
}

std::string PhraseFilePath() {
    return platform::ThisClientsFolders().phrases.string();
}

} // namespace

TalkForm::TalkForm(QWidget* table) : QWidget(table) {
    PrepareDialog(*this, QStringLiteral("Talk"), kTalkSize);
    PrepareClose(Label1, *this);
    WatchClose(Label1);
    Text1.setObjectName(QStringLiteral("Text1"));
    Text1.setGeometry(6, kCloseSize + 6, width() - 12, height() - kCloseSize - 12);
    Text1.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1.installEventFilter(this);
}

bool TalkForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &Text1 || event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Alt directly followed by C; any other key in between starts again.
    if (key == Qt::Key_C && altMark_) {
        altMark_ = false;
        hide();
        return true;
    }
    altMark_ = key == Qt::Key_Alt;
    return false;
}

HuifuForm::HuifuForm(QWidget* table) : QWidget(table) {
    PrepareDialog(*this, QStringLiteral("huifu"), kHuifuSize);
    PrepareClose(Label1, *this);
    WatchClose(Label1);
    Caption.setObjectName(QStringLiteral("Caption"));
    Caption.setGeometry(6, 3, width() - kCloseSize - 16, kCloseSize);
    List1.setObjectName(QStringLiteral("List1"));
    List1.setGeometry(6, kCloseSize + 6, width() - 12, height() - kCloseSize - 12);
    phrases_ = ReadPhraseLists(PhraseFilePath());
    ShowList(kTextPhrases);
}

void HuifuForm::ShowList(int list) {
    if (list != kTextPhrases && list != kVoicePhrases) return;
    shown_ = list;
    Caption.setText(QString::fromUtf8(kPhraseCaptions[std::size_t(list)]));
    List1.clear();
    List1.addItems(phrases_[std::size_t(list)]);
}

// The history is placed each time it is shown.
TalkForm& Talk(ui::MainForm& window) {
    return ui::childWindowOrMade<TalkForm>(window);
}

HuifuForm& huifu(ui::MainForm& window) {
    return ui::childWindowOrMade<HuifuForm>(window);
}

bool TalkLoaded(const ui::MainForm& window) {
    return ui::childWindow<TalkForm>(window) != nullptr;
}
bool HuifuLoaded(const ui::MainForm& window) {
    return ui::childWindow<HuifuForm>(window) != nullptr;
}

void ShowTalk(table::TablePresentation& table) {
    TalkForm& dialog = Talk(table.form());
    table::placeOnScreen(dialog, TalkPlace(table, dialog));
    // The chat box keeps the keyboard, so the player reads and types at once.
    table::showOverTable(dialog, &table.form(), false);
}

void ToggleTalk(table::TablePresentation& table) {
    if (TalkLoaded(table.form()) && Talk(table.form()).isVisible())
        Talk(table.form()).hide();
    else
        ShowTalk(table);
}

void HideTalk(ui::MainForm& window) {
    if (TalkLoaded(window)) Talk(window).hide();
}

void HideHuifu(ui::MainForm& window) {
    if (HuifuLoaded(window)) huifu(window).hide();
}

void OpenQuickPhrases(table::TablePresentation& table, int list) {
    HideTalk(table.form());
    HuifuForm& dialog = huifu(table.form());
    // The other button's list takes the place of the one shown.
    if (dialog.ShownList() != list) dialog.ShowList(list);
    if (!dialog.isHidden()) return;
    if (table.imgword1 != nullptr) table::placeOnScreen(dialog, HuifuPlace(table, dialog));
    // The chat box keeps the keyboard: the list is used with the mouse.
    table::showOverTable(dialog, &table.form(), false);
}

void ClearChatHistory(ui::MainForm& window) {
    if (TalkLoaded(window)) Talk(window).Text1.clear();
}

void AddHistoryLine(ui::MainForm& window, const QString& line) {
    QListWidget& history = Talk(window).Text1;
    history.addItems(WrapForHistory(line));
    history.scrollToBottom();
}

void OnPhraseButtonHover(table::TablePresentation& table, int button) {
    if (button < 0 || button > 1 || table.phraseHover[std::size_t(button)]) return;
    table.phraseHover[std::size_t(button)] = true;
    SetPhraseButton(table, button, kPhraseButtonHover);
}

void ClearPhraseButtonHover(table::TablePresentation& table) {
    for (int button = 0; button < 2; ++button) {
        if (!table.phraseHover[std::size_t(button)]) continue;
        table.phraseHover[std::size_t(button)] = false;
        SetPhraseButton(table, button, kPhraseButtonNormal);
    }
}

void ShowChatButton(const table::TablePresentation& table, bool highlighted) {
    if (table.AnNiu[1] != nullptr)
        table::loadResourcePicture(table.pictureIds().button[highlighted ? 3 : 2], u"GIF",
                                   table.AnNiu[1]);
}

std::array<QStringList, 2> ReadPhraseLists(const std::string& path) {
    profile::classIniFile file;
    file.INIFileName = path;
    const profile::IniSections read =
        file.ReadSections({kPhraseSections[0], kPhraseSections[1]}, kPhraseFileBytes);
    std::array<QStringList, 2> lists;
    for (std::size_t list = 0; list < lists.size(); ++list) {
        const std::string section = kPhraseSections[list];
        const std::string num = read.GetIniKey(section, "num");
        int count = 0;
        const auto [end, result] = std::from_chars(num.data(), num.data() + num.size(), count);
        if (result != std::errc() || end != num.data() + num.size()) count = 0;
        for (int i = 1; i <= std::min(count, kMaxPhrases); ++i)
            lists[list] << QString::fromStdString(read.GetIniKey(section, std::to_string(i)));
    }
    return lists;
}

} // namespace vantrel::chat
