/*
 * Turns rows of the command table into Win32 menus and an accelerator table, and maps between
 * commands and the numeric ids that Windows sends back. The menu bar and the context menu are
 * filled by the same helper, and menu items and keys alike take their ids from CommandId, so
 * CommandOf can resolve a choice made either way. Ids follow row positions, so the table must keep
 * its order while a built menu or accelerator table is in use.
 */
#include "winui/Menus.h"

#include <string>
#include <vector>

#include "winui/WideText.h"

namespace winui {
namespace window = kalix::window;
namespace {

// Clear of the controls' ids (Resource.h) and of the system menu's.
constexpr int kFirstCommandId = 1001;

void AppendItems(HMENU menu, const window::MenuRow& row) {
    for (const std::optional<window::Command>& item : row.items) {
        // An empty entry in the row stands for a separator.
        if (!item) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const window::CommandRow& command = window::RowOf(*item);
        // A menu cannot hide an item: one kept hidden is left out.
        if (command.hidden) continue;
        std::wstring text = Wide(command.label);
        // Only the first shortcut is shown, set off by a tab; BuildAccelerators registers the
        // others as well.
        if (row.showsShortcuts && !command.shortcuts.empty())
            text += L"\t" + Wide(window::ShortcutText(command.shortcuts.front()));
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
        info.fType = command.style == window::Style::Radio ? MFT_RADIOCHECK : MFT_STRING;
        info.wID = static_cast<UINT>(CommandId(*item));
        info.dwTypeData = text.data();
        // The item count, taken as a position, puts the new item last.
        InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info);
    }
}

WORD VirtualKey(const window::Shortcut& shortcut) {
    switch (shortcut.key) {
        case window::Key::Letter:
            // Virtual key codes of letters equal their uppercase ASCII codes, so the letter has to
            // be uppercase.
            return static_cast<WORD>(shortcut.letter);
        case window::Key::F1:
            return VK_F1;
        case window::Key::F2:
            return VK_F2;
        case window::Key::F5:
            return VK_F5;
        case window::Key::Up:
            return VK_UP;
        case window::Key::Delete:
            return VK_DELETE;
        case window::Key::Backspace:
            return VK_BACK;
        case window::Key::Enter:
            return VK_RETURN;
    }
    return 0;
}

}  // namespace

// Searches from the top: the command in the third row, index 2, gets 1003. One that is not in the
// table gets 0, which CommandOf refuses.
int CommandId(window::Command command) {
    const std::vector<window::CommandRow>& rows = window::Commands();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].command == command) return kFirstCommandId + static_cast<int>(i);
    return 0;
}

std::optional<window::Command> CommandOf(int id) {
    const std::vector<window::CommandRow>& rows = window::Commands();
    const int index = id - kFirstCommandId;
    if (index < 0 || index >= static_cast<int>(rows.size())) return std::nullopt;
    return rows[static_cast<std::size_t>(index)].command;
}

HMENU BuildMenuBar() {
    HMENU bar = CreateMenu();
    for (const window::MenuRow& row : window::MenuBar()) {
        HMENU menu = CreatePopupMenu();
        AppendItems(menu, row);
        // Once attached, the popup belongs to the bar and is destroyed with it.
        AppendMenuW(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(menu),
                    Wide(row.title).c_str());
    }
    return bar;
}

HMENU BuildContextMenu() {
    HMENU menu = CreatePopupMenu();
    AppendItems(menu, window::ContextMenu());
    return menu;
}

HACCEL BuildAccelerators() {
    std::vector<ACCEL> keys;
    for (const window::CommandRow& row : window::Commands()) {
        // A command with two shortcuts yields two entries with the same id. Hidden commands are
        // not skipped here, so their keys still work.
        for (const window::Shortcut& shortcut : row.shortcuts) {
            BYTE flags = FVIRTKEY;
            if (shortcut.ctrl) flags |= FCONTROL;
            if (shortcut.shift) flags |= FSHIFT;
            if (shortcut.alt) flags |= FALT;
            keys.push_back(
                {flags, VirtualKey(shortcut), static_cast<WORD>(CommandId(row.command))});
        }
    }
    return CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

}  // namespace winui
