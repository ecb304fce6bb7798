// The manual pages as man shows them: rendered without a warning, within 80 columns, with
// their NAME and SYNOPSIS, and naming every option and command of the program's own help.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "tests/common/TestFiles.h"

namespace {

namespace fs = std::filesystem;

struct Output {
    int status;
    std::string out, err;
};

// A shell command with its standard output and error kept apart.
Output Shell(const std::string& command) {
    char name[] = "/tmp/tethra-man-XXXXXX";
    if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
    const fs::path dir = name;
    const std::string full =
        command + " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
    const int status = std::system(full.c_str());
    Output o{status, ReadFile(dir / "out"), ReadFile(dir / "err")};
    fs::remove_all(dir);
    return o;
}

std::size_t CodePoints(const std::string& line) {
    std::size_t n = 0;
    for (const char c : line) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The options (-x, --name) that a help text names.
std::set<std::string> OptionsNamed(const std::string& help) {
    static const std::regex option(R"((^|[\s\[|(,])(--?[a-z][a-z-]*))");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[2]);
    return found;
}

// The commands of tethra's help: the first word of each line of its command list.
std::vector<std::string> CommandsNamed(const std::string& help) {
    std::vector<std::string> commands;
    std::istringstream lines(help.substr(help.find("Commands:\n") + 10));
    for (std::string line; std::getline(lines, line) && !line.empty();)
        if (line.size() > 2 && line[2] != ' ')
            commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    return commands;
}

struct Page {
    const char* name;
    std::string program;  // its help is run to cross-check the page; empty: not built here
};

void PrintTo(const Page& page, std::ostream* os) {
    *os << page.name;
}

class ManPage : public ::testing::TestWithParam<Page> {};

}  // namespace

TEST_P(ManPage, RendersCleanlyAndNamesWhatTheProgramTakes) {
    const Page& page = GetParam();
    const std::string file = std::string(TETHRA_MAN_DIR) + "/" + page.name + ".1";
    ASSERT_TRUE(fs::exists(file)) << file;

    const Output man = Shell("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l '" + file + "'");
    EXPECT_EQ(man.status, 0) << man.err;
    EXPECT_EQ(man.err, "");
    const Output groff = Shell("LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -z '" + file + "'");
    EXPECT_EQ(groff.status, 0) << groff.err;
    EXPECT_EQ(groff.err, "");

    const std::string& text = man.out;
    EXPECT_NE(text.find("\nNAME\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nSYNOPSIS\n"), std::string::npos) << text;
    const std::regex nameLine("\nNAME\n +" + std::string(page.name) + " +- [^\n]+\n");
    EXPECT_TRUE(std::regex_search(text, nameLine)) << text.substr(0, 300);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(CodePoints(line), 80u) << line;

    if (page.program.empty()) return;
    const Output help = Shell("QT_QPA_PLATFORM=offscreen '" + page.program + "' --help");
    ASSERT_EQ(help.status, 0) << help.err;
    const std::set<std::string> options = OptionsNamed(help.out);
    EXPECT_FALSE(options.empty()) << help.out;
    for (const std::string& option : options)
        EXPECT_NE(text.find(option), std::string::npos) << option << " is not in the page";
    if (std::string(page.name) != "tethra") return;
    // Every command, and the three that the backup layer brings.
    std::vector<std::string> commands = CommandsNamed(help.out);
    EXPECT_FALSE(commands.empty()) << help.out;
    commands.insert(commands.end(), {"mkdir", "backup", "restore"});
    const std::string section = text.substr(text.find("\nCOMMANDS\n"));
    for (const std::string& command : commands)
        EXPECT_TRUE(std::regex_search(section, std::regex("\n {7}" + command + "( |\n)")))
            << command << " has no entry in COMMANDS";
}

INSTANTIATE_TEST_SUITE_P(Programs, ManPage,
                         ::testing::Values(Page{"tethra", TETHRA_BINARY},
                                           Page{"tethra-sim", TETHRA_SIM_BINARY},
                                           Page{"tethrakit", TETHRAKIT_BINARY}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::erase(name, '-');
                             return name;
                         });
