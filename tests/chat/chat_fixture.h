// The table window started the way the program starts it, connected to a scripted server peer,
// logged in with four seated players (own seat code 1, so seat codes 1, 2, 4, 8 are positions
// 0..3, nicknames 甲 乙 丙 丁), a recording sound device and a temporary program folder for the
// phrase file.
#pragma once

#include "lobby_stand_in.h"
#include "protocol/wire/frame.h"
#include "support.h"

#include <QKeyEvent>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

class QWidget;
class QListWidget;

// Failures show the text, not its code units.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

class ChatTable : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The screen the table window is started on.
    virtual const char* ScreenSize() const { return "1024x768"; }

    // Writes the program folder's chat.txt from UTF-8 text, stored in code page 936.
    void WritePhraseFile(const QString& text) const;

    // A key pressed in a control, carrying the text the key types.
    static void Key(QWidget* control, int key, const QString& text = {},
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Text typed into the input box, one character at a time.
    static void Type(const QString& text);
    static void Click(QWidget* control);
    // A click on the middle of one row of a list.
    static void ClickItem(QListWidget& list, int row);
    static void MoveOver(QWidget* control);

    // A server frame into the table client, as if its channel had cut it.
    static void Receive(const vantrel::wire::Frame& frame);

    static QStringList Lines(const QListWidget& list);
    static QStringList Ticker();
    static QStringList History();
    // The frames the client has sent since its login, oldest first, once the server peer has
    // read at least `count` of them (the channel lets one leave per tick).
    std::vector<vantrel::wire::Frame> Sent(std::size_t count);
    // The chat text of a queued frame: the GBK bytes from offset 16 up to the first zero.
    static QString FrameText(const vantrel::wire::Frame& frame);

    QTemporaryDir programDir_;
    std::unique_ptr<LobbyStandIn> lobby_;
    std::unique_ptr<vantrel::testing::Peer> server_;
    QStringList sounds_; // file names the sound device was asked to play
};
