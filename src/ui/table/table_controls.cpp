/*
 * Builds the controls of the table window, gives them their design pictures and looks, and loads
 * card pictures into them. createDesignControls makes element 0 of the control arrays and the
 * single controls, then places a few of them; createElements clones element 0 into further
 * elements, so it must run after that. The makers fill a pointer only while it is null, and the
 * form owns the widget behind it as its Qt parent. The destructor therefore deletes nothing and
 * just cuts the callbacks that lead back here.
 */
#include "ui/table/table.h"
#include "ui/widgets/image_catalogue.h"
#include "ui/window/main_form.h"

#include <QFont>
#include <QObject>
#include <QVariant>
#include <cmath>
#include <memory>

namespace vantrel::table {

TablePresentation::TablePresentation(ui::MainForm& form, sound::SoundChannel& sound)
    : form_(form), sound_(sound) {}

// The form deletes the controls, so this only breaks the links by which they could call a
// destroyed object. Each pointer is tested because a control may not have been made yet:
// WebBrowser2, for one, appears on its first use.
TablePresentation::~TablePresentation() {
    // The window may outlive the presentation for a moment: what it still holds stops calling
    // back into it.
    if (TimerShuffle != nullptr) TimerShuffle->disconnect();
    if (timerFormer_) timerFormer_->disconnect();
    if (WebBrowser1 != nullptr) WebBrowser1->onPageShown = WebBrowser1->onNavigateError = nullptr;
    if (webBrowser2_) webBrowser2_->onPageShown = webBrowser2_->onNavigateError = nullptr;
}

namespace {

void setWindowPicture(QLabel* control, const QString& name) {
    const QPixmap picture = windowPicture(name);
    control->setPixmap(picture);
    // A stretched control keeps the size its layout gave it; the others take the picture's pixel
    // size.
    if (!control->hasScaledContents()) control->resize(picture.size());
}

} // namespace

// The table window owns its controls (Qt parent); the module only keeps their names.
template <typename Widget> Widget* TablePresentation::makeOnTable(const QString& name) {
    // The unique_ptr holds the widget while it is named and hidden; release() then leaves it to
    // its Qt parent, without which step it would be deleted on return. The explicit hide() matters
    // because Qt shows child widgets together with their parent unless they were hidden.
    auto widget = std::make_unique<Widget>(&form_);
    widget->setObjectName(name);
    widget->hide();
    return widget.release();
}

int TablePresentation::scaledX(double design) {
    // Rounds to the nearest pixel, halves away from zero: 72 at a scale of 1.25 gives 90, and 30
    // gives 37.5 and so 38.
    return static_cast<int>(std::lround(design * form_.layoutScaleX));
}

int TablePresentation::scaledY(double design) {
    return static_cast<int>(std::lround(design * form_.layoutScaleY));
}

// An image control: shows a picture, stretched or at the picture's own size.
QLabel* TablePresentation::makeImage(QLabel*& control, const QString& name, bool stretch) {
    // The caller's own pointer is filled through the reference. For a control that exists already,
    // stretch is ignored and the label comes back as it is.
    if (control == nullptr) {
        control = makeOnTable<QLabel>(name);
        control->setScaledContents(stretch);
    }
    return control;
}

// A caption label of the table: light text with a dark outline-like shadow on the felt.
QLabel* TablePresentation::makeCaption(QLabel*& control, const QString& name, const QString& colour,
                                       int pointSize, bool bold, Qt::Alignment alignment) {
    if (control == nullptr) {
        control = makeOnTable<QLabel>(name);
        control->setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: transparent; }").arg(colour));
        QFont font = control->font();
        font.setPointSize(pointSize);
        font.setBold(bold);
        control->setFont(font);
        control->setAlignment(alignment);
    }
    return control;
}

// Sets the looks that createElements copies, so a change here also reaches the elements cloned
// from these models. The sizes are plain pixels without the layout scale.
void TablePresentation::makeSeatPanelModels() {
    makeImage(Tou[0], QStringLiteral("Tou(0)"), true)->resize(85, 90);
    Tou[0]->setCursor(Qt::PointingHandCursor);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    makeCaption(Nid[0], QStringLiteral("Nid(0)"), QStringLiteral("#ffffff"), 10, true, left)
        ->resize(150, 22);
    makeCaption(Cash[0], QStringLiteral("Cash(0)"), QStringLiteral("#ffd75e"), 9, false, left)
        ->resize(150, 20);
    makeCaption(Level[0], QStringLiteral("Level(0)"), QStringLiteral("#b8f0c0"), 9, false, left)
        ->resize(150, 20);
    makeImage(OK[0], QStringLiteral("OK(0)"), false);
    makeImage(AnNiu[0], QStringLiteral("AnNiu(0)"), true)->setCursor(Qt::PointingHandCursor);
    makeImage(Operation[0], QStringLiteral("Operation(0)"), true)
        ->setCursor(Qt::PointingHandCursor);
    makeImage(imgLzkuang[0], QStringLiteral("imgLzkuang(0)"), true);
    setWindowPicture(imgLzkuang[0], QStringLiteral("imgLzkuang"));
    makeImage(shanImage[0], QStringLiteral("shanImage(0)"), false);
    makeImage(Speak[0], QStringLiteral("Speak(0)"), true);
    makeCaption(lbfont[0], QStringLiteral("lbfont(0)"), QStringLiteral("#fff2a8"), 10, true, left)
        ->resize(200, 24);
    // Each position has its own base name, such as cardImage2(0) for position 2; createElements
    // cuts it at the bracket to name the rest of that row.
    for (int position = 0; position < 4; ++position) {
        const QString name = QStringLiteral("cardImage%1(0)").arg(position);
        makeImage(cardImage[std::size_t(position)][0], name, true);
    }
}

void TablePresentation::makeSingleControls() {
    setWindowPicture(makeImage(Time_Img, QStringLiteral("Time_Img"), true),
                     QStringLiteral("Time_Img"));
    makeCaption(Number, QStringLiteral("Number"), QStringLiteral("#000000"), 14, true,
                Qt::AlignCenter);
    makeImage(imgword1, QStringLiteral("imgword1"), true)->setCursor(Qt::PointingHandCursor);
    makeImage(imgword2, QStringLiteral("imgword2"), true)->setCursor(Qt::PointingHandCursor);
    loadResourcePicture(506, u"GIF", imgword1);
    loadResourcePicture(507, u"GIF", imgword2);
    setWindowPicture(makeImage(imgLocation, QStringLiteral("imgLocation"), true),
                     QStringLiteral("imgLocation"));
    makeImage(imgAllCards, QStringLiteral("imgAllCards"), false);
    setWindowPicture(makeImage(Bird, QStringLiteral("Bird"), true), QStringLiteral("Bird"));
    if (WebBrowser1 == nullptr)
        WebBrowser1 = makeOnTable<platform::WebPane>(QStringLiteral("WebBrowser1"));
    setWindowPicture(makeImage(imgBeishu, QStringLiteral("imgBeishu"), true),
                     QStringLiteral("imgBeishu"));
    makeCaption(lblBeishu, QStringLiteral("lblBeishu"), QStringLiteral("#ffe066"), 18, true,
                Qt::AlignLeft | Qt::AlignVCenter);
    setWindowPicture(makeImage(Imgwealth, QStringLiteral("Imgwealth"), true),
                     QStringLiteral("Imgwealth"));
    makeCaption(lbwealth, QStringLiteral("lbwealth"), QStringLiteral("#ffe066"), 18, true,
                Qt::AlignLeft | Qt::AlignVCenter);
    // The guard keeps a second call from setting text and looks again. The style sheet below
    // replaces the one makeCaption has just set, since a widget has one style sheet at a time.
    if (Lbchat == nullptr) {
        makeCaption(Lbchat, QStringLiteral("Lbchat"), QStringLiteral("#ffffff"), 8, true,
                    Qt::AlignCenter);
        Lbchat->setText(QStringLiteral("聊\n天"));
        Lbchat->setStyleSheet(QStringLiteral("QLabel { color: #ffffff; background: #2d5d8a; "
                                             "border: 1px solid #9cc4e8; border-radius: 4px; }"));
        Lbchat->setCursor(Qt::PointingHandCursor);
    }
    if (Chat == nullptr) {
        Chat = makeOnTable<QLineEdit>(QStringLiteral("Chat"));
        form_.keyboardInput = Chat;
        Chat->setStyleSheet(QStringLiteral("QLineEdit { background: #fbf6e4; color: #202020; "
                                           "border: 1px solid #6b5a2c; border-radius: 3px; }"));
    }
    setWindowPicture(makeImage(ImgShuffle, QStringLiteral("ImgShuffle"), true),
                     QStringLiteral("ImgShuffle"));
    makeCaption(LblShuffle, QStringLiteral("LblShuffle"), QStringLiteral("#ffffff"), 10, true,
                Qt::AlignLeft | Qt::AlignVCenter);
    if (TimerShuffle == nullptr) {
        // The timer is only prepared with its 300 ms step; nothing here starts or connects it.
        auto timer = std::make_unique<QTimer>(&form_);
        timer->setObjectName(QStringLiteral("TimerShuffle"));
        timer->setInterval(300);
        TimerShuffle = timer.release();
    }
}

// Places the window's design gives controls that no layout step moves: the multiplier plate
// above the wealth mark on the left, the shuffle display next to it.
void TablePresentation::placeDesignControls() {
    // At scale 1 the plate covers x 8 to 80 and its value begins at 84, which leaves a gap of four
    // pixels.
    imgBeishu->setGeometry(scaledX(8), scaledY(474), scaledX(72), scaledY(30));
    lblBeishu->setGeometry(scaledX(84), scaledY(474), scaledX(90), scaledY(30));
    ImgShuffle->setGeometry(scaledX(70), scaledY(420), scaledX(150), scaledY(30));
    LblShuffle->setGeometry(scaledX(80), scaledY(426), scaledX(140), scaledY(18));
    lbwealth->resize(scaledX(120), scaledY(40));
    Imgwealth->resize(scaledX(48), scaledY(48));
}

// Placing comes last because it uses the pointers without a null test.
void TablePresentation::createDesignControls() {
    makeSeatPanelModels();
    makeSingleControls();
    placeDesignControls();
}

void TablePresentation::createElements(QLabel** elements, std::size_t first, std::size_t count) {
    // Element 0 must exist, since its looks are read without a test. Its name gives the base:
    // Tou(0) yields Tou, and element 2 becomes Tou(2).
    const QLabel* model = elements[0];
    const QString base = model->objectName().section(QLatin1Char('('), 0, 0);
    for (std::size_t i = first; i < count; ++i) {
        if (elements[i] != nullptr) continue;
        QLabel* element = makeOnTable<QLabel>(QStringLiteral("%1(%2)").arg(base).arg(i));
        element->setScaledContents(model->hasScaledContents());
        element->setStyleSheet(model->styleSheet());
        element->setFont(model->font());
        element->setAlignment(model->alignment());
        element->setCursor(model->cursor());
        element->setPixmap(model->pixmap());
        // The picture id travels with the pixmap because setOperationPicture compares it to decide
        // whether to load a picture.
        element->setProperty("pictureId", model->property("pictureId"));
        element->resize(model->size());
        elements[i] = element;
    }
}

QObject* TablePresentation::adoptTableWatch(std::unique_ptr<QObject> watch, const QString& name) {
    ui::MainForm& form = form_;
    // findChild looks through the whole tree below the form, so an object of this name at any
    // depth counts as the existing watcher.
    if (form.findChild<QObject*>(name) != nullptr) return nullptr;
    watch->setObjectName(name);
    watch->setParent(&form);
    return watch.release();
}

const ScaledPictureIds& TablePresentation::pictureIds() const {
    return PictureIdsFor(form_.layoutScaleX);
}

void TablePresentation::setCardPicture(std::int16_t position, std::int16_t slot,
                                       std::int16_t index) {
    // This test comes before the one for position and slot, so a refused index minimises the
    // window even with a bad slot. The subscript into the card ids below relies on it.
    if (isRefusedCardIndex(index)) {
        form_.showMinimized();
        form_.host().restoreLobby();
        return;
    }
    if (position < 0 || position > 3 || slot < 0 || slot >= kCardPictureSlots) return;
    const std::uint16_t id = pictureIds().card[std::size_t(index)];
    // With an id of 0 nothing is loaded and the slot keeps what it shows.
    if (id != 0)
        loadResourcePicture(static_cast<std::int16_t>(id), u"GIF", cardImage[position][slot]);
}

} // namespace vantrel::table
