#pragma once
// A program run to its end with its standard output and error captured, and the moment each
// line of standard error arrived.
#include <chrono>
#include <filesystem>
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
