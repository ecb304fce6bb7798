// The menus and keys tethrakit.exe builds, read back from the real HMENUs and accelerator table
// with the Win32 calls a screen reader makes, for the Wine test's check against the core:
//
//   menu<TAB>TITLE        a menu of the bar, then its items
//   context               the context menu, then its items
//   item<TAB>LABEL<TAB>SHOWN KEY<TAB>KEY,KEY...
//   -                     a separator
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "winui/Menus.h"
#include "winui/WideText.h"

namespace {

// Words for a key as the menus write it, from the accelerator's own fields.
std::string KeyText(const ACCEL& key) {
    std::string text;
    if (key.fVirt & FCONTROL) text += "Ctrl+";
    if (key.fVirt & FSHIFT) text += "Shift+";
    if (key.fVirt & FALT) text += "Alt+";
    if (key.key >= 'A' && key.key <= 'Z') return text + static_cast<char>(key.key);
    if (key.key >= VK_F1 && key.key <= VK_F12)
        return text + "F" + std::to_string(key.key - VK_F1 + 1);
    switch (key.key) {
        case VK_UP:
            return text + "Up";
        case VK_DELETE:
            return text + "Del";
        case VK_BACK:
            return text + "Backspace";
        case VK_RETURN:
            return text + "Enter";
        default:
            return text + "VK" + std::to_string(key.key);
    }
}

void PrintItems(HMENU menu, const std::map<UINT, std::vector<std::string>>& keys) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[256] = L"";
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 256;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        if (info.fType & MFT_SEPARATOR) {
            std::puts("-");
            continue;
        }
        std::wstring label = text, shown;
        if (const std::size_t tab = label.find(L'\t'); tab != std::wstring::npos) {
            shown = label.substr(tab + 1);
            label.erase(tab);
        }
        std::string runs;
        if (const auto found = keys.find(info.wID); found != keys.end())
            for (const std::string& key : found->second) runs += (runs.empty() ? "" : ",") + key;
        std::printf("item\t%s\t%s\t%s\n", winui::Utf8(label).c_str(), winui::Utf8(shown).c_str(),
                    runs.c_str());
    }
}

}  // namespace

int wmain() {
    HACCEL table = winui::BuildAccelerators();
    std::vector<ACCEL> accelerators(
        static_cast<std::size_t>(CopyAcceleratorTableW(table, nullptr, 0)));
    CopyAcceleratorTableW(table, accelerators.data(), static_cast<int>(accelerators.size()));
    DestroyAcceleratorTable(table);
    std::map<UINT, std::vector<std::string>> keys;
    for (const ACCEL& key : accelerators) keys[key.cmd].push_back(KeyText(key));

    HMENU bar = winui::BuildMenuBar();
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        wchar_t title[64] = L"";
        GetMenuStringW(bar, static_cast<UINT>(i), title, 64, MF_BYPOSITION);
        std::printf("menu\t%s\n", winui::Utf8(title).c_str());
        PrintItems(GetSubMenu(bar, i), keys);
    }
    DestroyMenu(bar);
    HMENU context = winui::BuildContextMenu();
    std::puts("context");
    PrintItems(context, keys);
    DestroyMenu(context);
    return 0;
}
