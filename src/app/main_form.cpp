/*
 * Sets up the frameless table window and turns its Qt events into the form procedures below:
 * resizing or restoring it minimises the lobby, activation gives the chat input the focus, and
 * closing ends the process. The free functions use mainForm without testing it, so the window must
 * exist before they run.
 */
#include "app/app.h"
#include "app/table_client.h"
#include "sound/sound.h"
#include "table/table_controls.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QResizeEvent>

namespace vantrel::app {

namespace {

// Design sizes of the decoration strips on a 1024 x 768 table.
constexpr int kDesignWidth = 1024;
constexpr int kDilanHeight = 117;
constexpr int kDinglanHeight = 96;

} // namespace

MainForm::MainForm() {
    setWindowTitle(kTableTitle);
    setWindowFlag(Qt::FramelessWindowHint);
    Pic1.setObjectName(QStringLiteral("Pic1"));
    Pic2.setObjectName(QStringLiteral("Pic2"));
    imgDilan.setObjectName(QStringLiteral("imgDilan"));
    imgDinglan.setObjectName(QStringLiteral("imgDinglan"));
    Location.setObjectName(QStringLiteral("Location"));
    for (int i = 0; i < 2; ++i)
        Sysmsg[i]->setObjectName(QStringLiteral("Sysmsg%1").arg(i));
    Pic1.setAlignment(Qt::AlignLeft | Qt::AlignTop); // pictures are copied in at their own size
    Pic2.hide();
    imgDilan.resize(kDesignWidth, kDilanHeight);
    imgDinglan.resize(kDesignWidth, kDinglanHeight);
}

void MainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!isMinimized()) OnFormResize();
}

void MainForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A restore can come without a change of size, so the state change is handled beside
    // resizeEvent; one restore may run OnFormResize twice.
    if (event->type() == QEvent::WindowStateChange && !isMinimized() && isVisible()) OnFormResize();
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) OnFormActivate();
}

void MainForm::closeEvent(QCloseEvent* event) {
    event->accept();
    OnFormUnload();
}

void ClearSysmsg(int list) {
    mainForm->Sysmsg[list]->clear();
}

void AddSysmsg(int list, const QString& line) {
    mainForm->Sysmsg[list]->addItem(line);
}

void RemoveSysmsg(int list, const QString& line) {
    // findItems returns its own list of pointers, so deleting an item, which also takes it out of
    // the widget, does not disturb the loop.
    for (QListWidgetItem* item : mainForm->Sysmsg[list]->findItems(line, Qt::MatchExactly))
        delete item;
}

void MinimiseTableWindow() {
    mainForm->showMinimized();
}

void OnFormResize() {
    // Brought to the front without moving or sizing it.
    mainForm->raise();
    mainForm->activateWindow();
    // May not return: with a lobby title set but no window of that title, it ends the process.
    MinimiseLobby();
    if (tableClient) tableClient->tableRestored();
}

void OnFormActivate() {
    if (table::Chat != nullptr) table::Chat->setFocus();
}

void OnFormUnload() {
    if (tableWindow) tableWindow->SetProcedure(previousProcedure);
    // Sound is stopped explicitly because EndProcess runs no destructors.
    if (sound::soundDeviceOn) sound::StopSound();
    EndProcess(kExitNormal, "the table window was closed");
}

} // namespace vantrel::app
