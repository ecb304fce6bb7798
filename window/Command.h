#pragma once
// The window's commands, and whether each can run now; when it cannot, the reason in the
// user's words, for a tool tip or a status text.
#include <string>

namespace kalix::window {

enum class Command {
    Reconnect,
    Refresh,
    Up,
    NewFolder,
    Copy,          // the selection to the clipboard
    CopyToFolder,  // the selection into a PC folder
    SendFiles,     // PC files and folders into the shown folder
    Paste,
    Delete,
    Rename,
    Properties,
    BackUp,
    Restore,
    SendToAll,
    BackUpAll,
    OpenAsFolder,  // the calculator as a folder of the PC, for every program
};

struct CommandState {
    bool enabled = false;
    std::string reason;  // empty when enabled
};

}  // namespace kalix::window
