#pragma once
// The command letters of the calculator's XModem server and the command texts it executes.
//
//  letter  argument frame             what comes back
//  V       none                       a frame: the version text (500 ms time-out)
//  L       none (after E to the dir)  800 ms later a frame of listing records (2000 ms)
//  M       none                       100 ms later a frame: the free memory text (2000 ms)
//  E       a command text to execute  nothing
//  G       the object's name          the object as a block transfer (receiver thread)
//  P       the name to store under    the PC file goes out as a block transfer (sender)
#include <optional>
#include <string>
#include <vector>

#include "link/Wire.h"

namespace kalix {

// "HOME" and each directory on the way down, from a path whose backslashes are collapsed.
std::string ChangeDirText(const std::string& collapsedPath);
std::string DeleteText(const std::string& name);
std::string RenameText(const std::string& oldName, const std::string& newName);
std::string PutCleanupText(const std::string& name);
// A new, empty directory NAME in the current one.
std::string MakeDirectoryText(const std::string& name);

// Where a walk of the calculator's tree stops, for `folder` (the names below HOME). A folder is
// reached through its change-directory text, which must fit one frame: why a deeper one cannot
// be named, or nothing.
std::optional<std::string> WhyNotNameable(const std::vector<std::string>& folder);
// The refusal of a folder that lists just as a folder above it does: a calculator that shows a
// folder inside itself would be walked for ever.
std::string RepeatsAFolderAboveText(const std::vector<std::string>& folder);

// A name goes into texts that the calculator executes: a quote or a control character would
// change what they do. Raises RaiseError with a clear text for such a name.
void CheckNameForCommandText(const std::string& name);

// An object name that is to become a PC file name: raises RaiseError for a name that is empty,
// "." or "..", or holds a path separator or a NUL byte, so that a fetched object never lands
// outside the folder meant for it.
void CheckNameForFileName(const std::string& name);

}  // namespace kalix
