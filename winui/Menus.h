#pragma once
// The window's menus, context menu and keys, built at run time from the core's command table:
// each command's id is its place in that table.
#include <windows.h>

#include <optional>

#include "window/CommandTable.h"

namespace winui {

int CommandId(kalix::window::Command command);
std::optional<kalix::window::Command> CommandOf(int id);

// The menu bar; the window owns it once SetMenu has given it.
HMENU BuildMenuBar();
// The object list's context menu, a popup of its own.
HMENU BuildContextMenu();
// The commands' keys; DestroyAcceleratorTable frees it.
HACCEL BuildAccelerators();

}  // namespace winui
