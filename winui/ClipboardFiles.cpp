#include "winui/ClipboardFiles.h"

#include <shlobj.h>

#include <cstring>

namespace winui {
namespace {

// Opens the clipboard for as long as it lives.
class OpenClipboardScope {
  public:
    explicit OpenClipboardScope(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
    ~OpenClipboardScope() {
        if (open_) CloseClipboard();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    explicit operator bool() const { return open_; }

  private:
    bool open_;
};

HGLOBAL NewDropEffect(DWORD effect) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
    if (!memory) return nullptr;
    *static_cast<DWORD*>(GlobalLock(memory)) = effect;
    GlobalUnlock(memory);
    return memory;
}

}  // namespace

HGLOBAL NewFileList(const std::vector<std::wstring>& paths) {
    // DROPFILES, then each path with its terminator, then one more terminator.
    std::size_t characters = 1;
    for (const std::wstring& path : paths) characters += path.size() + 1;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                 sizeof(DROPFILES) + characters * sizeof(wchar_t));
    if (!memory) return nullptr;
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(files) + sizeof(DROPFILES));
    for (const std::wstring& path : paths) {
        std::memcpy(text, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        text += path.size() + 1;
    }
    GlobalUnlock(memory);
    return memory;
}

std::vector<std::wstring> PathsOf(HDROP drop) {
    std::vector<std::wstring> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length, L'\0');
        DragQueryFileW(drop, i, path.data(), length + 1);
        paths.push_back(path);
    }
    return paths;
}

bool PutFilesOnClipboard(HWND owner, const std::vector<std::wstring>& paths) {
    const OpenClipboardScope clipboard(owner);
    if (!clipboard || !EmptyClipboard()) return false;
    HGLOBAL list = NewFileList(paths);
    if (!list || !SetClipboardData(CF_HDROP, list)) {
        if (list) GlobalFree(list);
        return false;
    }
    const UINT effectFormat = RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT);
    HGLOBAL effect = NewDropEffect(DROPEFFECT_COPY);
    if (effect && !SetClipboardData(effectFormat, effect)) GlobalFree(effect);
    return true;
}

std::vector<std::wstring> FilesOnClipboard(HWND owner) {
    if (!IsClipboardFormatAvailable(CF_HDROP)) return {};
    const OpenClipboardScope clipboard(owner);
    if (!clipboard) return {};
    auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
    return drop ? PathsOf(drop) : std::vector<std::wstring>{};
}

}  // namespace winui
