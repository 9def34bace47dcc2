// The records file written by the settlement and read back into a Score showing other content;
// the scoreboard's clicks; the information window over an avatar.
#include "app/app.h"
#include "app/table_client.h"
#include "golden_game.h"
#include "process_reads.h"
#include "profile/profile.h"
#include "protocol/wire/commands.h"
#include "protocol/wire/server_messages.h"
#include "rules/card.h"
#include "table_window.h"
#include "ui/results/results.h"
#include "ui/table/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QScrollBar>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <sys/stat.h>

// Failures show the text, not its code units.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

namespace results = vantrel::results;
namespace wire = vantrel::wire;

struct Seat {
    const char* nickname;
    const char* avatarCode;
};
// Own seat code 1, so seat codes 1, 2, 4, 8 are positions 0..3.
constexpr Seat kSeats[4] = {{"甲", "m1"}, {"乙", "m6"}, {"丙", "w1"}, {"丁", "w10"}};

// Position p gets the seat code 1 << p, so p = 3 is seat 8 with the account "acct3". ownSeat stays
// 1 whichever player is described, which keeps position 0 the own one.
wire::PlayerInfo InfoOf(int p) {
    wire::PlayerInfo info;
    info.ownSeat = 1;
    info.seat = std::uint8_t(1 << p);
    info.account = "acct" + std::to_string(p);
    info.nickname = kSeats[p].nickname;
    info.avatarCode = kSeats[p].avatarCode;
    info.coins = 1000;
    return info;
}

template <class Message> void Receive(const Message& message) {
    // The message goes in as an encoded frame, the form network data has, so decoding is part of
    // what each test runs.
    vantrel::app::tableClient->frameReceived(wire::Encode(message));
}

// The table start-up makes, logged in with four players seated. The records file lies in a program
// folder of the test's own: tests run side by side in separate processes.
class Records : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(programDir_.isValid());
        // Set before the window is made, so that start-up already works in the test's own folder.
        qputenv("VANTREL_PROGRAM_DIR", programDir_.path().toUtf8());
        window_ = std::make_unique<TableWindow>(QSize(1024, 768));
        ASSERT_TRUE(window_->started());
        // Both boards start empty and closed, and clearing also deletes the records file.
        results::ClearBoards(*vantrel::app::mainForm);
        results::HideBoards(*vantrel::app::mainForm);
        wire::LoginReply login;
        login.result = wire::sub::loginAccepted;
        Receive(login);
        for (int p = 0; p < 4; ++p)
            Receive(InfoOf(p));
    }
    void TearDown() override {
        // Hiding needs mainForm, so it comes before the window goes; the folder variable is
        // cleared last.
        results::HideBoards(*vantrel::app::mainForm);
        window_.reset();
        qunsetenv("VANTREL_PROGRAM_DIR");
    }

    static void PlayGoldenGame() {
        // The results of one whole game, for the four seat codes in position order; receiving them
        // makes the settlement write one section to the records file.
        for (const wire::GameResult& result : vantrel::testing::GoldenResults({1, 2, 4, 8}))
            Receive(result);
    }
    static QStringList Lines(const QListWidget* list) {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }

    QTemporaryDir programDir_;
    std::unique_ptr<TableWindow> window_;
    // Holds copies, not widgets, so a snapshot taken before Scribble still has the old content
    // afterwards. List colours are kept for only the first four of the eight lists.
    struct Snapshot {
        std::array<QStringList, 8> lists;
        std::array<QString, 4> names;
        std::array<int, 4> idColours;
        std::array<int, 4> listColours;
    };
    static Snapshot Take() {
        results::ScoreForm& score = results::Score(*vantrel::app::mainForm);
        Snapshot s;
        for (std::size_t j = 0; j < 8; ++j)
            s.lists[j] = Lines(score.State[j]);
        for (std::size_t k = 0; k < 4; ++k) {
            s.names[k] = score.ID[k]->text();
            s.idColours[k] = results::ForeColour(score.ID[k]);
            s.listColours[k] = results::ForeColour(score.State[k]);
        }
        return s;
    }
    // Other content in every part of Score: 15 lines in list 0, names, colours.
    static void Scribble() {
        results::ScoreForm& score = results::Score(*vantrel::app::mainForm);
        for (QListWidget* list : score.State) {
            list->clear();
            for (int k = 0; k < 15; ++k)
                list->addItem(QStringLiteral("other %1").arg(k));
        }
        for (std::size_t k = 0; k < 4; ++k) {
            score.ID[k]->setText(QStringLiteral("someone"));
            // Green is neither the red nor the yellow that a settled game gives the names, so a
            // colour that was not restored is noticed.
            results::SetForeColour(score.ID[k], results::kGreen);
            results::SetForeColour(score.State[k], results::kGreen);
        }
    }
};

// The records file and the files beside it, by path.
class RecordsInFolder : public Records {
protected:
    // No suffix gives the records file itself, ".1" the one moved aside.
    QString RecordsPath(const QString& suffix = {}) const {
        return programDir_.filePath(QStringLiteral("info.qv") + suffix);
    }
    std::string Key(const QString& path, const char* section, const char* key) const {
        vantrel::profile::classIniFile ini;
        ini.INIFileName = path.toStdString();
        return ini.GetIniKey(section, key);
    }
    // A failed assertion marks the test as failed but ends only this helper; the calling test goes
    // on.
    static void WriteBytes(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static QByteArray ReadBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Sections juNum:first.. of one 100-character line each, up to `size` bytes.
    static QByteArray FillerSections(int first, qsizetype size) {
        QByteArray bytes;
        const QByteArray line(100, 'x');
        // The length is tested before each section, so the last one is whole and the result
        // reaches at least size bytes. With a three-digit game number a section has 145 bytes: 13
        // for the header, 14 for the count and 118 for the line.
        for (int game = first; bytes.size() < size; ++game)
            bytes += "[juNum:" + QByteArray::number(game) +
                     "]\r\ncount( 0 )=1\r\ncount( 0 )( 0 )=" + line + "\r\n";
        return bytes;
    }
};

TEST_F(RecordsInFolder, ABigFileIsMovedAsideWholeAndTheNextWritesLeaveItAlone) {
    // Left from an earlier run, tens of megabytes, with a game 1 of its own.
    const QByteArray left = "[juNum:1]\r\nname( 0 )=old\r\n" + FillerSections(2, 20 << 20);
    WriteBytes(RecordsPath(), left);

    PlayGoldenGame();
    EXPECT_EQ(ReadBytes(RecordsPath(QStringLiteral(".1"))), left);
    EXPECT_LT(QFileInfo(RecordsPath()).size(), 64 << 10);
    EXPECT_EQ(Key(RecordsPath(), "juNum:1", "name( 0 )"), "甲");
    // The old file has a game 2; finding none here shows that nothing was carried over.
    EXPECT_EQ(Key(RecordsPath(), "juNum:2", "count( 0 )"), "");

    // The current file is small now, so this game joins it as section 2 and the file set aside is
    // not overwritten.
    PlayGoldenGame();
    EXPECT_EQ(ReadBytes(RecordsPath(QStringLiteral(".1"))), left);
    EXPECT_EQ(Key(RecordsPath(), "juNum:2", "name( 0 )"), "甲");
    Scribble();
    results::readGameRecord(*vantrel::app::mainForm, 1);
    EXPECT_EQ(results::Score(*vantrel::app::mainForm).ID[0]->text(), "甲");
}

TEST_F(RecordsInFolder, ShowingAGameReadsTheFileOnceAndKeepsTheOtherGames) {
    // Below the size that moves a file aside: games 100.. stay where they are.
    WriteBytes(RecordsPath(), FillerSections(100, 2 << 20));
    // The fillers start at game 100, so the game played now takes section 1 without meeting any of
    // them.
    PlayGoldenGame();
    const qint64 size = QFileInfo(RecordsPath()).size();
    ASSERT_GT(size, 2 << 20);
    EXPECT_EQ(Key(RecordsPath(), "juNum:100", "count( 0 )( 0 )"), std::string(100, 'x'));

    Scribble();
    const std::uint64_t before = BytesReadByThisProcess();
    results::readGameRecord(*vantrel::app::mainForm, 1);
    // One pass over the file costs about size bytes; the bound leaves less than a second pass for
    // everything else, so reading the whole file again for each key would break it.
    EXPECT_LT(BytesReadByThisProcess() - before, std::uint64_t(2 * size));
    EXPECT_EQ(results::Score(*vantrel::app::mainForm).ID[1]->text(), "乙");
}

TEST_F(RecordsInFolder, ALinkInPlaceOfTheFileIsReplacedNotFollowed) {
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    const QByteArray outside = "[juNum:1]\r\nname( 0 )=outside\r\ncount( 0 )=1\r\n";
    WriteBytes(target, outside);
    ASSERT_TRUE(QFile::link(target, RecordsPath()));

    Scribble();
    // Through the link the name would be "outside".
    results::readGameRecord(*vantrel::app::mainForm, 1);
    EXPECT_EQ(results::Score(*vantrel::app::mainForm).ID[0]->text(),
              ""); // the link is not read through

    PlayGoldenGame();
    EXPECT_EQ(ReadBytes(target), outside);
    struct stat info {};
    // lstat looks at the path itself. stat would follow a link and report the regular target, so
    // the check would pass with the link still there.
    ASSERT_EQ(::lstat(RecordsPath().toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(Key(RecordsPath(), "juNum:1", "name( 0 )"), "甲");
}

TEST_F(Records, SettlementWritesTheGameAndReadingBringsItBack) {
    PlayGoldenGame();
    const Snapshot written = Take();
    ASSERT_TRUE(QFile::exists(
        QString::fromStdString(results::RecordsFile(*vantrel::app::mainForm).string())));

    vantrel::profile::classIniFile ini;
    ini.INIFileName = results::RecordsFile(*vantrel::app::mainForm).string();
    EXPECT_EQ(ini.GetIniKey("juNum:1", "name( 0 )"), "甲");
    // Picture numbers are stored, not avatar codes: w1 gives 10 and w10 gives 19, nine further.
    EXPECT_EQ(ini.GetIniKey("juNum:1", "PicIndex( 2 )"), "10");
    EXPECT_EQ(ini.GetIniKey("juNum:1", "PicIndex( 3 )"), "19");
    // The count is the number of lines, and lines are keyed from 0, so the key ending in ( 9 ) is
    // the tenth.
    EXPECT_EQ(ini.GetIniKey("juNum:1", "count( 1 )"), std::to_string(written.lists[1].size()));
    EXPECT_EQ(ini.GetIniKey("juNum:1", "count( 1 )( 9 )"), "包牌");
    EXPECT_EQ(ini.GetIniKey("juNum:1", "count( 0 )ID ForeColor"), "255");
    EXPECT_EQ(ini.GetIniKey("juNum:1", "count( 1 )ID ForeColor"), "65535");

    Scribble();
    results::readGameRecord(*vantrel::app::mainForm, 1);
    const Snapshot read = Take();
    for (std::size_t j = 0; j < 8; ++j) {
        QStringList expected = written.lists[j];
        // Profile values come back trimmed, so indentation is lost: "  x" returns as "x". A blank
        // line returns as a single space, so the lines after it keep their rows.
        for (QString& line : expected)
            line = line.trimmed().isEmpty() ? QStringLiteral(" ") : line.trimmed();
        EXPECT_EQ(read.lists[j], expected) << "State(" << j << ")";
    }
    EXPECT_EQ(read.names, written.names);
    EXPECT_EQ(read.idColours, written.idColours);
    EXPECT_EQ(read.listColours, written.listColours);

    // A game that was never written: only the names go.
    Scribble();
    const Snapshot before = Take();
    // One game was played, so there is no section 5; a reader that emptied the lists before
    // looking for the section would fail here.
    results::readGameRecord(*vantrel::app::mainForm, 5);
    const Snapshot missing = Take();
    EXPECT_EQ(missing.lists, before.lists);
    EXPECT_EQ(missing.idColours, before.idColours);
    for (const QString& name : missing.names)
        EXPECT_EQ(name, "");

    results::readGameRecord(*vantrel::app::mainForm, 0); // nothing at all
    EXPECT_EQ(Take().lists, before.lists);
}

TEST_F(Records, ThreeGamesAreThreeSectionsAndLeavingDeletesThem) {
    for (int game = 0; game < 3; ++game)
        PlayGoldenGame();
    vantrel::profile::classIniFile ini;
    ini.INIFileName = results::RecordsFile(*vantrel::app::mainForm).string();
    for (const char* section : {"juNum:1", "juNum:2", "juNum:3"})
        EXPECT_EQ(ini.GetIniKey(section, "name( 1 )"), "乙");
    EXPECT_EQ(results::Hero(*vantrel::app::mainForm).Num->count(), 3);
    // Three games at 600 for position 0 add up to 1800.
    EXPECT_EQ(results::Hero(*vantrel::app::mainForm).sunScore[0]->text(), "1800");

    results::ClearBoards(*vantrel::app::mainForm);
    EXPECT_FALSE(QFile::exists(
        QString::fromStdString(results::RecordsFile(*vantrel::app::mainForm).string())));
    EXPECT_EQ(results::Hero(*vantrel::app::mainForm).Num->count(), 0);
}

TEST_F(Records, HeroClicksKeepTheListsTogetherAndDoubleClickOpensTheGame) {
    PlayGoldenGame();
    PlayGoldenGame();
    results::HeroForm& hero = results::Hero(*vantrel::app::mainForm);
    results::ScoreForm& score = results::Score(*vantrel::app::mainForm);
    score.hide();

    // Emitting itemClicked alone does not move the selection as a real click would, so the row is
    // set first.
    hero.Grade[2]->setCurrentRow(1);
    Q_EMIT hero.Grade[2]->itemClicked(hero.Grade[2]->item(1));
    EXPECT_EQ(hero.Num->currentRow(), 1);
    for (QListWidget* grade : hero.Grade)
        EXPECT_EQ(grade->currentRow(), 1);

    hero.Num->setCurrentRow(0);
    Q_EMIT hero.Num->itemClicked(hero.Num->item(0));
    for (QListWidget* grade : hero.Grade)
        EXPECT_EQ(grade->currentRow(), 0);

    // Emptied so that the texts checked below can only come from the double click.
    for (QListWidget* list : score.State)
        list->clear();
    // Row 0 is the first game; its record fills Score and opens the window hidden above.
    Q_EMIT hero.Grade[3]->itemDoubleClicked(hero.Grade[3]->item(0));
    EXPECT_FALSE(score.isHidden());
    EXPECT_EQ(Lines(score.State[4]), QStringList{"最终分：600金币"});
    // Red only for a positive final score; zero counts as yellow.
    const int colours[4] = {results::kRed, results::kYellow, results::kYellow, results::kYellow};
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(results::ForeColour(score.ID[k]), colours[k]) << k;
}

TEST_F(Records, InformationOpensOverAnAvatarWithAName) {
    // Describes position 2 again with more fields; a second PlayerInfo for a taken seat updates
    // its record.
    wire::PlayerInfo third = InfoOf(2);
    third.sex = 1;
    third.location = "深圳";
    third.scorePoints = 1250; // the wire carries whole amounts
    third.wins = 7;
    Receive(third);
    results::InformationForm& information = results::Information(*vantrel::app::mainForm);
    // Hovering opens the window only while it is hidden, as the second hover below shows.
    information.hide();

    // The event is sent to the widget directly, so the place of the real pointer has no influence.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(vantrel::app::tablePresentation->Tou[2], &enter);
    ASSERT_FALSE(information.isHidden());
    EXPECT_EQ(information.Inf[0]->text(), "丙");
    EXPECT_EQ(information.Inf[1]->text(), "男");
    EXPECT_EQ(information.Inf[2]->text(), "深圳");
    EXPECT_EQ(information.Inf[3]->text(), "1250");
    EXPECT_EQ(information.Inf[7]->text(), "7");
    // Place and name are both compared after the next hover, because either one changing would
    // mean a second opening.
    const QPoint place = information.pos();

    // Open: hovering again does not move it.
    QCoreApplication::sendEvent(vantrel::app::tablePresentation->Tou[3], &enter);
    EXPECT_EQ(information.pos(), place);
    EXPECT_EQ(information.Inf[0]->text(), "丙");

    // An empty seat shows nothing.
    information.hide();
    // Passes a default record, whose empty name keeps the window closed.
    results::OpenInformation(*vantrel::app::mainForm, 1, vantrel::game::PlayerRecord{});
    EXPECT_TRUE(information.isHidden());
}

} // namespace
