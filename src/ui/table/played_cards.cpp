// The plays of the other seats on the table, with their sounds, wild-card frames, the table
// multiplier, the shrinking fans and the one-card alarm; and the previous-round view.
#include "protocol/wire/server_messages.h"
#include "rules/placing.h"
#include "ui/sound/sound.h"
#include "ui/table/table.h"
#include "ui/widgets/widget_helpers.h"
#include "ui/window/main_form.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QVariant>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

namespace vantrel::table {

using ui::setPointSize;
using ui::showInFront;

namespace {

// The frame picture at `size` with `text` in a plate on the strip of the card that the next
// card of the play leaves in view (0.22 of its width), below the card's own corner index.
QPixmap framePicture(QSize size, const QString& text) {
    // The picture is stretched to exactly `size`, whatever its own proportions, so that the frame
    // covers the whole card.
    QPixmap picture = windowPicture(QStringLiteral("imgLzkuang"))
                          .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Without a rank to name, the frame stays plain. A null pixmap is handed back as it is,
    // because a QPainter cannot draw on it.
    if (text.isEmpty() || picture.isNull()) return picture;
    // For a card of 80 x 108 the strip is lround(17.6) = 18 wide, and the plate is 15 wide and
    // 21.6 high with its top at 48.6. The floor of 12 keeps the plate at least 9 wide on small
    // cards.
    const int strip = std::max(12, static_cast<int>(std::lround(0.22 * size.width())));
    const QRectF plate(2, 0.45 * size.height(), strip - 3, 0.2 * size.height());
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(130, 60, 0), 1));
    painter.setBrush(QColor(255, 226, 110));
    painter.drawRoundedRect(plate, 3, 3);
    QFont font = painter.font();
    font.setBold(true);
    // A plate 21.6 high starts the text at 15 pixels. Six pixels is the lower limit here and in
    // the loop below, so the size stays positive and the loop ends even for a text that never
    // fits.
    font.setPixelSize(std::max(6, static_cast<int>(plate.height() * 0.7)));
    // Two-character ranks ("10", the jokers) shrink until they fit the strip.
    while (font.pixelSize() > 6 && QFontMetrics(font).horizontalAdvance(text) > plate.width() - 2)
        font.setPixelSize(font.pixelSize() - 1);
    painter.setFont(font);
    painter.setPen(QColor(160, 20, 20));
    painter.drawText(plate, Qt::AlignCenter, text);
    return picture;
}

constexpr int kOneCardAlarm = 399; // + position: the alarm bubble of positions 1 to 3
constexpr int kFramesShown = 6;    // imgLzkuang(0..5)

// Guards each index into a position's row of cardImage. The play lists are plain data, and the
// view writes position 0's list itself.
bool isPicture(std::int16_t slot) {
    return slot >= 0 && slot < kCardPictureSlots;
}

// Voices for bombs and the rocket in the player's own voice, a click for anything else.
void playSounds(sound::SoundChannel& sound, const game::PlayerRecord& player, int kind) {
    // Kinds up to 9 get the click, 10 the soft bomb, 11 the hard bomb, and anything higher the
    // rocket. The click asks only for effectsOn, while the voices need soundDeviceOn as well.
    if (kind <= 9) {
        if (sound.effectsOn) {
            sound.PlaySound(sound.voiceDir + QStringLiteral("sys070.wav"));
            sound.SetSoundVolume(sound::kFullVolume);
        }
        return;
    }
    // Reseeded from the clock each time, so the two effects of a bomb take turns at random.
    std::mt19937 random(static_cast<std::mt19937::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
    const bool first = std::uniform_int_distribution<int>(0, 1)(random) == 0;
    if (!sound.soundDeviceOn) return;
    struct Voice {
        const char* ending;
        const char* effect;
        const char* otherEffect;
    };
    static constexpr Voice kSoftBomb{"05.wav", "sys050.wav", "sys060.wav"};
    static constexpr Voice kHardBomb{"04.wav", "sys040.wav", "sys060.wav"};
    static constexpr Voice kRocket{"07.wav", "sys060.wav", "sys060.wav"};
    // The rocket names the same effect twice, so the random draw changes nothing for it.
    const Voice& voice = kind == 10 ? kSoftBomb : kind == 11 ? kHardBomb : kRocket;
    const QString voiceFile =
        sound.voiceDir + sound::VoiceKey(player) + QString::fromLatin1(voice.ending);
    if (!sound.effectsOn) return;
    // The effect is stored before PlayEffectLater is called, and only after both switches were
    // tested, so a muted table leaves no new effect pending.
    sound.pendingEffect =
        sound.voiceDir + QString::fromLatin1(first ? voice.effect : voice.otherEffect);
    // The voice first; the effect follows from TimerMusic once the voice has been heard.
    sound.PlaySound(voiceFile);
    sound.SetSoundVolume(sound::kFullVolume);
    sound.PlayEffectLater();
}

} // namespace

// The position's last play becomes its former play, off the table.
void TablePresentation::clearPlayArea(int position) {
    const auto p = std::size_t(position);
    // The older play has to be hidden before its list is overwritten, since the list is the only
    // record of which pictures it used. The second hidePlay then takes the play that has just
    // become the former one off the table.
    hidePlay(position, formerPlay[p]);
    formerPlay[p] = currentPlay[p];
    hidePlay(position, formerPlay[p]);
    hideWildFrames(position);
}

// The next free frame is the sum of all four counts: with counts 2, 1, 0 and 0 the new frame is
// number 3. The frames are shared by all positions, so no count may be lowered alone during a
// game, or a number would be given out twice.
void TablePresentation::placeWildFrame(int position, const QRect& card, int standsFor) {
    int frame = 0;
    for (const WildFrameList& list : wildFrames)
        frame += list.count;
    WildFrameList& own = wildFrames[std::size_t(position)];
    // Only seven numbers fit a position's list, and only six frames exist; the numbers keep
    // rising through a game, so a skipped entry never gets a frame either way.
    if (own.count >= kWildFrameEntries) return;
    // The number is recorded even when no such frame exists, because the count must grow for the
    // next number to be right.
    own.frames[std::size_t(own.count++)] = static_cast<std::int16_t>(frame);
    if (frame >= kFramesShown) return;
    showWildFrame(imgLzkuang[std::size_t(frame)], card, standsFor);
}

void TablePresentation::layOutPlay(int position, const std::vector<wire::CardWord>& cards,
                                   int kind) {
    const auto p = std::size_t(position);
    // Read once before the loop, which resizes slot 0 itself when the base is 0. The step between
    // cards thus stays the same along the row.
    const double width = cardImage[p][0]->width();
    PlaySlots& play = currentPlay[p];
    const int count = static_cast<int>(cards.size());
    int shown = 0;
    for (int i = 0; i < count; ++i) {
        const int slot = playBase[p] + i;
        if (slot >= kCardPictureSlots || i >= kPlaySlots) break;
        // In the word 0x010534 the low digit 4 goes through bitIndex for the suit, 3 is the code
        // handed to standsFor, 5 is the rank, and the 1 above them marks a wild card.
        const auto word = static_cast<std::uint32_t>(cards[std::size_t(i)]);
        const std::uint32_t suitAndStood = word & 0xFF;
        const int rank = static_cast<int>((word >> 8) & 0xFF);
        const bool wild = ((word >> 16) & 0x0F) == 1;
        const int index =
            16 * rules::bitIndex(static_cast<std::int16_t>(suitAndStood & 0x0F)) + rank;
        setCardPicture(static_cast<std::int16_t>(position), static_cast<std::int16_t>(slot),
                       static_cast<std::int16_t>(index));
        QLabel* picture = cardImage[p][std::size_t(slot)];
        // The row is centred for the full count, even when the slots run out before the last card.
        const int left = static_cast<int>(std::lround(cardRowStart(anchors[p].playX, count) +
                                                      i * 0.22 * width * form_.layoutScaleX));
        picture->setScaledContents(true);
        picture->setGeometry(left, anchors[p].playY,
                             static_cast<int>(std::lround(80 * form_.layoutScaleX)),
                             static_cast<int>(std::lround(108 * form_.layoutScaleY)));
        // Cards come to the front in play order, so each one overlaps the card before it and
        // leaves only its left strip in view.
        showInFront(picture);
        play.slots[std::size_t(i)] = static_cast<std::int16_t>(slot);
        shown = i + 1;
        // The frame goes up before the next card does, which then covers all of it but the strip
        // with the plate.
        if (wild)
            placeWildFrame(position, picture->geometry(),
                           rules::standsFor(static_cast<int>(suitAndStood >> 4),
                                            static_cast<rules::CombinationKind>(kind)));
    }
    // Only the recorded slots count, so later loops never read past the list.
    play.count = static_cast<std::int16_t>(shown);
    // Once past the last picture nothing more is shown; the base stays there.
    playBase[p] = static_cast<std::int16_t>(std::min(playBase[p] + count, kCardPictureSlots));
}

// Takes positions 1 to 3 only, as position - 1 is the index into shanImage. showPlay returns
// before this call for position 0.
void TablePresentation::showHandLeft(int position, int left) {
    if (left < 1) {
        shanImage[std::size_t(position - 1)]->hide();
        return;
    }
    showFan(position, left);
    if (position == 2) {
        QLabel* fan = shanImage[1];
        // The fan of position 2 stands at its anchor with 5 cards and moves 3 pixels to the left
        // for each card of difference: 17 cards put it 36 pixels to the left, 2 cards 9 pixels.
        fan->move(anchors[2].handX - 3 * std::abs(left - 5), fan->y());
        fan->show();
    }
    if (left == 1) {
        // Position 2, for example, loads picture 401 into Speak(5).
        QLabel* alarm = Speak[std::size_t(3 + position)];
        loadResourcePicture(static_cast<std::int16_t>(kOneCardAlarm + position), u"GIF", alarm);
        showInFront(alarm);
    }
}

// Only the labels are hidden. The list keeps its slots, so the same play can be shown again later.
void TablePresentation::hidePlay(int position, const PlaySlots& play) {
    for (int i = 0; i < std::min<int>(play.count, kPlaySlots); ++i)
        if (isPicture(play.slots[std::size_t(i)]))
            cardImage[std::size_t(position)][std::size_t(play.slots[std::size_t(i)])]->hide();
}

void showWildFrame(QLabel* frame, const QRect& card, int standsFor) {
    // Trimmed so that a text of blanks counts as empty in framePicture and padding does not shrink
    // the font.
    const QString text = QString::fromStdString(rules::cardText(standsFor)).trimmed();
    frame->setScaledContents(true);
    frame->setGeometry(card);
    frame->setPixmap(framePicture(card.size(), text));
    frame->setProperty("standsFor", text);
    showInFront(frame);
}

// The list itself is kept, because placeWildFrame derives the next number from the counts. A
// seventh entry can be passed over: an entry's number is never below its index in the list, so
// that one has no frame.
void TablePresentation::hideWildFrames(int position) {
    const WildFrameList& list = wildFrames[std::size_t(position)];
    for (int i = 0; i < std::min<int>(list.count, kFramesShown); ++i) {
        const std::int16_t frame = list.frames[std::size_t(i)];
        if (frame >= 0 && frame < kFramesShown) imgLzkuang[std::size_t(frame)]->hide();
    }
}

void TablePresentation::showMultiplier(std::int32_t multiplier) {
    // tableMultiplier mirrors the label, so an unchanged value costs no new layout. Code that
    // writes lblBeishu directly would break this test.
    if (multiplier == tableMultiplier) return;
    tableMultiplier = multiplier;
    const int digits = static_cast<int>(QString::number(multiplier).size());
    if (digits <= 3)
        setPointSize(lblBeishu, 18);
    else if (digits == 4)
        setPointSize(lblBeishu, 12);
    else if (digits == 5)
        setPointSize(lblBeishu, 9);
    else if (digits == 6)
        setPointSize(lblBeishu, 7);
    lblBeishu->setText(QString::number(multiplier));
}

// Cards are raised in play order to keep their overlap, and the frames after them, as they would
// otherwise end up behind the cards.
void TablePresentation::raiseShownPlay(int position) {
    const PlaySlots& play = currentPlay[std::size_t(position)];
    for (int i = 0; i < std::min<int>(play.count, kPlaySlots); ++i) {
        const std::int16_t slot = play.slots[std::size_t(i)];
        if (!isPicture(slot)) continue;
        QLabel* picture = cardImage[std::size_t(position)][std::size_t(slot)];
        if (!picture->isHidden()) picture->raise();
    }
    const WildFrameList& frames = wildFrames[std::size_t(position)];
    for (int i = 0; i < std::min<int>(frames.count, kFramesShown); ++i) {
        const std::int16_t frame = frames.frames[std::size_t(i)];
        if (frame >= 0 && frame < kFramesShown && !imgLzkuang[std::size_t(frame)]->isHidden())
            imgLzkuang[std::size_t(frame)]->raise();
    }
}

// Does for position 0 what clearPlayArea does for the others, since showPlay returns early for it.
// The old former play is hidden first, while its slots are still known.
void TablePresentation::closeOwnTrick() {
    hidePlay(0, formerPlay[0]);
    formerPlay[0] = currentPlay[0];
    hidePlay(0, currentPlay[0]);
    hideWildFrames(0);
}

void TablePresentation::ResetPlayDisplay() {
    formerShown = true;
    // With these marks cleared, a Timerformer event that still comes puts no card back on the
    // table.
    shownBeforeView_ = {};
    shuffleStep = 0;
}

QTimer* TablePresentation::Timerformer() {
    if (timerFormer_.isNull()) {
        auto made = std::make_unique<QTimer>(&form_);
        made->setObjectName(QStringLiteral("Timerformer"));
        made->setSingleShot(true);
        made->setInterval(3000);
        QObject::connect(made.get(), &QTimer::timeout, [this] { restoreCurrentPlays(); });
        // The window already owns the timer as its parent, so the unique_ptr lets go. The QPointer
        // turns null when the window deletes the timer.
        timerFormer_ = made.release();
    }
    return timerFormer_.data();
}

void TablePresentation::showPlay(int position, int kind, const std::vector<wire::CardWord>& cards,
                                 int cardsLeft, const game::PlayerRecord& player) {
    // Sounds are played for every seat, the own one included; the rest is for the other seats.
    playSounds(sound_, player, kind);
    if (position == 0) return;
    // Must come before layOutPlay, which overwrites currentPlay and would lose the play that is to
    // become the former one.
    clearPlayArea(position);
    if (position != lastBubblePos && lastBubblePos >= 0) Speak[std::size_t(lastBubblePos)]->hide();
    lastBubblePos = static_cast<std::int16_t>(position);
    layOutPlay(position, cards, kind);
    showHandLeft(position, cardsLeft);
}

// Needs the current plays still on show: the marks are read from the labels' own visibility, which
// this view changes.
void TablePresentation::showFormerPlays() {
    formerShown = false;
    for (int p = 0; p < game::kPositions; ++p) {
        const PlaySlots& current = currentPlay[std::size_t(p)];
        // Runs over all 28 entries, not just the count, so that marks beyond the current play are
        // set to false.
        for (int i = 0; i < kPlaySlots; ++i) {
            const std::int16_t slot = current.slots[std::size_t(i)];
            shownBeforeView_[std::size_t(p)][std::size_t(i)] =
                i < current.count && isPicture(slot) &&
                !cardImage[std::size_t(p)][std::size_t(slot)]->isHidden();
        }
        // Hidden before the former play is shown, because both lists can name the same slots once
        // a trick has been closed.
        hidePlay(p, current);
        const PlaySlots& former = formerPlay[std::size_t(p)];
        for (int i = 0; i < std::min<int>(former.count, kPlaySlots); ++i)
            if (isPicture(former.slots[std::size_t(i)]))
                showInFront(cardImage[std::size_t(p)][std::size_t(former.slots[std::size_t(i)])]);
    }
    Timerformer()->start();
}

void TablePresentation::restoreCurrentPlays() {
    // Matters when the plays are restored ahead of time: the pending event would otherwise run
    // this a second time.
    Timerformer()->stop();
    for (int p = 0; p < game::kPositions; ++p) {
        // The former play goes first here too, as a slot in both lists would otherwise be hidden
        // again.
        hidePlay(p, formerPlay[std::size_t(p)]);
        // Only slots that passed isPicture were marked, so they are not tested again.
        const PlaySlots& current = currentPlay[std::size_t(p)];
        // A trick closed before the view stays off the table.
        for (int i = 0; i < std::min<int>(current.count, kPlaySlots); ++i)
            if (shownBeforeView_[std::size_t(p)][std::size_t(i)])
                showInFront(cardImage[std::size_t(p)][std::size_t(current.slots[std::size_t(i)])]);
    }
    shownBeforeView_ = {};
    formerShown = true;
}

void TablePresentation::showClock(int seconds, int colour) {
    // Red is in the lowest byte: 0x0080FF gives rgb(255, 128, 0).
    const int red = colour & 0xFF;
    const int green = (colour >> 8) & 0xFF;
    const int blue = (colour >> 16) & 0xFF;
    Number->setStyleSheet(
        QStringLiteral("QLabel { color: rgb(%1, %2, %3); background: transparent; }")
            .arg(red)
            .arg(green)
            .arg(blue));
    Number->setText(QString::number(seconds));
    // The seconds stand on the clock picture.
    showInFront(Time_Img);
    showInFront(Number);
}

} // namespace vantrel::table
