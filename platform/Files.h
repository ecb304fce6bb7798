#pragma once
// The PC files a transfer reads and writes. Every failure raises FileError with the step that
// failed and the system's error code, so the caller can word it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

class FileError : public std::runtime_error {
  public:
    enum class Step { Open, Read, Write, Replace };
    FileError(Step step, int code);
    Step FailedStep() const { return step_; }
    int Code() const { return code_; }  // errno

  private:
    Step step_;
    int code_;
};

// The system's own words for an error code (errno, or the Win32 error code).
std::string SystemErrorWords(int code);

// An open descriptor of a file, closed when it goes.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }
    int Get() const { return fd_; }
    // Closes it now, once; returns close()'s result (0 when it was closed already).
    int Close();

  private:
    int fd_;
};

// A file open for reading.
class InputFile {
  public:
    static InputFile Open(const std::string& path);
    std::int64_t Size() const;
    // Reads n bytes, fewer only where the file ends; returns how many.
    std::size_t Read(char* data, std::size_t n);

  private:
    explicit InputFile(int fd) : fd_(fd) {}
    FileDescriptor fd_;
};

// A new file written beside its destination that takes the destination's place only on
// Commit: no partial file is ever seen under the name, and a link planted under the name is
// replaced, never followed. Not committed, it is removed when it goes.
class ReplacementFile {
  public:
    // The file gets the mode of the destination it replaces, or else the one a new file gets
    // from the user's umask. A destination that is a folder fails as Open with EISDIR.
    static ReplacementFile Create(const std::string& destination);
    ~ReplacementFile();

    void Write(const char* data, std::size_t n);
    // Closes the file (a failure there is a Write failure: the data may not have reached the
    // disk) and renames it over the destination.
    void Commit();

  private:
    ReplacementFile(int fd, std::string partPath, std::string destination)
        : fd_(fd), partPath_(std::move(partPath)), destination_(std::move(destination)) {}
    FileDescriptor fd_;
    std::string partPath_;  // empty once committed
    std::string destination_;
};

}  // namespace platform
