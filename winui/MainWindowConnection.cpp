// Ports, speed, reconnect and the session's reports.
#include <cwctype>

#include "winui/KitText.h"
#include "winui/MainWindow.h"
#include "winui/Resource.h"
#include "winui/WideText.h"

namespace winui {

namespace session = kalix::session;

void MainWindow::NewSession() {
    session::Observer observer;
    observer.status = [this](const std::string& text) { ShowState(Wide(text)); };
    observer.transferStarted = [this](const std::string& caption) {
        progress_->Start(Wide(caption));
    };
    observer.transferReport = [this](const session::TransferReport& report) {
        progress_->Update(Wide(report.text), report.position, report.total);
    };
    observer.transferEnded = [this](bool) { progress_->End(); };
    observer.queue = [this](int pending, const std::string& running) { OnQueue(pending, running); };
    session_ = std::make_unique<session::Session>(
        [queue = queue_.get()](std::function<void()> call) { queue->Post(std::move(call)); },
        std::move(observer));
}

session::PortChoice MainWindow::ChosenPort() const {
    wchar_t text[MAX_PATH] = L"";
    GetWindowTextW(portList_, text, MAX_PATH);
    std::wstring port = text;
    while (!port.empty() && std::iswspace(port.back())) port.pop_back();
    while (!port.empty() && std::iswspace(port.front())) port.erase(port.begin());
    if (port.empty() || lstrcmpiW(port.c_str(), L"Auto") == 0) return session::AutoPort{};
    if (lstrcmpiW(port.c_str(), L"disconnect") == 0) return session::NoPort{};
    // Windows port names ignore case.
    CharUpperW(port.data());
    return Utf8(port);
}

session::LineSpeed MainWindow::ChosenSpeed() const {
    wchar_t text[16] = L"";
    GetWindowTextW(speedList_, text, 16);
    return session::SpeedOf(_wtoi(text)).value_or(session::kDefaultSpeed);
}

void MainWindow::Connect(bool quiet) {
    const session::PortChoice port = ChosenPort();
    const bool closing = std::holds_alternative<session::NoPort>(port);
    SetConnected(false);
    ShowWaitPanel(closing ? L"Disconnecting\u2026"
                  : std::holds_alternative<session::AutoPort>(port)
                      ? L"Looking for the calculator\u2026"
                      : L"Connecting to " + Wide(session::ShownPort(port)) + L"\u2026");
    session_->Connect(port, ChosenSpeed(),
                      [this, quiet, closing](session::Result<session::ConnectionInfo> result) {
                          HideWaitPanel();
                          if (!result) {
                              Report(result.Failure(), quiet);
                              SetConnected(false);
                              return;
                          }
                          if (closing) {
                              ShowState(L"Disconnected");
                              SetConnected(false);
                              return;
                          }
                          version_ = result.Value().version;
                          SetConnected(true);
                          ShowState(Wide(version_));
                          ResetTree();
                          TreeView_SelectItem(tree_, TreeView_GetRoot(tree_));
                          ShowFolder({}, session::Freshness::Fresh);
                          UpdateFreeMemory();
                      });
}

void MainWindow::SetConnected(bool connected) {
    connected_ = connected;
    EnableWindow(tree_, connected);
    EnableWindow(list_, connected);
    if (!connected) ShowFreeMemory(L"Not connected");
    ShowWelcome(!connected);
    for (int command : {IDM_UP, IDM_COPY_TO_FOLDER, IDM_SEND_FILES, IDM_NEW_FOLDER})
        SendMessageW(toolBar_, TB_ENABLEBUTTON, command, MAKELONG(connected, 0));
}

void MainWindow::UpdateFreeMemory() {
    session_->FreeMemory([this](session::Result<std::string> result) {
        if (result) ShowFreeMemory(L"Free mem: " + Wide(result.Value()));
    });
}

void MainWindow::OnQueue(int, const std::string&) {
    int asked = 0;
    std::wstring runs;
    for (const session::OperationInfo& operation : session_->Operations()) {
        if (operation.background) continue;
        if (asked++ == 0) runs = Wide(operation.what);
    }
    if (asked == 0) {
        ShowWindow(operationsButton_, SW_HIDE);
        return;
    }
    if (asked > 1) runs += L" (" + std::to_wstring(asked - 1) + L" more waiting)";
    SetWindowTextW(operationsButton_, runs.c_str());
    ShowWindow(operationsButton_, SW_SHOWNA);
    SetWindowPos(operationsButton_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void MainWindow::ShowOperationsMenu() {
    const std::vector<session::OperationInfo> operations = session_->Operations();
    OwnedMenu menu(CreatePopupMenu());
    UINT item = 1;
    for (const session::OperationInfo& operation : operations) {
        const std::wstring text =
            L"Cancel " + Wide(operation.what) + (operation.running ? L" (running)" : L" (waiting)");
        AppendMenuW(menu.get(), MF_STRING, item++, text.c_str());
    }
    if (operations.empty()) AppendMenuW(menu.get(), MF_STRING | MF_GRAYED, 0, L"Nothing runs");
    RECT button{};
    GetWindowRect(operationsButton_, &button);
    const UINT chosen = TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_LEFTALIGN,
                                       button.left, button.top, 0, window_, nullptr);
    if (chosen >= 1 && chosen <= operations.size()) session_->Cancel(operations[chosen - 1].id);
}

void MainWindow::CancelRunning() {
    for (const session::OperationInfo& operation : session_->Operations())
        if (operation.running) session_->Cancel(operation.id);
}

}  // namespace winui
