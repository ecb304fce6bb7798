#pragma once
// What Tab offers in the shell, from the command table: command names, a command's options,
// calculator names from the listings the session has kept (never the line), PC paths.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "session/Entry.h"

struct Completion {
    std::size_t start = 0;                // where the word being completed starts in the line
    std::vector<std::string> candidates;  // sorted; a folder's ends in "/"
};

using KeptListing =
    std::function<std::optional<kalix::session::Listing>(const kalix::session::Folder& folder)>;

Completion CompleteWord(const std::string& beforeCursor, const kalix::session::Folder& current,
                        const KeptListing& kept);
