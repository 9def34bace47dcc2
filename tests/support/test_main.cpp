// Test programs of the client run real widgets on the offscreen platform, each process with its
// own runtime folder, so tests run side by side without seeing each other's windows.
#include "app/table_client.h"
#include "platform/platform.h"

#include <QApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// A client started in this process by a test goes with that test: nothing of it may act, on a
// timer or a socket, while the next test starts its own.
class ClientPerTest : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { vantrel::app::tableClient.reset(); }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ClientPerTest); // gtest owns it
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    qputenv("VANTREL_RUNTIME_DIR", runtime.path().toUtf8());
    qputenv("VANTREL_PROGRAM_DIR", runtime.path().toUtf8());
    // The client finds its web module beside its program, as in the build tree.
    std::filesystem::create_symlink(VANTREL_WEB_MODULE,
                                    std::filesystem::path(runtime.path().toStdString()) /
                                        vantrel::platform::kWebModuleFile);
    // Start-up clears the records in the per-user data folder too: never the real user's.
    qputenv("XDG_DATA_HOME", runtime.path().toUtf8());
    if (qEnvironmentVariableIsEmpty("VANTREL_SCREEN_SIZE"))
        qputenv("VANTREL_SCREEN_SIZE", "1024x768");
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
