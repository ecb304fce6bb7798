#pragma once
// The help document beside the program, opened in the browser Windows has for .html files.
#include <windows.h>

namespace winui {

// Where no browser is set for .html files, or the file is missing, says so in a box owned by
// `owner` and offers to show the file in its folder.
void OpenHelpFile(HWND owner);

}  // namespace winui
