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

// The commands the window names or handles itself; every other row of the core's table gets
// an action too, which the core runs (WindowCore::Run).
struct ActionEntry {
    Command command;
    // Which of the window's action fields receives the action once CreateActions has made it, so
    // other code can reach it by name.
    ActionMember member;
    // Null where the core runs the command itself; CreateActions then binds CoreHandler instead.
    void (W::*handler)();
};

// The table is built on the first call and shared from then on. Its order has no effect: rows are
// found by command, and the order in the menus comes from the core's menu rows.
const std::vector<ActionEntry>& Actions() {
    static const std::vector<ActionEntry> actions = {
        // No handler: the core's own command (WindowCore::Run).
        {Command::Delete, &W::deleteAction, nullptr},
        {Command::Properties, &W::propertiesAction, &W::showProperties},
        {Command::Reconnect, &W::reconnectAction, &W::reconnect},
        {Command::OpenAsFolder, &W::openAsFolderAction, &W::openAsFolder},
        {Command::BackUp, &W::backUpAction, &W::backUp},
        {Command::Restore, &W::restoreAction, &W::restore},
        {Command::SendToAll, &W::sendToAllAction, &W::sendFilesToAll},
        {Command::BackUpAll, &W::backUpAllAction, &W::backUpAll},
        {Command::Close, &W::closeAction, &W::closeWindow},
        {Command::CopyToFolder, &W::copyToFolderAction, &W::copyToFolder},
        {Command::SendFiles, &W::sendFilesAction, &W::sendFiles},
        {Command::Rename, &W::renameAction, &W::renameSelected},
        {Command::NewFolder, &W::newFolderAction, nullptr},
        {Command::Copy, &W::copyAction, &W::copySelected},
        {Command::Paste, &W::pasteAction, &W::pasteFiles},
        {Command::SelectAll, &W::selectAllAction, &W::selectAll},
        {Command::InvertSelection, &W::invertSelectionAction, &W::invertSelection},
        {Command::VerifyAfterCopy, &W::verifyAction, &W::toggleVerify},
        {Command::ToolBar, &W::toolBarAction, &W::toggleToolBar},
        {Command::StatusBar, &W::statusBarAction, &W::toggleStatusBar},
        {Command::LargeIcons, &W::largeIconsAction, &W::showLargeIcons},
        {Command::SmallIcons, &W::smallIconsAction, &W::showSmallIcons},
        {Command::List, &W::listAction, &W::showList},
        {Command::Details, &W::detailsAction, &W::showDetails},
        {Command::Up, &W::upAction, nullptr},
        {Command::Refresh, &W::refreshAction, &W::refresh},
        {Command::Help, &W::helpAction, &W::openHelp},
        {Command::CheckConnection, &W::checkConnectionAction, &W::checkConnection},
        {Command::About, &W::aboutAction, &W::showAbout},
    };
    return actions;
}

// Null is a normal answer: it means the window has neither a field nor a handler for the command,
// and CreateActions leaves it to the core.
const ActionEntry* EntryOf(Command command) {
    for (const ActionEntry& entry : Actions())
        if (entry.command == command) return &entry;
    return nullptr;
}

// The menu bar's menus in the core's order, then the context menu.
struct MenuEntry {
    QMenu* W::*member;
    const char* name;
    // Runs each time the menu is about to show, so its check marks and enabled commands fit that
    // moment. Null when nothing in the menu needs preparing.
    void (W::*beforeShowing)();
};

// Paired by position with the rows of the core's MenuBar(), so both must keep the same order.
// Swapping two entries here would give a menu the other one's field, object name and preparation.
const MenuEntry kBarMenus[] = {
    {&W::fileMenu, "fileMenu", &W::prepareFileMenu},
    {&W::editMenu, "editMenu", &W::prepareEditCommands},
    {&W::viewMenu, "viewMenu", &W::prepareViewMenu},
    {&W::helpMenu, "helpMenu", nullptr},
};
const MenuEntry kContextMenu = {&W::contextMenu, "contextMenu", &W::prepareEditCommands};

}  // namespace

// Null for a command that has no row in the core's table, and for every command until
// CreateActions has filled the map.
QAction* MainWindow::ActionOf(Command command) const {
    const auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

// Has to run before CreateMenus, which takes its actions from the map filled here, and after the
// core exists, as the last step hands it the verify setting.
void MainWindow::CreateActions() {
    viewModes = new QActionGroup(this);
    viewModes->setExclusive(true);
    for (const kalix::window::CommandRow& row : kalix::window::Commands()) {
        const ActionEntry* entry = EntryOf(row.command);
        auto* action = new QAction(QString::fromStdString(row.label), this);
        action->setObjectName(QString::fromStdString(row.name + "Action"));
        QList<QKeySequence> keys;
        // The core's shortcuts are passed on as text. PortableText makes Qt read that text the
        // same way on every platform and in every language.
        for (const kalix::window::Shortcut& shortcut : row.shortcuts)
            keys.append(QKeySequence(QString::fromStdString(ShortcutText(shortcut)),
                                     QKeySequence::PortableText));
        action->setShortcuts(keys);
        action->setCheckable(row.style != kalix::window::Style::Plain);
        // The group is exclusive, so checking one view mode unchecks the one before it.
        if (row.style == kalix::window::Style::Radio) viewModes->addAction(action);
        action->setVisible(!row.hidden);
        // A shortcut shows beside its command in the menu bar's menus only.
        action->setShortcutVisibleInContextMenu(false);
        // The window's own handler wins where there is one: Refresh runs MainWindow::refresh.
        // Delete has an entry without a handler and NewFolder likewise, so both go to CoreHandler,
        // as does a command with no entry.
        connect(action, &QAction::triggered, this,
                entry && entry->handler ? Handler(entry->handler, row.usesLine)
                                        : CoreHandler(row.command, row.usesLine));
        actions_[row.command] = action;
        // Only commands with an entry have a field; the others can be reached through the map
        // alone.
        if (entry) this->*entry->member = action;
    }
    // setChecked does not emit triggered, so no handler runs for these initial marks. That is why
    // the stored verify setting is also passed to the core explicitly below.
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
        // An item without a command stands for a separator.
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
    // Stops at the shorter of the two lists, so a menu row of the core without an entry here is
    // not shown rather than read past the array.
    for (std::size_t i = 0; i < menus.size() && i < std::size(kBarMenus); ++i)
        build(bar->addMenu(QString::fromStdString(menus[i].title)), kBarMenus[i], menus[i]);
    // Belongs to the window but not to the menu bar; it is built the same way, from the same
    // actions, so a command's state agrees in both places.
    build(new QMenu(this), kContextMenu, kalix::window::ContextMenu());
}
