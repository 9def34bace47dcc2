// The settlement as text and as a picture, for a table that nobody watches (make play headless).
#include "ui/results/results.h"
#include "ui/table/table.h"

#include <QPixmap>
#include <cstdio>
#include <cstdlib>

namespace vantrel::results {

void PublishSettlement(const table::TablePresentation& table, int game) {
    ScoreForm& score = Score(table.form());
    if (const char* print = std::getenv("VANTREL_SETTLEMENT_PRINT");
        print != nullptr && *print == '1') {
        std::printf("战绩板 %d\n", game);
        for (std::size_t p = 0; p < 4; ++p) {
            // The name as the settlement window shows it, then the money as the table shows it.
            std::printf("[%s] %s\n", score.ID[p]->text().toUtf8().constData(),
                        table.Cash.at(p)->text().toUtf8().constData());
            for (std::size_t list : {p, p + 4}) {
                for (int k = 0; k < score.State[list]->count(); ++k) {
                    std::printf("  %s\n", score.State[list]->item(k)->text().toUtf8().constData());
                }
            }
        }
        std::fflush(stdout);
    }
    if (const char* shot = std::getenv("VANTREL_SETTLEMENT_SHOT");
        shot != nullptr && *shot != '\0') {
        score.grab().save(QString::fromLocal8Bit(shot));
    }
}

} // namespace vantrel::results
