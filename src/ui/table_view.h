// The table as the player sees it and works it: the view applies each event of the game session
// to the table window's controls, and turns the player's clicks and keys on the table into calls
// on the session. It keeps no game state of its own; what an event does not carry it reads from
// the session's table state.
#pragma once

#include "game/events.h"
#include "game/session.h"

#include <QObject>

class QEvent;
class QListWidgetItem;

namespace vantrel::table {
class TablePresentation;
}

namespace vantrel::ui {

// What the view needs of the program that owns it.
class TableHost {
public:
    virtual ~TableHost() = default;
    virtual game::Session& session() = 0;
    virtual game::Millis now() const = 0;
    // The session was called from a click or a key: what it produced must be handed on.
    virtual void sessionCalled() = 0;
    // The table window restored and brought to the front, the lobby minimised.
    virtual void bringTableUp() = 0;
    // The hide key and the hide button: the table and the lobby go out of sight.
    virtual void hideTable() = 0;
};

class TableView : public QObject {
public:
    // After start-up has made and laid out the table window's controls.
    TableView(TableHost& host, table::TablePresentation& table);

    void apply(const game::Event& event);

    // The keys of the table pictures, also when the chat input holds the keyboard.
    void tableKey(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchControls();
    // Calls the session from the player's input, then lets the host hand on what came of it.
    template <class Call> void act(Call&& call);

    bool tableMouse(QObject* watched, QEvent* event);
    bool stripMove(QObject* watched);
    bool chatKey(QEvent* event);
    void tableButtonClicked(int index);
    void quickPhraseClicked(QListWidgetItem* item);

    TableHost& host_;
    table::TablePresentation& table_;
    // Alt, then the letter C, on the table opens the chat history.
    bool altMark_ = false;
    bool letterMark_ = false;
};

} // namespace vantrel::ui
