#pragma once
// What the Windows implementations share: paths as the wide strings the system takes, and a
// system error code as the system words it.
#include <windows.h>

#include <string>

namespace platform {

// Our strings are UTF-8; the wide calls take any name, whatever the ANSI code page holds.
inline std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

inline std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                          nullptr, nullptr);
    return utf8;
}

// The system's own sentence for an error code, without its closing line break; the number
// where the system has no text for it.
inline std::string SystemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (n == 0 || text == nullptr) return "system error " + std::to_string(code);
    std::wstring message(text, n);
    ::LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    return Narrow(message);
}

// Handles of files and devices fit in 32 bits on 64-bit Windows as well (the system keeps them
// so for 32-bit programs), so the platform classes keep them in their int member;
// INVALID_HANDLE_VALUE becomes -1, the empty value there.
inline HANDLE ToHandle(int stored) {
    return LongToHandle(stored);
}
inline int FromHandle(HANDLE handle) {
    return HandleToLong(handle);
}

}  // namespace platform
