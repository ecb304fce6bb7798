#pragma once
// The main window's modal dialogs, each from its template in tethrakit.rc.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace winui {

void ShowPropertiesDialog(HINSTANCE instance, HWND owner, const std::vector<std::wstring>& names,
                          std::int32_t totalBytes, std::int32_t seconds);
// `openViewer` runs when the picture is double-clicked after an H was typed.
void ShowAboutDialog(HINSTANCE instance, HWND owner, std::function<void()> openViewer);
// The name typed, or nothing when cancelled.
std::optional<std::wstring> AskName(HINSTANCE instance, HWND owner, const std::wstring& caption,
                                    const std::wstring& prompt, const std::wstring& initial);

}  // namespace winui
