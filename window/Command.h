#pragma once
// The window's commands, and whether each can run now; when it cannot, the reason in the
// user's words, for a tool tip or a status text. What each is called and where it stands in
// the menus: CommandTable.h.
#include <string>

namespace kalix::window {

enum class Command {
    Delete,
    Properties,
    OpenAsFolder,  // the calculator as a folder of the PC, for every program
    BackUp,
    Restore,
    SendToAll,
    BackUpAll,
    Reconnect,
    Close,
    Copy,  // the selection to the clipboard
    Paste,
    CopyToFolder,  // the selection into a PC folder
    SendFiles,     // PC files and folders into the shown folder
    Rename,
    NewFolder,
    SelectAll,
    InvertSelection,
    VerifyAfterCopy,
    ToolBar,
    StatusBar,
    LargeIcons,
    SmallIcons,
    List,
    Details,
    Up,
    Refresh,
    Help,
    CheckConnection,
    About,
};

struct CommandState {
    bool enabled = false;
    std::string reason;  // empty when enabled
};

}  // namespace kalix::window
