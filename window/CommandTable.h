#pragma once
// Every command of the window once: its label with the mnemonic, its keys, how it shows in a
// menu, and the menus it stands in. Both views build their menus, context menu, tool bar and
// keys from this table; a new command is one row here and one handler in each view.
#include <optional>
#include <string>
#include <vector>

#include "window/Command.h"

namespace kalix::window {

enum class Key { Letter, F1, F2, F5, Up, Delete, Backspace, Enter };

struct Shortcut {
    Key key = Key::Letter;
    char letter = 0;  // Key::Letter: 'A' to 'Z'
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

// "Ctrl+Shift+N", "Alt+Up", "F5", "Del": the words both systems' menus show.
std::string ShortcutText(const Shortcut& shortcut);

enum class Style {
    Plain,
    Check,  // on or off (Verify after Copy, the tool bar)
    Radio,  // one of a group (the list's views)
};

struct CommandRow {
    Command command;
    std::string name;                 // "openAsFolder": what a view names its objects of it
    std::string label;                // UTF-8, '&' before the mnemonic
    std::vector<Shortcut> shortcuts;  // the first is the one a menu shows
    Style style = Style::Plain;
    // Talks on the line: while another of the window's operations runs it waits its turn.
    bool usesLine = false;
    bool hidden = false;     // kept for its handler, shown in no menu
    bool onToolBar = false;  // a button of the tool bar too
};

// The label without its mnemonic mark and ellipsis, for a tool tip: "Copy to Folder".
std::string PlainLabel(const std::string& label);

const std::vector<CommandRow>& Commands();
const CommandRow& RowOf(Command command);

struct MenuRow {
    std::string title;  // "&File"; empty for the object list's context menu
    // In order; nothing stands for a separator.
    std::vector<std::optional<Command>> items;
    bool showsShortcuts = true;  // a context menu shows none
};

// The menu bar's menus, left to right.
const std::vector<MenuRow>& MenuBar();
const MenuRow& ContextMenu();

}  // namespace kalix::window
