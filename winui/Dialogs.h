#pragma once
// The main window's modal dialogs, each from its template in tethrakit.rc.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace winui {

// The names, and the size and time texts of the window core.
void ShowPropertiesDialog(HINSTANCE instance, HWND owner, const std::vector<std::wstring>& names,
                          const std::wstring& size, const std::wstring& time);
// `openViewer` runs when the picture is double-clicked after an H was typed.
void ShowAboutDialog(HINSTANCE instance, HWND owner, std::function<void()> openViewer);
// The name typed, or nothing when cancelled.
std::optional<std::wstring> AskName(HINSTANCE instance, HWND owner, const std::wstring& caption,
                                    const std::wstring& prompt, const std::wstring& initial);

}  // namespace winui
