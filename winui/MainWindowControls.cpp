// Building the main window's controls: tool bar with the port and speed lists, tree, list,
// status bar, the welcome and wait panels.
#include <windows.h>

#include <shellapi.h>
#include <uxtheme.h>

#include <algorithm>
#include <iterator>
#include <variant>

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
// Used as the height of the combo box's window, which counts the opened list as well as the field.
constexpr int kDropDownHeight = 200;

// The picture of each command the tool bar offers (the core's table says which), drawn from
// its SVG at the sizes of 100 to 300 % scaling; its index in the tool bar's image list is its
// place here.
struct ToolImage {
    window::Command command;
    int icon;  // IDI_TOOL_*
};

// LayOutToolBar adds the icons in this order and ImageOf returns the place in it, so Up is image 1
// in both. A new picture needs only a row here.
const ToolImage kToolImages[] = {
    {window::Command::Reconnect, IDI_TOOL_RECONNECT},
    {window::Command::Up, IDI_TOOL_UP},
    {window::Command::CopyToFolder, IDI_TOOL_COPY_TO_FOLDER},
    {window::Command::SendFiles, IDI_TOOL_SEND_FILES},
    {window::Command::NewFolder, IDI_TOOL_NEW_FOLDER},
};

// A command without a row gets I_IMAGENONE, and its button shows no picture.
int ImageOf(window::Command command) {
    for (std::size_t i = 0; i < std::size(kToolImages); ++i)
        if (kToolImages[i].command == command) return static_cast<int>(i);
    return I_IMAGENONE;
}

// The tool bar's first buttons: separators as wide as the labels and lists they make room for
// (at 96 DPI), in this order.
constexpr int kRooms[] = {kLabelWidth, kPortListWidth, kLabelWidth + 8, kSpeedListWidth, 8};

// The icon the shell shows for a file of that name, as an index into its image list.
int ShellIcon(const wchar_t* name, DWORD attributes, UINT extra = 0) {
    SHFILEINFOW info{};
    // SHGFI_USEFILEATTRIBUTES makes the shell go by the name and attributes alone, so the made-up
    // names passed in need not exist on disk.
    SHGetFileInfoW(name, attributes, &info, sizeof info,
                   SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra);
    return info.iIcon;
}

// With SHGFI_SYSICONINDEX the call returns the system image list itself, the one ShellIcon's
// indexes refer to. The system owns it, so it must not be destroyed here or by a control.
HIMAGELIST ShellImages(UINT size) {
    SHFILEINFOW info{};
    return reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"x.txt", FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                       SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | size));
}

}  // namespace

// Adds the separators of kRooms first, then Reconnect, then the table's commands. The labels and
// lists are made without a size; LayOutToolBar puts them over the separators, which it finds by
// index, so nothing may be inserted before these.
void MainWindow::CreateToolBar() {
    toolBar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                               WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | TBSTYLE_FLAT |
                                   TBSTYLE_LIST | TBSTYLE_TOOLTIPS | CCS_TOP,
                               0, 0, 0, 0, window_, reinterpret_cast<HMENU>(IDC_TOOLBAR), instance_,
                               nullptr);
    // The tool bar must know the structure's size before any button is added.
    SendMessageW(toolBar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // Together with TBSTYLE_LIST this shows text only on buttons with BTNS_SHOWTEXT, here
    // Reconnect; the other buttons' strings serve as their tool tips.
    SendMessageW(toolBar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_MIXEDBUTTONS);
    std::vector<TBBUTTON> buttons;
    for (int width : kRooms) {
        TBBUTTON b{};
        // For a separator iBitmap is its width in pixels, not a picture.
        b.iBitmap = Scaled(width);
        b.fsStyle = BTNS_SEP;
        buttons.push_back(b);
    }
    // The cable first, labelled: the connection's control beside the lists.
    static const std::wstring reconnect = L"Reconnect";
    TBBUTTON cable{};
    cable.iBitmap = ImageOf(window::Command::Reconnect);
    cable.idCommand = CommandId(window::Command::Reconnect);
    cable.fsState = TBSTATE_ENABLED;
    cable.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE | BTNS_SHOWTEXT;
    cable.iString = reinterpret_cast<INT_PTR>(reconnect.c_str());
    buttons.push_back(cable);
    toolTips_.clear();
    // The buttons hold pointers into these strings. Room for every command is reserved up front,
    // because a growing vector would move the strings and leave the earlier pointers dangling
    // before TB_ADDBUTTONS reads them.
    toolTips_.reserve(window::Commands().size());
    for (const window::CommandRow& row : window::Commands()) {
        if (!row.onToolBar) continue;
        TBBUTTON b{};
        b.iBitmap = ImageOf(row.command);
        b.idCommand = CommandId(row.command);
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
        toolTips_.push_back(Wide(window::PlainLabel(row.label)));
        b.iString = reinterpret_cast<INT_PTR>(toolTips_.back().c_str());
        buttons.push_back(b);
    }
    SendMessageW(toolBar_, TB_ADDBUTTONSW, buttons.size(),
                 reinterpret_cast<LPARAM>(buttons.data()));

    const auto label = [&](const wchar_t* text) {
        return CreateWindowExW(0, WC_STATICW, text,
                               WS_CHILD | WS_VISIBLE | SS_RIGHT | SS_CENTERIMAGE, 0, 0, 0, 0,
                               toolBar_, nullptr, instance_, nullptr);
    };
    portLabel_ = label(L"Port");
    speedLabel_ = label(L"Speed");
    // CBS_DROPDOWN lets the user type a port that is not listed; the speed list is a
    // CBS_DROPDOWNLIST and takes only its own entries.
    portList_ = CreateWindowExW(
        0, WC_COMBOBOXW, nullptr,
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 0, 0,
        0, toolBar_, reinterpret_cast<HMENU>(IDC_PORTS), instance_, nullptr);
    speedList_ =
        CreateWindowExW(0, WC_COMBOBOXW, nullptr,
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 0, 0,
                        0, toolBar_, reinterpret_cast<HMENU>(IDC_SPEEDS), instance_, nullptr);
}

// At the window's DPI: the pictures at their size, the rooms' widths, the labels and lists on
// them. Again after each change of DPI.
void MainWindow::LayOutToolBar() {
    const int size = GetSystemMetricsForDpi(SM_CXSMICON, dpi_);
    toolImages_.reset(ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 0, 8));
    for (const ToolImage& tool : kToolImages) {
        // The icon holds each size the scalings ask for; Windows takes the nearest.
        const auto icon = static_cast<HICON>(
            LoadImageW(instance_, MAKEINTRESOURCEW(tool.icon), IMAGE_ICON, size, size, 0));
        ImageList_AddIcon(toolImages_.get(), icon);
        // ImageList_AddIcon copies the picture, so the icon is no longer needed.
        DestroyIcon(icon);
    }
    SendMessageW(toolBar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(toolImages_.get()));
    SendMessageW(toolBar_, TB_SETBITMAPSIZE, 0, MAKELPARAM(size, size));
    // The rooms are the first buttons, so an index into kRooms is also a button index. Room 2 is
    // 40 + 8 = 48 wide at 96 DPI and 72 at 144 DPI.
    for (int index = 0; index < static_cast<int>(std::size(kRooms)); ++index) {
        TBBUTTONINFOW room{};
        room.cbSize = sizeof room;
        // By index, because the separators were given no command ids of their own.
        room.dwMask = TBIF_BYINDEX | TBIF_SIZE;
        room.cx = static_cast<WORD>(Scaled(kRooms[index]));
        SendMessageW(toolBar_, TB_SETBUTTONINFOW, index, reinterpret_cast<LPARAM>(&room));
    }
    // Must come after the new sizes and before the rectangles are read below, or the controls
    // would be placed by the old layout.
    SendMessageW(toolBar_, TB_AUTOSIZE, 0, 0);

    const auto area = [&](int index) {
        RECT r{};
        SendMessageW(toolBar_, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
        return r;
    };
    // Height 0 makes the control fill its room. Otherwise the field is centred: in a room 30 high,
    // a field of 22 starts 4 below the top. A field of 34 would start at -2, so it is held at the
    // room's top. The width loses trim pixels at the right.
    const auto place = [&](HWND control, int index, int trim, int height) {
        const RECT r = area(index);
        const int top = height ? r.top + (r.bottom - r.top - height) / 2 : r.top;
        MoveWindow(control, r.left, top < r.top ? r.top : top, r.right - r.left - trim,
                   height ? Scaled(kDropDownHeight) : r.bottom - r.top, TRUE);
    };
    // The labels are right-aligned; the trim leaves a gap between their text and the list that
    // follows.
    place(portLabel_, 0, Scaled(4), 0);
    place(speedLabel_, 2, Scaled(4), 0);
    // A combo box's height is its field's, set by its font; the drop-down's below.
    const int fieldHeight = static_cast<int>(SendMessageW(portList_, CB_GETITEMHEIGHT, -1, 0)) +
                            GetSystemMetricsForDpi(SM_CYEDGE, dpi_) * 2 + 2;
    place(portList_, 1, 0, fieldHeight);
    place(speedList_, 3, 0, fieldHeight);
}

void MainWindow::CreateTree() {
    tree_ =
        CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, nullptr,
                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                            TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                        0, 0, 0, 0, window_, reinterpret_cast<HMENU>(IDC_TREE), instance_, nullptr);
    SetWindowTheme(tree_, L"Explorer", nullptr);
    TreeView_SetImageList(tree_, ShellImages(SHGFI_SMALLICON), TVSIL_NORMAL);
    // Only indexes into the system image list are kept, so there is no icon to free.
    folderIcon_ = ShellIcon(L"folder", FILE_ATTRIBUTE_DIRECTORY);
    openFolderIcon_ = ShellIcon(L"folder", FILE_ATTRIBUTE_DIRECTORY, SHGFI_OPENICON);
    documentIcon_ = ShellIcon(L"object.txt", FILE_ATTRIBUTE_NORMAL);
    programIcon_ = ShellIcon(L"program.exe", FILE_ATTRIBUTE_NORMAL);
}

void MainWindow::CreateList() {
    // LVS_OWNERDATA means the list stores no rows: it knows only their number and asks this window
    // for what it draws. LVS_SHAREIMAGELISTS is needed because the image lists below are the
    // system's; without it the list view would destroy them along with itself.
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
    // The place in this array becomes the column's index, and so the subitem number under which
    // the list asks for its text: 0 name, 1 size, 2 type.
    const Column columns[] = {
        {L"Name", 182, LVCFMT_LEFT}, {L"Size", 80, LVCFMT_RIGHT}, {L"Type", 100, LVCFMT_LEFT}};
    int index = 0;
    for (const Column& c : columns) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        // The structure's member is not const because it also serves for reading a title back;
        // inserting only reads it.
        column.pszText = const_cast<wchar_t*>(c.title);
        column.cx = Scaled(c.width);
        column.fmt = c.format;
        ListView_InsertColumn(list_, index++, &column);
    }
}

void MainWindow::CreateStatusBar() {
    statusBar_ = CreateWindowExW(
        0, STATUSCLASSNAMEW, nullptr,
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | SBARS_SIZEGRIP | SBARS_TOOLTIPS, 0, 0, 0, 0,
        window_, reinterpret_cast<HMENU>(IDC_STATUS), instance_, nullptr);
    // A sibling above the bar, so that its clicks come here.
    operationsButton_ =
        CreateWindowExW(0, WC_BUTTONW, L"", WS_CHILD | BS_PUSHBUTTON | BS_LEFT, 0, 0, 0, 0, window_,
                        reinterpret_cast<HMENU>(IDC_OPERATIONS), instance_, nullptr);
}

// Both panels start hidden, without WS_VISIBLE, and have no size yet.
void MainWindow::CreatePanels() {
    welcome_ = CreateWindowExW(0, WC_STATICW, L"", WS_CHILD | SS_LEFT, 0, 0, 0, 0, window_,
                               reinterpret_cast<HMENU>(IDC_WELCOME), instance_, nullptr);
    waitPanel_ = CreateWindowExW(WS_EX_DLGMODALFRAME, WC_STATICW, L"",
                                 WS_CHILD | SS_CENTER | SS_CENTERIMAGE, 0, 0, 0, 0, window_,
                                 reinterpret_cast<HMENU>(IDC_WAIT_PANEL), instance_, nullptr);
}

void MainWindow::FillPortList() {
    wchar_t typed[MAX_PATH] = L"";
    // Read before CB_RESETCONTENT, which empties the field too; this way a typed or chosen port
    // outlasts a refill.
    GetWindowTextW(portList_, typed, MAX_PATH);
    SendMessageW(portList_, CB_RESETCONTENT, 0, 0);
    for (const window::PortEntry& entry : window::PortEntries(kalix::session::ListCommPorts())) {
        // The automatic entry takes its text from AutoText, the same source ShowAutoPort compares
        // with.
        const std::wstring text = std::holds_alternative<kalix::session::AutoPort>(entry.choice)
                                      ? AutoText()
                                      : Wide(entry.text);
        SendMessageW(portList_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    std::wstring shown = typed;
    // What the field held comes first, then the port from the options, then the automatic entry.
    if (shown.empty()) shown = options_.port.empty() ? AutoText() : options_.port;
    // Starts at -1 to search the whole list, and ignores case, so "com3" selects "COM3". A port
    // that is not listed stays in the field as text, where ChosenPort still reads it.
    const LRESULT found = SendMessageW(portList_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(shown.c_str()));
    if (found != CB_ERR)
        SendMessageW(portList_, CB_SETCURSEL, found, 0);
    else
        SetWindowTextW(portList_, shown.c_str());
}

// To be called once for each list: it does not clear first, so a second call would add the speeds
// again. ChosenSpeed turns these texts back into numbers, so they must begin with the digits.
void MainWindow::FillSpeedList() {
    for (const wchar_t* speed : {L"9600", L"4800", L"2400", L"1200"})
        SendMessageW(speedList_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(speed));
    SendMessageW(speedList_, CB_SETCURSEL, 0, 0);
}

}  // namespace winui
