/*
 * Finds the help document in the program's own folder and opens it with the shell. If the file is
 * missing, a message says so; if it cannot be opened, the user is told why and may have it shown
 * in its folder.
 */
#include "winui/HelpFile.h"

#include <shellapi.h>
#include <shlobj.h>

#include <filesystem>
#include <string>

#include "winui/KitText.h"

namespace winui {

namespace {

namespace fs = std::filesystem;

std::wstring HelpPath() {
    wchar_t program[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    return (fs::path(program).parent_path() / kHelpFileName).wstring();
}

void ShowInFolder(const std::wstring& path) {
    PIDLIST_ABSOLUTE item = ILCreateFromPathW(path.c_str());
    // A path the shell cannot turn into an item list shows nothing.
    if (!item) return;
    SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    ILFree(item);
}

}  // namespace

void OpenHelpFile(HWND owner) {
    const std::wstring help = HelpPath();
    std::error_code ec;
    // With an error code passed, a failed lookup counts as a missing file and does not throw.
    if (!fs::is_regular_file(help, ec)) {
        MessageBoxW(
            owner,
            (L"The help file is missing:\n" + help + L"\n\nInstall the Kit again to bring it back.")
                .c_str(),
            kTitle, MB_ICONERROR | MB_OK);
        return;
    }
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(owner, L"open", help.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success by a value above 32; smaller ones are error codes.
    if (result > 32) return;
    const bool noBrowser = result == SE_ERR_NOASSOC || result == SE_ERR_ASSOCINCOMPLETE;
    const std::wstring why =
        noBrowser ? L"No web browser is set to open the help, an .html file. Choose a default "
                    L"browser in Settings, Apps, Default apps, or open the file with the browser "
                    L"you have."
                  : L"Windows could not open the help (error " + std::to_wstring(result) + L").";
    if (MessageBoxW(owner, (why + L"\n\n" + help + L"\n\nShow the file in its folder?").c_str(),
                    kTitle, MB_ICONINFORMATION | MB_YESNO) == IDYES)
        ShowInFolder(help);
}

}  // namespace winui
