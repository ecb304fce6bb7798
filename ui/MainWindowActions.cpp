// The main window's commands: each one an action declared once (text, shortcut, handler), and
// the menus and the context menu built from those same actions (the tool bar's button triggers
// the File menu's (Re)Connect).
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <vector>

#include "ui/CopySettings.h"
#include "ui/MainWindow.h"

namespace {

using W = MainWindow;
using ActionMember = QAction* W::*;

// A command that talks on the line is refused while another operation runs.
enum class Line { Needed, NotNeeded };

struct ActionEntry {
    ActionMember member;
    const char* name;
    const char* text;
    QKeySequence shortcut;
    void (W::*handler)();
    Line line;
    bool checkable = false;
};

const std::vector<ActionEntry>& Actions() {
    const QKeySequence none;
    static const std::vector<ActionEntry> actions = {
        {&W::deleteAction, "deleteAction", "&Delete", none, &W::deleteSelected, Line::Needed},
        {&W::propertiesAction, "propertiesAction", "P&roperties", none, &W::showProperties,
         Line::NotNeeded},
        {&W::reconnectAction, "reconnectAction", "(R&e)Connect", none, &W::reconnect, Line::Needed},
        {&W::openAsFolderAction, "openAsFolderAction", "&Open as Folder", none, &W::openAsFolder,
         Line::NotNeeded},
        {&W::backUpAction, "backUpAction", "&Back Up\u2026", none, &W::backUp, Line::Needed},
        {&W::restoreAction, "restoreAction", "Re&store\u2026", none, &W::restore, Line::Needed},
        {&W::sendToAllAction, "sendToAllAction", "Send Files to &All Calculators\u2026", none,
         &W::sendFilesToAll, Line::Needed},
        {&W::backUpAllAction, "backUpAllAction", "Back &Up All Calculators\u2026", none,
         &W::backUpAll, Line::Needed},
        {&W::closeAction, "closeAction", "Close", Qt::CTRL | Qt::Key_Q, &W::closeWindow,
         Line::NotNeeded},
        {&W::copyToFolderAction, "copyToFolderAction", "Copy to F&older\u2026", none,
         &W::copyToFolder, Line::Needed},
        {&W::sendFilesAction, "sendFilesAction", "Send F&iles\u2026", none, &W::sendFiles,
         Line::Needed},
        {&W::renameAction, "renameAction", "Re&name", Qt::Key_F2, &W::renameSelected, Line::Needed},
        {&W::newFolderAction, "newFolderAction", "New &Folder", Qt::CTRL | Qt::SHIFT | Qt::Key_N,
         &W::newFolder, Line::Needed},
        {&W::copyAction, "copyAction", "&Copy", Qt::CTRL | Qt::Key_C, &W::copySelected,
         Line::Needed},
        {&W::pasteAction, "pasteAction", "&Paste", Qt::CTRL | Qt::Key_V, &W::pasteFiles,
         Line::Needed},
        {&W::selectAllAction, "selectAllAction", "Select &All", Qt::CTRL | Qt::Key_A, &W::selectAll,
         Line::NotNeeded},
        {&W::invertSelectionAction, "invertSelectionAction", "&Invert Selection", none,
         &W::invertSelection, Line::NotNeeded},
        {&W::verifyAction, "verifyAction", "&Verify after Copy", none, &W::toggleVerify,
         Line::NotNeeded, true},
        {&W::toolBarAction, "toolBarAction", "&Toolbar", none, &W::toggleToolBar, Line::NotNeeded,
         true},
        {&W::statusBarAction, "statusBarAction", "Status &Bar", none, &W::toggleStatusBar,
         Line::NotNeeded, true},
        {&W::largeIconsAction, "largeIconsAction", "Lar&ge Icons", none, &W::showLargeIcons,
         Line::NotNeeded, true},
        {&W::smallIconsAction, "smallIconsAction", "S&mall Icons", none, &W::showSmallIcons,
         Line::NotNeeded, true},
        {&W::listAction, "listAction", "&List", none, &W::showList, Line::NotNeeded, true},
        {&W::detailsAction, "detailsAction", "&Details", none, &W::showDetails, Line::NotNeeded,
         true},
        {&W::upAction, "upAction", "&Up One Level", Qt::ALT | Qt::Key_Up, &W::goUp, Line::Needed},
        {&W::refreshAction, "refreshAction", "&Refresh", Qt::Key_F5, &W::refresh, Line::Needed},
        {&W::helpAction, "helpAction", "&Help", Qt::Key_F1, &W::openHelp, Line::NotNeeded},
        {&W::checkConnectionAction, "checkConnectionAction", "Check &Connection\u2026", none,
         &W::checkConnection, Line::Needed},
        {&W::aboutAction, "aboutAction", "&About", none, &W::showAbout, Line::NotNeeded},
    };
    return actions;
}

struct MenuEntry {
    QMenu* W::*member;
    const char* name;
    const char* title;  // none for the context menu, which has no place in the menu bar
    void (W::*beforeShowing)();
    std::vector<ActionMember> items;  // a null member stands for a separator
};

const std::vector<MenuEntry>& Menus() {
    static const std::vector<MenuEntry> menus = {
        {&W::fileMenu,
         "fileMenu",
         "&File",
         &W::prepareFileMenu,
         {&W::deleteAction, &W::propertiesAction, nullptr, &W::openAsFolderAction, nullptr,
          &W::backUpAction, &W::restoreAction, nullptr, &W::sendToAllAction, &W::backUpAllAction,
          nullptr, &W::reconnectAction, nullptr, &W::closeAction}},
        {&W::editMenu,
         "editMenu",
         "&Edit",
         &W::prepareEditCommands,
         {&W::copyAction, &W::pasteAction, &W::copyToFolderAction, &W::sendFilesAction,
          &W::renameAction, &W::newFolderAction, nullptr, &W::selectAllAction,
          &W::invertSelectionAction, nullptr, &W::verifyAction}},
        {&W::viewMenu,
         "viewMenu",
         "&View",
         &W::prepareViewMenu,
         {&W::toolBarAction, &W::statusBarAction, nullptr, &W::largeIconsAction,
          &W::smallIconsAction, &W::listAction, &W::detailsAction, nullptr, &W::upAction,
          &W::refreshAction}},
        {&W::helpMenu,
         "helpMenu",
         "&Help",
         nullptr,
         {&W::helpAction, &W::checkConnectionAction, nullptr, &W::aboutAction}},
        {&W::contextMenu,
         "contextMenu",
         nullptr,
         &W::prepareEditCommands,
         {&W::copyAction, &W::pasteAction, &W::copyToFolderAction, &W::sendFilesAction, nullptr,
          &W::renameAction, &W::newFolderAction, &W::propertiesAction, nullptr, &W::refreshAction,
          nullptr, &W::deleteAction}},
    };
    return menus;
}

}  // namespace

void MainWindow::CreateActions() {
    for (const ActionEntry& entry : Actions()) {
        auto* action = new QAction(entry.text, this);
        action->setObjectName(entry.name);
        action->setShortcut(entry.shortcut);
        action->setCheckable(entry.checkable);
        // A shortcut shows beside its command in the menu bar's menus only.
        action->setShortcutVisibleInContextMenu(false);
        connect(action, &QAction::triggered, this,
                Handler(entry.handler, entry.line == Line::Needed));
        this->*entry.member = action;
    }
    largeIconsAction->setVisible(false);
    // Backspace as in a file manager; an editor open in the list keeps it for its text.
    upAction->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Up), QKeySequence(Qt::Key_Backspace)});
    viewModes = new QActionGroup(this);
    viewModes->setExclusive(true);
    for (QAction* mode : {largeIconsAction, smallIconsAction, listAction, detailsAction})
        viewModes->addAction(mode);
    detailsAction->setChecked(true);
    verifyAction->setChecked(ui::LoadVerifyAfterCopy());
    core_->SetVerifyAfterCopy(verifyAction->isChecked());
}

void MainWindow::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("menuBar");
    for (const MenuEntry& entry : Menus()) {
        QMenu* menu = entry.title ? bar->addMenu(entry.title) : new QMenu(this);
        menu->setObjectName(entry.name);
        for (ActionMember item : entry.items) {
            if (item)
                menu->addAction(this->*item);
            else
                menu->addSeparator();
        }
        if (entry.beforeShowing)
            connect(menu, &QMenu::aboutToShow, this, Handler(entry.beforeShowing, false));
        this->*entry.member = menu;
    }
}
