// The data object tethrakit.exe hands to the shell for a drag out or a copy, tried the way the
// shell uses it, for the Wine test (Wine has no Explorer to drop on). It connects through a
// COM port with the window core, selects objects of one folder and builds the window's data
// object from that selection; then it reads the object as a drop target would and prints what
// it saw, one fact a line:
//
//   outgoing_probe PORT OUTDIR FOLDER NAME... [--gone NAME]
//
//   format NAME                     each format EnumFormatEtc lists
//   query WHAT HRESULT              QueryGetData of the descriptor, the contents, a file list
//   file NAME SIZE FLAGS            each entry of the descriptor
//   transfers N                     object transfers the session has started so far
//   contents I HRESULT BYTES        GetData of object I's contents (written to OUTDIR/NAME)
//   stream I same|differs           the contents as a stream, against the bytes above
//   leftover N                      files the reads left in the private temporary folder
//   clipboard WHAT ...              the same through the OLE clipboard
//   failed TEXT                     a read failure the window would report
//
// --gone NAME: that object is deleted on the calculator after the data object was made, before
// its contents are asked for. Exit status 0 once all was printed, 1 when the set-up failed.
#include <windows.h>

#include <objidl.h>
#include <ole2.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/TempFolder.h"
#include "window/WindowCore.h"
#include "winui/SelectionDataObject.h"
#include "winui/UiThreadQueue.h"
#include "winui/WideText.h"

namespace {

namespace fs = std::filesystem;
namespace session = kalix::session;
namespace window = kalix::window;

constexpr UINT kDeliver = WM_APP + 1;
winui::UiThreadQueue* queue = nullptr;

LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == kDeliver && queue) {
        queue->RunPending();
        return 0;
    }
    return DefWindowProcW(hwnd, message, w, l);
}

class Listener : public window::Listener {
  public:
    void Changed(unsigned) override {}
    void Failed(const session::Error& error) override { std::printf("failed %s\n", error.what()); }
    void TransferStarted(const std::string&) override { ++transfers; }
    int transfers = 0;
};

// Handles messages until `done` holds; false after the time-out.
bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);
    while (!done() && std::chrono::steady_clock::now() < until) {
        MSG message{};
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    KillTimer(nullptr, timer);
    return done();
}

std::string FormatName(CLIPFORMAT format) {
    wchar_t name[128] = L"";
    if (GetClipboardFormatNameW(format, name, 128) > 0) return winui::Utf8(name);
    return "#" + std::to_string(format);
}

FORMATETC Etc(UINT format, LONG index, DWORD tymed) {
    return {static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, index, tymed};
}

std::string Bytes(const STGMEDIUM& medium) {
    if (medium.tymed == TYMED_HGLOBAL) {
        const auto* data = static_cast<const char*>(GlobalLock(medium.hGlobal));
        std::string bytes(data, GlobalSize(medium.hGlobal));
        GlobalUnlock(medium.hGlobal);
        return bytes;
    }
    std::string bytes;
    if (medium.tymed == TYMED_ISTREAM) {
        char buffer[4096];
        ULONG read = 0;
        while (SUCCEEDED(medium.pstm->Read(buffer, sizeof buffer, &read)) && read > 0)
            bytes.append(buffer, read);
    }
    return bytes;
}

int Leftovers() {
    int count = 0;
    std::error_code failure;
    for (const auto& entry : fs::directory_iterator(platform::GetTempDir(), failure))
        if (entry.path().filename().string().rfind("outgoing-", 0) == 0) ++count;
    return count;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 1;
    const std::string port = winui::Utf8(argv[1]);
    const fs::path out = argv[2];
    const std::string folderName = winui::Utf8(argv[3]);
    std::vector<std::string> names;
    std::string gone;
    for (int i = 4; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"--gone" && i + 1 < argc)
            gone = winui::Utf8(argv[++i]);
        else
            names.push_back(winui::Utf8(argv[i]));
    }
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (FAILED(OleInitialize(nullptr))) return 1;

    WNDCLASSW type{};
    type.lpfnWndProc = Procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"OutgoingProbe";
    RegisterClassW(&type);
    const HWND target = CreateWindowW(type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      type.hInstance, nullptr);
    winui::UiThreadQueue deliveries(target, kDeliver);
    queue = &deliveries;
    Listener listener;
    int status = 1;
    {
        window::WindowCore core([](std::function<void()> call) { queue->Post(std::move(call)); },
                                listener);
        status = [&]() -> int {
            core.Connect(port, session::kDefaultSpeed, true);
            const session::Folder folder =
                folderName.empty() ? session::Folder{} : session::Folder{folderName};
            if (!PumpUntil([&] { return core.Connected(); }, std::chrono::seconds(60))) return 1;
            core.ShowFolder(folder);
            if (!PumpUntil([&] { return core.State() == window::FolderState::Listed; },
                           std::chrono::seconds(60)))
                return 1;
            {
                std::vector<std::size_t> rows;
                for (const std::string& name : names)
                    for (std::size_t row = 0; row < core.Rows().size(); ++row)
                        if (core.Rows()[row].displayName == name) rows.push_back(row);
                core.Select(rows);
                const winui::SessionSource source = [&core] { return core.Session(); };
                const winui::ReadFailed failed = [](const session::Error& error) {
                    std::printf("failed %s\n", error.what());
                };
                IDataObject* data = winui::NewSelectionDataObject(core, source, failed);
                if (!data) return 1;
                const UINT descriptor = RegisterClipboardFormatW(CFSTR_FILEDESCRIPTORW);
                const UINT contents = RegisterClipboardFormatW(CFSTR_FILECONTENTS);

                IEnumFORMATETC* formats = nullptr;
                if (SUCCEEDED(data->EnumFormatEtc(DATADIR_GET, &formats))) {
                    FORMATETC format{};
                    while (formats->Next(1, &format, nullptr) == S_OK)
                        std::printf("format %s\n", FormatName(format.cfFormat).c_str());
                    formats->Release();
                }
                const auto query = [&](const char* what, FORMATETC format) {
                    std::printf("query %s %ld\n", what,
                                static_cast<long>(data->QueryGetData(&format)));
                };
                query("descriptor", Etc(descriptor, -1, TYMED_HGLOBAL));
                query("contents-0", Etc(contents, 0, TYMED_HGLOBAL));
                query("contents-past-end",
                      Etc(contents, static_cast<LONG>(names.size()), TYMED_HGLOBAL));
                query("hdrop", Etc(CF_HDROP, -1, TYMED_HGLOBAL));

                FORMATETC asked = Etc(descriptor, -1, TYMED_HGLOBAL);
                STGMEDIUM medium{};
                std::vector<std::wstring> files;
                if (SUCCEEDED(data->GetData(&asked, &medium))) {
                    const auto* group =
                        static_cast<const FILEGROUPDESCRIPTORW*>(GlobalLock(medium.hGlobal));
                    for (UINT i = 0; i < group->cItems; ++i) {
                        const FILEDESCRIPTORW& file = group->fgd[i];
                        files.push_back(file.cFileName);
                        const unsigned long long size =
                            (static_cast<unsigned long long>(file.nFileSizeHigh) << 32) |
                            file.nFileSizeLow;
                        std::printf("file %s %llu %lu\n", winui::Utf8(file.cFileName).c_str(), size,
                                    file.dwFlags);
                    }
                    GlobalUnlock(medium.hGlobal);
                    ReleaseStgMedium(&medium);
                }
                std::printf("transfers %d\n", listener.transfers);

                if (!gone.empty()) {
                    bool deleted = false;
                    core.Session()->Delete(
                        folder, {gone}, session::FolderContents::MustBeEmpty,
                        [&](session::Result<session::Listing>) { deleted = true; });
                    PumpUntil([&] { return deleted; }, std::chrono::seconds(60));
                }

                for (std::size_t i = 0; i < files.size(); ++i) {
                    asked = Etc(contents, static_cast<LONG>(i), TYMED_HGLOBAL);
                    medium = {};
                    const HRESULT result = data->GetData(&asked, &medium);
                    std::string bytes;
                    if (SUCCEEDED(result)) {
                        bytes = Bytes(medium);
                        ReleaseStgMedium(&medium);
                        std::ofstream(out / files[i], std::ios::binary) << bytes;
                    }
                    std::printf("contents %zu %ld %zu\n", i, static_cast<long>(result),
                                bytes.size());
                    std::printf("transfers %d\n", listener.transfers);
                    asked = Etc(contents, static_cast<LONG>(i), TYMED_ISTREAM);
                    medium = {};
                    if (SUCCEEDED(data->GetData(&asked, &medium))) {
                        std::printf("stream %zu %s\n", i,
                                    Bytes(medium) == bytes ? "same" : "differs");
                        ReleaseStgMedium(&medium);
                    }
                    std::printf("transfers %d\n", listener.transfers);
                }
                std::printf("leftover %d\n", Leftovers());

                // What Copy puts on the clipboard, read back through it.
                if (SUCCEEDED(OleSetClipboard(data))) {
                    IDataObject* clipboard = nullptr;
                    if (SUCCEEDED(OleGetClipboard(&clipboard))) {
                        FORMATETC format = Etc(descriptor, -1, TYMED_HGLOBAL);
                        std::printf("clipboard descriptor %ld\n",
                                    static_cast<long>(clipboard->QueryGetData(&format)));
                        format = Etc(contents, 0, TYMED_HGLOBAL);
                        medium = {};
                        const HRESULT result = clipboard->GetData(&format, &medium);
                        std::printf("clipboard contents %ld %zu\n", static_cast<long>(result),
                                    SUCCEEDED(result) ? Bytes(medium).size() : 0);
                        if (SUCCEEDED(result)) ReleaseStgMedium(&medium);
                        clipboard->Release();
                    }
                    OleSetClipboard(nullptr);
                }
                std::printf("transfers %d\n", listener.transfers);
                data->Release();
                return 0;
            }
        }();
    }
    queue = nullptr;
    DestroyWindow(target);
    OleUninitialize();
    return status;
}
