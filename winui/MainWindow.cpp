// The main window's frame: its class and procedure, the layout, closing, the failures' reports.
#include "winui/MainWindow.h"

#include <windows.h>

#include <shellapi.h>
#include <windowsx.h>

#include <exception>

#include "winui/KitText.h"
#include "winui/Menus.h"
#include "winui/Placement.h"
#include "winui/Questions.h"
#include "winui/Resource.h"
#include "winui/WideText.h"

namespace winui {
namespace {

constexpr int kSplitterWidth = 3;
// The least room a splitter drag leaves on either side, at 96 DPI.
constexpr int kMinimumPaneWidth = 40;
// The status bar's panes at 96 DPI: free memory, the operations button, the size grip.
constexpr int kMemoryPaneWidth = 130;
constexpr int kOperationsPaneWidth = 200;
constexpr int kGripPaneWidth = 20;
// At 96 DPI: a little roomier than the old form.
constexpr SIZE kFirstClientSize{428 + 200, 332 + 120};

}  // namespace

// Must run before a MainWindow is constructed, because CreateWindowExW finds the class by its
// name.
void MainWindow::Register(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_APP));
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_APP),
                                                        IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A window class accepts a system colour's index plus one in place of a brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
}

// Creates the window and then settles its size in steps: a provisional one, the client size scaled
// to the DPI, and the stored placement. OnCreate runs inside CreateWindowExW, so the controls, the
// core and dpi_ are ready for the steps that follow.
MainWindow::MainWindow(HINSTANCE instance, StartOptions options)
    : instance_(instance), options_(std::move(options)) {
    accelerators_ = BuildAccelerators();
    // The returned handle is not needed: the last argument carries this to Procedure, which sets
    // window_ at WM_NCCREATE.
    CreateWindowExW(0, kClassName, kTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                    CW_USEDEFAULT, kFirstClientSize.cx, kFirstClientSize.cy, nullptr,
                    BuildMenuBar(), instance, this);
    if (!window_) return;
    // The first size, before any stored one: the client area scaled to the window's DPI.
    RECT first{0, 0, Scaled(kFirstClientSize.cx), Scaled(kFirstClientSize.cy)};
    AdjustWindowRectExForDpi(&first, WS_OVERLAPPEDWINDOW, TRUE, 0, dpi_);
    SetWindowPos(window_, nullptr, 0, 0, first.right - first.left, first.bottom - first.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT bounds{};
    GetWindowRect(window_, &bounds);
    Placement current{bounds, true, L"", -11};
    const Placement stored = LoadPlacement(current);
    // A stored font counts only with both a name and a size; otherwise the system's message font,
    // applied in OnCreate, stays.
    if (!stored.font.empty() && stored.fontSize != 0) {
        storedFont_ = stored.font;
        storedFontSize_ = stored.fontSize;
        ApplyFont();
    }
    const RECT& b = stored.bounds;
    SetWindowPos(window_, nullptr, b.left, b.top, b.right - b.left, b.bottom - b.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window_, stored.visible ? SW_SHOWNORMAL : SW_HIDE);
    UpdateWindow(window_);
    // The first attempt: its failure shows in the status bar and the welcome panel, not a box.
    Connect(true);
}

// After an ordinary close OnDestroy has set window_ to null, so the window is destroyed here only
// if it is still open.
MainWindow::~MainWindow() {
    if (window_) DestroyWindow(window_);
    if (accelerators_) DestroyAcceleratorTable(accelerators_);
}

// Offers a message to the modeless windows first, then to the focus keys, then to the
// accelerators. True means the message has been used up and must not be dispatched again.
bool MainWindow::PreTranslate(MSG& message) {
    if (progress_ && progress_->IsDialogMessage(message)) return true;
    if (classSet_ && classSet_->IsDialogMessage(message)) return true;
    if (check_ && check_->IsDialogMessage(message)) return true;
    for (const auto& [id, job] : jobs_)
        if (job->IsDialogMessage(message)) return true;
    // Messages for other top-level windows stop here, so the main window's accelerators do not act
    // on keys typed elsewhere.
    if (!window_ || GetAncestor(message.hwnd, GA_ROOT) != window_) return false;
    if (MoveFocusByKey(message)) return true;
    // An edit field (the port list's, a label being renamed) keeps its own keys.
    wchar_t className[32] = L"";
    GetClassNameW(GetFocus(), className, 32);
    if (lstrcmpiW(className, WC_EDITW) == 0) {
        // The edit field is a child of the port list's combo box, so its parent tells whether
        // Enter was pressed there and should connect.
        if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN &&
            GetParent(GetFocus()) == portList_) {
            Connect(false);
            return true;
        }
        // Keys no edit field uses still reach the window's commands: the function keys,
        // Ctrl+Q, Alt+Enter.
        const bool down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
        const WPARAM key = message.wParam;
        const bool forWindow = (key >= VK_F1 && key <= VK_F24) ||
                               (key == 'Q' && GetKeyState(VK_CONTROL) < 0) ||
                               (key == VK_RETURN && message.message == WM_SYSKEYDOWN);
        // Other keys, such as Ctrl+C or Delete, go to the field untranslated; otherwise a matching
        // accelerator would act on the window instead of the text.
        if (!down || !forWindow) return false;
    }
    return TranslateAcceleratorW(window_, accelerators_, &message) != 0;
}

// Finds the object behind a window and passes the message on. WM_NCCREATE brings the pointer that
// the constructor gave; messages before it, such as WM_GETMINMAXINFO, have no object yet and get
// the default handling.
LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, w, l);
    try {
        return self->OnMessage(message, w, l);
    } catch (...) {
        // Nothing may leave a window procedure: the handler's failure is reported here.
        self->ReportException();
        return 0;
    }
}

// A case that returns has dealt with its message; one that breaks still gets the default handling
// at the end.
LRESULT MainWindow::OnMessage(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_CREATE:
            OnCreate();
            return 0;
        case WM_SIZE:
            OnSize();
            return 0;
        case WM_GETMINMAXINFO:
            // The smallest size the user can drag to grows with the DPI: at 144 it is 480 by 360
            // pixels.
            reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {Scaled(320), Scaled(240)};
            return 0;
        case WM_DPICHANGED:
            OnDpiChanged(HIWORD(w), *reinterpret_cast<RECT*>(l));
            return 0;
        case WM_COMMAND:
            OnCommand(LOWORD(w), reinterpret_cast<HWND>(l), HIWORD(w));
            return 0;
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(l);
            // The list's answer is passed back, because some list view notifications read the
            // return value.
            if (header->hwndFrom == list_) return OnListNotify(header);
            if (header->hwndFrom == tree_ && header->code == TVN_SELCHANGEDW)
                OnTreeSelection(*reinterpret_cast<NMTREEVIEWW*>(l));
            if (header->code == TTN_GETDISPINFOW) {
                // The tool bar's tips are its buttons' own texts.
                auto* tip = reinterpret_cast<NMTTDISPINFOW*>(l);
                // A null instance marks the tip's text as a string pointer, not a string resource
                // to load.
                tip->hinst = nullptr;
            }
            return 0;
        }
        case WM_INITMENUPOPUP:
            EnableCommands(reinterpret_cast<HMENU>(w));
            return 0;
        case WM_CONTEXTMENU:
            OnContextMenu(reinterpret_cast<HWND>(w), {GET_X_LPARAM(l), GET_Y_LPARAM(l)});
            return 0;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(w));
            return 0;
        case WM_SETCURSOR:
            // Here w is the window under the pointer. Over a child control it differs from
            // window_, so the sizing arrows show only where the main window's own client area is
            // bare, as it is at the splitter.
            if (LOWORD(l) == HTCLIENT && reinterpret_cast<HWND>(w) == window_) {
                SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
                return TRUE;
            }
            break;
        case WM_LBUTTONDOWN:
            // The capture keeps mouse moves coming when the pointer leaves the narrow splitter,
            // and it is also the sign by which WM_MOUSEMOVE knows that a drag is under way.
            SetCapture(window_);
            return 0;
        case WM_MOUSEMOVE:
            if (GetCapture() == window_) {
                RECT client{};
                GetClientRect(window_, &client);
                const int x = GET_X_LPARAM(l);
                const int most = client.right - Scaled(kMinimumPaneWidth);
                const int least = Scaled(kMinimumPaneWidth);
                // The pointer's place is held between the two limits and stored at 96 DPI, so it
                // stays right when the DPI changes. At 144 DPI in a client area 900 wide the
                // limits are 60 and 840, and a pointer at 300 stores 200.
                treeWidth_ = MulDiv(x < least ? least : (x > most ? most : x),
                                    USER_DEFAULT_SCREEN_DPI, static_cast<int>(dpi_));
                OnSize();
            }
            return 0;
        case WM_LBUTTONUP:
            ReleaseCapture();
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_ACTIVATE:
            // Back to the control that had the focus when the window was left.
            if (LOWORD(w) == WA_INACTIVE) {
                // On deactivation the focus is still in this window, so this is the moment to
                // remember it.
                lastFocus_ = GetFocus();
            } else if (!HIWORD(w)) {
                // A nonzero high word means the window is minimized, and then the focus is left
                // alone. A remembered control that is no longer a child of this window is passed
                // as null.
                FocusStop(lastFocus_ && IsChild(window_, lastFocus_) ? lastFocus_ : nullptr);
                // The default handling would set the focus to the main window itself and undo the
                // line above.
                return 0;
            }
            break;
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case kDeliverMessage:
            if (queue_) queue_->RunPending();
            return 0;
        case kQuestionMessage:
            AskPendingQuestion();
            return 0;
        case kNoticeMessage:
            ShowNotice();
            return 0;
        case kCheckClosedMessage:
            OnCheckClosed();
            return 0;
        case kClassSetClosedMessage:
            OnClassSetClosed();
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, w, l);
}

// Builds the window's parts in the order they depend on each other: dpi_ before what is scaled by
// it, the queue before the core that posts to it, and the first full update last, when the
// controls and the core exist.
void MainWindow::OnCreate() {
    dpi_ = GetDpiForWindow(window_);
    queue_ = std::make_unique<UiThreadQueue>(window_, kDeliverMessage);
    CreateToolBar();
    CreateTree();
    CreateList();
    CreateStatusBar();
    CreatePanels();
    // Follows the creation of the controls, because it sends the font to those that exist and ends
    // in OnSize, which places them.
    ApplyFont();
    viewer_ = std::make_unique<ViewerWindow>(instance_);
    // The core is given a closure that queues its calls for the window's thread. It holds the raw
    // queue pointer, so the core has to go before the queue does.
    core_ = std::make_unique<kalix::window::WindowCore>(
        [queue = queue_.get()](std::function<void()> call) { queue->Post(std::move(call)); },
        static_cast<kalix::window::Listener&>(*this));
    verifyAfterCopy_ = StoredVerifyAfterCopy();
    core_->SetVerifyAfterCopy(verifyAfterCopy_);
    progress_ =
        std::make_unique<ProgressWindow>(instance_, window_, [this] { core_->CancelRunning(); });
    FillPortList();
    FillSpeedList();
    ResetTree();
    DragAcceptFiles(window_, TRUE);
    Changed(kalix::window::changed::kAll);
}

// Turns a length at 96 DPI into one at the window's DPI, rounded to the nearest pixel: the
// splitter's 3 becomes 5 at 144 DPI.
int MainWindow::Scaled(int pixels) const {
    return MulDiv(pixels, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI);
}

// Makes the controls' font and a bold title font from the system's message font for the present
// DPI, with the stored face and size in place of the system's if there are any. It then lays the
// window out again, since the font affects the bars' sizes.
void MainWindow::ApplyFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi_);
    LOGFONTW face = metrics.lfMessageFont;
    if (!storedFont_.empty()) {
        lstrcpynW(face.lfFaceName, storedFont_.c_str(), LF_FACESIZE);
        // The stored size is kept at 96 DPI, as OnClose writes it, so it is scaled here.
        face.lfHeight = Scaled(storedFontSize_);
    }
    font_.reset(CreateFontIndirectW(&face));
    face.lfWeight = FW_BOLD;
    // The title is a third taller than the text: a height of -12 gives -16. The sign stays, and a
    // negative height measures the characters without their internal leading.
    face.lfHeight = face.lfHeight * 4 / 3;
    titleFont_.reset(CreateFontIndirectW(&face));
    for (HWND control : {toolBar_, portLabel_, speedLabel_, portList_, speedList_, tree_, list_,
                         statusBar_, operationsButton_, welcome_, waitPanel_})
        if (control) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
    // The tool bar is arranged before OnSize, which reads its height to place the panes below it.
    if (toolBar_) LayOutToolBar();
    OnSize();
}

// Moves the window to a new DPI. The old value is kept for the columns' ratio, and dpi_ changes
// before ApplyFont because the font and the layout are scaled by it.
void MainWindow::OnDpiChanged(UINT dpi, const RECT& suggested) {
    const int oldDpi = static_cast<int>(dpi_);
    dpi_ = dpi;
    ApplyFont();
    // The list's columns keep their share of the list.
    for (int column = 0; column < 3; ++column) {
        const int width = ListView_GetColumnWidth(list_, column);
        // A column 100 pixels wide at 96 DPI becomes 150 at 144.
        ListView_SetColumnWidth(list_, column, MulDiv(width, static_cast<int>(dpi), oldDpi));
    }
    // Windows suggests this rectangle for the new DPI; taking it keeps the window's apparent size.
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // Every control painted again in its new place and font.
    RedrawWindow(window_, nullptr, nullptr,
                 RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Places the controls from the present client area: the tool bar at the top, the status bar at the
// bottom, the tree and the list between them, and the two panels over the list's side. Besides
// WM_SIZE, the splitter, font changes and the commands that show or hide a bar call it.
void MainWindow::OnSize() {
    if (!toolBar_) return;
    RECT client{};
    GetClientRect(window_, &client);
    int top = 0;
    // A hidden bar takes no height. IsWindowVisible looks at the parents too, so this is also
    // false while the main window itself is hidden.
    if (IsWindowVisible(toolBar_)) {
        SendMessageW(toolBar_, TB_AUTOSIZE, 0, 0);
        RECT bar{};
        GetWindowRect(toolBar_, &bar);
        top = bar.bottom - bar.top;
    }
    int bottom = client.bottom;
    if (IsWindowVisible(statusBar_)) {
        // A status bar works out its own place at the parent's bottom edge when it gets WM_SIZE.
        SendMessageW(statusBar_, WM_SIZE, 0, 0);
        RECT bar{};
        GetWindowRect(statusBar_, &bar);
        bottom -= bar.bottom - bar.top;
        // Status texts, free memory, the operations button; while no operation runs, the texts
        // have the button's room, save the size grip's.
        const int width = client.right;
        const int operations =
            Scaled(IsWindowVisible(operationsButton_) ? kOperationsPaneWidth : kGripPaneWidth);
        // The values are right edges, and -1 means up to the bar's end. In a window 800 wide at 96
        // DPI they are 470 and 600 with the operations button shown, 650 and 780 without it.
        const int parts[] = {width - Scaled(kMemoryPaneWidth) - operations, width - operations, -1};
        SendMessageW(statusBar_, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
        RECT part{};
        SendMessageW(statusBar_, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&part));
        // The button lies over the third part. The part's rectangle is relative to the status bar,
        // so the bar's top, held in bottom, is added; the width left free at the right is for the
        // size grip.
        MoveWindow(operationsButton_, part.left + 1, bottom + part.top + 1,
                   part.right - part.left - Scaled(18), part.bottom - part.top - 2, TRUE);
    }
    // In a very low window the bars may need more than the client area has, and the height must
    // not go below zero.
    const int height = bottom - top > 0 ? bottom - top : 0;
    int treeWidth = Scaled(treeWidth_);
    // When the window is narrow the tree gives way to the list. Only the local width is cut, so
    // the width chosen with the splitter comes back when the window grows.
    if (treeWidth > client.right - Scaled(kMinimumPaneWidth))
        treeWidth = client.right - Scaled(kMinimumPaneWidth);
    const int listLeft = treeWidth + Scaled(kSplitterWidth);
    MoveWindow(tree_, 0, top, treeWidth, height, TRUE);
    MoveWindow(list_, listLeft, top, client.right - listLeft, height, TRUE);
    const int margin = Scaled(12);
    MoveWindow(welcome_, listLeft + margin, top + margin, client.right - listLeft - 2 * margin,
               height - 2 * margin, TRUE);
    RECT wait{};
    GetWindowRect(waitPanel_, &wait);
    const int waitWidth = Scaled(240), waitHeight = Scaled(60);
    // The wait panel keeps a fixed size and is centred in the list's area.
    MoveWindow(waitPanel_, listLeft + (client.right - listLeft - waitWidth) / 2,
               top + (height - waitHeight) / 2, waitWidth, waitHeight, TRUE);
}

// Sorts out messages from the window's own controls first and treats the rest as commands. The
// core is offered each command before the window; only those it does not take reach the switch.
void MainWindow::OnCommand(int id, HWND control, UINT code) {
    if (control == portList_) {
        if (code == CBN_SELENDOK) {
            // The choice is in the field only once the message has been handled.
            PostMessageW(window_, WM_COMMAND,
                         MAKEWPARAM(CommandId(kalix::window::Command::Reconnect), 0), 0);
        } else if (code == CBN_DROPDOWN) {
            // The list is filled again each time it is about to drop down.
            FillPortList();
        }
        return;
    }
    if (control == speedList_) {
        // Posted for the same reason as the port list's choice above.
        if (code == CBN_SELENDOK)
            PostMessageW(window_, WM_COMMAND,
                         MAKEWPARAM(CommandId(kalix::window::Command::Reconnect), 0), 0);
        return;
    }
    if (control == operationsButton_) {
        ShowOperationsMenu();
        return;
    }
    using C = kalix::window::Command;
    const std::optional<C> command = CommandOf(id);
    // An id that stands for no command is ignored.
    if (!command) return;
    // An accelerator comes without the menu's look at the list: the core hears the selection.
    SyncSelection();
    if (core_->Run(*command)) return;
    switch (*command) {
        case C::Properties:
            ShowProperties();
            break;
        case C::Reconnect:
            Connect(false);
            break;
        case C::Close:
            // Posted, so that this command has returned before the window is destroyed, and the
            // close takes the same path through OnClose as the close box.
            PostMessageW(window_, WM_CLOSE, 0, 0);
            break;
        case C::Copy:
            CopyToClipboard();
            break;
        case C::Paste:
            PasteFromClipboard();
            break;
        case C::CopyToFolder:
            CopyToFolder();
            break;
        case C::SendFiles:
            SendFiles();
            break;
        case C::BackUp:
            BackUpCalculator();
            break;
        case C::Restore:
            RestoreCalculator();
            break;
        case C::VerifyAfterCopy:
            ToggleVerifyAfterCopy();
            break;
        case C::SendToAll:
            SendFilesToAll();
            break;
        case C::BackUpAll:
            BackUpAll();
            break;
        case C::Rename:
            RenameSelected();
            break;
        case C::SelectAll:
            SelectAll(false);
            break;
        case C::InvertSelection:
            // The argument tells the two commands apart: true inverts the selection, false selects
            // everything.
            SelectAll(true);
            break;
        case C::ToolBar:
            ShowWindow(toolBar_, IsWindowVisible(toolBar_) ? SW_HIDE : SW_SHOW);
            // The panes take up the room a hidden bar leaves, or make room for one shown again.
            OnSize();
            break;
        case C::StatusBar:
            ShowWindow(statusBar_, IsWindowVisible(statusBar_) ? SW_HIDE : SW_SHOW);
            OnSize();
            break;
        case C::LargeIcons:
            SetView(LV_VIEW_ICON);
            break;
        case C::SmallIcons:
            SetView(LV_VIEW_SMALLICON);
            break;
        case C::List:
            SetView(LV_VIEW_LIST);
            break;
        case C::Details:
            SetView(LV_VIEW_DETAILS);
            break;
        case C::Help:
            OpenHelp();
            break;
        case C::About:
            ShowAbout();
            break;
        case C::CheckConnection:
            CheckConnection();
            break;
        default:
            break;
    }
}

bool MainWindow::Handles(kalix::window::Command command) {
    using C = kalix::window::Command;
    // Open as Folder needs a file system in user space, which this system does not give:
    // shown, greyed.
    return command != C::OpenAsFolder;
}

void MainWindow::OnClose() {
    // Any answer but CloseAnyway keeps the window open. With no core, or no question from it, the
    // close goes ahead unasked.
    if (const std::optional<kalix::window::Question> question =
            core_ ? core_->CloseQuestion() : std::nullopt;
        question &&
        AskQuestion(instance_, window_, *question).kind != kalix::window::ChoiceKind::CloseAnyway)
        return;
    WINDOWPLACEMENT where{};
    where.length = sizeof where;
    // rcNormalPosition is the restored place, even while the window is maximized or minimized, so
    // those states do not end up as the stored bounds.
    GetWindowPlacement(window_, &where);
    LOGFONTW face{};
    GetObjectW(font_.get(), sizeof face, &face);
    // The font's height goes back to 96 DPI, the reverse of the scaling in ApplyFont: -18 at 144
    // DPI is stored as -12.
    Placement placement{where.rcNormalPosition, IsWindowVisible(window_) != FALSE, face.lfFaceName,
                        MulDiv(face.lfHeight, USER_DEFAULT_SCREEN_DPI, static_cast<int>(dpi_))};
    // Saved before the window is destroyed, while its visibility, place and font can still be
    // read.
    SavePlacement(placement);
    DestroyWindow(window_);
}

// Takes the window's parts down while its handle is still valid. The order matters: what may still
// call into the window goes before what it would call.
void MainWindow::OnDestroy() {
    DragAcceptFiles(window_, FALSE);
    // Objects copied and not pasted yet can no longer be read: the clipboard lets them go.
    if (copied_) {
        // The clipboard is emptied only if it still holds this window's object; something copied
        // later, here or in another program, is left there.
        if (OleIsCurrentClipboard(copied_) == S_OK) OleSetClipboard(nullptr);
        copied_->Release();
        copied_ = nullptr;
    }
    // The core first: its session ends its worker, whose last calls are then dropped with the
    // queue.
    core_.reset();
    // Calls already queued could refer to the core or to the windows freed below, so they are
    // dropped first.
    if (queue_) queue_->Clear();
    classSet_.reset();
    jobs_.clear();
    progress_.reset();
    viewer_.reset();
    // A null handle tells the destructor and PreTranslate that the window is gone.
    window_ = nullptr;
    PostQuitMessage(0);
}

void MainWindow::ShowState(const std::wstring& text) {
    SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The whole text when the pane cuts it.
    SendMessageW(statusBar_, SB_SETTIPTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// The second status bar part is the one OnSize keeps at the memory pane's width.
void MainWindow::ShowFreeMemory(const std::wstring& text) {
    SendMessageW(statusBar_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(text.c_str()));
}

// Shows what is being waited for over the list; an empty text hides the panel.
void MainWindow::ShowWaitPanel(const std::wstring& doing) {
    if (doing.empty()) {
        ShowWindow(waitPanel_, SW_HIDE);
        return;
    }
    SetWindowTextW(waitPanel_, doing.c_str());
    // Shown without being activated, so the focus stays where the user left it.
    ShowWindow(waitPanel_, SW_SHOWNA);
    // The panel overlaps the list, so it is raised to the top of its siblings to be seen.
    SetWindowPos(waitPanel_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Composes the welcome text from the core's panel: the title, the numbered steps, what was found
// with its fix or else a status hint, and a pointer to the connection check. The core must exist
// when this runs.
void MainWindow::ShowWelcome() {
    const kalix::window::WelcomePanel panel = core_->Welcome();
    std::wstring text = Wide(panel.title) + L"\r\n\r\n";
    // The steps are counted from one in the text: index 0 is shown as 1.
    for (std::size_t i = 0; i < panel.steps.size(); ++i)
        text += std::to_wstring(i + 1) + L".  " + Wide(panel.steps[i]) + L"\r\n";
    text += L"\r\n";
    if (panel.found) {
        text += L"Found: " + Wide(panel.found->text);
        if (!panel.found->fix.empty()) text += L"\r\nFix: " + Wide(panel.found->fix);
    } else {
        text += Wide(panel.statusHint);
    }
    text += L"\r\n\r\n" +
            Wide(kalix::window::PlainLabel(
                kalix::window::RowOf(kalix::window::Command::CheckConnection).label)) +
            L"\u2026 " + Wide(panel.checkHint);
    SetWindowTextW(welcome_, text.c_str());
    // The panel and the list share one place, so showing either hides the other.
    ShowWindow(welcome_, panel.shown ? SW_SHOWNA : SW_HIDE);
    ShowWindow(list_, panel.shown ? SW_HIDE : SW_SHOWNA);
}

// Reports the exception now being handled. It must be called from inside a catch block, as
// Procedure does, because the bare throw below ends the program when there is no current
// exception.
void MainWindow::ReportException() {
    std::wstring text = L"Unknown failure";
    try {
        // Thrown again so that its type can be examined here; anything not derived from
        // std::exception keeps the text set above.
        throw;
    } catch (const std::exception& e) {
        text = Wide(e.what());
    } catch (...) {
    }
    // The status bar has one line, so it gets only the first; the message box below shows the
    // whole text. The status is set first because the box waits for an answer.
    ShowState(text.substr(0, text.find_first_of(L"\r\n")));
    MessageBoxW(window_, FinishedText(text).c_str(), kTitle, MB_ICONERROR | MB_OK);
}

}  // namespace winui
