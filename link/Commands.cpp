/*
 * Builds the texts the calculator executes and the checks that keep names and folder depths within
 * what such a text, or a PC file name, can carry. The builders insert names as they are, without
 * quoting or checking them, so a name has to pass CheckNameForCommandText beforehand. Names are
 * converted to UTF-8 only for messages; command texts keep the original bytes.
 */
#include "link/Commands.h"

#include "link/Line.h"
#include "link/Server.h"
#include "support/Latin1.h"
#include "support/Utils.h"

namespace kalix {

std::string ChangeDirText(const std::string& collapsedPath) {
    return "HOME " + ReplaceAll(collapsedPath, "\\", " ");
}

std::string DeleteText(const std::string& name) {
    // PGDIR runs only if PURGE raises an error, as it does for a directory that is not empty.
    return "'" + name + "' IFERR PURGE THEN PGDIR END";
}

std::string RenameText(const std::string& oldName, const std::string& newName) {
    // RCL must come before PURGE: in between, the content exists only on the stack, until STO
    // files it under the new name.
    return "'" + oldName + "' DUP RCL SWAP PURGE'" + newName + "' STO";
}

std::string PutCleanupText(const std::string& name) {
    return "'" + name +
           "' MEM DROP DUP RCL SWAP DUP PURGE SWAP # 100002h LIBEVAL 26 + # 100003h LIBEVAL "
           "NEWOB SWAP STO";
}

std::string MakeDirectoryText(const std::string& name) {
    return "'" + name + "' CRDIR";
}

namespace {

std::string Shown(const std::vector<std::string>& folder) {
    std::string shown;
    for (const std::string& name : folder) shown += "/" + Latin1ToUtf8(name);
    return shown.empty() ? "/" : shown;
}

}  // namespace

std::optional<std::string> WhyNotNameable(const std::vector<std::string>& folder) {
    // ChangeDir's text for "\A\B" is "HOME  A B ": one space before and after each name.
    std::size_t length = ChangeDirText("\\").size();
    // Each name costs its length plus one space: the bare text is 6 characters, so "\A\B" comes to
    // 10.
    for (const std::string& name : folder) length += name.size() + 1;
    if (length <= static_cast<std::size_t>(TXModemServer::kMaxFrameLength)) return std::nullopt;
    return "The calculator lists folders " + std::to_string(folder.size()) + " deep in " +
           Shown({folder.front()}) +
           ", deeper than a command text can name; the tree cannot be walked";
}

std::string RepeatsAFolderAboveText(const std::vector<std::string>& folder) {
    return "The calculator lists the folder " + Shown(folder) +
           " just as a folder above it, as if it held itself; the tree cannot be walked";
}

void CheckNameForCommandText(const std::string& name) {
    // Unsigned, because Latin-1 letters from 0x80 up could be negative as plain char and be
    // refused as control characters.
    for (unsigned char c : name) {
        if (c == '\'')
            RaiseError("The name " + Latin1ToUtf8(name) +
                       " holds a quote, which the calculator cannot take");
        if (c < 0x20 || c == 0x7F)
            RaiseError("The name holds a control character, which the calculator cannot take");
    }
}

void CheckNameForFileName(const std::string& name) {
    if (name.empty()) RaiseError("An object without a name cannot be copied to a file");
    // Only the whole name counts here; "..a" passes.
    if (name == "." || name == "..")
        RaiseError("The name " + Latin1ToUtf8(name) + " cannot be the name of a file");
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0')
            RaiseError("The name " + Latin1ToUtf8(name) +
                       " holds a path separator and cannot be a file name");
    }
}

}  // namespace kalix
