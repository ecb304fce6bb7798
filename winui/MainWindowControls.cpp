// Building the main window's controls: tool bar with the port and speed lists, tree, list,
// status bar, the welcome and wait panels.
#include <windows.h>

#include <shellapi.h>
#include <uxtheme.h>

#include <algorithm>

#include "session/Vocabulary.h"
#include "window/PortEntries.h"
#include "winui/MainWindow.h"
#include "winui/Menus.h"
#include "winui/Resource.h"
#include "winui/WideText.h"

namespace winui {
namespace {

namespace window = kalix::window;

constexpr int kPortListWidth = 130;
constexpr int kSpeedListWidth = 70;
constexpr int kLabelWidth = 40;
constexpr int kDropDownHeight = 200;

// The picture of each command the tool bar offers (the core's table says which).
struct ToolImage {
    window::Command command;
    int image;  // STD_* of the standard bitmaps, or VIEW_* + the view bitmaps' offset
    bool view;
};

const ToolImage kToolImages[] = {
    {window::Command::Up, VIEW_PARENTFOLDER, true},
    {window::Command::CopyToFolder, STD_COPY, false},
    {window::Command::SendFiles, STD_FILEOPEN, false},
    {window::Command::NewFolder, VIEW_NEWFOLDER, true},
};

// The icon the shell shows for a file of that name, as an index into its image list.
int ShellIcon(const wchar_t* name, DWORD attributes, UINT extra = 0) {
    SHFILEINFOW info{};
    SHGetFileInfoW(name, attributes, &info, sizeof info,
                   SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra);
    return info.iIcon;
}

HIMAGELIST ShellImages(UINT size) {
    SHFILEINFOW info{};
    return reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"x.txt", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                       SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | size));
}

}  // namespace

void MainWindow::CreateToolBar() {
    toolBar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                               WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | TBSTYLE_FLAT |
                                   TBSTYLE_LIST | TBSTYLE_TOOLTIPS | CCS_TOP,
                               0, 0, 0, 0, window_, reinterpret_cast<HMENU>(IDC_TOOLBAR), instance_,
                               nullptr);
    SendMessageW(toolBar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(toolBar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
    toolImages_.reset(ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                       ILC_COLOR32 | ILC_MASK, 0, 16));
    SendMessageW(toolBar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(toolImages_.get()));
    SendMessageW(toolBar_, TB_LOADIMAGES, IDB_STD_SMALL_COLOR,
                 reinterpret_cast<LPARAM>(HINST_COMMCTRL));
    const int viewOffset = static_cast<int>(SendMessageW(
        toolBar_, TB_LOADIMAGES, IDB_VIEW_SMALL_COLOR, reinterpret_cast<LPARAM>(HINST_COMMCTRL)));

    // Room for a label and a list each: separators as wide as they are.
    std::vector<TBBUTTON> buttons;
    auto room = [&](int width) {
        TBBUTTON b{};
        b.iBitmap = Scaled(width);
        b.fsStyle = BTNS_SEP;
        buttons.push_back(b);
    };
    room(kLabelWidth);
    room(kPortListWidth);
    room(kLabelWidth + 8);
    room(kSpeedListWidth);
    room(8);
    // The cable first, labelled: the connection's control beside the lists.
    static const std::wstring reconnect = L"Reconnect";
    TBBUTTON cable{};
    cable.iBitmap = STD_REDOW;
    cable.idCommand = CommandId(window::Command::Reconnect);
    cable.fsState = TBSTATE_ENABLED;
    cable.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
    cable.iString = reinterpret_cast<INT_PTR>(reconnect.c_str());
    buttons.push_back(cable);
    toolTips_.clear();
    toolTips_.reserve(window::Commands().size());
    for (const window::CommandRow& row : window::Commands()) {
        if (!row.onToolBar) continue;
        TBBUTTON b{};
        for (const ToolImage& image : kToolImages)
            if (image.command == row.command)
                b.iBitmap = image.image + (image.view ? viewOffset : 0);
        b.idCommand = CommandId(row.command);
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
        toolTips_.push_back(Wide(window::PlainLabel(row.label)));
        b.iString = reinterpret_cast<INT_PTR>(toolTips_.back().c_str());
        buttons.push_back(b);
    }
    SendMessageW(toolBar_, TB_ADDBUTTONSW, buttons.size(),
                 reinterpret_cast<LPARAM>(buttons.data()));
    SendMessageW(toolBar_, TB_AUTOSIZE, 0, 0);

    auto area = [&](int index) {
        RECT r{};
        SendMessageW(toolBar_, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
        return r;
    };
    auto label = [&](int index, const wchar_t* text) {
        const RECT r = area(index);
        return CreateWindowExW(
            0, WC_STATICW, text, WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_CENTERIMAGE, r.left, r.top,
            r.right - r.left - Scaled(4), r.bottom - r.top, toolBar_, nullptr, instance_, nullptr);
    };
    portLabel_ = label(0, L"Port");
    speedLabel_ = label(2, L"Speed");
    RECT r = area(1);
    portList_ = CreateWindowExW(
        0, WC_COMBOBOXW, nullptr,
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, r.left,
        r.top + 1, r.right - r.left, Scaled(kDropDownHeight), toolBar_,
        reinterpret_cast<HMENU>(IDC_PORTS), instance_, nullptr);
    r = area(3);
    speedList_ = CreateWindowExW(0, WC_COMBOBOXW, nullptr,
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                                 r.left, r.top + 1, r.right - r.left, Scaled(kDropDownHeight),
                                 toolBar_, reinterpret_cast<HMENU>(IDC_SPEEDS), instance_, nullptr);
}

void MainWindow::CreateTree() {
    tree_ =
        CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, nullptr,
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                            TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                        0, 0, 0, 0, window_, reinterpret_cast<HMENU>(IDC_TREE), instance_, nullptr);
    SetWindowTheme(tree_, L"Explorer", nullptr);
    TreeView_SetImageList(tree_, ShellImages(SHGFI_SMALLICON), TVSIL_NORMAL);
    folderIcon_ = ShellIcon(L"folder", FILE_ATTRIBUTE_DIRECTORY);
    openFolderIcon_ = ShellIcon(L"folder", FILE_ATTRIBUTE_DIRECTORY, SHGFI_OPENICON);
    documentIcon_ = ShellIcon(L"object.txt", FILE_ATTRIBUTE_NORMAL);
    programIcon_ = ShellIcon(L"program.exe", FILE_ATTRIBUTE_NORMAL);
}

void MainWindow::CreateList() {
    list_ =
        CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, nullptr,
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA |
                            LVS_EDITLABELS | LVS_SHAREIMAGELISTS | LVS_SHOWSELALWAYS,
                        0, 0, 0, 0, window_, reinterpret_cast<HMENU>(IDC_LIST), instance_, nullptr);
    SetWindowTheme(list_, L"Explorer", nullptr);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    ListView_SetImageList(list_, ShellImages(SHGFI_SMALLICON), LVSIL_SMALL);
    ListView_SetImageList(list_, ShellImages(SHGFI_LARGEICON), LVSIL_NORMAL);
    struct Column {
        const wchar_t* title;
        int width;
        int format;
    };
    const Column columns[] = {
        {L"Name", 182, LVCFMT_LEFT}, {L"Size", 80, LVCFMT_RIGHT}, {L"Type", 100, LVCFMT_LEFT}};
    int index = 0;
    for (const Column& c : columns) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = const_cast<wchar_t*>(c.title);
        column.cx = Scaled(c.width);
        column.fmt = c.format;
        ListView_InsertColumn(list_, index++, &column);
    }
}

void MainWindow::CreateStatusBar() {
    statusBar_ = CreateWindowExW(
        0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBARS_SIZEGRIP, 0,
        0, 0, 0, window_, reinterpret_cast<HMENU>(IDC_STATUS), instance_, nullptr);
    // A sibling above the bar, so that its clicks come here.
    operationsButton_ =
        CreateWindowExW(0, WC_BUTTONW, L"", WS_CHILD | BS_PUSHBUTTON | BS_LEFT, 0, 0, 0, 0, window_,
                        reinterpret_cast<HMENU>(IDC_OPERATIONS), instance_, nullptr);
}

void MainWindow::CreatePanels() {
    welcome_ = CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | SS_LEFT, 0, 0, 0, 0, window_,
                               reinterpret_cast<HMENU>(IDC_WELCOME), instance_, nullptr);
    waitPanel_ = CreateWindowExW(WS_EX_DLGMODALFRAME, WC_STATICW, L"",
                                 WS_CHILD | SS_CENTER | SS_CENTERIMAGE, 0, 0, 0, 0, window_,
                                 reinterpret_cast<HMENU>(IDC_WAIT_PANEL), instance_, nullptr);
}

void MainWindow::FillPortList() {
    wchar_t typed[MAX_PATH] = L"";
    GetWindowTextW(portList_, typed, MAX_PATH);
    SendMessageW(portList_, CB_RESETCONTENT, 0, 0);
    for (const window::PortEntry& entry : window::PortEntries(kalix::session::ListCommPorts()))
        SendMessageW(portList_, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(Wide(entry.text).c_str()));
    std::wstring shown = typed;
    if (shown.empty()) shown = options_.port.empty() ? Wide(window::kAutoEntry) : options_.port;
    const LRESULT found = SendMessageW(portList_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(shown.c_str()));
    if (found != CB_ERR)
        SendMessageW(portList_, CB_SETCURSEL, found, 0);
    else
        SetWindowTextW(portList_, shown.c_str());
}

void MainWindow::FillSpeedList() {
    for (const wchar_t* speed : {L"9600", L"4800", L"2400", L"1200"})
        SendMessageW(speedList_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(speed));
    SendMessageW(speedList_, CB_SETCURSEL, 0, 0);
}

}  // namespace winui
