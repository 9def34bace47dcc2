// The yardstick for the table's start: a bare Qt Widgets window of the size it is given, shown
// the way the table window is shown, on the same screen.
//   bench_bare_window WIDTH HEIGHT
#include <QApplication>
#include <QWidget>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    if (argc == 3) window.resize(std::atoi(argv[1]), std::atoi(argv[2]));
    window.show();
    return QApplication::exec();
}
