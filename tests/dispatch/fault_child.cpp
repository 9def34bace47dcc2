// The table client started as the lobby starts it, given one Deal through the dispatcher:
//   dispatch_fault_child <lobby title> whole|broken
// "broken" sets byte 271, the top byte of the rejoin key, to 0x80. The process ends with 0 when
// the deal was taken, with 1 when the dispatcher returned without taking it.
#include "app/app.h"
#include "protocol/dispatch/dispatch.h"
#include "protocol/dispatch/handlers.h"
#include "protocol/table_state.h"
#include "protocol/wire/wire.h"
#include "rules/card.h"
#include "table/table.h"

#include <QApplication>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    using namespace vantrel;
    QApplication application(argc, argv);
    if (argc != 3) return 2;
    table::Install();
    dispatch::InstallTableHandlers();
    // Hosted mode with the given lobby; connection mode 3 starts no connection.
    app::StartUp(std::string("tester$secret$127.0.0.1$1$测试房间$3$$0$$$1$") + argv[1] +
                 "$Vantrel$");

    wire::Deal deal;
    deal.cardsPerSeat = 5;
    for (int rank = 3; rank < 8; ++rank)
        deal.cards.push_back(rules::makeCard(rank, 1));
    deal.rejoinKey = 0x12345678;
    wire::Frame frame = wire::Encode(deal);
    if (std::string(argv[2]) == "broken") frame[271] = 0x80;
    dispatch::Dispatch(frame);
    std::printf("dealt %d cards\n", protocol::table.seats[0].cardCount);
    app::EndProcess(protocol::table.gameInProgress ? 0 : 1, "the deal was handled");
}
