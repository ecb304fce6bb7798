// What Tab offers in the shell, and how a typed line splits into words: from the command table,
// the listings a session keeps (a folder not kept offers nothing: Tab never uses the line) and
// the PC's folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "cli/LineWords.h"
#include "cli/Options.h"
#include "cli/ShellCompletion.h"

namespace {

namespace fs = std::filesystem;
using kalix::session::Entry;
using kalix::session::EntryKind;
using kalix::session::Folder;
using kalix::session::Listing;

// Uses one name for both text fields and leaves both numbers at 0, so a test entry differs from
// another only by name and kind.
Entry Named(const std::string& name, EntryKind kind) {
    return {name, name, kind, 0, 0};
}

}  // namespace

TEST(ShellCompletion, OffersWhatThePlaceTakes) {
    // mkdtemp overwrites the X's in place, so the template has to be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/tethra-complete-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const fs::path pc = name;
    fs::create_directories(pc / "saves");
    std::ofstream(pc / "steps.txt") << "ls\n";
    // A dot file is offered only once the typed word itself has the dot: completing the bare
    // folder leaves this one out, while "/.h" finds it.
    std::ofstream(pc / ".hidden") << "";
    // Each key is a folder's path from the root, one name per level, so {} is the root.
    // GAMES/CHESS has no key on purpose.
    const std::map<Folder, Listing> kept = {
        {{}, {Named("GAMES", EntryKind::Directory), Named("Notes", EntryKind::String)}},
        {{"GAMES"},
         {Named("Tetris", EntryKind::Program), Named("Tiles", EntryKind::String),
          Named("My Game", EntryKind::Program)}},
    };
    // nullopt means the folder was never listed, which differs from a listing with no entries. The
    // case "ls GAMES/CHESS/" ends here and must offer nothing.
    const auto keptListing = [&](const Folder& folder) -> std::optional<Listing> {
        const auto it = kept.find(folder);
        if (it == kept.end()) return std::nullopt;
        return it->second;
    };
    const std::string p = pc.string();
    // The offers are compared as whole vectors, so their order counts as well as their content.
    const struct {
        std::string line;
        Folder current;
        std::vector<std::string> offered;
    } cases[] = {
        {"l", {}, {"lcd", "lls", "lpwd", "ls"}},
        {"sh", {}, {}},  // no shell inside the shell
        {"help m", {}, {"mem", "mkdir", "mount", "mv"}},
        {"ls ", {}, {"GAMES/", "Notes"}},
        {"cd G", {}, {"GAMES/"}},
        {"get GAMES/T", {}, {"GAMES/Tetris", "GAMES/Tiles"}},
        {"get T", {"GAMES"}, {"Tetris", "Tiles"}},
        {"get ../N", {"GAMES"}, {"../Notes"}},
        {"rm My", {"GAMES"}, {"My\\ Game"}},
        {"ls GAMES/CHESS/", {}, {}},  // not listed yet: nothing, and no line
        {"get -", {}, {"--json", "--no-clobber", "--verify", "-d", "-n", "-o", "-r"}},
        {"put --r", {}, {"--replace"}},
        {"get Notes -d " + p + "/s", {}, {p + "/saves/", p + "/steps.txt"}},
        {"put " + p + "/", {}, {p + "/saves/", p + "/steps.txt"}},
        {"put " + p + "/.h", {}, {p + "/.hidden"}},
        {"put x -d G", {}, {"GAMES/"}},
        {"lcd " + p + "/sa", {}, {p + "/saves/"}},
        {"backup GAMES " + p + "/sa", {}, {p + "/saves/"}},
        {"mv Notes ", {}, {}},  // the new name is free
        {"frobnicate ", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Completion got = CompleteWord(c.line, c.current, keptListing);
        EXPECT_EQ(got.candidates, c.offered);
        // The word to complete begins after the last blank: for "get GAMES/T" the blank is at 3
        // and start is 4, so a candidate replaces the whole word and must repeat "GAMES/". For "ls
        // " start is 3, the line's end. This simple search holds because no case has a quoted or
        // escaped blank in its line.
        const std::size_t blank = c.line.rfind(' ');
        EXPECT_EQ(got.start, blank == std::string::npos ? 0 : blank + 1);
    }
    fs::remove_all(pc);
}

// Blanks alone give no word, but an empty pair of quotes gives an empty one. The last check needs
// QuotedWord to protect the blank, both kinds of quote and the backslash, since SplitLine gives
// each a meaning.
TEST(LineWords, SplitAsAShellDoes) {
    const struct {
        std::string line;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"ls", {"ls"}},
        {"  get  Notes\t-d /tmp  ", {"get", "Notes", "-d", "/tmp"}},
        {"put 'my file' \"two words\"", {"put", "my file", "two words"}},
        {"put my\\ file", {"put", "my file"}},
        {"mv A ''", {"mv", "A", ""}},
        {"put \"say \\\"hi\\\"\"", {"put", "say \"hi\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitLine(c.line), c.words);
    }
    // A quote left open is an error, not a word that runs to the line's end.
    EXPECT_THROW(SplitLine("get 'Notes"), UsageError);
    // A word offered by Tab stays one word when split again.
    EXPECT_EQ(SplitLine("rm " + QuotedWord("My Game's \"best\"\\")),
              (std::vector<std::string>{"rm", "My Game's \"best\"\\"}));
}
