// Command texts carried out step by step on the calculator's tree, as the calculator runs them:
// a step that fails leaves the steps before it done.
#include <gtest/gtest.h>

#include "sim/Tree.h"

namespace {

sim::Entry Object(std::string name, std::string content) {
    return sim::Entry{std::move(name), false, sim::kProgramType, std::move(content), {}};
}

sim::Entry Dir(std::string name, std::vector<sim::Entry> children = {}) {
    return sim::Entry{std::move(name), true, sim::kDirectoryType, {}, std::move(children)};
}

// HOME in list order: Prog, Keep, GAMES (holding Tetris), EMPTY.
sim::Tree Fixture() {
    return sim::Tree(Dir("HOME", {Object("Prog", "program bytes"), Object("Keep", "kept bytes"),
                                  Dir("GAMES", {Object("Tetris", "blocks")}), Dir("EMPTY")}));
}

// Every entry as "DIR/NAME", depth first in list order.
void Collect(const sim::Entry& dir, const std::string& prefix, std::vector<std::string>& out) {
    for (const sim::Entry& e : dir.children) {
        out.push_back(prefix + e.name);
        if (e.isDirectory) Collect(e, prefix + e.name + "/", out);
    }
}
std::vector<std::string> Paths(const sim::Tree& tree) {
    std::vector<std::string> out;
    Collect(*tree.Directory({}), "", out);
    return out;
}

const std::string kCleanUp =
    "' MEM DROP DUP RCL SWAP DUP PURGE SWAP # 100002h LIBEVAL 26 + # 100003h LIBEVAL NEWOB SWAP "
    "STO";
std::string Rename(const std::string& from, const std::string& to) {
    return "'" + from + "' DUP RCL SWAP PURGE'" + to + "' STO";
}
std::string Delete(const std::string& name) {
    return "'" + name + "' IFERR PURGE THEN PGDIR END";
}

using Names = std::vector<std::string>;
const Names kUntouched = {"Prog", "Keep", "GAMES", "GAMES/Tetris", "EMPTY"};

struct Case {
    std::string text;
    Names after;
    std::string error;  // empty: every step went through
};

TEST(CommandLine, EachStepHappensUntilOneFails) {
    const Case cases[] = {
        // A rename recalls, purges the old name, then stores: the new name goes in front.
        {Rename("Prog", "Renamed"), {"Renamed", "Keep", "GAMES", "GAMES/Tetris", "EMPTY"}, ""},
        // Onto an existing object: it is replaced where it stands.
        {Rename("Keep", "Prog"), {"Prog", "GAMES", "GAMES/Tetris", "EMPTY"}, ""},
        // A name the calculator cannot store under: purged, never stored, the object is lost.
        {Rename("Prog", "1st"),
         {"Keep", "GAMES", "GAMES/Tetris", "EMPTY"},
         "STO Error: Bad Argument Type"},
        {Rename("Prog", "a b"),
         {"Keep", "GAMES", "GAMES/Tetris", "EMPTY"},
         "STO Error: Bad Argument Type"},
        {Rename("Prog", ""),
         {"Keep", "GAMES", "GAMES/Tetris", "EMPTY"},
         "STO Error: Bad Argument Type"},
        // A directory of the new name refuses the store, also after the purge.
        {Rename("Prog", "GAMES"),
         {"Keep", "GAMES", "GAMES/Tetris", "EMPTY"},
         "STO Error: Directory Not Allowed"},
        // A directory cannot be purged, so renaming one stops before anything changed.
        {Rename("GAMES", "G2"), kUntouched, "PURGE Error: Directory Not Allowed"},
        {Rename("Nope", "New"), kUntouched, "RCL Error: Undefined Name"},
        // Delete: PURGE for an object; it fails on a directory and PGDIR takes it, contents too.
        {Delete("Prog"), {"Keep", "GAMES", "GAMES/Tetris", "EMPTY"}, ""},
        {Delete("GAMES"), {"Prog", "Keep", "EMPTY"}, ""},
        {Delete("EMPTY"), {"Prog", "Keep", "GAMES", "GAMES/Tetris"}, ""},
        {Delete("Nope"), kUntouched, ""},
        // The clean-up after a put stores the object anew, so it comes to the front.
        {"'Keep" + kCleanUp, {"Keep", "Prog", "GAMES", "GAMES/Tetris", "EMPTY"}, ""},
        {"'Nope" + kCleanUp, kUntouched, "RCL Error: Undefined Name"},
        // A new directory goes in front; a name in use, a directory or not, is refused.
        {"'NEW' CRDIR", {"NEW", "Prog", "Keep", "GAMES", "GAMES/Tetris", "EMPTY"}, ""},
        {"'GAMES' CRDIR", kUntouched, "CRDIR Error: Name Conflict"},
        {"'Prog' CRDIR", kUntouched, "CRDIR Error: Name Conflict"},
        {"'a b' CRDIR", kUntouched, "CRDIR Error: Bad Argument Type"},
        {"CRDIR", kUntouched, "CRDIR Error: Too Few Arguments"},
        {"1 2 + DROP", kUntouched, ""},
        {"FOO", kUntouched, "FOO Error: Undefined Name"},
        {"'Prog DUP", kUntouched, "Syntax Error"},                // read whole before anything runs
        {"Prog DROP", kUntouched, "Prog Error: Undefined Name"},  // objects are not run here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        sim::Tree tree = Fixture();
        const auto error = tree.Execute(c.text);
        EXPECT_EQ(error.value_or(""), c.error);
        EXPECT_EQ(Paths(tree), c.after);
    }
}

TEST(CommandLine, MovedObjectsKeepTheirBytesAndType) {
    sim::Tree tree = Fixture();
    EXPECT_FALSE(tree.Execute(Rename("Prog", "Renamed")));
    EXPECT_FALSE(tree.Execute(Rename("Keep", "Renamed")));
    EXPECT_FALSE(tree.Execute("'Renamed" + kCleanUp));
    const sim::Entry* e = tree.Find({}, "Renamed");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->content, "kept bytes");
    EXPECT_EQ(e->typeCode, sim::kProgramType);
    EXPECT_EQ(Paths(tree), (Names{"Renamed", "GAMES", "GAMES/Tetris", "EMPTY"}));
}

TEST(CommandLine, StepsActInTheCurrentDirectory) {
    sim::Tree tree = Fixture();
    EXPECT_FALSE(tree.Execute("HOME  GAMES "));
    EXPECT_FALSE(tree.Execute(Rename("Tetris", "Blocks")));
    EXPECT_EQ(tree.Execute(Delete("Prog")), std::nullopt);  // not here: nothing to purge
    EXPECT_EQ(Paths(tree), (Names{"Prog", "Keep", "GAMES", "GAMES/Blocks", "EMPTY"}));
    EXPECT_EQ(tree.Current(), Names{"GAMES"});
    EXPECT_FALSE(tree.Execute("'LEVELS' CRDIR"));
    EXPECT_NE(tree.Directory({"GAMES", "LEVELS"}), nullptr);
}

}  // namespace
