/*
 * Loads and saves the window's bounds, visibility and font as string values under one registry
 * key. A small wrapper opens the key for the length of each call and turns missing or malformed
 * values into fallbacks. Loaded bounds go through a clamp against the box around the monitors, and
 * the font height through a clamp of its own, before the caller sees them.
 */
#include "winui/Placement.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <vector>

#include "support/PlacementLimits.h"

namespace winui {
namespace {

// A face name, or a number: a value longer than this is no placement of ours.
constexpr DWORD kMaxValueBytes = 1024;

// The box around every monitor.
placement::Box ScreensBox() {
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// Holds the open key for its lifetime. The key is created if it does not exist, even when only
// loading. If opening fails, the handle stays null, reads find nothing and writes return false.
class Key {
  public:
    Key() {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kPlacementKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key_, nullptr) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    std::optional<std::wstring> Read(const wchar_t* name) const {
        DWORD type = 0, bytes = 0;
        if (!key_ ||
            RegQueryValueExW(key_, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
            type != REG_SZ || bytes > kMaxValueBytes)
            return std::nullopt;
        // The stored string may lack a terminator, so one extra zeroed character is kept: 8 bytes,
        // "120" with its terminator, get 5 characters.
        std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
        if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                             &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        return std::wstring(text.data());
    }

    // Accepts a value only if the whole text is a number that fits an int. "12px" stops at the p,
    // and " 12" is refused although wcstol would skip the space; both leave `current`.
    int ReadInteger(const wchar_t* name, int current) const {
        const std::optional<std::wstring> text = Read(name);
        if (!text || text->empty()) return current;
        wchar_t* end = nullptr;
        // Cleared first because wcstol sets it on overflow but does not reset it on success.
        errno = 0;
        const long value = std::wcstol(text->c_str(), &end, 10);
        if (*end != L'\0' || errno == ERANGE || std::iswspace(text->front()) || value > INT_MAX ||
            value < INT_MIN)
            return current;
        return static_cast<int>(value);
    }

    bool Write(const wchar_t* name, const std::wstring& text) const {
        return key_ &&
               RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) ==
                   ERROR_SUCCESS;
    }

  private:
    HKEY key_ = nullptr;
};

}  // namespace

Placement LoadPlacement(const Placement& current) {
    const Key key;
    Placement p = current;
    // Sizes are stored, not the right and bottom edges, so the current bounds are converted to
    // serve as fallbacks.
    const int width = key.ReadInteger(L"Width", current.bounds.right - current.bounds.left);
    const int height = key.ReadInteger(L"Height", current.bounds.bottom - current.bounds.top);
    const placement::Box box =
        placement::ClampedToScreens({key.ReadInteger(L"Left", current.bounds.left),
                                     key.ReadInteger(L"Top", current.bounds.top), width, height},
                                    ScreensBox());
    // Back to edges: left 100 and width 640 give right 740.
    p.bounds = {box.left, box.top, box.left + box.width, box.top + box.height};
    p.visible = key.ReadInteger(L"Visible", current.visible ? 1 : 0) != 0;
    if (const auto font = key.Read(L"Font")) p.font = *font;
    p.fontSize = placement::ClampedFontHeight(key.ReadInteger(L"FontSize", current.fontSize));
    return p;
}

bool SavePlacement(const Placement& p) {
    const Key key;
    const RECT& b = p.bounds;
    // The chain stops at the first failed write, so values written before it stay in the registry.
    return key.Write(L"Top", std::to_wstring(b.top)) &&
           key.Write(L"Left", std::to_wstring(b.left)) &&
           key.Write(L"Width", std::to_wstring(b.right - b.left)) &&
           key.Write(L"Height", std::to_wstring(b.bottom - b.top)) &&
           key.Write(L"Visible", p.visible ? L"1" : L"0") && key.Write(L"Font", p.font) &&
           key.Write(L"FontSize", std::to_wstring(p.fontSize));
}

}  // namespace winui
