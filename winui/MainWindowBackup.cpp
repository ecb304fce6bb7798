// The window's jobs on the whole calculator: a backup into a PC folder and a restore from one
// (the window core runs each, with its questions and outcome; here the folder is chosen), and
// Verify after Copy, kept between runs where the Qt window keeps it.
#include <windows.h>

#include "winui/MainWindow.h"
#include "winui/WideText.h"

namespace winui {

namespace {

constexpr const wchar_t* kCopyKey = L"SOFTWARE\\Corvane\\Ferrow Tethra kit\\Copy";
constexpr const wchar_t* kVerifyValue = L"VerifyAfterCopy";

}  // namespace

void MainWindow::BackUpCalculator() {
    if (!core_->State(kalix::window::Command::BackUp).enabled) return;
    const std::wstring folder = ChooseFolder(L"Back Up the Calculator into a Folder");
    if (!folder.empty()) core_->BackUp(Utf8(folder));
}

void MainWindow::RestoreCalculator() {
    if (!core_->State(kalix::window::Command::Restore).enabled) return;
    const std::wstring folder = ChooseFolder(L"Restore the Calculator from a Backup Folder");
    if (!folder.empty()) core_->Restore(Utf8(folder));
}

bool MainWindow::StoredVerifyAfterCopy() {
    wchar_t text[8] = L"";
    DWORD bytes = sizeof text;
    return RegGetValueW(HKEY_CURRENT_USER, kCopyKey, kVerifyValue, RRF_RT_REG_SZ, nullptr, text,
                        &bytes) == ERROR_SUCCESS &&
           std::wstring(text) == L"1";
}

void MainWindow::ToggleVerifyAfterCopy() {
    verifyAfterCopy_ = !verifyAfterCopy_;
    core_->SetVerifyAfterCopy(verifyAfterCopy_);
    const wchar_t* text = verifyAfterCopy_ ? L"1" : L"0";
    RegSetKeyValueW(HKEY_CURRENT_USER, kCopyKey, kVerifyValue, REG_SZ, text,
                    static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
}

}  // namespace winui
