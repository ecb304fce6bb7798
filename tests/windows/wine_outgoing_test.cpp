// The data object tethrakit.exe gives the shell for a drag out to Explorer and for Copy, read
// under Wine by outgoing_probe.exe as a drop target reads it. Wine has no Explorer to drag to,
// so the drag itself is not shown here: the formats, the descriptor and the delayed contents
// are what the shell would see of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "sim/VirtualCalculator.h"
#include "tests/windows/Subprocess.h"
#include "tests/windows/WinePrefix.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::vector<std::string>> Facts(const std::string& out, const std::string& kind) {
    std::vector<std::vector<std::string>> facts;
    std::istringstream lines(Lines(out));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> fact{std::istream_iterator<std::string>(words), {}};
        if (!fact.empty() && fact[0] == kind) facts.emplace_back(fact.begin() + 1, fact.end());
    }
    return facts;
}

std::string Query(const std::string& out, const std::string& what) {
    for (const auto& fact : Facts(out, "query"))
        if (fact.size() == 2 && fact[0] == what) return fact[1];
    return "missing";
}

std::string FileContent(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Objects of the top folder with plain names, whose PC file names are the same.
std::vector<sim::Entry> PlainObjects(const sim::VirtualCalculator& calc) {
    std::vector<sim::Entry> objects;
    for (const sim::Entry& e : calc.List(""))
        if (!e.isDirectory &&
            e.name.find_first_not_of(
                "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") ==
                std::string::npos)
            objects.push_back(e);
    return objects;
}

// Two objects and one that is deleted on the calculator after the drag began: names and sizes
// are offered at once, nothing is read before the contents are asked for, each object is read
// once, as it is on the calculator, and the read of the deleted one fails and is reported;
// the reads leave no file behind. Through the clipboard the same object serves a paste.
TEST(WineOutgoing, OffersNamesAtOnceAndReadsContentsOnlyWhenAsked) {
    if (!fs::exists(OUTGOING_PROBE_EXE))
        GTEST_FAIL() << "outgoing_probe.exe was not built: the mingw-w64 cross compiler "
                        "(g++-mingw-w64-x86-64-posix) was missing when this build was "
                        "configured; scripts/setup installs it";
    if (!getenv("DISPLAY")) GTEST_FAIL() << "no X server (tests/ui/run-under-xvfb gives one)";
    WinePrefix& prefix = SharedPrefix();
    const fs::path folder = NewFolder("tethrakit-outgoing");
    sim::VirtualCalculator calc;
    prefix.LinkPort(calc.TerminalPath());
    const std::vector<sim::Entry> objects = PlainObjects(calc);
    ASSERT_GE(objects.size(), 3u);
    // In the list's order.
    const sim::Entry& first = objects[0];
    const sim::Entry& second = objects[1];
    const sim::Entry& gone = objects[2];

    const RunResult r = RunProgram({kWine, OUTGOING_PROBE_EXE, kPort, "Z:" + folder.string(), "",
                                    first.name, second.name, gone.name, "--gone", gone.name},
                                   folder);
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    std::vector<std::string> formats;
    for (const auto& fact : Facts(r.out, "format")) formats.push_back(fact.at(0));
    // Names with spaces come as separate words: "Preferred DropEffect".
    EXPECT_NE(r.out.find("format FileGroupDescriptorW"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("format FileContents"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("format Preferred DropEffect"), std::string::npos) << r.out;
    EXPECT_EQ(Query(r.out, "descriptor"), "0");
    EXPECT_EQ(Query(r.out, "contents-0"), "0");
    EXPECT_NE(Query(r.out, "contents-past-end"), "0");
    EXPECT_NE(Query(r.out, "hdrop"), "0");  // no file list of files that do not exist

    // In list order; the size is the file's, as the shell shows it before the copy.
    const auto files = Facts(r.out, "file");
    const std::vector<const sim::Entry*> listed = {&first, &second, &gone};
    ASSERT_EQ(files.size(), 3u) << r.out;
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].at(0), listed[i]->name);
        EXPECT_EQ(files[i].at(1), std::to_string(listed[i]->content.size())) << listed[i]->name;
        EXPECT_TRUE(std::stoul(files[i].at(2)) & 0x40) << "FD_FILESIZE";
    }

    // transfers: after the descriptor, after each object's contents and its stream, and at
    // the end. The deleted object is refused before any transfer, and asked for once.
    const auto transfers = Facts(r.out, "transfers");
    ASSERT_EQ(transfers.size(), 8u) << r.out;
    const std::vector<std::string> expected = {"0", "1", "1", "2", "2", "2", "2", "2"};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(transfers[i].at(0), expected[i]) << "transfers line " << i << "\n" << r.out;

    const auto contents = Facts(r.out, "contents");
    ASSERT_EQ(contents.size(), 3u) << r.out;
    EXPECT_EQ(contents[0].at(1), "0");
    EXPECT_EQ(contents[0].at(2), std::to_string(first.content.size()));
    EXPECT_EQ(contents[1].at(1), "0");
    EXPECT_EQ(contents[1].at(2), std::to_string(second.content.size()));
    EXPECT_NE(contents[2].at(1), "0");  // deleted meanwhile
    EXPECT_EQ(FileContent(folder / first.name), first.content);
    EXPECT_EQ(FileContent(folder / second.name), second.content);
    EXPECT_FALSE(fs::exists(folder / gone.name));
    EXPECT_EQ(Facts(r.out, "stream").size(), 2u) << r.out;
    for (const auto& fact : Facts(r.out, "stream")) EXPECT_EQ(fact.at(1), "same");
    EXPECT_EQ(Facts(r.out, "failed").size(), 1u) << r.out;
    EXPECT_EQ(Facts(r.out, "leftover"), (std::vector<std::vector<std::string>>{{"0"}})) << r.out;

    const auto clipboard = Facts(r.out, "clipboard");
    ASSERT_EQ(clipboard.size(), 2u) << r.out;
    EXPECT_EQ(clipboard[0], (std::vector<std::string>{"descriptor", "0"}));
    EXPECT_EQ(clipboard[1],
              (std::vector<std::string>{"contents", "0", std::to_string(first.content.size())}));
    fs::remove_all(folder);
}

}  // namespace
