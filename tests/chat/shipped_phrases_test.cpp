// The phrase file the build places beside the program, read the way the client reads it, and every
// phrase sent as the client sends it through the reference server's table: the phrases of the
// voice button come back voiced, each with its own voice file; the everyday phrases come back as
// plain lines.
#include "game/chat_lines.h"
#include "protocol/wire/wire.h"
#include "table.h"
#include "ui/chat/chat.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>

namespace vantrel {
namespace {

std::optional<wire::ChatLine> Relayed(const QString& phrase) {
    server::Table table = server::makeTable(1, server::TableConfig{}, 1);
    server::seatHuman(table, 0, server::newProfile("alice", 100000), 0);
    table.out.clear();
    const game::Outgoing line = game::ComposePhrase(phrase.toStdString(), {}, {}, "甲");
    server::onChat(table, 0, line.target, line.text, 0);
    for (const server::Delivery& delivery : table.out)
        if (auto chat = wire::Decode<wire::ChatLine>(delivery.frame)) return chat;
    return std::nullopt;
}

TEST(ShippedPhrases, TheVoiceListIsWhatTheServerSpeaksAndTheOtherListIsNot) {
    const std::string file = VANTREL_SHIPPED_PHRASES;
    const std::array<QStringList, 2> lists = chat::ReadPhraseLists(file);
    const QStringList& everyday = lists[chat::kTextPhrases];
    const QStringList& voiced = lists[chat::kVoicePhrases];
    EXPECT_GE(everyday.size(), 18);
    EXPECT_EQ(voiced.size(), 8);
    for (const QString& phrase : everyday) {
        const auto line = Relayed(phrase);
        ASSERT_TRUE(line) << phrase.toStdString();
        EXPECT_EQ(line->quickPhrase, 0) << phrase.toStdString();
        EXPECT_TRUE(QString::fromStdString(line->text).endsWith(phrase)) << phrase.toStdString();
    }
    for (qsizetype i = 0; i < voiced.size(); ++i) {
        const auto line = Relayed(voiced[i]);
        ASSERT_TRUE(line) << voiced[i].toStdString();
        EXPECT_EQ(line->quickPhrase, 1) << voiced[i].toStdString();
        EXPECT_EQ(line->voicePart1, 'p');
        EXPECT_EQ(line->voicePart2, i + 1) << voiced[i].toStdString();
    }
}

} // namespace
} // namespace vantrel
