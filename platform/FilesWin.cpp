// PC files over Win32 handles; a received file takes its name with MoveFileEx.
#include <atomic>
#include <utility>

#include "platform/Files.h"
#include "platform/WinCall.h"

namespace platform {
namespace {

using Step = FileError::Step;

[[noreturn]] void Fail(Step step) {
    throw FileError(step, static_cast<int>(::GetLastError()));
}

HANDLE Handle(const FileDescriptor& fd) {
    return ToHandle(fd.Get());
}

// A name beside the destination that no other transfer of this process or another uses, as
// short whatever the destination's length.
std::string PartName(const std::string& destination) {
    static std::atomic<unsigned> counter{0};
    const std::size_t cut = destination.find_last_of("\\/");
    const std::string folder = cut == std::string::npos ? "" : destination.substr(0, cut + 1);
    return folder + ReplacementFile::kPartPrefix + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(counter++);
}

}  // namespace

std::string SystemErrorWords(int code) {
    return SystemMessage(static_cast<DWORD>(code));
}

int FileDescriptor::Close() {
    if (fd_ < 0) return 0;
    return ::CloseHandle(ToHandle(std::exchange(fd_, -1))) ? 0 : -1;
}

InputFile InputFile::Open(const std::string& path) {
    const HANDLE h = ::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Fail(Step::Open);
    InputFile file(FromHandle(h));
    // A pipe or a console device could keep a read waiting for ever.
    if (::GetFileType(h) != FILE_TYPE_DISK)
        throw FileError(Step::Open, ERROR_INVALID_FUNCTION, "it is not a file that can be sent");
    return file;
}

std::int64_t InputFile::Size() const {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(Handle(fd_), &size)) Fail(Step::Read);
    return size.QuadPart;
}

FileStamp InputFile::Stamp() const {
    FILETIME written{};
    if (!::GetFileTime(Handle(fd_), nullptr, nullptr, &written)) Fail(Step::Read);
    return {Size(), (static_cast<std::int64_t>(written.dwHighDateTime) << 32) |
                        static_cast<std::int64_t>(written.dwLowDateTime)};
}

// Windows programs rarely meet links under a file's name; MoveFileEx replaces one, never
// writing through it.
std::string ResolveLinks(const std::string& path) {
    return path;
}

// A part file here is named after its process; one left by a run that died stays until the
// user removes it.
void RemoveStalePartFiles(const std::string&) {}

std::size_t InputFile::Read(char* data, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        DWORD r = 0;
        if (!::ReadFile(Handle(fd_), data + got, static_cast<DWORD>(n - got), &r, nullptr))
            Fail(Step::Read);
        if (r == 0) break;
        got += r;
    }
    return got;
}

ReplacementFile ReplacementFile::Create(const std::string& destination) {
    const DWORD attributes = ::GetFileAttributesW(Widen(destination).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        throw FileError(Step::Open, ERROR_ACCESS_DENIED);  // what opening a folder gives
    for (;;) {
        std::string part = PartName(destination);
        // CREATE_NEW: never a file someone else prepared under the name.
        const HANDLE h = ::CreateFileW(Widen(part).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return ReplacementFile(FromHandle(h), FileDescriptor(-1), std::move(part), destination);
        if (::GetLastError() != ERROR_FILE_EXISTS) Fail(Step::Open);
    }
}

std::function<ReplacementFile()> ReplacementFile::Remaker() const {
    return [destination = destination_] { return Create(destination); };
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      folder_(std::move(other.folder_)),
      partName_(std::exchange(other.partName_, {})),
      destination_(std::move(other.destination_)),
      direct_(other.direct_),
      held_(std::move(other.held_)) {}

ReplacementFile::~ReplacementFile() {
    fd_.Close();
    // Only what this transfer wrote goes; an earlier file of the name stays as it was.
    if (!partName_.empty()) ::DeleteFileW(Widen(partName_).c_str());
}

void ReplacementFile::Write(const char* data, std::size_t n) {
    while (n > 0) {
        DWORD w = 0;
        if (!::WriteFile(Handle(fd_), data, static_cast<DWORD>(n), &w, nullptr)) Fail(Step::Write);
        data += w;
        n -= w;
    }
}

void ReplacementFile::Commit() {
    if (fd_.Close() != 0) Fail(Step::Write);
    // A link under the name is replaced itself, never followed.
    if (!::MoveFileExW(Widen(partName_).c_str(), Widen(destination_).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        Fail(Step::Replace);
    partName_.clear();
}

}  // namespace platform
