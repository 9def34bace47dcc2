/*
 * Saves one PNG of the table window per screen size. RunScreenshots prepares the environment, the
 * application and the folder, then calls writeScreenshot for each size; that starts a table, runs
 * the scene on it, grabs the main form and releases the table again on return.
 */
#include "screenshot_run.h"

#include "app/app.h"
#include "table_window.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

namespace vantrel::testing {

namespace {

bool writeScreenshot(QSize screen, const QDir& folder, const char* prefix,
                     const std::function<void()>& scene) {
    TableWindow window(screen);
    if (!window.started()) return false;
    scene();
    // Lets events the scene has queued run before the picture is taken.
    QApplication::processEvents();
    const QString path = folder.filePath(QStringLiteral("%1-%2x%3.png")
                                             .arg(QString::fromUtf8(prefix))
                                             .arg(screen.width())
                                             .arg(screen.height()));
    const bool saved = app::mainForm->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int RunScreenshots(int argc, char** argv, const char* prefix, const std::function<void()>& scene) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // Set before the QApplication below, which chooses its platform when constructed; a platform
    // the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    qputenv("VANTREL_RUNTIME_DIR", runtime.path().toUtf8());
    QApplication application(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    // The call stands to the left of &&, so a failure at 1024 x 768 does not skip 800 x 600.
    for (const QSize screen : {QSize(1024, 768), QSize(800, 600)})
        ok = writeScreenshot(screen, folder, prefix, scene) && ok;
    return ok ? 0 : 1;
}

} // namespace vantrel::testing
