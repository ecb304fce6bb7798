#pragma once
// The lines of a batch file ("-": standard input), read so that a signal ends the wait for the
// next one whatever thread it reaches (a batch may be a FIFO or a terminal that nobody writes
// to), and so that a file without line ends (/dev/zero) is refused rather than read for ever.
#include <cstddef>
#include <memory>
#include <string>

class BatchLines {
  public:
    // No command is this long.
    static constexpr std::size_t kMaxLine = 64 * 1024;
    enum class Got { Line, End, TooLong, Interrupted, Failed };

    explicit BatchLines(const std::string& file);
    ~BatchLines();
    BatchLines(const BatchLines&) = delete;
    BatchLines& operator=(const BatchLines&) = delete;

    bool Opened() const;
    Got Next(std::string& line);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
