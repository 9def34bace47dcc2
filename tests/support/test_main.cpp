// Test programs of the client run real widgets on the offscreen platform, each process with its
// own runtime folder, so tests run side by side without seeing each other's windows.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    qputenv("VANTREL_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("VANTREL_PROGRAM_DIR", runtime.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("VANTREL_SCREEN_SIZE"))
        qputenv("VANTREL_SCREEN_SIZE", "1024x768");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
