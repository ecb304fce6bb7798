#pragma once
// The main window's placement between runs, in the registry: HKCU\SOFTWARE\Corvane\Ferrow
// Tethra kit\Form1, every value a string (Top, Left, Width, Height, Visible, Font, FontSize).

#include <windows.h>

#include <optional>
#include <string>

namespace winui {

struct Placement {
    RECT bounds{};
    bool visible = true;
    std::wstring font;  // the face name
    int fontSize = 0;   // the font's height in the platform's unit: -11 for 8 point at 96 dpi
};

inline constexpr const wchar_t* kPlacementKey = L"SOFTWARE\\Corvane\\Ferrow Tethra kit\\Form1";

// Each stored value replaces the one of `current`; a missing value, or one that is not a
// string of a decimal number where a number is due, leaves the current one.
Placement LoadPlacement(const Placement& current);
// False when a value could not be written.
bool SavePlacement(const Placement& placement);

}  // namespace winui
