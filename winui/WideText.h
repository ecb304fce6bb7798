#pragma once
// The session speaks UTF-8, Win32 wide characters: the one place where they meet.
#include <string>
#include <string_view>

namespace winui {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace winui
