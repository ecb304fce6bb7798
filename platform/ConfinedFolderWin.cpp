// A confined folder on Windows: each name on the way is looked at before it is used, and a
// reparse point (a link or a junction) is never passed through or opened as what it names.
#include <algorithm>

#include "platform/Cancel.h"
#include "platform/ConfinedFolder.h"
#include "platform/Files.h"
#include "platform/WinCall.h"

namespace platform {

struct ConfinedFolder::Root {
    std::wstring path;  // with its closing separator
};

namespace {

using Step = FileError::Step;

// The default argument is evaluated at the call, so a Fail without a code must directly follow the
// system call that failed.
[[noreturn]] void Fail(Step step, DWORD code = ::GetLastError()) {
    throw FileError(step, static_cast<int>(code));
}

void CheckName(const std::string& name) {
    // The length 4 makes the closing NUL one of the refused characters; without it the literal
    // would end before it. A separator or colon would let one name stand for several, or for a
    // drive or stream.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos)
        Fail(Step::Open, ERROR_INVALID_NAME);
}

EntryKind Look(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return EntryKind::Missing;
        Fail(Step::Open, code);
    }
    // Tested before the folder bit because a junction carries both, and would otherwise pass for a
    // real folder.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::Device;
    return EntryKind::File;
}

// The path of names[0..count) below the root, every name before the last a real folder.
std::wstring Below(const std::wstring& root, const std::vector<std::string>& names,
                   std::size_t count) {
    std::wstring path = root;
    for (std::size_t i = 0; i < count; ++i) {
        CheckName(names[i]);
        path += Widen(names[i]);
        if (i + 1 < count) {
            if (Look(path) != EntryKind::Folder) Fail(Step::Open, ERROR_PATH_NOT_FOUND);
            path += L'\\';
        }
    }
    return path;
}

}  // namespace

ConfinedFolder::ConfinedFolder(const std::string& path) {
    std::wstring wide = Widen(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) Fail(Step::Open);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) Fail(Step::Open, ERROR_DIRECTORY);
    // Below and Walk append the first name directly to this path, so it must end in a separator.
    if (!wide.empty() && wide.back() != L'\\' && wide.back() != L'/') wide += L'\\';
    root_ = std::make_unique<Root>(Root{std::move(wide)});
}

// Defined here, where Root is complete, as the unique_ptr needs in order to delete it.
ConfinedFolder::~ConfinedFolder() = default;

WalkEnd ConfinedFolder::Walk(const std::vector<std::string>& names) const {
    // Every name is checked first, since the walk may stop early and would then never reach a bad
    // name further on.
    for (const std::string& name : names) CheckName(name);
    std::wstring path = root_->path;
    for (std::size_t i = 0; i < names.size(); ++i) {
        path += Widen(names[i]);
        const EntryKind kind = Look(path);
        // The depth is the index of the name where the walk stopped: {"a", "b", "c"} with b
        // missing gives {1, Missing}. Only a walk that reached the last name has depth + 1 equal
        // to names.size().
        if (kind != EntryKind::Folder || i + 1 == names.size()) return {i, kind};
        path += L'\\';
    }
    return {0, EntryKind::Folder};
}

ConfinedFolder::ReadResult ConfinedFolder::Read(
    const std::vector<std::string>& names, std::int64_t limit,
    const std::function<void(std::string_view)>& take) const {
    if (names.empty()) Fail(Step::Open, ERROR_DIRECTORY);
    const std::wstring path = Below(root_->path, names, names.size());
    if (Look(path) != EntryKind::File) Fail(Step::Open, ERROR_INVALID_NAME);
    // Sharing only reads keeps others from opening the file to write or delete it meanwhile.
    // Should the name have become a link since Look, the flag opens the link itself, not its
    // target.
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail(Step::Open);
    // From here `file` owns the handle and closes it on every way out, also when `take` throws;
    // `h` is only borrowed.
    FileDescriptor file(FromHandle(h));
    if (::GetFileType(h) != FILE_TYPE_DISK) Fail(Step::Open, ERROR_INVALID_NAME);

    ReadResult result;
    char buffer[65536];
    for (;;) {
        ThrowIfCancelled();
        // One byte past the limit is asked for, to tell a full file from a longer one. With limit
        // 10, a file of 12 yields 11 bytes, of which 10 are passed on and `more` is set; a file of
        // 10 yields 10, then 0, and `more` stays false.
        const std::int64_t room = limit - result.bytes + 1;
        const auto want = static_cast<DWORD>(std::min<std::int64_t>(room, sizeof buffer));
        DWORD r = 0;
        if (!::ReadFile(h, buffer, want, &r, nullptr)) Fail(Step::Read);
        if (r == 0) return result;
        auto got = static_cast<std::int64_t>(r);
        if (result.bytes + got > limit) {
            got = limit - result.bytes;
            result.more = true;
        }
        // Nothing is left to pass on when the limit fell exactly at the end of the previous piece
        // and this read found only the extra byte.
        if (got > 0) take(std::string_view(buffer, static_cast<std::size_t>(got)));
        result.bytes += got;
        if (result.more) return result;
    }
}

std::vector<FolderEntry> ConfinedFolder::List(const std::vector<std::string>& names) const {
    std::wstring path = Below(root_->path, names, names.size());
    if (!names.empty()) {
        if (Look(path) != EntryKind::Folder) Fail(Step::Open, ERROR_DIRECTORY);
        path += L'\\';
    }
    WIN32_FIND_DATAW found{};
    const HANDLE h = ::FindFirstFileW((path + L"*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) Fail(Step::Read);
    std::vector<FolderEntry> entries;
    do {
        const std::wstring name = found.cFileName;
        // In a do-while, continue still evaluates the condition, so the search moves on to the
        // next entry.
        if (name == L"." || name == L"..") continue;
        FolderEntry entry{Narrow(name), EntryKind::File, 0};
        // The same order as in Look: the link bit decides before the folder bit. Links and folders
        // keep size 0; a file's size is joined from two halves, so high 1 and low 5 give
        // 4294967301.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            entry.kind = EntryKind::Link;
        else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            entry.kind = EntryKind::Folder;
        else
            entry.size =
                (static_cast<std::int64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        entries.push_back(std::move(entry));
    } while (::FindNextFileW(h, &found));
    ::FindClose(h);
    return entries;
}

ReplacementFile ConfinedFolder::Replace(const std::vector<std::string>& names) const {
    if (names.empty()) Fail(Step::Open, ERROR_DIRECTORY);
    const std::wstring path = Below(root_->path, names, names.size());
    const EntryKind kind = Look(path);
    // A missing name is fine, as the file is then new; links, folders and devices are refused.
    if (kind != EntryKind::Missing && kind != EntryKind::File) Fail(Step::Open, ERROR_INVALID_NAME);
    return ReplacementFile::Create(Narrow(path));
}

// Windows folders ignore case, and take names of 255 UTF-16 units, more than the bytes kept.
NameRules ConfinedFolder::RulesOf(const std::vector<std::string>& names) const {
    // Called only for its checks: it raises on a malformed name or when a name before the last is
    // no real folder.
    Below(root_->path, names, names.size());
    return {true, 255};
}

void ConfinedFolder::MakeFolders(const std::vector<std::string>& names) const {
    std::wstring path = root_->path;
    for (const std::string& name : names) {
        CheckName(name);
        path += Widen(name);
        // The same error comes back whether a folder, a file or a link holds the name, so it is
        // let through here and the Look below decides. Folders made before a failure stay.
        if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            Fail(Step::Write);
        if (Look(path) != EntryKind::Folder) Fail(Step::Write, ERROR_DIRECTORY);
        path += L'\\';
    }
}

bool ConfinedFolder::RemoveFile(const std::vector<std::string>& names) const {
    if (names.empty()) return false;
    // Walk reports a missing folder on the way as a result, where Below would raise; so that case
    // returns false, while a malformed name still raises.
    const WalkEnd end = Walk(names);
    // Both tests are needed: for {"a", "b"} where a is a file, the walk ends with {0, File}, the
    // right kind but at the wrong depth.
    if (end.depth + 1 != names.size() || end.kind != EntryKind::File) return false;
    return ::DeleteFileW(Below(root_->path, names, names.size()).c_str()) != 0;
}

bool ConfinedFolder::RemoveEmptyFolder(const std::vector<std::string>& names) const {
    if (names.empty()) return false;
    const WalkEnd end = Walk(names);
    if (end.depth + 1 != names.size() || end.kind != EntryKind::Folder) return false;
    // The system refuses to remove a folder that still holds anything, which comes back as false.
    return ::RemoveDirectoryW(Below(root_->path, names, names.size()).c_str()) != 0;
}

}  // namespace platform
