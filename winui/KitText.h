#pragma once
// The texts the window shows that belong to no one control.
#include <string>

#include "session/Error.h"

namespace winui {

inline constexpr const wchar_t* kTitle = L"Corvane Kalix Tethra Kit";
inline constexpr const wchar_t* kKitVersion = L"1.0.9";
inline constexpr const wchar_t* kHelpFileName = L"Corvane Kalix Tethra Kit Help.html";

// A failure as its message box shows it: the link's own failures framed as "Error (TEXT)", a
// full stop added when the last character sorts after one.
std::wstring ErrorText(const kalix::session::Error& error);
std::wstring FinishedText(std::wstring text);
// Its first line, for the status bar.
std::wstring ShortErrorText(const kalix::session::Error& error);

}  // namespace winui
