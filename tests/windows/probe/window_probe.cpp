// Reads what tethrakit.exe's main window shows, for the Wine test: the list's rows with their
// places on the screen, and the status bar's panels. A list view answers these messages only
// with memory of its own process, so the probe lends it a page there.
//
//   window_probe list     one line per row: NAME<TAB>X<TAB>Y (the middle of its label)
//   window_probe status   one line per status panel
//   window_probe button TEXT   X<TAB>Y of the middle of the enabled button TEXT ("&Yes") in a
//                              box or dialog the window has up
//   window_probe control ID    the same for the control of that number
//   window_probe text ID       the text of the control of that number in a dialog the window
//                              has up
//   window_probe viewer        "shown" or "hidden": the hidden viewer's window
//   window_probe in TITLE TEXT  X<TAB>Y of the enabled control TEXT in a shown window of any
//                               program whose title begins with TITLE (the installer's pages)
//   window_probe focus          the number of the control that has the keyboard focus (that of
//                               the combo box for its edit field; 0 for the window itself)
//   window_probe places         "window L T R B" for the main window, then "dialog L T R B"
//                               for each box or dialog it has up
//   window_probe layout DPI     the window's layout as it should be at DPI (see Layout below)
//   window_probe dpi DPI        tells the window its DPI changed to DPI (WM_DPICHANGED, with
//                               its size scaled), as moving it to another monitor does
//   window_probe texts TITLE    the texts of the static controls in every such window, one a
//                               line
// Exit 1 when the window is not there.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int kToolBarId = 2001;
constexpr int kListId = 2005;
constexpr int kStatusId = 2006;
constexpr SIZE_T kPage = 4096;

// A page in the window's process, and what it holds after the window wrote into it.
class RemotePage {
  public:
    explicit RemotePage(HWND window) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        process_ =
            OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_) page_ = VirtualAllocEx(process_, nullptr, kPage, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemotePage() {
        if (page_) VirtualFreeEx(process_, page_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    RemotePage(const RemotePage&) = delete;
    RemotePage& operator=(const RemotePage&) = delete;

    bool Ok() const { return page_ != nullptr; }
    char* At(SIZE_T offset) const { return static_cast<char*>(page_) + offset; }
    void Write(SIZE_T offset, const void* data, SIZE_T size) const {
        WriteProcessMemory(process_, At(offset), data, size, nullptr);
    }
    void Read(SIZE_T offset, void* data, SIZE_T size) const {
        ReadProcessMemory(process_, At(offset), data, size, nullptr);
    }

  private:
    HANDLE process_ = nullptr;
    void* page_ = nullptr;
};

void Print(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    std::fputs(utf8.c_str(), stdout);
}

int List(HWND list) {
    const RemotePage page(list);
    if (!page.Ok()) return 1;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    constexpr SIZE_T kTextAt = 512;
    constexpr int kTextChars = 256;
    for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = reinterpret_cast<wchar_t*>(page.At(kTextAt));
        item.cchTextMax = kTextChars;
        page.Write(0, &item, sizeof item);
        SendMessageW(list, LVM_GETITEMTEXTW, i, reinterpret_cast<LPARAM>(page.At(0)));
        wchar_t text[kTextChars] = L"";
        page.Read(kTextAt, text, sizeof text);
        text[kTextChars - 1] = L'\0';
        RECT r{};
        r.left = LVIR_LABEL;
        page.Write(0, &r, sizeof r);
        SendMessageW(list, LVM_GETITEMRECT, i, reinterpret_cast<LPARAM>(page.At(0)));
        page.Read(0, &r, sizeof r);
        POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(list, &middle);
        Print(std::wstring(text) + L"\t" + std::to_wstring(middle.x) + L"\t" +
              std::to_wstring(middle.y) + L"\n");
    }
    return 0;
}

int Status(HWND bar) {
    const RemotePage page(bar);
    if (!page.Ok()) return 1;
    const int parts = static_cast<int>(SendMessageW(bar, SB_GETPARTS, 0, 0));
    for (int i = 0; i < parts; ++i) {
        const int length = LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, i, 0));
        if (static_cast<SIZE_T>(length + 1) * sizeof(wchar_t) > kPage) continue;
        SendMessageW(bar, SB_GETTEXTW, i, reinterpret_cast<LPARAM>(page.At(0)));
        std::wstring text(static_cast<std::size_t>(length), L'\0');
        page.Read(0, text.data(), text.size() * sizeof(wchar_t));
        Print(text + L"\n");
    }
    return 0;
}

struct ButtonSearch {
    std::wstring text;
    DWORD thread;
    int id = 0;  // when not 0, the control's number instead of its text
    HWND found = nullptr;
};

BOOL CALLBACK FindButton(HWND child, LPARAM l) {
    auto* search = reinterpret_cast<ButtonSearch*>(l);
    wchar_t text[64] = L"";
    GetWindowTextW(child, text, 64);
    // Only one that a click would press.
    if (!IsWindowEnabled(child)) return TRUE;
    if (search->id ? GetDlgCtrlID(child) == search->id : search->text == text) {
        search->found = child;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindDialog(HWND window, LPARAM l) {
    auto* search = reinterpret_cast<ButtonSearch*>(l);
    wchar_t className[16] = L"";
    GetClassNameW(window, className, 16);
    if (GetWindowThreadProcessId(window, nullptr) != search->thread || !IsWindowVisible(window) ||
        std::wstring(className) != L"#32770")
        return TRUE;
    EnumChildWindows(window, FindButton, l);
    return search->found ? FALSE : TRUE;
}

int Button(HWND main, const std::wstring& text, int id = 0) {
    ButtonSearch search{text, GetWindowThreadProcessId(main, nullptr), id};
    EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return 1;
    RECT r{};
    GetWindowRect(search.found, &r);
    Print(std::to_wstring((r.left + r.right) / 2) + L"\t" +
          std::to_wstring((r.top + r.bottom) / 2) + L"\n");
    return 0;
}

int Text(HWND main, int id) {
    ButtonSearch search{L"", GetWindowThreadProcessId(main, nullptr), id};
    EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return 1;
    // WM_GETTEXT is carried between processes by the system.
    const int length = static_cast<int>(SendMessageW(search.found, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    SendMessageW(search.found, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    Print(text + L"\n");
    return 0;
}

struct TitledSearch {
    std::wstring title;
    ButtonSearch control;
};

BOOL CALLBACK FindTitled(HWND window, LPARAM l) {
    auto* search = reinterpret_cast<TitledSearch*>(l);
    wchar_t title[256] = L"";
    GetWindowTextW(window, title, 256);
    if (!IsWindowVisible(window) || std::wstring(title).rfind(search->title, 0) != 0) return TRUE;
    EnumChildWindows(window, FindButton, reinterpret_cast<LPARAM>(&search->control));
    return search->control.found ? FALSE : TRUE;
}

int InWindow(const std::wstring& title, const std::wstring& text) {
    TitledSearch titled{title, {text, 0}};
    EnumWindows(FindTitled, reinterpret_cast<LPARAM>(&titled));
    const ButtonSearch& search = titled.control;
    // A page's control that is not on show is no target.
    if (!search.found || !IsWindowVisible(search.found)) return 1;
    RECT r{};
    GetWindowRect(search.found, &r);
    Print(std::to_wstring((r.left + r.right) / 2) + L"\t" +
          std::to_wstring((r.top + r.bottom) / 2) + L"\n");
    return 0;
}

BOOL CALLBACK PrintStatic(HWND child, LPARAM) {
    wchar_t className[16] = L"";
    GetClassNameW(child, className, 16);
    if (_wcsicmp(className, L"Static") != 0 || !IsWindowVisible(child)) return TRUE;
    const int length = GetWindowTextLengthW(child);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(child, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    if (!text.empty()) Print(text + L"\n");
    return TRUE;
}

BOOL CALLBACK PrintTexts(HWND window, LPARAM l) {
    const auto* title = reinterpret_cast<const std::wstring*>(l);
    wchar_t text[256] = L"";
    GetWindowTextW(window, text, 256);
    if (!IsWindowVisible(window) || std::wstring(text).rfind(*title, 0) != 0) return TRUE;
    EnumChildWindows(window, PrintStatic, 0);
    return TRUE;
}

int Texts(const std::wstring& title) {
    EnumWindows(PrintTexts, reinterpret_cast<LPARAM>(&title));
    return 0;
}

int Focus(HWND main) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info)) return 1;
    HWND focus = info.hwndFocus;
    wchar_t className[32] = L"";
    if (focus && GetParent(focus)) {
        GetClassNameW(GetParent(focus), className, 32);
        if (_wcsicmp(className, WC_COMBOBOXW) == 0) focus = GetParent(focus);
    }
    Print(std::to_wstring(focus && focus != main ? GetDlgCtrlID(focus) : 0) + L"\n");
    return 0;
}

void PrintPlace(const wchar_t* what, HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    Print(std::wstring(what) + L" " + std::to_wstring(r.left) + L" " + std::to_wstring(r.top) +
          L" " + std::to_wstring(r.right) + L" " + std::to_wstring(r.bottom) + L"\n");
}

BOOL CALLBACK PrintDialogPlace(HWND window, LPARAM l) {
    wchar_t className[16] = L"";
    GetClassNameW(window, className, 16);
    if (GetWindowThreadProcessId(window, nullptr) == static_cast<DWORD>(l) &&
        IsWindowVisible(window) && std::wstring(className) == L"#32770")
        PrintPlace(L"dialog", window);
    return TRUE;
}

int Places(HWND main) {
    PrintPlace(L"window", main);
    EnumWindows(PrintDialogPlace, static_cast<LPARAM>(GetWindowThreadProcessId(main, nullptr)));
    return 0;
}

// Text widths in the window's font at a DPI: the system's message font, which the window uses
// when no font of the user's is stored.
class TextMeasure {
  public:
    explicit TextMeasure(UINT dpi) : dc_(CreateCompatibleDC(nullptr)) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
        font_ = CreateFontIndirectW(&metrics.lfMessageFont);
        old_ = SelectObject(dc_, font_);
    }
    ~TextMeasure() {
        SelectObject(dc_, old_);
        DeleteObject(font_);
        DeleteDC(dc_);
    }
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;
    int Width(const std::wstring& text) const {
        SIZE size{};
        GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }

  private:
    HDC dc_;
    HFONT font_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

std::wstring TextOf(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

void PrintBox(const std::wstring& what, RECT r, int needed) {
    Print(what + L" " + std::to_wstring(r.left) + L" " + std::to_wstring(r.top) + L" " +
          std::to_wstring(r.right) + L" " + std::to_wstring(r.bottom) + L" " +
          std::to_wstring(needed) + L"\n");
}

RECT InClient(HWND main, HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// One line a part, "WHAT LEFT TOP RIGHT BOTTOM NEEDED", in the main window's client
// coordinates; NEEDED is the width its text takes (0 where none is asked for):
//   client         the client area
//   control ID     each shown control of the window and of its tool bar
//   label TEXT     the tool bar's labels, with their texts' widths
//   button ID      each tool bar button, with its text's width where it shows one plus its
//                  picture's, at the DPI
//   combo ID       the port and speed lists, with the widest entry's width plus the arrow's
//   columns        the list's client area, NEEDED the columns' widths together
//   part N         each status bar pane, with its text's width
int Layout(HWND main, UINT dpi) {
    const TextMeasure measure(dpi);
    RECT client{};
    GetClientRect(main, &client);
    PrintBox(L"client", client, 0);
    for (HWND child = GetWindow(main, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child))
            PrintBox(L"control " + std::to_wstring(GetDlgCtrlID(child)), InClient(main, child), 0);
    const HWND toolBar = GetDlgItem(main, kToolBarId);
    const int picture = GetSystemMetricsForDpi(SM_CXSMICON, dpi);
    for (HWND child = GetWindow(toolBar, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[32] = L"";
        GetClassNameW(child, className, 32);
        if (!IsWindowVisible(child)) continue;
        if (_wcsicmp(className, WC_STATICW) == 0) {
            PrintBox(L"label " + TextOf(child), InClient(main, child),
                     measure.Width(TextOf(child)));
        } else if (_wcsicmp(className, WC_COMBOBOXW) == 0) {
            int widest = 0;
            const int count = static_cast<int>(SendMessageW(child, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                std::wstring item(
                    static_cast<std::size_t>(SendMessageW(child, CB_GETLBTEXTLEN, i, 0)) + 1,
                    L'\0');
                SendMessageW(child, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
                item.resize(item.size() - 1);
                widest = std::max(widest, measure.Width(item));
            }
            PrintBox(L"combo " + std::to_wstring(GetDlgCtrlID(child)), InClient(main, child),
                     widest + GetSystemMetricsForDpi(SM_CXVSCROLL, dpi));
        }
    }
    const RemotePage page(toolBar);
    if (!page.Ok()) return 1;
    const int buttons = static_cast<int>(SendMessageW(toolBar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < buttons; ++i) {
        SendMessageW(toolBar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(page.At(0)));
        TBBUTTON button{};
        page.Read(0, &button, sizeof button);
        if (button.fsStyle & BTNS_SEP) continue;
        SendMessageW(toolBar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(page.At(0)));
        RECT r{};
        page.Read(0, &r, sizeof r);
        MapWindowPoints(toolBar, main, reinterpret_cast<POINT*>(&r), 2);
        int needed = picture;
        if (button.fsStyle & BTNS_SHOWTEXT) {
            const int length =
                static_cast<int>(SendMessageW(toolBar, TB_GETBUTTONTEXTW, button.idCommand, 0));
            SendMessageW(toolBar, TB_GETBUTTONTEXTW, button.idCommand,
                         reinterpret_cast<LPARAM>(page.At(0)));
            std::wstring text(static_cast<std::size_t>(length), L'\0');
            page.Read(0, text.data(), text.size() * sizeof(wchar_t));
            needed += measure.Width(text);
        }
        PrintBox(L"button " + std::to_wstring(button.idCommand), r, needed);
    }
    const HWND list = GetDlgItem(main, kListId);
    RECT listClient{};
    GetClientRect(list, &listClient);
    int columns = 0;
    for (int c = 0; c < 3; ++c)
        columns += static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, c, 0));
    PrintBox(L"columns", listClient, columns);
    const HWND bar = GetDlgItem(main, kStatusId);
    const RemotePage barPage(bar);
    const int parts = static_cast<int>(SendMessageW(bar, SB_GETPARTS, 0, 0));
    for (int i = 0; i < parts && barPage.Ok(); ++i) {
        const int length = LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, i, 0));
        SendMessageW(bar, SB_GETTEXTW, i, reinterpret_cast<LPARAM>(barPage.At(0)));
        std::wstring text(static_cast<std::size_t>(length), L'\0');
        barPage.Read(0, text.data(), text.size() * sizeof(wchar_t));
        SendMessageW(bar, SB_GETRECT, i, reinterpret_cast<LPARAM>(barPage.At(0)));
        RECT r{};
        barPage.Read(0, &r, sizeof r);
        MapWindowPoints(bar, main, reinterpret_cast<POINT*>(&r), 2);
        PrintBox(L"part " + std::to_wstring(i), r, measure.Width(text));
    }
    return 0;
}

int ChangeDpi(HWND main, UINT dpi) {
    RECT r{};
    GetWindowRect(main, &r);
    const UINT old = GetDpiForWindow(main);
    RECT suggested{r.left, r.top, r.left + MulDiv(r.right - r.left, dpi, old),
                   r.top + MulDiv(r.bottom - r.top, dpi, old)};
    const RemotePage page(main);
    if (!page.Ok()) return 1;
    page.Write(0, &suggested, sizeof suggested);
    SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(page.At(0)));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 3 && std::wstring(argv[1]) == L"in") return InWindow(argv[2], argv[3]);
    if (argc > 2 && std::wstring(argv[1]) == L"texts") return Texts(argv[2]);
    const HWND main = FindWindowW(L"TethraKitMainWindow", nullptr);
    if (!main || argc < 2) return 1;
    const std::wstring what = argv[1];
    if (what == L"list") return List(GetDlgItem(main, kListId));
    if (what == L"status") return Status(GetDlgItem(main, kStatusId));
    if (what == L"button" && argc > 2) return Button(main, argv[2]);
    if (what == L"control" && argc > 2) return Button(main, L"", _wtoi(argv[2]));
    if (what == L"text" && argc > 2) return Text(main, _wtoi(argv[2]));
    if (what == L"focus") return Focus(main);
    if (what == L"layout" && argc > 2) return Layout(main, static_cast<UINT>(_wtoi(argv[2])));
    if (what == L"dpi" && argc > 2) return ChangeDpi(main, static_cast<UINT>(_wtoi(argv[2])));
    if (what == L"places") return Places(main);
    if (what == L"viewer") {
        const HWND viewer = FindWindowW(L"TethraKitViewer", nullptr);
        Print(viewer && IsWindowVisible(viewer) ? L"shown\n" : L"hidden\n");
        return 0;
    }
    return 1;
}
