#pragma once
// A program run to its end with its standard output and error captured, and the moment each
// line of standard error arrived.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct RunResult {
    using Clock = std::chrono::steady_clock;
    struct Line {
        Clock::time_point at;
        std::string text;
    };
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out, err;
    std::vector<Line> errLines;
    Clock::time_point firstOut{};  // when standard output brought its first byte
};

// Runs argv[0] (a path) in the given folder; gives up and kills it after the time-out.
RunResult RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                     std::chrono::seconds timeout = std::chrono::seconds(120));

// A program left running while the test drives it; killed when the test ends without closing it.
class Background {
  public:
    explicit Background(const std::vector<std::string>& argv);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    // Whether it exited within the time given.
    bool Ended(std::chrono::seconds within);

  private:
    pid_t pid_ = -1;
};

// Waits until `done` holds; false after the time-out.
bool Eventually(const std::function<bool()>& done,
                std::chrono::seconds within = std::chrono::seconds(60));
