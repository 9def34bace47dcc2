/*
 * Lists the pictures of the generator and turns one entry at a time into pixels or recorded
 * commands. pictureTable passes a single builder through the add functions, which append a name, a
 * size and a drawing callable; nothing is painted until render or record runs that callable on a
 * painter of its own. Since the callables run long after the loops that made them, they hold
 * copies of what they need. Ids mostly come from loop counters, and the builder appends without
 * comparing them, so the ranges of the different functions must stay apart.
 */
#include "picture_table.h"

#include "card_art.h"
#include "figure_art.h"
#include "paint_kit.h"
#include "window_art.h"

#include <array>

namespace vantrel::assets {

namespace {

using Draw = std::function<void(QPainter&, QSize)>;

// Gathers the entries in call order. Numbered entries use their id as name, while named and
// recorded ones carry id 0, which the pack writer reads as the mark of a window picture; a
// numbered picture therefore can't have id 0.
class TableBuilder {
public:
    void numbered(int id, QSize size, Draw draw) {
        pictures.push_back({id, QString::number(id), {}, size, std::move(draw)});
    }
    void named(const QString& name, QSize size, Draw draw, QStringList aliases = {}) {
        pictures.push_back({0, name, std::move(aliases), size, std::move(draw)});
    }
    // The trailing true sets the recorded flag, so the pack stores drawing commands for this entry
    // where the other two methods lead to a PNG.
    void recorded(const QString& name, QSize size, Draw draw, QStringList aliases = {}) {
        pictures.push_back({0, name, std::move(aliases), size, std::move(draw), true});
    }
    std::vector<Picture> pictures;
};

// The order must match the numeric values of Suit, because the card ids below are computed from
// the index.
constexpr std::array<Suit, 4> suits = {Suit::Diamonds, Suit::Clubs, Suit::Hearts, Suit::Spades};

// The ten table buttons in picture order: send, chat, start, continue, settings, hide,
// record, history, rules, exit.
const std::array<QString, 10>& tableCaptions() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::array<QString, 10> captions = {
        QStringLiteral("发送"), QStringLiteral("聊天"), QStringLiteral("开始"),
        QStringLiteral("继续"), QStringLiteral("设置"), QStringLiteral("隐藏"),
        QStringLiteral("战绩"), QStringLiteral("历史"), QStringLiteral("规则"),
        QStringLiteral("退出")};
    return captions;
}

const ButtonColours tableWood{QColor(196, 128, 52), QColor(118, 62, 20)};

Draw button(const QString& caption, ButtonColours colours, Look look, qreal fontSize) {
    // The callable outlives this call, so it copies the caption, colours, look and font size;
    // references would dangle by the time it is drawn.
    return [=](QPainter& painter, QSize size) {
        drawButton(painter, QRectF(QPointF(0, 0), size), caption, colours, look, fontSize);
    };
}

void addCards(TableBuilder& table) {
    // Ranks run from 3 to 15, with 14 the ace and 15 the two. Suit s takes ids 16s + 3 to 16s +
    // 15, so diamonds have 3 to 15 and spades 51 to 63.
    for (int s = 0; s < 4; ++s)
        for (int rank = 3; rank <= 15; ++rank)
            table.numbered(16 * s + rank, QSize(92, 122), [=](QPainter& p, QSize size) {
                drawCardFace(p, size, suits[std::size_t(s)], rank);
            });
    // The jokers and the card back use 16 to 18, the gap between the last diamond at 15 and the
    // first club at 19.
    table.numbered(16, QSize(92, 122), [](QPainter& p, QSize size) { drawJoker(p, size, false); });
    table.numbered(17, QSize(92, 122), [](QPainter& p, QSize size) { drawJoker(p, size, true); });
    table.numbered(18, QSize(78, 103),
                   [](QPainter& p, QSize size) { drawCardBack(p, QRectF(QPointF(0, 0), size)); });
    const std::array<QSize, 3> stock = {QSize(82, 113), QSize(88, 102), QSize(81, 105)};
    // Each of the three looks has its own size, and they become ids 80 to 82.
    for (int look = 0; look < 3; ++look)
        table.numbered(80 + look, stock[std::size_t(look)],
                       [=](QPainter& p, QSize size) { drawStock(p, size, look); });
    // Reduced screen: suit s holds 301 + 13s (ace), 302 + 13s (two), then 3 to king.
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < 13; ++k) {
            // Turns the position within the suit into a rank: 0 is the ace (14), 1 the two (15),
            // and from 2 on k + 1 gives 3 up to the king at 13.
            const int rank = k == 0 ? 14 : k == 1 ? 15 : k + 1;
            // The last card, s = 3 and k = 12, gets 301 + 39 + 12 = 352, and the jokers follow
            // directly at 353 and 354.
            table.numbered(301 + 13 * s + k, QSize(72, 95), [=](QPainter& p, QSize size) {
                drawCardFace(p, size, suits[std::size_t(s)], rank);
            });
        }
    table.numbered(353, QSize(72, 95), [](QPainter& p, QSize size) { drawJoker(p, size, false); });
    table.numbered(354, QSize(72, 95), [](QPainter& p, QSize size) { drawJoker(p, size, true); });
}

void addFans(TableBuilder& table) {
    // A fan of n cards gets id first + n - 1. The next ranges start at 280 and 150, so neither set
    // may hold more than 20 fans. The capture set = set copies the structured binding, which is
    // gone when the drawing runs.
    for (const auto& [set, first] : {std::pair{FanSet::Main, 260}, std::pair{FanSet::Second, 130}})
        for (int cards = 1; cards <= fanCount(set); ++cards)
            table.numbered(
                first + cards - 1, fanSize(set, cards),
                [set = set, cards](QPainter& p, QSize size) { drawFan(p, size, set, cards); });
}

void addButtons(TableBuilder& table) {
    const auto& captions = tableCaptions();
    // Two entries per caption: i / 2 picks the caption, an even i the resting look and an odd one
    // the hover look. So i = 5 is the third caption, hovered, with id 155.
    for (int i = 0; i < 20; ++i) {
        const QString& caption = captions[std::size_t(i / 2)];
        const Look look = i % 2 == 0 ? Look::Normal : Look::Hover;
        table.numbered(150 + i, i < 2 ? QSize(48, 30) : QSize(55, 31),
                       button(caption, tableWood, look, 15));
        // Smaller copies for the reduced screen skip the first caption. With i from 2 to 19 they
        // fill 283 to 300, exactly between the ready marks ending at 282 and the reduced cards
        // starting at 301.
        if (i >= 2) table.numbered(281 + i, QSize(43, 24), button(caption, tableWood, look, 12));
    }
    const ButtonColours blue{QColor(70, 140, 220), QColor(24, 70, 150)};
    const ButtonColours grey{QColor(170, 170, 176), QColor(96, 96, 104)};
    table.numbered(170, QSize(70, 29), button(QStringLiteral("确定"), blue, Look::Normal, 15));
    table.numbered(171, QSize(70, 29), button(QStringLiteral("确定"), blue, Look::Hover, 15));
    table.numbered(172, QSize(70, 29), button(QStringLiteral("取消"), grey, Look::Normal, 15));
    table.numbered(173, QSize(70, 29), button(QStringLiteral("取消"), grey, Look::Hover, 15));
    // A sliding switch, 174 for off and 175 for on. Pen and brush are left changed on the painter,
    // which is harmless because render and record open a new one for each picture.
    for (const bool on : {false, true})
        table.numbered(on ? 175 : 174, QSize(64, 26), [=](QPainter& p, QSize size) {
            const QRectF track(1, 3, size.width() - 2, size.height() - 6);
            p.setPen(QPen(QColor(60, 60, 60), 1));
            p.setBrush(on ? QColor(50, 170, 80) : QColor(150, 150, 156));
            p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
            const qreal knob = size.height() - 2;
            // At 64 x 26 the knob is 24 wide and starts at x = 39 when on, at 1 when off.
            const QRectF disc(on ? size.width() - knob - 1 : 1, 1, knob, knob);
            p.setBrush(QColor(250, 250, 250));
            p.drawEllipse(disc);
            // The caption takes the part of the track that the knob leaves free: x 5 to 39 when
            // on, 25 to 59 when off.
            const QRectF text =
                on ? track.adjusted(4, 0, -knob, 0) : track.adjusted(knob, 0, -4, 0);
            drawOutlinedText(p, text, on ? QStringLiteral("开") : QStringLiteral("关"), cjkFont(14),
                             QColor(255, 255, 255), QColor(40, 40, 40));
        });
    // The two table colours as small swatches, blue at 176 and green at 177.
    for (const bool green : {false, true})
        table.numbered(green ? 177 : 176, QSize(64, 26), [=](QPainter& p, QSize size) {
            const QColor felt = green ? QColor(30, 120, 62) : QColor(28, 78, 150);
            p.setPen(QPen(QColor(226, 176, 70), 1.5));
            p.setBrush(felt);
            p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 6, 6);
            drawOutlinedText(p, QRectF(QPointF(0, 0), size),
                             green ? QStringLiteral("绿色桌面") : QStringLiteral("蓝色桌面"),
                             cjkFont(12), QColor(255, 255, 255), felt.darker(200));
        });
    // Play, hint and pass in normal, hover and disabled looks; then arrange, previous round
    // and restore in normal and hover looks.
    const std::array<std::pair<QString, ButtonColours>, 3> turn = {{
        {QStringLiteral("出牌"), {QColor(250, 150, 50), QColor(200, 70, 10)}},
        {QStringLiteral("提示"), {QColor(80, 160, 240), QColor(20, 80, 170)}},
        {QStringLiteral("不出"), {QColor(110, 190, 110), QColor(30, 110, 50)}},
    }};
    // Three looks per button fill 178 to 186; the hovered pass button, b = 2 and offset 1, is 185.
    for (int b = 0; b < 3; ++b)
        for (const auto& [offset, look] :
             {std::pair{0, Look::Normal}, std::pair{1, Look::Hover}, std::pair{2, Look::Disabled}})
            table.numbered(
                178 + 3 * b + offset, QSize(66, 38),
                button(turn[std::size_t(b)].first, turn[std::size_t(b)].second, look, 18));
    const std::array<QString, 3> tools = {QStringLiteral("理牌"), QStringLiteral("上轮"),
                                          QStringLiteral("还原")};
    const ButtonColours teal{QColor(60, 170, 170), QColor(16, 96, 104)};
    // These have no disabled look, so the step is 2 and the ids run from 187 to 192.
    for (int b = 0; b < 3; ++b)
        for (const auto& [offset, look] : {std::pair{0, Look::Normal}, std::pair{1, Look::Hover}})
            table.numbered(187 + 2 * b + offset, QSize(62, 25),
                           button(tools[std::size_t(b)], teal, look, 14));
    const std::array<QString, 2> phrases = {QStringLiteral("快捷短语"), QStringLiteral("语音短语")};
    // Here the ids are grouped by look and not by caption: 506 and 507 are the two phrases at
    // rest, 508 and 509 the same phrases hovered.
    for (int b = 0; b < 2; ++b)
        for (const bool hover : {false, true})
            table.numbered(506 + b + (hover ? 2 : 0), QSize(57, 13), [=](QPainter& p, QSize size) {
                const QRectF pill(0.5, 0.5, size.width() - 1, size.height() - 1);
                p.setPen(QPen(QColor(226, 176, 70), 0.8));
                p.setBrush(hover ? QColor(230, 160, 40) : QColor(70, 44, 24));
                p.drawRoundedRect(pill, 6, 6);
                // At 11 pixels the text is drawn in the regular weight and without the usual
                // outline.
                p.setFont(cjkFont(11, false));
                p.setPen(hover ? QColor(60, 20, 0) : QColor(255, 226, 150));
                p.drawText(pill, Qt::AlignCenter, phrases[std::size_t(b)]);
            });
}

// The tail points to the seat that speaks. Any value other than 1 or 2 gives Right, so callers
// must keep to positions 1 to 3.
Facing facingOf(int position) {
    return position == 1 ? Facing::Left : position == 2 ? Facing::Up : Facing::Right;
}

// Positions 1 and 3 (the side seats) share one size, the top seat another.
QSize bubbleSize(int position) {
    return position == 2 ? QSize(129, 100) : QSize(131, 102);
}

void addBubbles(TableBuilder& table) {
    for (int position = 1; position <= 3; ++position) {
        const Facing facing = facingOf(position);
        // The pass bubbles lie three ids apart: 232, 235 and 238 for positions 1, 2 and 3.
        table.numbered(229 + 3 * position, bubbleSize(position), [=](QPainter& p, QSize size) {
            const QRectF body = drawBubble(p, QRectF(QPointF(0, 0), size), facing,
                                           QColor(255, 255, 240), QColor(90, 70, 40));
            drawOutlinedText(p, body, QStringLiteral("不出"), cjkFont(30), QColor(60, 110, 200),
                             QColor(255, 255, 255));
        });
        // The last-card warnings are consecutive, 400 to 402, and keep one size even for the top
        // seat, unlike the bubbles that use bubbleSize.
        table.numbered(399 + position, QSize(131, 102), [=](QPainter& p, QSize size) {
            const QRectF body = drawBubble(p, QRectF(QPointF(0, 0), size), facing,
                                           QColor(255, 238, 200), QColor(200, 60, 30));
            // The bell follows the body's height, which the tail reduces for the top seat: about
            // 41 for the side seats and 33 for the top one.
            const qreal bell = body.height() * 0.42;
            drawAlarmBell(p,
                          QRectF(body.left() + 10, body.center().y() - bell / 2, bell * 0.8, bell));
            // The text starts 4 units after the bell, whose right edge is at 10 + 0.8 * bell from
            // the body's left side.
            const QRectF text = body.adjusted(bell * 0.8 + 14, 4, -4, -4);
            drawOutlinedText(p, text, QStringLiteral("只剩\n一张牌"), cjkFont(16),
                             QColor(210, 30, 20), QColor(255, 255, 255));
        });
    }
    // Bombs and rockets: 478 bomb 1, 479 bomb 3, 480 rocket 1, 481 rocket 3, 482 rocket 2, 483
    // bomb 2.
    struct Blast {
        int id;
        bool rocket;
        int position;
    };
    // The ids follow no formula over kind and position, so each combination is written out.
    for (const Blast blast : {Blast{478, false, 1}, Blast{479, false, 3}, Blast{480, true, 1},
                              Blast{481, true, 3}, Blast{482, true, 2}, Blast{483, false, 2}})
        table.numbered(blast.id, bubbleSize(blast.position), [=](QPainter& p, QSize size) {
            const QRectF area(QPointF(0, 0), size);
            // The burst stops 16 units above the bottom edge; the caption's strip is 28 high, so
            // its upper part overlaps the burst.
            drawBurst(p, area.adjusted(4, 2, -4, -16), 12, QColor(230, 60, 10, 230),
                      QColor(255, 240, 120));
            // The picture leans away from its seat, toward the middle of the table.
            const qreal lean = blast.position == 1 ? 30 : blast.position == 3 ? -30 : 0;
            if (blast.rocket) {
                drawRocket(p, area.adjusted(30, 4, -30, -22), lean);
            } else {
                p.save();
                // The bomb takes no angle, so the right seat gets a mirror image instead. Moving
                // by the width before flipping maps x to width - x, which keeps the picture inside
                // its area; the flip alone would put it at negative x.
                if (blast.position == 3) {
                    p.translate(size.width(), 0);
                    p.scale(-1, 1);
                }
                drawBomb(p, area.adjusted(28, 8, -28, -22));
                // The flip must be undone before the caption is drawn, or its characters would
                // come out mirrored.
                p.restore();
            }
            drawOutlinedText(p, QRectF(0, size.height() - 28, size.width(), 28),
                             blast.rocket ? QStringLiteral("火箭") : QStringLiteral("炸弹"),
                             cjkFont(22), QColor(255, 230, 60), QColor(130, 10, 0));
        });
}

void addMarks(TableBuilder& table) {
    // Twenty avatars fill 240 to 259 and the main fan starts at 260, so a larger avatarCount would
    // run into the fan's ids.
    for (int number = 0; number < avatarCount; ++number)
        table.numbered(240 + number, QSize(85, 90),
                       [=](QPainter& p, QSize size) { drawAvatar(p, size, number); });
    const QColor bronze(196, 120, 60), silver(170, 176, 190), gold(230, 170, 30);
    // Ready marks by money: bronze below 20000 coins, silver below 60000, gold above.
    const std::array<QColor, 3> byMoney = {bronze, silver, gold};
    // Index 0 is the lowest rank, so bronze, silver and gold become 280, 281 and 282.
    for (int k = 0; k < 3; ++k)
        table.numbered(280 + k, QSize(70, 29), [=](QPainter& p, QSize size) {
            drawBadge(p, QRectF(QPointF(0, 0), size), QStringLiteral("准备"),
                      byMoney[std::size_t(k)]);
        });
    // The metals run the other way here than in byMoney: the first place comes first and is gold.
    const std::array<std::pair<QString, QColor>, 3> places = {{{QStringLiteral("第一名"), gold},
                                                               {QStringLiteral("第二名"), silver},
                                                               {QStringLiteral("第三名"), bronze}}};
    for (int k = 0; k < 3; ++k)
        table.numbered(360 + k, QSize(70, 29), [=](QPainter& p, QSize size) {
            drawBadge(p, QRectF(QPointF(0, 0), size), places[std::size_t(k)].first,
                      places[std::size_t(k)].second);
        });
    table.numbered(450, QSize(91, 116),
                   [](QPainter& p, QSize size) { drawSign(p, size, QStringLiteral("赖")); });
    // Id 1 is free because the numbered cards start at 3.
    table.numbered(1, QSize(50, 45), [](QPainter& p, QSize size) { drawEmblem(p, size); });
}

void addWindowPictures(TableBuilder& table) {
    // Sizes follow the window's layout: a 1040 x 796 window whose frame leaves a
    // 1024 x 768 table area, or an 800 x 600 table area on a reduced screen.
    table.named(QStringLiteral("Skin"), QSize(46, 220), drawSkin);
    const std::array<std::pair<QString, ChromeButton>, 2> chrome = {
        {{QStringLiteral("ImgClose"), ChromeButton::Close},
         {QStringLiteral("ImgMin"), ChromeButton::Minimise}}};
    for (const auto& [name, kind] : chrome) {
        const std::array<Look, 3> looks = {Look::Normal, Look::Hover, Look::Pressed};
        // The name's suffix counts from 1 in the order of looks: ImgClose1 is at rest, ImgClose2
        // hovered and ImgClose3 pressed.
        for (int k = 0; k < 3; ++k)
            table.named(name + QString::number(k + 1), QSize(26, 17),
                        [kind = kind, look = looks[std::size_t(k)]](QPainter& p, QSize size) {
                            drawChromeButton(p, size, kind, look);
                        });
    }
    // The table backgrounds and the two full-width strips are recorded rather than rendered. The
    // alias lets pic3 share this entry, so the same drawing isn't listed twice.
    table.recorded(QStringLiteral("Pic1"), QSize(1024, 768),
                   [](QPainter& p, QSize size) { drawTableBackground(p, size, Felt::Green); },
                   {QStringLiteral("pic3")});
    table.recorded(QStringLiteral("Pic2"), QSize(800, 600),
                   [](QPainter& p, QSize size) { drawTableBackground(p, size, Felt::Green); });
    table.recorded(QStringLiteral("pic4"), QSize(1024, 768),
                   [](QPainter& p, QSize size) { drawTableBackground(p, size, Felt::Blue); });
    table.recorded(QStringLiteral("imgDilan"), QSize(1024, 117),
                   [](QPainter& p, QSize size) { drawStrip(p, size, Strip::Bottom); });
    table.recorded(QStringLiteral("imgDinglan"), QSize(1024, 96),
                   [](QPainter& p, QSize size) { drawStrip(p, size, Strip::Top); });
    table.named(QStringLiteral("imgLocation"), QSize(394, 39),
                [](QPainter& p, QSize size) { drawStrip(p, size, Strip::Location); });
    // A function that already takes a painter and a size goes in directly; the lambdas above exist
    // to supply a further argument.
    table.named(QStringLiteral("Time_Img"), QSize(81, 38), drawTurnClock);
    table.named(QStringLiteral("imgBeishu"), QSize(72, 30), drawMultiplierPlate);
    table.named(QStringLiteral("Imgwealth"), QSize(48, 48), drawWealthMark);
    table.named(QStringLiteral("Bird"), QSize(82, 80), drawBird);
    table.named(QStringLiteral("imgLzkuang"), QSize(80, 108), drawWildFrame);
    table.named(QStringLiteral("ImgShuffle"), QSize(150, 30), drawShufflePanel);
}

} // namespace

// The order of these calls is the order of the entries, which both the pack and the contact sheet
// receive.
std::vector<Picture> pictureTable() {
    TableBuilder table;
    addCards(table);
    addFans(table);
    addButtons(table);
    addBubbles(table);
    addMarks(table);
    addWindowPictures(table);
    // A member of a local object isn't moved implicitly on return, so without std::move the whole
    // vector would be copied.
    return std::move(table.pictures);
}

QImage render(const Picture& picture) {
    QImage image(picture.size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it has to be cleared before painting; what the
    // drawing doesn't touch stays transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    prepare(painter);
    picture.draw(painter, picture.size);
    // The painter must let go of the image before it is handed back.
    painter.end();
    return image;
}

QPicture record(const Picture& picture) {
    QPicture recording;
    // The whole area even where the drawing leaves it empty, so a label places it as it would
    // the picture's pixels.
    recording.setBoundingRect(QRect(QPoint(0, 0), picture.size));
    QPainter painter(&recording);
    // The hints are recorded along with the drawing, so playback gets the same smoothing.
    prepare(painter);
    picture.draw(painter, picture.size);
    // The recording is completed when the painter ends, so this has to come before the return.
    painter.end();
    return recording;
}

} // namespace vantrel::assets
