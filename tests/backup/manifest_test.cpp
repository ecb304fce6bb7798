// The manifest file: what it keeps comes back, the same backup always gives the same file but
// for its time stamp, and a file that is no manifest is refused.
#include "backup/Manifest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "link/Line.h"

using namespace kalix::backup;
namespace fs = std::filesystem;

namespace {

// A fresh folder for one test, removed with all it holds when the test ends, also when an ASSERT
// leaves the test early.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/tethra-manifest-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        path = name;
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The byte count is made 9 more than the listed size, so that a mix-up of the two fields would
// show: 119 listed gives 128 bytes. The digest is filler of the right length, 64 hex digits, and
// matches no real content.
TManifestObject Object(TCalcPath path, std::string file, unsigned type, std::int32_t listed,
                       std::string fetched = "2024-05-01T12:00:00Z") {
    return {std::move(path),      std::move(file),   type, listed, listed + 9,
            std::string(64, 'a'), std::move(fetched)};
}

// Covers the names that are hard to store: a path holds Latin-1 bytes (\xC9 is É) while the file
// name is UTF-8 (\xC3\x89), and a slash inside an object's name becomes %2F so that it does not
// read as a folder.
TManifest Sample() {
    TManifest m;
    m.top = {"GAMES"};
    m.folders = {{{"CHESS"}, "CHESS"}, {{"\xC9t\xE9"}, "\xC3\x89t\xC3\xA9"}};
    m.objects = {Object({"CHESS", "Board"}, "CHESS/Board", 0x2A2C, 119),
                 Object({"Tetris"}, "Tetris", 0x2DCC, 2041),
                 // kept by quick backups since a manifest that had no fetch times
                 Object({"\xC9t\xE9", "a/b"}, "\xC3\x89t\xC3\xA9/a%2Fb", 0x2A4E, 0, "")};
    return m;
}

TEST(BackupManifest, WhatIsWrittenIsReadBack) {
    TempDir dir;
    const TManifest written = Sample();
    WriteManifest((dir.path / "m.json").string(), written);
    const auto read = ReadManifest((dir.path / "m.json").string());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->top, written.top);
    // The sample sets no creation time, so there is no value to compare with; it is enough that
    // one is there.
    EXPECT_FALSE(read->created.empty());
    ASSERT_EQ(read->folders.size(), written.folders.size());
    // Folders are compared by position, so Sample must list them in the order in which the file
    // gives them back.
    for (std::size_t i = 0; i < written.folders.size(); ++i) {
        EXPECT_EQ(read->folders[i].path, written.folders[i].path);
        EXPECT_EQ(read->folders[i].file, written.folders[i].file);
    }
    // Objects are looked up by path, whatever their order; the count after the loop catches any
    // extra ones.
    for (const TManifestObject& w : written.objects) {
        SCOPED_TRACE(w.file);
        const TManifestObject* r = read->Find(w.path);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->file, w.file);
        EXPECT_EQ(r->typeCode, w.typeCode);
        EXPECT_EQ(r->listedSize, w.listedSize);
        EXPECT_EQ(r->byteCount, w.byteCount);
        EXPECT_EQ(r->sha256, w.sha256);
        EXPECT_EQ(r->fetched, w.fetched);
    }
    EXPECT_EQ(read->objects.size(), written.objects.size());
}

// Two backups of one tree list their objects in the order the calculator lists them, which
// differs after a restore: the file must not.
TEST(BackupManifest, OrderOfAddingDoesNotShowInTheFile) {
    TempDir dir;
    TManifest a = Sample(), b = Sample();
    // Both lists are reversed, so the files can agree only if writing puts folders and objects
    // into an order of its own.
    std::reverse(b.objects.begin(), b.objects.end());
    std::reverse(b.folders.begin(), b.folders.end());
    WriteManifest((dir.path / "a.json").string(), a);
    WriteManifest((dir.path / "b.json").string(), b);
    // The creation time may differ between the two writes, so it is taken out first. Parsing and
    // dumping evens out spacing and key order but keeps the order of arrays, which is what this
    // test is about.
    auto withoutTime = [](const fs::path& p) {
        nlohmann::json doc = nlohmann::json::parse(Read(p));
        doc.erase("created");
        return doc.dump();
    };
    EXPECT_EQ(withoutTime(dir.path / "a.json"), withoutTime(dir.path / "b.json"));
}

// Manifests of earlier versions have no fetch times: they are read, the times empty.
TEST(BackupManifest, AManifestWithoutFetchTimesIsRead) {
    TempDir dir;
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before ReadManifest opens the file.
    std::ofstream(dir.path / "m.json", std::ios::binary)
        << R"({"kind": "Kalix backup", "format": 1, "created": "2024-01-01T00:00:00Z",
              "top": [], "folders": [], "objects": [{"path": ["A"], "file": "A",
              "type_code": 10828, "listed_size": 11, "byte_count": 20,
              "sha256": "0000000000000000000000000000000000000000000000000000000000000000"}]})";
    const auto read = ReadManifest((dir.path / "m.json").string());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->objects.size(), 1u);
    EXPECT_EQ(read->objects[0].listedSize, 11);
    EXPECT_EQ(read->objects[0].fetched, "");
}

// Setting a path that is already there must not add a second entry: the count stays at 3 and the
// listed size goes from 2041 to 5. Removing it then leaves 2.
TEST(BackupManifest, SetReplacesTheObjectOfThePathAndRemoveDropsIt) {
    TManifest m = Sample();
    m.Set(Object({"Tetris"}, "Tetris", 0x2DCC, 5));
    EXPECT_EQ(m.objects.size(), 3u);
    EXPECT_EQ(m.Find({"Tetris"})->listedSize, 5);
    m.Remove({"Tetris"});
    EXPECT_EQ(m.Find({"Tetris"}), nullptr);
    EXPECT_EQ(m.objects.size(), 2u);
}

// The last case lacks the type, sizes and digest of its object. Unlike a missing fetch time, that
// makes the whole file unreadable.
TEST(BackupManifest, AFileThatIsNoManifestIsRefused) {
    TempDir dir;
    const std::string cases[] = {
        "",
        "not json",
        "{\"kind\": \"something else\", \"format\": 1}",
        // a name that is not Latin-1 cannot be a calculator's
        R"({"kind": "Kalix backup", "format": 1, "created": "", "top": ["\u20ac"],
            "folders": [], "objects": []})",
        R"({"kind": "Kalix backup", "format": 1, "created": "", "top": [], "folders": [],
            "objects": [{"path": ["A"], "file": "A"}]})",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        std::ofstream(dir.path / "m.json", std::ios::binary) << text;
        EXPECT_THROW(ReadManifest((dir.path / "m.json").string()), kalix::Exception);
    }
    // A file that does not exist is no error: the result is empty, so a caller can tell "no
    // manifest" from "a broken one".
    EXPECT_EQ(ReadManifest((dir.path / "none.json").string()), std::nullopt);
}

// A document that would cost far more as a tree than its size is refused before the tree is
// built; the densest manifest a tool can write of a real backup (no spaces, one-letter names)
// is read.
TEST(BackupManifest, ADocumentThatWouldTakeFarMoreMemoryThanItsSizeIsRefusedUnread) {
    TempDir dir;
    const std::string head =
        R"({"kind": "Kalix backup", "format": 1, "created": "", "top": [], "folders": [],)";
    // Each further element costs two or three bytes of text but a whole value in the tree: 200001
    // zeros take about 400 KB as text.
    std::string zeros = "0", empties = "{}";
    for (int i = 0; i < 200000; ++i) {
        zeros += ",0";
        empties += ",{}";
    }
    // "nine levels" is one over the limit: the outer object and eight arrays. "tiny values" puts
    // its list under a key that manifests do not have, so the limit must cover the whole document
    // and not just the objects.
    const struct {
        const char* what;
        std::string text;
        const char* why;
    } cases[] = {
        {"10000 nested arrays", std::string(10000, '[') + std::string(10000, ']'),
         "it nests deeper than 8 levels"},
        {"nine levels", head + R"( "objects": [[[[[[[[]]]]]]]]})", "it nests deeper than 8 levels"},
        {"tiny values", head + R"( "objects": [], "x": [)" + zeros + "]}",
         "it would take more memory than a manifest of its size"},
        {"empty objects", head + R"( "objects": [)" + empties + "]}",
         "it would take more memory than a manifest of its size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir.path / "m.json", std::ios::binary) << c.text;
        try {
            ReadManifest((dir.path / "m.json").string());
            ADD_FAILURE() << "read";
        } catch (const kalix::Exception& e) {
            // The reason has to match, because an exception alone proves little: empty objects,
            // for one, would be refused anyway for their missing fields.
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }

    // The opposite check, that the limit leaves real manifests alone: 26 folders with 26 objects
    // each, 676 in all. For i = 27 the folder is "B" and the name "b". Short names and empty fetch
    // times keep the text small for the number of values it holds.
    TManifest dense;
    for (char f = 'A'; f <= 'Z'; ++f) dense.folders.push_back({{{f}}, {f}});
    for (int i = 0; i < 26 * 26; ++i) {
        const std::string folder(1, static_cast<char>('A' + i / 26)), name(1, 'a' + i % 26);
        dense.objects.push_back(Object({folder, name}, folder + "/" + name, 1, 0, ""));
    }
    const fs::path file = dir.path / "dense.json";
    WriteManifest(file.string(), dense);
    // dump without an indent drops all optional spaces, which gives the most values per byte that
    // a genuine manifest can reach.
    const std::string compact = nlohmann::json::parse(Read(file)).dump();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << compact;
    const std::optional<TManifest> read = ReadManifest(file.string());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->objects.size(), dense.objects.size());
}

// The expected digest is the well-known SHA-256 of the three bytes "abc", so the file must hold no
// line end. A missing file gives an empty result, not an exception.
TEST(BackupManifest, DigestOfAFile) {
    TempDir dir;
    std::ofstream(dir.path / "abc", std::ios::binary) << "abc";
    const auto digest = DigestOfFile((dir.path / "abc").string());
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->byteCount, 3);
    EXPECT_EQ(digest->sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(DigestOfFile((dir.path / "missing").string()), std::nullopt);
}

}  // namespace
