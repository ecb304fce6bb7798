/*
 * Keeps the window's commands as one constant table and the menus as lists of Command values that
 * point into it. To draw a menu item, a caller takes a value from MenuBar or ContextMenu, looks up
 * its row with RowOf, and turns the row's label and first shortcut into text with PlainLabel or
 * ShortcutText as needed. The tables are function-local statics, built on the first call and
 * constant from then on, so the references handed out stay valid while the program runs. No call
 * has to come before another.
 */
#include "window/CommandTable.h"

#include <algorithm>
#include <stdexcept>

namespace kalix::window {

namespace {

// The flags after the letter stand in the order ctrl, shift, alt. The letter is a capital, since
// ShortcutText prints it as it stands.
Shortcut Ctrl(char letter) {
    return {Key::Letter, letter, true, false, false};
}

// The letter stays 0 because ShortcutText reads it for Key::Letter alone.
Shortcut Plain(Key key) {
    return {key, 0, false, false, false};
}

}  // namespace

// The modifiers go in front in a fixed order, whatever the key: {Letter, 'N', ctrl, shift} gives
// "Ctrl+" then "Shift+" then "N", so "Ctrl+Shift+N".
std::string ShortcutText(const Shortcut& shortcut) {
    std::string text;
    if (shortcut.ctrl) text += "Ctrl+";
    if (shortcut.shift) text += "Shift+";
    if (shortcut.alt) text += "Alt+";
    switch (shortcut.key) {
        case Key::Letter:
            return text + shortcut.letter;
        case Key::F1:
            return text + "F1";
        case Key::F2:
            return text + "F2";
        case Key::F5:
            return text + "F5";
        case Key::Up:
            return text + "Up";
        case Key::Delete:
            return text + "Del";
        case Key::Backspace:
            return text + "Backspace";
        case Key::Enter:
            return text + "Enter";
    }
    // Reached when the key is none of the enumerators; the text is then the modifiers alone. A key
    // added to Key needs a case above, or menus would show it without its name.
    return text;
}

std::string PlainLabel(const std::string& label) {
    std::string plain;
    for (std::size_t i = 0; i < label.size(); ++i) {
        // "&&" is an ampersand of the text; a lone '&' marks the mnemonic.
        if (label[i] == '&' && (i + 1 >= label.size() || label[i + 1] != '&')) continue;
        // Steps onto the second '&' of a pair, so that the line below adds one ampersand and the
        // loop does not meet the second again as a mark.
        if (label[i] == '&') ++i;
        plain += label[i];
    }
    // One character but three bytes in UTF-8, hence the comparison by size(). The size check has
    // to come first: with a shorter label the subtraction would wrap round. An ellipsis elsewhere
    // than at the end stays.
    const std::string ellipsis = "\u2026";
    if (plain.size() >= ellipsis.size() &&
        plain.compare(plain.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
        plain.erase(plain.size() - ellipsis.size());
    return plain;
}

const std::vector<CommandRow>& Commands() {
    using C = Command;
    // The values are matched to CommandRow's fields by position. After the style come usesLine,
    // hidden and onToolBar, and a row may stop early and take the defaults. A tool bar button
    // therefore has to spell out the two before it, as in "true, false, true" for Up. Within each
    // menu of MenuBar no two labels share a mnemonic: File uses D, R, O, B, S, A, U and E, and
    // Close has none. Keep that when adding a label.
    static const std::vector<CommandRow> rows = {
        {C::Delete, "delete", "&Delete", {Plain(Key::Delete)}, Style::Plain, true},
        // Alt+Enter: Properties, as in Explorer.
        {C::Properties,
         "properties",
         "P&roperties",
         {{Key::Enter, 0, false, false, true}},
         Style::Plain,
         false},
        {C::OpenAsFolder, "openAsFolder", "&Open as Folder", {}, Style::Plain, false},
        {C::BackUp, "backUp", "&Back Up\u2026", {}, Style::Plain, true},
        {C::Restore, "restore", "Re&store\u2026", {}, Style::Plain, true},
        {C::SendToAll, "sendToAll", "Send Files to &All Calculators\u2026", {}, Style::Plain, true},
        {C::BackUpAll, "backUpAll", "Back &Up All Calculators\u2026", {}, Style::Plain, true},
        {C::Reconnect, "reconnect", "(R&e)Connect", {}, Style::Plain, true},
        {C::Close, "close", "Close", {Ctrl('Q')}, Style::Plain, false},
        {C::Copy, "copy", "&Copy", {Ctrl('C')}, Style::Plain, true},
        {C::Paste, "paste", "&Paste", {Ctrl('V')}, Style::Plain, true},
        {C::CopyToFolder,
         "copyToFolder",
         "Copy to F&older\u2026",
         {},
         Style::Plain,
         true,
         false,
         true},
        {C::SendFiles, "sendFiles", "&Send Files\u2026", {}, Style::Plain, true, false, true},
        {C::Rename, "rename", "Re&name", {Plain(Key::F2)}, Style::Plain, true},
        {C::NewFolder,
         "newFolder",
         "New &Folder",
         {{Key::Letter, 'N', true, true, false}},
         Style::Plain,
         true,
         false,
         true},
        {C::SelectAll, "selectAll", "Select &All", {Ctrl('A')}, Style::Plain, false},
        {C::InvertSelection, "invertSelection", "&Invert Selection", {}, Style::Plain, false},
        {C::VerifyAfterCopy, "verify", "&Verify after Copy", {}, Style::Check, false},
        {C::ToolBar, "toolBar", "&Toolbar", {}, Style::Check, false},
        {C::StatusBar, "statusBar", "Status &Bar", {}, Style::Check, false},
        // Kept from the old window for its handler; a list of large icons says no more here.
        {C::LargeIcons, "largeIcons", "Lar&ge Icons", {}, Style::Radio, false, true},
        {C::SmallIcons, "smallIcons", "S&mall Icons", {}, Style::Radio, false},
        {C::List, "list", "&List", {}, Style::Radio, false},
        {C::Details, "details", "&Details", {}, Style::Radio, false},
        // Backspace as in a file manager; an editor open in the list keeps it for its text.
        {C::Up,
         "up",
         "&Up One Level",
         {{Key::Up, 0, false, false, true}, Plain(Key::Backspace)},
         Style::Plain,
         true,
         false,
         true},
        {C::Refresh, "refresh", "&Refresh", {Plain(Key::F5)}, Style::Plain, true},
        {C::Help, "help", "&Help", {Plain(Key::F1)}, Style::Plain, false},
        {C::CheckConnection, "checkConnection", "Check &Connection\u2026", {}, Style::Plain, true},
        {C::About, "about", "&About", {}, Style::Plain, false},
    };
    return rows;
}

// Searches by command, not by position, so the rows may stand in an order other than the enum's.
// With two rows for one command the first would win.
const CommandRow& RowOf(Command command) {
    const std::vector<CommandRow>& rows = Commands();
    const auto found = std::find_if(rows.begin(), rows.end(), [command](const CommandRow& row) {
        return row.command == command;
    });
    // A Command value added without its row ends here as an exception, instead of reading past the
    // end of the table.
    if (found == rows.end()) throw std::logic_error("a command without a row");
    return *found;
}

// Holds commands and separators but no labels, so a changed label needs no change here. LargeIcons
// is listed although its row is hidden: whoever builds a menu has to look at the row's hidden flag
// before showing the item.
const std::vector<MenuRow>& MenuBar() {
    using C = Command;
    // An empty optional among the commands. Code that walks the items must test each one before it
    // passes the value to RowOf.
    const std::nullopt_t separator = std::nullopt;
    static const std::vector<MenuRow> menus = {
        {"&File",
         {C::Delete, C::Properties, separator, C::OpenAsFolder, separator, C::BackUp, C::Restore,
          separator, C::SendToAll, C::BackUpAll, separator, C::Reconnect, separator, C::Close}},
        {"&Edit",
         {C::Copy, C::Paste, C::CopyToFolder, C::SendFiles, C::Rename, C::NewFolder, separator,
          C::SelectAll, C::InvertSelection, separator, C::VerifyAfterCopy}},
        {"&View",
         {C::ToolBar, C::StatusBar, separator, C::LargeIcons, C::SmallIcons, C::List, C::Details,
          separator, C::Up, C::Refresh}},
        {"&Help", {C::Help, C::CheckConnection, separator, C::About}},
    };
    return menus;
}

// Repeats commands that also stand in MenuBar, so both share one row and one label. The closing
// false is showsShortcuts: the keys remain in the rows and are merely not shown here.
const MenuRow& ContextMenu() {
    using C = Command;
    const std::nullopt_t separator = std::nullopt;
    static const MenuRow menu = {
        "",
        {C::Copy, C::Paste, C::CopyToFolder, C::SendFiles, separator, C::Rename, C::NewFolder,
         C::Properties, separator, C::Refresh, separator, C::Delete},
        false};
    return menu;
}

}  // namespace kalix::window
