#include "link/Commands.h"

#include "link/Line.h"
#include "support/Latin1.h"
#include "support/Utils.h"

namespace kalix {

std::string ChangeDirText(const std::string& collapsedPath) {
    return "HOME " + ReplaceAll(collapsedPath, "\\", " ");
}

std::string DeleteText(const std::string& name) {
    return "'" + name + "' IFERR PURGE THEN PGDIR END";
}

std::string RenameText(const std::string& oldName, const std::string& newName) {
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

void CheckNameForCommandText(const std::string& name) {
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
    if (name == "." || name == "..")
        RaiseError("The name " + Latin1ToUtf8(name) + " cannot be the name of a file");
    for (char c : name) {
        if (c == '/' || c == '\\' || c == '\0')
            RaiseError("The name " + Latin1ToUtf8(name) +
                       " holds a path separator and cannot be a file name");
    }
}

}  // namespace kalix
