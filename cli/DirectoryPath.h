#pragma once
// Calculator paths as the user types them: names joined by "/", in UTF-8.
#include <string>
#include <utility>

#include "session/Entry.h"

// The folder named by names joined by "/" below the top ("" or "/": the top). The session
// checks that it exists.
kalix::session::Folder FolderOf(const std::string& dirPath);
// The folder a path names from `base`, as a PC path does: a leading "/" starts at the top,
// "." is the folder itself and ".." its parent (the top's parent is the top).
kalix::session::Folder FolderOf(const kalix::session::Folder& base, const std::string& path);

// Splits "[DIR/]NAME" at its last "/" ("/NAME": DIR is "/").
std::pair<std::string, std::string> SplitObjectPath(const std::string& objectPath);

// The calculator's 8-bit (Latin-1) form of a name typed in UTF-8 (session/Entry.h).
using kalix::session::ToCalculatorName;
