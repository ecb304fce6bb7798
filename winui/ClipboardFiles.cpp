/*
 * Passes files to and from other programs through the clipboard or a data object. Going out, paths
 * are packed into one DROPFILES block and placed with a separate block that marks them as a copy.
 * Coming in, paths are read from such a block, or offered contents are first written into a folder
 * and the new paths returned. A block made here belongs to its maker until the clipboard accepts
 * it, and to the system afterwards.
 */
#include "winui/ClipboardFiles.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace winui {
namespace {

// Opens the clipboard for as long as it lives.
class OpenClipboardScope {
  public:
    // The result is kept because only a successful open may be paired with CloseClipboard; users
    // test the scope before touching the clipboard.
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

// The caller owns the block and frees it unless the clipboard takes it over.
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
    // For C:\a and C:\bc this gives 1 + 5 + 6 = 12 characters; for no paths, just the closing
    // terminator.
    for (const std::wstring& path : paths) characters += path.size() + 1;
    // Zeroed memory supplies the last terminator, which the loop below never writes. The clipboard
    // requires movable memory.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT,
                                 sizeof(DROPFILES) + characters * sizeof(wchar_t));
    if (!memory) return nullptr;
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    // Offset from the start of the block to the first path, which follows the header directly.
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
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring path(length, L'\0');
        // The length excludes the terminator but the buffer size must include it; the extra
        // character lands on the string's own terminator.
        DragQueryFileW(drop, i, path.data(), length + 1);
        paths.push_back(path);
    }
    return paths;
}

bool PutFilesOnClipboard(HWND owner, const std::vector<std::wstring>& paths) {
    const OpenClipboardScope clipboard(owner);
    // Emptying also makes owner the clipboard's owner and discards what it held, so a failure
    // after this point leaves the old contents lost.
    if (!clipboard || !EmptyClipboard()) return false;
    HGLOBAL list = NewFileList(paths);
    if (!list || !SetClipboardData(CF_HDROP, list)) {
        if (list) GlobalFree(list);
        return false;
    }
    const UINT effectFormat = RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT);
    HGLOBAL effect = NewDropEffect(DROPEFFECT_COPY);
    // The effect is optional: the file list is already in place, so failing here costs only the
    // copy hint and the result stays true.
    if (effect && !SetClipboardData(effectFormat, effect)) GlobalFree(effect);
    return true;
}

std::vector<std::wstring> FilesOnClipboard(HWND owner) {
    if (!IsClipboardFormatAvailable(CF_HDROP)) return {};
    const OpenClipboardScope clipboard(owner);
    if (!clipboard) return {};
    auto drop = static_cast<HDROP>(GetClipboardData(CF_HDROP));
    // The handle belongs to the clipboard, so the paths are copied out before the scope closes it.
    return drop ? PathsOf(drop) : std::vector<std::wstring>{};
}

std::vector<std::wstring> SaveOfferedFiles(IDataObject* data, const std::wstring& folder) {
    const auto format = [](const wchar_t* name, LONG index) {
        return FORMATETC{static_cast<CLIPFORMAT>(RegisterClipboardFormatW(name)), nullptr,
                         DVASPECT_CONTENT, index, TYMED_HGLOBAL};
    };
    // Index -1 asks for the whole descriptor group; the contents are then requested one by one
    // with the file's position in that group.
    FORMATETC asked = format(CFSTR_FILEDESCRIPTORW, -1);
    STGMEDIUM medium{};
    if (!data || FAILED(data->GetData(&asked, &medium))) return {};
    std::vector<std::wstring> names;
    std::vector<ULONGLONG> sizes;
    if (const auto* group = static_cast<const FILEGROUPDESCRIPTORW*>(GlobalLock(medium.hGlobal))) {
        for (UINT i = 0; i < group->cItems; ++i) {
            const FILEDESCRIPTORW& file = group->fgd[i];
            names.emplace_back(file.cFileName);
            // A memory block may be longer than what it holds.
            sizes.push_back((file.dwFlags & FD_FILESIZE)
                                ? (static_cast<ULONGLONG>(file.nFileSizeHigh) << 32) |
                                      file.nFileSizeLow
                                : ~0ULL);
        }
        GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
    std::vector<std::wstring> paths;
    for (std::size_t i = 0; i < names.size(); ++i) {
        asked = format(CFSTR_FILECONTENTS, static_cast<LONG>(i));
        medium = {};
        // One unreadable file makes the whole result empty, though files written before it stay in
        // the folder.
        if (FAILED(data->GetData(&asked, &medium))) return {};
        const void* bytes = GlobalLock(medium.hGlobal);
        const SIZE_T size =
            static_cast<SIZE_T>(std::min<ULONGLONG>(GlobalSize(medium.hGlobal), sizes[i]));
        const std::filesystem::path path = std::filesystem::path(folder) / names[i];
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (bytes) out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
        GlobalUnlock(medium.hGlobal);
        ReleaseStgMedium(&medium);
        if (!out) return {};
        paths.push_back(path.wstring());
    }
    return paths;
}

}  // namespace winui
