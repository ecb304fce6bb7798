/*
 * Turns a typed line into words and a word back into typed text. One scanner, Split, serves both
 * readers: SplitLine refuses an open quote and drops the empty word after a trailing blank, while
 * SplitPartialLine keeps both for completion.
 */
#include "cli/LineWords.h"

#include "cli/Options.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Splits the line; `open` tells whether it ended inside a quote.
PartialLine Split(const std::string& line, bool& open) {
    PartialLine split;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Taken before quotes are looked at, so lastStart points at an opening quote and "" counts
        // as a word, though an empty one.
        if (!inWord && !IsBlank(c)) {
            inWord = true;
            split.lastStart = i;
        }
        if (quote) {
            if (c == quote)
                quote = 0;
            else if (c == '\\' && quote == '"' && i + 1 < line.size())
                word += line[++i];
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '\\') {
            if (i + 1 < line.size()) word += line[++i];
        } else if (IsBlank(c)) {
            if (inWord) split.words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
        }
    }
    open = quote != 0;
    if (inWord) {
        split.words.push_back(word);
    } else {
        split.words.emplace_back();
        // After "get " the cursor's word is empty and starts at 4, the line's end.
        split.lastStart = line.size();
    }
    return split;
}

}  // namespace

std::vector<std::string> SplitLine(const std::string& line) {
    bool open = false;
    PartialLine split = Split(line, open);
    if (open) throw UsageError("A quote is not closed");
    // A typed "" at the end stays: its lastStart is at its quote, before the line's end.
    if (split.words.back().empty() && split.lastStart == line.size()) split.words.pop_back();
    return split.words;
}

PartialLine SplitPartialLine(const std::string& beforeCursor) {
    bool open = false;
    return Split(beforeCursor, open);
}

std::string QuotedWord(const std::string& word) {
    std::string quoted;
    for (const char c : word) {
        if (IsBlank(c) || c == '\'' || c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted;
}
