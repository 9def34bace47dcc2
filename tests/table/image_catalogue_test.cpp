#include "app/app.h"
#include "lobby_stand_in.h"
#include "ui/table/table.h"
#include "ui/widgets/image_catalogue.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace vantrel;

// The picture table as the game defines it: ids, and the size every one must have.
struct IdRun {
    // Both ends belong to the run: {1, 1} is a single picture, {3, 17} is fifteen of them.
    int first;
    int last;
    QSize size;
};

// An id between the runs has no size here. 2, 64 and 149 are ids the loader must refuse, while 130
// to 146 and 260 to 279 are the fans, whose size varies with their cards.
const std::vector<IdRun>& fixedSizes() {
    static const std::vector<IdRun> runs = {
        {1, 1, {50, 45}},       {3, 17, {92, 122}},     {18, 18, {78, 103}},
        {19, 31, {92, 122}},    {35, 47, {92, 122}},    {51, 63, {92, 122}},
        {80, 80, {82, 113}},    {81, 81, {88, 102}},    {82, 82, {81, 105}},
        {150, 151, {48, 30}},   {152, 169, {55, 31}},   {170, 173, {70, 29}},
        {174, 177, {64, 26}},   {178, 186, {66, 38}},   {187, 192, {62, 25}},
        {232, 232, {131, 102}}, {235, 235, {129, 100}}, {238, 238, {131, 102}},
        {240, 259, {85, 90}},   {280, 282, {70, 29}},   {283, 300, {43, 24}},
        {301, 354, {72, 95}},   {360, 362, {70, 29}},   {400, 402, {131, 102}},
        {450, 450, {91, 116}},  {478, 481, {131, 102}}, {482, 483, {129, 100}},
        {506, 509, {57, 13}},
    };
    return runs;
}

// Card-back fans: the listed sizes are those of one card and of the fullest fan; in between a
// fan grows with its cards.
struct FanRun {
    // Picture of the fan with one card; n cards have the id first + n - 1, so the main fans end at
    // 260 + 20 - 1 = 279 and the second ones at 130 + 17 - 1 = 146.
    int first;
    int cards;
    QSize largest;
};
constexpr FanRun mainFans{260, 20, {230, 169}};
constexpr FanRun secondFans{130, 17, {214, 145}};

std::optional<QSize> fixedSize(int id) {
    for (const IdRun& run : fixedSizes())
        if (id >= run.first && id <= run.last) return run.size;
    return std::nullopt;
}

// Loads into a control that does not stretch, so the control takes the picture's size.
std::optional<QSize> loadedSize(int id) {
    QLabel target;
    // A refused load and a load that leaves another id on the label both come back empty, so a
    // comparison with a QSize fails in either case.
    if (!table::loadResourcePicture(static_cast<std::int16_t>(id), u"GIF", &target))
        return std::nullopt;
    if (target.property("pictureId").toInt() != id) return std::nullopt;
    return target.pixmap().size();
}

class ImageCatalogueTest : public testing::Test {
protected:
    // The id tables of a layout scale, which the table window (when there is one) takes too.
    void atScale(double scale) {
        ids = &table::PictureIdsFor(scale);
        // The tests that load by id have no window, hence the null check; the derived fixture's
        // TearDown also gets here after it has destroyed its window.
        if (app::mainForm) app::mainForm->layoutScaleX = app::mainForm->layoutScaleY = scale;
    }
    void TearDown() override { atScale(1.0); }

    const table::ScaledPictureIds* ids = &table::PictureIdsFor(1.0);
};

TEST_F(ImageCatalogueTest, EveryListedPictureLoadsAtItsSize) {
    for (const IdRun& run : fixedSizes())
        for (int id = run.first; id <= run.last; ++id)
            EXPECT_EQ(loadedSize(id), run.size) << "picture " << id;
}

TEST_F(ImageCatalogueTest, FansGrowFromOneCardToTheFullestFan) {
    for (const FanRun& fans : {mainFans, secondFans}) {
        // Starting at 0 x 0 lets the first fan pass; after that each is held against the one
        // before. Equal sizes are allowed, so one more card need not enlarge the picture.
        QSize previous(0, 0);
        for (int cards = 1; cards <= fans.cards; ++cards) {
            const int id = fans.first + cards - 1;
            const std::optional<QSize> size = loadedSize(id);
            ASSERT_TRUE(size.has_value()) << "fan picture " << id;
            EXPECT_GE(size->width(), previous.width()) << "fan picture " << id;
            EXPECT_GE(size->height(), previous.height()) << "fan picture " << id;
            EXPECT_LE(size->width(), fans.largest.width()) << "fan picture " << id;
            EXPECT_LE(size->height(), fans.largest.height()) << "fan picture " << id;
            previous = *size;
        }
        // One card is as large as the card back, picture 18, and the last id must reach the limit
        // exactly, which the upper bounds above do not prove.
        EXPECT_EQ(loadedSize(fans.first), QSize(78, 103));
        EXPECT_EQ(loadedSize(fans.first + fans.cards - 1), fans.largest);
    }
}

TEST_F(ImageCatalogueTest, EveryTableEntryLoadsAtBothScales) {
    for (const double scale : {1.0, 800.0 / 1024.0}) {
        atScale(scale);
        std::vector<int> listed;
        // A card index is 16 x suit + rank, with 14 for the ace and 15 for the two: suit 1, rank 3
        // gives 19, the three of clubs. Indexes outside that pattern, such as the jokers 16 and
        // 17, are added by hand below.
        for (int suit = 0; suit < 4; ++suit)
            for (int rank = 3; rank <= 15; ++rank)
                listed.push_back(ids->card[16 * suit + rank]);
        for (const int index : {16, 17, 18, 80, 81, 82})
            listed.push_back(ids->card[index]);
        for (int position = 1; position <= 3; ++position)
            listed.insert(listed.end(), table::fanPictureIds[position].begin(),
                          table::fanPictureIds[position].end());
        for (const auto* run : {&ids->button, &table::avatarPictureIds})
            listed.insert(listed.end(), run->begin(), run->end());
        listed.insert(listed.end(), table::dialogPictureIds.begin(), table::dialogPictureIds.end());
        listed.insert(listed.end(), table::operationPictureIds.begin(),
                      table::operationPictureIds.end());
        listed.insert(listed.end(), table::readyPictureIds.begin(), table::readyPictureIds.end());
        listed.insert(listed.end(), table::stockPictureIds.begin(), table::stockPictureIds.end());
        for (const int id : listed) {
            const std::optional<QSize> size = loadedSize(id);
            ASSERT_TRUE(size.has_value()) << "picture " << id << " at scale " << scale;
            // Fan ids have no listed size, so for them loading is all that is checked here.
            if (const auto expected = fixedSize(id)) {
                EXPECT_EQ(*size, *expected) << "picture " << id;
            }
        }
    }
}

struct CardRow {
    const char* name;
    int index;
    int fullId;
    int reducedId;
};

TEST_F(ImageCatalogueTest, CardIndexesMapToTheirPictureAtEachScale) {
    // The reduced ids fit blocks of thirteen per suit from 301, ace and two first, then three to
    // king: the three of clubs is 301 + 13 + 2 = 316, the king of spades 301 + 39 + 12 = 352. Back
    // and stock keep one picture at both scales.
    const CardRow rows[] = {
        {"ace of diamonds", 14, 14, 301},
        {"two of spades", 63, 63, 341},
        {"small joker", 16, 16, 353},
        {"big joker", 17, 17, 354},
        {"back", 18, 18, 18},
        {"three of clubs", 19, 19, 316},
        {"two of diamonds", 15, 15, 302},
        {"king of spades", 61, 61, 352},
        {"stock", 81, 81, 81},
    };
    for (const CardRow& row : rows) {
        atScale(1.0);
        EXPECT_EQ(ids->card[row.index], row.fullId) << row.name;
        atScale(0.78125);
        EXPECT_EQ(ids->card[row.index], row.reducedId) << row.name;
    }
}

TEST_F(ImageCatalogueTest, ReducedScreenKeepsOnlyTheSendPairFullSize) {
    atScale(0.78125);
    EXPECT_EQ(ids->button[0], 150);
    EXPECT_EQ(ids->button[1], 151);
    for (std::size_t i = 2; i < ids->button.size(); ++i)
        EXPECT_EQ(ids->button[i], 281 + i) << "entry " << i;
    atScale(1.0);
    for (std::size_t i = 0; i < ids->button.size(); ++i)
        EXPECT_EQ(ids->button[i], 150 + i) << "entry " << i;
    EXPECT_EQ(table::readyPictureIds, (std::array<std::uint16_t, 4>{280, 281, 282, 280}));
    EXPECT_EQ(table::fanPictureIds[2][13], 273);
}

TEST_F(ImageCatalogueTest, LoaderRefusesWhatIsNoPicture) {
    // One label serves all the rows, so the checks after a refusal hold only while no earlier row
    // has left anything on it.
    QLabel target;
    target.resize(33, 44);
    struct Row {
        const char* name;
        int id;
        const char16_t* kind;
    };
    // The last two rows use id 16, which does load as GIF, so the kind alone must cause the
    // refusal.
    for (const Row& row : {Row{"id 0", 0, u"GIF"}, Row{"id 2", 2, u"GIF"}, Row{"id 64", 64, u"GIF"},
                           Row{"id 149", 149, u"GIF"}, Row{"negative id", -16, u"GIF"},
                           Row{"other kind", 16, u"BMP"}, Row{"path as kind", 16, u"../GIF"}}) {
        EXPECT_FALSE(
            table::loadResourcePicture(static_cast<std::int16_t>(row.id), row.kind, &target))
            << row.name;
        EXPECT_TRUE(target.pixmap().isNull()) << row.name;
        EXPECT_FALSE(target.property("pictureId").isValid()) << row.name;
        EXPECT_EQ(target.size(), QSize(33, 44)) << row.name;
    }
    EXPECT_FALSE(table::loadResourcePicture(16, u"GIF", nullptr));
}

TEST_F(ImageCatalogueTest, StretchingControlKeepsItsSizeOthersTakeThePicturesSize) {
    QLabel stretched;
    stretched.setScaledContents(true);
    stretched.resize(80, 108);
    // Picture 17 is 92 x 122, yet the control stays at 80 x 108. The kind is in small letters
    // here, so the loader must accept either case.
    ASSERT_TRUE(table::loadResourcePicture(17, u"gif", &stretched));
    EXPECT_EQ(stretched.size(), QSize(80, 108));
    QLabel plain;
    plain.resize(150, 150);
    ASSERT_TRUE(table::loadResourcePicture(265, u"GIF", &plain));
    EXPECT_EQ(plain.size(), plain.pixmap().size());
    EXPECT_EQ(plain.property("pictureId").toInt(), 265);
}

TEST_F(ImageCatalogueTest, WindowPicturesFitTheTableWindow) {
    struct Row {
        const char* name;
        // In pixels, at 15 twips each: Skin is 690 / 15 = 46 wide and 3300 / 15 = 220 high.
        QSize size;
    };
    // The frame source spans 690 x 3300 twips; the table area is 1024 x 768 (800 x 600 reduced).
    for (const Row& row : {Row{"Skin", {46, 220}}, Row{"imgLocation", {394, 39}},
                           Row{"Time_Img", {81, 38}}, Row{"Bird", {82, 80}}})
        EXPECT_EQ(table::windowPicture(QString::fromLatin1(row.name)).size(), row.size) << row.name;
    for (const char* name : {"imgBeishu", "Imgwealth", "imgLzkuang", "ImgShuffle", "ImgClose1",
                             "ImgClose2", "ImgClose3", "ImgMin1", "ImgMin2", "ImgMin3"})
        EXPECT_FALSE(table::windowPicture(QString::fromLatin1(name)).isNull()) << name;
    // Pic1 exists only as a drawing, so the picture lookup must not find it; Skin is the reverse
    // case at the end.
    for (const char* name : {"", "Nothing", "../GIF/16", "/GIF/16", "Pic1"})
        EXPECT_TRUE(table::windowPicture(QString::fromLatin1(name)).isNull()) << name;

    // The scenery is drawn, not decoded: each drawing covers its area and paints it.
    for (const Row& row :
         {Row{"Pic1", {1024, 768}}, Row{"Pic2", {800, 600}}, Row{"pic3", {1024, 768}},
          Row{"pic4", {1024, 768}}, Row{"imgDilan", {1024, 117}}, Row{"imgDinglan", {1024, 96}}}) {
        const QPicture drawing = table::windowDrawing(QString::fromLatin1(row.name));
        EXPECT_EQ(drawing.boundingRect(), QRect(QPoint(0, 0), row.size)) << row.name;
        QImage played(row.size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels; without this the alpha read below might not come from
        // the drawing.
        played.fill(Qt::transparent);
        QPainter painter(&played);
        painter.drawPicture(0, 0, drawing);
        painter.end();
        // Samples the middle of the last row but one, (512, 766) for Pic1, where a drawing that
        // stops short of its lower edge would still be transparent.
        EXPECT_GT(qAlpha(played.pixel(row.size.width() / 2, row.size.height() - 2)), 200)
            << row.name;
    }
    for (const char* name : {"", "Nothing", "../GIF/16", "Skin"})
        EXPECT_TRUE(table::windowDrawing(QString::fromLatin1(name)).isNull()) << name;
}

// setCardPicture on a table window with its four card picture arrays and a lobby to hand back to.
class CardPictureTest : public ImageCatalogueTest {
protected:
    void SetUp() override {
        app::lobbyTitle = QStringLiteral("Halvorn catalogue test");
        lobby = std::make_unique<LobbyStandIn>(app::lobbyTitle);
        ASSERT_TRUE(lobby->registered());
        app::mainForm = std::make_unique<ui::MainForm>(host);
        presentation = std::make_unique<table::TablePresentation>(*app::mainForm, app::Sound());
        for (int position = 0; position < 4; ++position)
            for (int slot = 0; slot < table::kCardPictureSlots; ++slot) {
                pictures.push_back(std::make_unique<QLabel>(app::mainForm.get()));
                presentation->cardImage[position][slot] = pictures.back().get();
            }
        atScale(1.0);
    }
    void TearDown() override {
        // The labels belong both to the vector and to their parent window. They must go before the
        // window, which would otherwise delete them and leave the vector to delete them again; the
        // presentation's pointers are cleared before that so none is left dangling.
        for (auto& row : presentation->cardImage)
            row.fill(nullptr);
        pictures.clear();
        presentation.reset();
        app::mainForm.reset();
        lobby.reset();
        app::lobbyTitle.clear();
        ImageCatalogueTest::TearDown();
    }
    QVariant shownId(int position, int slot) const {
        return presentation->cardImage[position][slot]->property("pictureId");
    }

    app::TableWindowHost host;
    std::unique_ptr<LobbyStandIn> lobby;
    std::unique_ptr<table::TablePresentation> presentation;
    std::vector<std::unique_ptr<QLabel>> pictures;
};

TEST_F(CardPictureTest, AcceptedIndexesShowTheirPicture) {
    struct Row {
        const char* name;
        int index;
    };
    for (const Row& row : {Row{"three of clubs", 19}, Row{"stock", 81}, Row{"small joker", 16},
                           Row{"back", 18}, Row{"two of spades", 63}}) {
        presentation->setCardPicture(2, 5, static_cast<std::int16_t>(row.index));
        // At scale 1 these indexes are their own picture ids.
        EXPECT_EQ(shownId(2, 5), QVariant(row.index)) << row.name;
    }
    EXPECT_FALSE(app::mainForm->isMinimized());
    EXPECT_EQ(lobby->restores(), 0);
}

TEST_F(CardPictureTest, ReducedScreenShowsTheSmallCard) {
    atScale(0.78125);
    presentation->setCardPicture(0, 13, 14);
    EXPECT_EQ(shownId(0, 13), QVariant(301));
    EXPECT_EQ(presentation->cardImage[0][13]->pixmap().size(), QSize(72, 95));
}

TEST_F(CardPictureTest, RefusedIndexMinimisesTheTableAndRestoresTheLobby) {
    struct Row {
        const char* name;
        int index;
    };
    int restores = 0;
    // 32 is 2 x 16 + 0, 50 is 3 x 16 + 2 and 97 is 6 x 16 + 1. None is a card, although 16, 18 and
    // 81 with the same low bits are accepted.
    for (const Row& row : {Row{"low bits 0", 32}, Row{"above 127", 128}, Row{"low bits 2", 50},
                           Row{"low bits 1 past the stock", 97}, Row{"negative", -3}}) {
        // The row before has minimised the window; unless it is brought back, the next check would
        // pass without a new refusal.
        app::mainForm->showNormal();
        presentation->setCardPicture(1, 0, static_cast<std::int16_t>(row.index));
        EXPECT_TRUE(app::mainForm->isMinimized()) << row.name;
        EXPECT_EQ(lobby->restores(), ++restores) << row.name;
        EXPECT_FALSE(shownId(1, 0).isValid()) << row.name;
    }
}

TEST_F(CardPictureTest, PositionOrSlotOutsideTheArraysDoesNothing) {
    // Each pair is one step out of range in one coordinate, while index 19 is a good card. Unlike
    // a refused index, such a call must not reach the lobby either.
    for (const auto& [position, slot] :
         {std::pair{-1, 0}, std::pair{4, 0}, std::pair{0, -1}, std::pair{0, 14}})
        presentation->setCardPicture(static_cast<std::int16_t>(position),
                                     static_cast<std::int16_t>(slot), 19);
    for (const auto& row : presentation->cardImage)
        for (const QLabel* picture : row)
            EXPECT_FALSE(picture->property("pictureId").isValid());
    EXPECT_EQ(lobby->restores(), 0);
}

} // namespace
