// MakeDirectory against the virtual calculator: the folder it makes, and the names it refuses
// before anything is sent (a name in use is the session's to refuse, from its listing).
#include <gtest/gtest.h>

#include "link/Line.h"
#include "link/Server.h"
#include "sim/VirtualCalculator.h"

using kalix::TXModemServer;

namespace {

struct MakeDirectoryOnCalculator : ::testing::Test {
    sim::VirtualCalculator calc;  // the demo tree
    TXModemServer server;

    MakeDirectoryOnCalculator() {
        server.SetBaudRate(kalix::LineSpeed::Bps9600);
        server.OpenLine(calc.TerminalPath());
    }

    bool IsDirectory(const std::string& dir, const std::string& name) const {
        for (const sim::Entry& e : calc.List(dir))
            if (e.name == name) return e.isDirectory;
        return false;
    }
};

TEST_F(MakeDirectoryOnCalculator, MakesAnEmptyFolderInTheCurrentDirectory) {
    server.ChangeDir("\\GAMES");
    server.MakeDirectory("LEVELS");
    EXPECT_TRUE(IsDirectory("GAMES", "LEVELS"));
    EXPECT_TRUE(calc.List("GAMES/LEVELS").empty());
    EXPECT_EQ(calc.CommandTextsReceived().back(), "'LEVELS' CRDIR");
    EXPECT_FALSE(IsDirectory("", "LEVELS"));

    // A name in use in another directory is free here.
    server.ChangeDir("\\");
    server.MakeDirectory("Tetris");
    EXPECT_TRUE(IsDirectory("", "Tetris"));
}

TEST_F(MakeDirectoryOnCalculator, RefusesUnstorableNamesBeforeSending) {
    const struct {
        std::string name;
        std::string why;
    } cases[] = {
        {"1st", "cannot start with a digit"},
        {"a b", "cannot hold spaces"},
        {"", "cannot be empty"},
        {"it's", "cannot hold the character '"},
        {"tab\tname", "control characters"},
        {std::string(256, 'x'), "at most 255"},
    };
    server.ChangeDir("\\");
    const std::size_t textsBefore = calc.CommandTextsReceived().size();
    const std::size_t entriesBefore = calc.List("").size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            server.MakeDirectory(c.name);
            ADD_FAILURE() << "made a directory";
        } catch (const kalix::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(calc.CommandTextsReceived().size(), textsBefore);
    EXPECT_EQ(calc.List("").size(), entriesBefore);
}

}  // namespace
