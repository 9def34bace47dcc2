/*
 * Builds the three small frameless windows that float over the table: the settlement, the
 * scoreboard and the player information. Each is a child of the table window, kept hidden rather
 * than destroyed, so its contents last between showings. Clicking a line in one scoreboard list
 * aligns the other four with it; double-clicking reads that game's record and shows the settlement
 * window with the names coloured by result. Asking for a window through its accessor makes it,
 * while the loaded checks and HideBoards only look for one that exists.
 */
#include "ui/results/results.h"
#include "ui/widgets/image_catalogue.h"
#include "ui/widgets/widget_helpers.h"
#include "ui/window/dialog_place.h"
#include "ui/window/main_form.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWindow>
#include <utility>

namespace vantrel::results {

namespace {

constexpr double kDialogOpacity = 200.0 / 255.0;

// The close picture of a small window: a click hides the window it sits on.
class ClosePicture : public QLabel {
public:
    // Falls back to a "×" when the picture is missing, so there is still something to click. The
    // label takes its final size here because PlaceClose positions it by its width.
    explicit ClosePicture(QWidget* window) : QLabel(window) {
        setPixmap(table::windowPicture(QStringLiteral("ImgClose1")));
        if (pixmap().isNull()) setText(QStringLiteral("×"));
        setCursor(Qt::PointingHandCursor);
        adjustSize();
    }

protected:
    // window() stops at the nearest ancestor that is a window of its own, which is the small
    // window because of its Qt::Tool flag, so the table behind it stays visible.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) window()->hide();
    }
};

// Despite having a parent, the widget becomes a separate window through Qt::Tool. The style sheet
// passes down to the children, and SetForeColour later overrides only the text colour on single
// controls.
void PrepareSmallWindow(QWidget& window, const QString& title, QSize size) {
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    window.setWindowTitle(title);
    window.setWindowOpacity(kDialogOpacity);
    window.setFixedSize(size);
    window.setStyleSheet(QStringLiteral("background: #1d3b2a; color: #ffffff;"));
}

QLabel* Caption(QWidget* parent, const QString& text, QRect place) {
    auto* label = new QLabel(text, parent); // owned by parent
    label->setGeometry(place);
    return label;
}

QListWidget* List(QWidget* parent, QRect place) {
    auto* list = new QListWidget(parent); // owned by parent
    list->setGeometry(place);
    // Scrolling by item makes the scroll bar value a line number, which Follow relies on to copy
    // the top line from one list to another.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list->setFocusPolicy(Qt::NoFocus);
    return list;
}

QLabel* Avatar(QWidget* parent, QRect place) {
    QLabel* avatar = Caption(parent, QString(), place);
    avatar->setScaledContents(true);
    return avatar;
}

// Needs the window's fixed size already set, so constructors call PrepareSmallWindow first. A
// 20-pixel picture in a 600-pixel window lands at x = 574.
void PlaceClose(QWidget& window, QLabel*& close) {
    close = new ClosePicture(&window); // owned by the window
    close->move(window.width() - close->width() - 6, 6);
}

// Top line and selected line of `source` given to `target`.
void Follow(const QListWidget& source, QListWidget& target) {
    // A row of -1 (nothing selected) or one past the target's end leaves the target's selection
    // alone. The scroll position is copied last because selecting a row can itself scroll the
    // list.
    const int row = source.currentRow();
    if (row >= 0 && row < target.count()) target.setCurrentRow(row);
    target.verticalScrollBar()->setValue(source.verticalScrollBar()->value());
}

// Selecting rows from code does not emit itemClicked, so aligning the other lists cannot set off
// another round.
void FollowList(HeroForm& hero, const QListWidget* source) {
    if (source != hero.Num) Follow(*source, *hero.Num);
    for (QListWidget* grade : hero.Grade) {
        if (grade != source) Follow(*source, *grade);
    }
}

void OpenGame(HeroForm& hero, int row) {
    auto* table = dynamic_cast<ui::MainForm*>(hero.parentWidget());
    if (table == nullptr) return;
    // Games count from 1 and rows from 0, so the top line opens game 1.
    readGameRecord(*table, static_cast<std::int16_t>(row + 1));
    ScoreForm& score = Score(*table);
    for (std::size_t i = 0; i < 4; ++i) {
        const QListWidgetItem* line = hero.Grade[i]->item(row);
        // A missing line or a text that is no number counts as 0 and gives yellow: "35" is red,
        // "0" and "-12" are yellow. Both colours are set every time because the same window serves
        // every game.
        const bool gained = line != nullptr && line->text().trimmed().toDouble() > 0;
        SetForeColour(score.ID[i], gained ? kRed : kYellow);
    }
    table::showCentredOverTable(score, table);
}

} // namespace

void SetForeColour(QWidget* control, int colour) {
    if (control == nullptr) return;
    // The number is kept as a property so that ForeColour can return it without parsing the style
    // sheet.
    control->setProperty("foreColor", colour);
    // Red sits in the lowest byte: 65535 is 0x00FFFF, so red 255, green 255, blue 0, written as
    // #ffff00.
    const QColor rgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    control->setStyleSheet(
        QStringLiteral("%1 { color: %2; }")
            .arg(QString::fromLatin1(control->metaObject()->className()), rgb.name()));
}

// A property never set converts to 0, which is kBlack.
int ForeColour(const QWidget* control) {
    return control == nullptr ? kBlack : control->property("foreColor").toInt();
}

ScoreForm::ScoreForm(QWidget* table) : QWidget(table) {
    PrepareSmallWindow(*this, QStringLiteral("战绩板"), {600, 430});
    Caption(this, QStringLiteral("战绩板"), {12, 8, 200, 22});
    for (std::size_t p = 0; p < 4; ++p) {
        // Four columns 146 apart: the last starts at 450 and its lists end at 590, inside the
        // 600-pixel window.
        const int left = 12 + int(p) * 146;
        ID[p] = Caption(this, QString(), {left + 46, 44, 94, 22});
        Tou[p] = Avatar(this, {left, 36, 40, 40});
        State[p] = List(this, {left, 82, 140, 286});
        State[p + 4] = List(this, {left, 372, 140, 48});
        SetForeColour(State[p], kBlack);
        SetForeColour(State[p + 4], kBlack);
    }
    PlaceClose(*this, Image1);
}

void ScoreForm::mousePressEvent(QMouseEvent* event) {
    // The native window handle exists only once the window has been created on the platform; the
    // window system then carries out the drag itself.
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr)
        windowHandle()->startSystemMove();
}

HeroForm::HeroForm(QWidget* table) : QWidget(table) {
    PrepareSmallWindow(*this, QStringLiteral("Hero"), {500, 360});
    Caption(this, QStringLiteral("局 数"), {12, 64, 76, 20});
    Caption(this, QStringLiteral("输赢总分："), {12, 326, 76, 22});
    Num = List(this, {12, 88, 76, 232});
    for (std::size_t p = 0; p < 4; ++p) {
        const int left = 96 + int(p) * 98;
        Tou[p] = Avatar(this, {left, 30, 30, 30});
        ID[p] = Caption(this, QString(), {left + 32, 36, 62, 22});
        Grade[p] = List(this, {left, 88, 94, 232});
        sunScore[p] = Caption(this, QString(), {left, 326, 94, 22});
        // A child hidden explicitly stays hidden when its window is shown, so each total needs its
        // own show() call.
        sunScore[p]->hide();
    }
    // Each list is the context of its own connections, and the form owns the lists, so the
    // captured form outlives them. A double click is preceded by a plain click, so the lists are
    // already aligned when the game opens.
    const auto follow = [this](QListWidget* list) {
        QObject::connect(list, &QListWidget::itemClicked, list,
                         [this, list] { FollowList(*this, list); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, list,
                         [this, list](QListWidgetItem* item) { OpenGame(*this, list->row(item)); });
    };
    follow(Num);
    for (QListWidget* grade : Grade)
        follow(grade);
    PlaceClose(*this, Image1);
}

InformationForm::InformationForm(QWidget* table) : QWidget(table) {
    PrepareSmallWindow(*this, QStringLiteral("Information"), {220, 250});
    static const std::array<const char*, 9> kCaptions = {"玩家昵称", "性    别", "所 在 地",
                                                         "积    分", "信 用 度", "登录次数",
                                                         "掉线次数", "胜场次数", "败场次数"};
    for (std::size_t i = 0; i < Inf.size(); ++i) {
        // Rows are 25 apart: the ninth starts at 214 and ends at 236, within the height of 250.
        const int top = 14 + int(i) * 25;
        Caption(this, QString::fromUtf8(kCaptions[i]), {12, top, 76, 22});
        Inf[i] = Caption(this, QString(), {92, top, 120, 22});
        QFont font = Inf[i]->font();
        font.setPointSize(12);
        Inf[i]->setFont(font);
    }
}

ScoreForm& Score(ui::MainForm& table) {
    return ui::childWindowOrMade<ScoreForm>(table);
}

HeroForm& Hero(ui::MainForm& table) {
    return ui::childWindowOrMade<HeroForm>(table);
}

InformationForm& Information(ui::MainForm& table) {
    return ui::childWindowOrMade<InformationForm>(table);
}

// Looks without creating, so callers can skip work on a window nobody has opened.
bool ScoreLoaded(const ui::MainForm& table) {
    return ui::childWindow<ScoreForm>(table) != nullptr;
}
bool HeroLoaded(const ui::MainForm& table) {
    return ui::childWindow<HeroForm>(table) != nullptr;
}

// Windows not made yet are passed over instead of being created just to be hidden.
void HideBoards(const ui::MainForm& table) {
    if (auto* information = ui::childWindow<InformationForm>(table)) information->hide();
    if (auto* hero = ui::childWindow<HeroForm>(table)) hero->hide();
    if (auto* score = ui::childWindow<ScoreForm>(table)) score->hide();
}

bool ShowAvatar(QLabel* label, const std::string& avatar) {
    if (label == nullptr) return false;
    const QString text = QString::fromStdString(avatar).trimmed();
    bool ok = false;
    const int number = text.toInt(&ok);
    // The range check comes before the table is indexed. " 7 " passes after trimming, while an
    // empty text, "abc" and "-1" are refused before the label is touched.
    if (!ok || number < 0 || number >= int(table::avatarPictureIds.size())) return false;
    return table::loadResourcePicture(std::int16_t(table::avatarPictureIds[std::size_t(number)]),
                                      u"GIF", label);
}

} // namespace vantrel::results
