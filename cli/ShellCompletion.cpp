/*
 * Finds what may stand at the cursor of a half-typed line. CompleteWord splits the text before the
 * cursor; the first word is matched against command names, a later one against the command's row,
 * where KindOf tells what sort of word is due. The matching Add function then appends to one
 * shared list, sorted at the end. Calculator names come only from the listing callback, so a
 * folder it has no listing for offers nothing.
 */
#include "cli/ShellCompletion.h"

#include <algorithm>
#include <filesystem>

#include "cli/CommandTable.h"
#include "cli/DirectoryPath.h"
#include "cli/LineWords.h"

namespace {

namespace fs = std::filesystem;
namespace session = kalix::session;

// The tool's own table is searched first and so wins over a session command of the same name. An
// unknown name gives null, and CompleteWord then offers nothing.
const Command* CommandNamed(const std::string& name) {
    for (const auto& table : {Commands(), SessionCommands()})
        for (const Command& command : table)
            if (name == command.name) return &command;
    return nullptr;
}

// An empty word matches every name. "shell" is left out because RunShell refuses to start inside a
// session.
void AddCommandNames(const std::string& typed, std::vector<std::string>& out) {
    for (const auto& table : {Commands(), SessionCommands()})
        for (const Command& command : table)
            if (std::string_view(command.name).starts_with(typed) &&
                std::string_view(command.name) != "shell")
                out.push_back(command.name);
}

// "GAMES/Te" -> "GAMES/" and "Te".
std::pair<std::string, std::string> SplitTyped(const std::string& typed) {
    // The slash stays with the first part, so that first part plus a name rebuilds the whole word:
    // "GAMES/" gives "GAMES/" and "", which matches all of the folder.
    const std::size_t cut = typed.rfind('/');
    if (cut == std::string::npos) return {"", typed};
    return {typed.substr(0, cut + 1), typed.substr(cut + 1)};
}

void AddCalculatorNames(const std::string& typed, const session::Folder& current,
                        const KeptListing& kept, std::vector<std::string>& out) {
    const auto [dirPart, namePart] = SplitTyped(typed);
    std::optional<session::Listing> listing;
    try {
        listing = kept(FolderOf(current, dirPart));
    } catch (const std::exception&) {
        return;  // a name the calculator cannot hold: nothing to offer
    }
    if (!listing) return;
    for (const session::Entry& entry : *listing)
        if (entry.displayName.starts_with(namePart))
            out.push_back(QuotedWord(dirPart + entry.displayName) +
                          (entry.IsDirectory() ? "/" : ""));
}

void AddPcPaths(const std::string& typed, std::vector<std::string>& out) {
    const auto [dirPart, namePart] = SplitTyped(typed);
    // With an error code, a folder that is missing or cannot be read ends the loop instead of
    // throwing into the line editor.
    std::error_code error;
    for (fs::directory_iterator it(dirPart.empty() ? fs::path(".") : fs::path(dirPart), error), end;
         !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Hidden files only when asked for, as shells do.
        if (!name.starts_with(namePart) || (name.starts_with('.') && !namePart.starts_with('.')))
            continue;
        // Kept apart from `error`, which would end the loop: an entry whose type cannot be read is
        // still offered, without a slash.
        std::error_code notFolder;
        out.push_back(QuotedWord(dirPart + name) + (it->is_directory(notFolder) ? "/" : ""));
    }
}

// What the word at `index` of a command's words is: an option's value takes the option's kind,
// a plain word its place's letter in the row.
char KindOf(const Command& command, const std::vector<std::string>& words) {
    std::size_t plain = 0;
    // Stops before the last word, the one being completed. For "get -d out A" the option skips
    // "out", so `plain` is still 0 at "A".
    for (std::size_t i = 1; i + 1 < words.size(); ++i) {
        const CommandOption* option = command.FindOption(words[i]);
        if (option && option->takes) {
            if (i + 2 == words.size()) return option->value;
            ++i;  // its value
        } else if (!option) {
            ++plain;
        }
    }
    const std::string_view letters = command.words;
    if (letters.empty()) return 0;
    // The last letter serves all further words: with two letters, a third plain word has `plain` 2
    // and takes letter 1.
    return letters[std::min(plain, letters.size() - 1)];
}

}  // namespace

Completion CompleteWord(const std::string& beforeCursor, const session::Folder& current,
                        const KeptListing& kept) {
    const PartialLine line = SplitPartialLine(beforeCursor);
    Completion c;
    c.start = line.lastStart;
    const std::string& typed = line.words.back();
    if (line.words.size() == 1) {
        AddCommandNames(typed, c.candidates);
    } else if (const Command* command = CommandNamed(line.words.front())) {
        const char kind = KindOf(*command, line.words);
        // At least two words are here, so the index holds; with exactly two it is the command's
        // name.
        const CommandOption* before = command->FindOption(line.words[line.words.size() - 2]);
        // After an option that takes a value, a word starting with a dash is that value, not
        // another option.
        if (typed.starts_with('-') && !(before && before->takes)) {
            for (const CommandOption& option : command->options)
                for (const char* name : {option.name, option.alias})
                    if (name && std::string_view(name).starts_with(typed))
                        c.candidates.push_back(name);
        } else if (kind == 'c') {
            AddCalculatorNames(typed, current, kept, c.candidates);
        } else if (kind == 'p') {
            AddPcPaths(typed, c.candidates);
        } else if (kind == 'k') {
            AddCommandNames(typed, c.candidates);
        }
    }
    std::sort(c.candidates.begin(), c.candidates.end());
    return c;
}
