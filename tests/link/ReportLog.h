#pragma once
// What a transfer reported, kept in order for the tests to read.
#include <string>
#include <vector>

#include "link/Blocks.h"

struct Reported {
    std::string text;
    int kind, position, total;
};

inline kalix::TProgressEvent RecordInto(std::vector<Reported>& log) {
    return [&log](const std::string& text, int kind, int position, int total) {
        log.push_back({text, kind, position, total});
    };
}

// The texts of the reports of one kind, in order.
inline std::vector<std::string> TextsOf(const std::vector<Reported>& log, int kind) {
    std::vector<std::string> texts;
    for (const Reported& r : log)
        if (r.kind == kind) texts.push_back(r.text);
    return texts;
}
