// The table client. The lobby launches it with its thirteen-field line; see app/app.h.
#include "app/app.h"

#include <QApplication>
#include <string>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The lobby passes one line; a line split by a shell is joined again with single spaces.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    vantrel::app::StartUp(line);
    return QApplication::exec();
}
