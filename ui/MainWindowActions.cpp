// The main window's commands: one action per row of the core's command table (label, keys,
// style), each bound here to its handler, and the menus and the context menu built from the
// core's menus with those same actions (the tool bar's button triggers the File menu's
// (Re)Connect).
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <vector>

#include "ui/CopySettings.h"
#include "ui/MainWindow.h"
#include "window/CommandTable.h"

namespace {

using W = MainWindow;
using ActionMember = QAction* W::*;
using kalix::window::Command;

struct ActionEntry {
    Command command;
    ActionMember member;
    const char* name;
    void (W::*handler)();
};

const std::vector<ActionEntry>& Actions() {
    static const std::vector<ActionEntry> actions = {
        // No handler: the core's own command (WindowCore::Run).
        {Command::Delete, &W::deleteAction, "deleteAction", nullptr},
        {Command::Properties, &W::propertiesAction, "propertiesAction", &W::showProperties},
        {Command::Reconnect, &W::reconnectAction, "reconnectAction", &W::reconnect},
        {Command::OpenAsFolder, &W::openAsFolderAction, "openAsFolderAction", &W::openAsFolder},
        {Command::BackUp, &W::backUpAction, "backUpAction", &W::backUp},
        {Command::Restore, &W::restoreAction, "restoreAction", &W::restore},
        {Command::SendToAll, &W::sendToAllAction, "sendToAllAction", &W::sendFilesToAll},
        {Command::BackUpAll, &W::backUpAllAction, "backUpAllAction", &W::backUpAll},
        {Command::Close, &W::closeAction, "closeAction", &W::closeWindow},
        {Command::CopyToFolder, &W::copyToFolderAction, "copyToFolderAction", &W::copyToFolder},
        {Command::SendFiles, &W::sendFilesAction, "sendFilesAction", &W::sendFiles},
        {Command::Rename, &W::renameAction, "renameAction", &W::renameSelected},
        {Command::NewFolder, &W::newFolderAction, "newFolderAction", nullptr},
        {Command::Copy, &W::copyAction, "copyAction", &W::copySelected},
        {Command::Paste, &W::pasteAction, "pasteAction", &W::pasteFiles},
        {Command::SelectAll, &W::selectAllAction, "selectAllAction", &W::selectAll},
        {Command::InvertSelection, &W::invertSelectionAction, "invertSelectionAction",
         &W::invertSelection},
        {Command::VerifyAfterCopy, &W::verifyAction, "verifyAction", &W::toggleVerify},
        {Command::ToolBar, &W::toolBarAction, "toolBarAction", &W::toggleToolBar},
        {Command::StatusBar, &W::statusBarAction, "statusBarAction", &W::toggleStatusBar},
        {Command::LargeIcons, &W::largeIconsAction, "largeIconsAction", &W::showLargeIcons},
        {Command::SmallIcons, &W::smallIconsAction, "smallIconsAction", &W::showSmallIcons},
        {Command::List, &W::listAction, "listAction", &W::showList},
        {Command::Details, &W::detailsAction, "detailsAction", &W::showDetails},
        {Command::Up, &W::upAction, "upAction", nullptr},
        {Command::Refresh, &W::refreshAction, "refreshAction", &W::refresh},
        {Command::Help, &W::helpAction, "helpAction", &W::openHelp},
        {Command::CheckConnection, &W::checkConnectionAction, "checkConnectionAction",
         &W::checkConnection},
        {Command::About, &W::aboutAction, "aboutAction", &W::showAbout},
    };
    return actions;
}

// The menu bar's menus in the core's order, then the context menu.
struct MenuEntry {
    QMenu* W::*member;
    const char* name;
    void (W::*beforeShowing)();
};

const MenuEntry kBarMenus[] = {
    {&W::fileMenu, "fileMenu", &W::prepareFileMenu},
    {&W::editMenu, "editMenu", &W::prepareEditCommands},
    {&W::viewMenu, "viewMenu", &W::prepareViewMenu},
    {&W::helpMenu, "helpMenu", nullptr},
};
const MenuEntry kContextMenu = {&W::contextMenu, "contextMenu", &W::prepareEditCommands};

}  // namespace

QAction* MainWindow::ActionOf(Command command) const {
    for (const ActionEntry& entry : Actions())
        if (entry.command == command) return this->*entry.member;
    return nullptr;
}

void MainWindow::CreateActions() {
    viewModes = new QActionGroup(this);
    viewModes->setExclusive(true);
    for (const ActionEntry& entry : Actions()) {
        const kalix::window::CommandRow& row = kalix::window::RowOf(entry.command);
        auto* action = new QAction(QString::fromStdString(row.label), this);
        action->setObjectName(entry.name);
        QList<QKeySequence> keys;
        for (const kalix::window::Shortcut& shortcut : row.shortcuts)
            keys.append(QKeySequence(QString::fromStdString(ShortcutText(shortcut)),
                                     QKeySequence::PortableText));
        action->setShortcuts(keys);
        action->setCheckable(row.style != kalix::window::Style::Plain);
        if (row.style == kalix::window::Style::Radio) viewModes->addAction(action);
        action->setVisible(!row.hidden);
        // A shortcut shows beside its command in the menu bar's menus only.
        action->setShortcutVisibleInContextMenu(false);
        connect(action, &QAction::triggered, this,
                entry.handler ? Handler(entry.handler, row.usesLine)
                              : CoreHandler(entry.command, row.usesLine));
        this->*entry.member = action;
    }
    detailsAction->setChecked(true);
    verifyAction->setChecked(ui::LoadVerifyAfterCopy());
    core_->SetVerifyAfterCopy(verifyAction->isChecked());
}

void MainWindow::CreateMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("menuBar");
    const auto build = [this](QMenu* menu, const MenuEntry& entry,
                              const kalix::window::MenuRow& row) {
        menu->setObjectName(entry.name);
        for (const std::optional<Command>& item : row.items) {
            if (item)
                menu->addAction(ActionOf(*item));
            else
                menu->addSeparator();
        }
        if (entry.beforeShowing)
            connect(menu, &QMenu::aboutToShow, this, Handler(entry.beforeShowing, false));
        this->*entry.member = menu;
    };
    const std::vector<kalix::window::MenuRow>& menus = kalix::window::MenuBar();
    for (std::size_t i = 0; i < menus.size() && i < std::size(kBarMenus); ++i)
        build(bar->addMenu(QString::fromStdString(menus[i].title)), kBarMenus[i], menus[i]);
    build(new QMenu(this), kContextMenu, kalix::window::ContextMenu());
}
