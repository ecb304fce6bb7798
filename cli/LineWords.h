#pragma once
// A line of a batch or the shell as words, as a shell splits them: blanks between words,
// '...' and "..." keep blanks, a backslash keeps the next character.
#include <cstddef>
#include <string>
#include <vector>

// Raises UsageError for a quote left open.
std::vector<std::string> SplitLine(const std::string& line);

// The words of a line being typed, up to the cursor: the last is the word the cursor stands
// in ("" after a blank), which starts at `lastStart` in the line.
struct PartialLine {
    std::vector<std::string> words;
    std::size_t lastStart = 0;
};
PartialLine SplitPartialLine(const std::string& beforeCursor);

// A word as typed so that it stays one word: blanks, quotes and backslashes escaped.
std::string QuotedWord(const std::string& word);
