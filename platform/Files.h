#pragma once
// The PC files a transfer reads and writes. Every failure raises FileError with the step that
// failed and the system's error code, so the caller can word it.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace platform {

class FileError : public std::runtime_error {
  public:
    enum class Step { Open, Read, Write, Replace };
    FileError(Step step, int code);
    // A failure of the file's kind or state rather than of a system call: `code` is the
    // nearest system error code, `reason` says what is wrong in words.
    FileError(Step step, int code, std::string reason);
    Step FailedStep() const { return step_; }
    int Code() const { return code_; }  // errno
    // The reason given, else the system's words for the code.
    const std::string& Reason() const { return reason_; }

  private:
    Step step_;
    int code_;
    std::string reason_;
};

// The system's own words for an error code (errno, or the Win32 error code).
std::string SystemErrorWords(int code);

// An open descriptor of a file, closed when it goes.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }
    int Get() const { return fd_; }
    // Closes it now, once; returns close()'s result (0 when it was closed already).
    int Close();

  private:
    int fd_;
};

// When a file was last written and how long it was then: a change of either while it is read
// means the bytes read may mix two versions.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modified = 0;  // in the system's own units
    bool operator==(const FileStamp&) const = default;
};

// A regular file open for reading. Anything else (a FIFO, a device, a folder) is refused as it
// opens, without waiting for a writer: its reads could wait for ever or never end.
class InputFile {
  public:
    static InputFile Open(const std::string& path);
    std::int64_t Size() const;
    FileStamp Stamp() const;
    // Reads n bytes, fewer only where the file ends; returns how many.
    std::size_t Read(char* data, std::size_t n);

  private:
    explicit InputFile(int fd) : fd_(fd) {}
    FileDescriptor fd_;
};

// A file's bytes as they were at one moment, read whole at once (what a calculator stores is
// small), or the failure of that read, raised when the bytes are asked for: the file is read
// when an operation begins, so that it sends that version or nothing, however the file changes
// while the bytes cross the line.
class FileSnapshot {
  public:
    // Larger files are refused: no calculator stores them.
    static constexpr std::int64_t kMaxBytes = 16 * 1024 * 1024;
    // Never raises: a failure is kept for Bytes.
    static FileSnapshot Take(const std::string& path);
    // Bytes read already (from a confined folder), or the failure of that read.
    static FileSnapshot Of(std::string bytes);
    static FileSnapshot Failed(std::exception_ptr failure);
    // The bytes, or the FileError of the read that failed; a file that changed while it was
    // read failed so.
    const std::string& Bytes() const;
    bool Ok() const { return !failure_; }

  private:
    std::string bytes_;
    std::exception_ptr failure_;
};

class ConfinedFolder;

// A new file written beside its destination that takes the destination's place only on
// Commit: no partial file is ever seen under the name. Not committed, it is removed when it
// goes. Only a regular file is ever replaced: a symbolic link under the name is refused (a
// caller that means to write through one names what it leads to), and a FIFO or a character
// device (/dev/null, also at the end of a link: /dev/stdout) takes the bytes itself on Commit,
// as cp writes into it; a block device, a socket or a folder is refused.
// The part file is made, and renamed over the destination, inside the folder held open when
// it was made: a folder swapped for a link meanwhile is never written through. Its name
// (kPartPrefix and a few random letters) is short whatever the destination's length, and no
// file a user makes has it.
class ReplacementFile {
  public:
    static constexpr char kPartPrefix[] = ".tethra-part-";
    // The file gets the mode of the destination it replaces, or else the one a new file gets
    // from the user's umask. A destination that is a folder fails as Open with EISDIR. Part
    // files that an earlier run left in the folder (it was killed) go first.
    static ReplacementFile Create(const std::string& destination);
    ReplacementFile(ReplacementFile&& other) noexcept;
    ReplacementFile& operator=(ReplacementFile&&) = delete;
    ~ReplacementFile();

    void Write(const char* data, std::size_t n);
    // Closes the file (a failure there is a Write failure: the data may not have reached the
    // disk) and renames it over the destination; a destination that is no longer a regular
    // file or nothing is left as it is, and the commit fails. A FIFO or device gets the bytes
    // now; a FIFO that no program reads fails at once rather than waiting for one.
    void Commit();
    // What makes another part file for the same destination, in the same held folder, for a
    // transfer that must begin again once this file is gone.
    std::function<ReplacementFile()> Remaker() const;

  private:
    friend class ConfinedFolder;
    // The destination `name` inside the open folder `folder` (a confined folder's, or the
    // destination's own parent); never a FIFO or a device.
    static ReplacementFile CreateIn(FileDescriptor folder, const std::string& name);
    ReplacementFile(int fd, FileDescriptor folder, std::string partName, std::string destination,
                    bool direct = false)
        : fd_(fd),
          folder_(std::move(folder)),
          partName_(std::move(partName)),
          destination_(std::move(destination)),
          direct_(direct) {}
    FileDescriptor fd_;
    FileDescriptor folder_;  // where the part file lies (-1 where names are whole paths)
    std::string partName_;   // in folder_; empty once committed, or for a FIFO or device
    std::string destination_;
    bool direct_;       // a FIFO or device: it gets the bytes on Commit
    std::string held_;  // those bytes
};

// Removes the part files that runs of this program left in `folder` when they were killed
// (ReplacementFile's, regular files that no running transfer holds). Nothing else there is
// touched, whatever its name.
void RemoveStalePartFiles(const std::string& folder);

// Where a name leads: a path that names a symbolic link gives what it leads to, through every
// link, else the path itself (also when nothing is there). A link that leads nowhere fails as
// Open (ENOENT), as cp refuses to write through one.
std::string ResolveLinks(const std::string& path);

}  // namespace platform
