// Ports, speed, reconnect, and what the window core reports: its changes, failures, transfers
// and questions.
#include <windows.h>

#include <cwctype>
#include <variant>

#include "window/PortEntries.h"
#include "winui/KitText.h"
#include "winui/MainWindow.h"
#include "winui/Menus.h"
#include "winui/Questions.h"
#include "winui/Resource.h"
#include "winui/WideText.h"

namespace winui {

namespace session = kalix::session;
namespace window = kalix::window;

// The field can be typed into, so its text is read, not the selected index. Blanks at both ends go
// first, then window::PortChoiceOf decides what the text means. A choice that holds no string,
// such as the automatic one, is returned as it is; for a port name the upper-cased text is
// returned, so " com3 " gives "COM3".
session::PortChoice MainWindow::ChosenPort() const {
    wchar_t text[MAX_PATH] = L"";
    GetWindowTextW(portList_, text, MAX_PATH);
    std::wstring port = text;
    while (!port.empty() && std::iswspace(port.back())) port.pop_back();
    while (!port.empty() && std::iswspace(port.front())) port.erase(port.begin());
    const session::PortChoice choice = window::PortChoiceOf(Utf8(port));
    if (!std::holds_alternative<std::string>(choice)) return choice;
    // Windows port names ignore case.
    CharUpperW(port.data());
    return Utf8(port);
}

// _wtoi gives 0 for text without a leading number, and a number that SpeedOf has no speed for
// falls back to kDefaultSpeed, so callers get a usable speed even with nothing selected.
session::LineSpeed MainWindow::ChosenSpeed() const {
    wchar_t text[16] = L"";
    GetWindowTextW(speedList_, text, 16);
    return session::SpeedOf(_wtoi(text)).value_or(session::kDefaultSpeed);
}

void MainWindow::Connect(bool quiet) {
    core_->Connect(ChosenPort(), ChosenSpeed(), quiet);
}

// The bits of what can come together, and each is handled on its own. The connection goes first:
// it may reset the tree, and SyncTree must start from the root that is there afterwards.
void MainWindow::Changed(unsigned what) {
    if (what & window::changed::kConnection) ShowConnection();
    if (what & window::changed::kTree) SyncTree(TreeView_GetRoot(tree_));
    if (what & window::changed::kFolder) ShowRows();
    if (what & window::changed::kStatus) ShowTexts();
    if (what & window::changed::kOperations) ShowOperations();
    if (what & window::changed::kCheck) ShowWelcome();
    // A change of connection also changes which commands can run, so either bit refreshes the
    // buttons.
    if (what & (window::changed::kCommands | window::changed::kConnection)) ShowCommands();
    // Asked once the core's call has returned: the question's box runs a message loop.
    if ((what & window::changed::kQuestion) && core_->PendingQuestion())
        PostMessageW(window_, kQuestionMessage, 0, 0);
}

void MainWindow::ShowConnection() {
    const bool connected = core_->Connected();
    // connected_ still holds the state shown before, so the tree is reset only on the step from
    // unconnected to connected. Setting connected_ first would make this test fail each time.
    if (connected && !connected_) ResetTree();
    connected_ = connected;
    EnableWindow(tree_, connected);
    EnableWindow(list_, connected);
    ShowWelcome();
    SetWindowTextW(window_, Wide(core_->Title()).c_str());
    ShowAutoPort();
}

// A null core_ counts as no port found, so the text can be built without a core.
std::wstring MainWindow::AutoText() const {
    return Wide(window::AutoText(core_ ? core_->FoundPort() : std::string()));
}

// Keeps the automatic entry, at index 0 of the port list, in step with the port the core has
// found. A combo box has no message for changing an item's text, so the entry is deleted and
// inserted again.
void MainWindow::ShowAutoPort() {
    // The count is 0 for a list not yet filled and negative on an error; neither has an entry to
    // replace.
    if (SendMessageW(portList_, CB_GETCOUNT, 0, 0) <= 0) return;
    const std::wstring text = AutoText();
    wchar_t shown[MAX_PATH] = L"";
    SendMessageW(portList_, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(shown));
    if (text == shown) return;
    // Read before the deletion, which clears the selection of a deleted item. With another port
    // selected or typed, the index is not 0 and the selection is not set.
    const bool chosen = SendMessageW(portList_, CB_GETCURSEL, 0, 0) == 0;
    SendMessageW(portList_, CB_DELETESTRING, 0, 0);
    SendMessageW(portList_, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (chosen) SendMessageW(portList_, CB_SETCURSEL, 0, 0);
}

void MainWindow::ShowTexts() {
    ShowState(Wide(core_->StatusText()));
    ShowFreeMemory(Wide(core_->MemoryText()));
    ShowWaitPanel(Wide(core_->WaitText()));
    // Shown once the core's call has returned: the box runs a message loop.
    if (!core_->Notice().empty() && !noticeUp_) {
        // Set before posting, so that further status changes post no second message while this one
        // waits or its box is open.
        noticeUp_ = true;
        PostMessageW(window_, kNoticeMessage, 0, 0);
    }
}

// Runs when the posted message arrives. The notice may be gone by then; the flag is still cleared,
// or no later notice would ever be posted.
void MainWindow::ShowNotice() {
    if (!core_ || core_->Notice().empty()) {
        noticeUp_ = false;
        return;
    }
    MessageBoxW(window_, Wide(core_->Notice()).c_str(), kTitle, MB_ICONINFORMATION | MB_OK);
    // Cleared before DismissNotice, so that a status change reported from that call can post the
    // next notice.
    noticeUp_ = false;
    // The window may have closed meanwhile.
    if (core_) core_->DismissNotice();
}

void MainWindow::ShowOperations() {
    const std::wstring text = Wide(core_->OperationsText());
    // Read before the button is shown or hidden: the layout is done again only when its visibility
    // changes, not at each new text.
    const bool wasShown = IsWindowVisible(operationsButton_) != FALSE;
    if (text.empty()) {
        ShowWindow(operationsButton_, SW_HIDE);
        if (wasShown) OnSize();
        return;
    }
    SetWindowTextW(operationsButton_, text.c_str());
    ShowWindow(operationsButton_, SW_SHOWNA);
    if (!wasShown) OnSize();
    // Raises the button above its siblings, since it shares the status bar's place; the flags keep
    // its position, its size and the active window.
    SetWindowPos(operationsButton_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// A button is enabled only if this window handles the command and the core allows it now.
// Reconnect is named apart because CreateToolBar adds its button outside the loop over the table.
void MainWindow::ShowCommands() {
    for (const window::CommandRow& row : window::Commands())
        if (row.onToolBar || row.command == window::Command::Reconnect)
            SendMessageW(toolBar_, TB_ENABLEBUTTON, CommandId(row.command),
                         MAKELONG(Handles(row.command) && core_->State(row.command).enabled, 0));
}

void MainWindow::AskPendingQuestion() {
    // The box's message loop can deliver another question message; asking_ stops a second box from
    // opening over the first.
    if (asking_ || !core_->PendingQuestion()) return;
    asking_ = true;
    // A copy, because the core may withdraw or replace its question while the box is open. The id
    // compared below keeps the choice from answering a different question.
    const window::Question question = *core_->PendingQuestion();
    const window::Choice choice = AskQuestion(instance_, window_, question);
    asking_ = false;
    // The question may have been withdrawn meanwhile (the line was lost).
    if (core_->PendingQuestion() && core_->PendingQuestion()->id == question.id)
        core_->Answer(choice);
}

void MainWindow::Failed(const Error& error) {
    MessageBoxW(window_, ErrorText(error).c_str(), kTitle, MB_ICONERROR | MB_OK);
}

// A job's objects show in the job's own window, not in one window each.
void MainWindow::TransferStarted(const std::string& caption) {
    if (!RunningJob()) progress_->Start(Wide(caption));
}

void MainWindow::TransferReport(const session::TransferReport& report) {
    if (!RunningJob()) progress_->Update(Wide(report.text), report.position, report.total);
}

void MainWindow::TransferEnded(bool) {
    progress_->End();
}

// Looks at the first operation only. Null means that nothing runs or that what runs has no job
// window; the transfer methods then use the common progress window.
JobWindow* MainWindow::RunningJob() const {
    const std::vector<session::OperationInfo> operations = core_->Operations();
    if (operations.empty() || !operations.front().running) return nullptr;
    const auto found = jobs_.find(operations.front().id);
    return found == jobs_.end() ? nullptr : found->second.get();
}

void MainWindow::JobStarted(std::uint64_t id, const std::string& what) {
    // A window of its own, not modal: the main window goes on answering while the job runs.
    // Its Cancel goes to the core, which asks first unless the button said it.
    jobs_[id] = std::make_unique<JobWindow>(
        instance_, window_, Wide(what),
        [this, id](bool confirmed) { core_->CancelOperation(id, confirmed); });
}

void MainWindow::JobProgress(const kalix::backup::TJobProgress& progress) {
    if (JobWindow* job = RunningJob()) job->Progress(progress);
}

void MainWindow::JobEnded(std::uint64_t id) {
    jobs_.erase(id);
}

// order_ gives the core's row for each list position: if order_[2] is 5, row 5 is edited at item
// 2. A row that is not shown changes nothing.
void MainWindow::NameNewFolder(std::size_t row) {
    for (std::size_t item = 0; item < order_.size(); ++item) {
        if (order_[item] != row) continue;
        // ListView_EditLabel needs the list to have the focus already.
        SetFocus(list_);
        ListView_EnsureVisible(list_, static_cast<int>(item), FALSE);
        ListView_EditLabel(list_, static_cast<int>(item));
    }
}

void MainWindow::ShowOperationsMenu() {
    // The menu runs a message loop in which operations may end or start. This copy keeps the item
    // numbers tied to the ids the user saw: item 2 cancels operations[1] of this list.
    const std::vector<window::OperationRow> operations = core_->OperationRows();
    OwnedMenu menu(CreatePopupMenu());
    // Numbered from 1, because TrackPopupMenu returns 0 when the menu is closed without a choice.
    UINT item = 1;
    const std::wstring cancel = Wide(window::ChoiceLabel(window::ChoiceKind::Cancel)) + L" ";
    for (const window::OperationRow& operation : operations)
        AppendMenuW(menu.get(), MF_STRING, item++, (cancel + Wide(operation.text)).c_str());
    if (operations.empty())
        AppendMenuW(menu.get(), MF_STRING | MF_GRAYED, 0, Wide(window::kNoOperationsText).c_str());
    RECT button{};
    GetWindowRect(operationsButton_, &button);
    const UINT chosen = TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_LEFTALIGN,
                                       button.left, button.top, 0, window_, nullptr);
    if (chosen >= 1 && chosen <= operations.size())
        core_->CancelOperation(operations[chosen - 1].id);
}

}  // namespace winui

namespace winui {

void MainWindow::CheckConnection() {
    if (check_ || classSet_ || lendingLine_) return;
    // The check opens the ports itself: the core lets go of the line first.
    core_->BeginCheck(ChosenPort(), ChosenSpeed(), [this](const kalix::session::CheckSetup& setup) {
        check_ = std::make_unique<ConnectionCheckWindow>(
            instance_, window_, setup, [this](const kalix::session::CheckReport& report) {
                // Kept here until the posted message arrives; OnCheckClosed destroys the window
                // first and only then hands the report to the core.
                checkReport_ = report;
                // Gone after this message: the window is in its own call now.
                PostMessageW(window_, kCheckClosedMessage, 0, 0);
            });
    });
}

void MainWindow::OnCheckClosed() {
    check_.reset();
    if (!checkReport_) return;
    const kalix::session::CheckReport report = std::move(*checkReport_);
    // A moved-from optional still holds a value, so it is reset; a second closing message then
    // finds no report and ends no check twice.
    checkReport_.reset();
    core_->EndCheck(report);
}

}  // namespace winui
