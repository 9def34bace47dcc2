// The Qt application of the harnesses that run the client's widgets: on the offscreen platform,
// made once for the process and never destroyed.
#pragma once

#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace vantrel::fuzzing {

inline void StartOffscreenApplication(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nobody reads Qt's warnings here (the offscreen platform warns at every raise), and writing
    // them costs each run system calls; a fatal message still ends the process after this.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    new QApplication(*argc, *argv);
    // When the fuzzer ends, Qt's statics made during the runs are destroyed before the client's
    // windows would be, which then crash on them. Nothing is left to save: the process ends here
    // (the fuzzer reports failures itself before this, with statuses of its own).
    std::atexit([] {
        std::fflush(nullptr);
        std::_Exit(0);
    });
}

} // namespace vantrel::fuzzing
