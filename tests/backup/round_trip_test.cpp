// Backup of the demo tree, restore into an empty calculator, backup again: the two backups
// agree file for file and manifest for manifest, and the restored calculator holds what the
// first one did.
#include <nlohmann/json.hpp>

#include "sim/ObjectBytes.h"
#include "tests/backup/BackupFixture.h"

using namespace backuptest;

namespace {

// An object whose bytes announce its type, as the calculator's own objects do.
sim::Entry Typed(std::string name, unsigned type, const std::string& body) {
    return Object(std::move(name), type, sim::ObjectBytes(type, body));
}

// The demo tree and names no PC file can carry as they are.
void AddAwkwardNames(sim::VirtualCalculator& calc) {
    calc.Put("", Typed("CON", sim::kStringType, Pattern(40, 1)));
    calc.Put("", Typed("Why?", sim::kRealType, Pattern(8, 2)));
    calc.Put("", Object("Tiny5", sim::kStringType, Pattern(5, 3)));  // listed as 0 bytes
    calc.Put("", sim::Entry{"Gr\xFC\xDF", true, sim::kDirectoryType, {}, {}});
    calc.Put("Gr\xFC\xDF", Typed("Per%", sim::kProgramType, Pattern(1500, 4)));
}

nlohmann::json WithoutTime(const fs::path& manifest) {
    nlohmann::json doc = nlohmann::json::parse(ReadFile(manifest));
    doc.erase("created");
    for (nlohmann::json& object : doc["objects"]) {
        EXPECT_TRUE(object.contains("fetched")) << object;
        object.erase("fetched");
    }
    return doc;
}

TEST(BackupRoundTrip, BackupRestoreBackupAgree) {
    TempDir first, second;
    Connected original;
    AddAwkwardNames(*original.calc);
    const TreeMap tree = Tree(*original.calc);

    const TJobResult backedUp =
        RunBackup(original.server, {.top = {}, .destination = first.path.string()});
    EXPECT_FALSE(backedUp.cancelled);
    std::size_t objects = 0;
    for (const auto& [path, entry] : tree) objects += entry.first != sim::kDirectoryType;
    EXPECT_EQ(backedUp.objects, static_cast<int>(objects));
    EXPECT_EQ(backedUp.transferred, backedUp.objects);
    ASSERT_TRUE(Consistent(first.path));

    // Each object's bytes under its mapped name, its type code and listed size in the manifest.
    const auto manifest = ReadManifest((first.path / kManifestName).string());
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->objects.size(), objects);
    EXPECT_EQ(ReadFile(first.path / "%43ON"), *original.calc->Content("", "CON"));
    EXPECT_EQ(ReadFile(first.path / "Why%3F"), *original.calc->Content("", "Why?"));
    EXPECT_EQ(ReadFile(first.path / "Tiny5"), Fetched(Pattern(5, 3)));
    EXPECT_EQ(ReadFile(first.path / "Gr\xC3\xBC\xC3\x9F/Per%25"),
              *original.calc->Content("Gr\xFC\xDF", "Per%"));
    EXPECT_TRUE(fs::is_directory(first.path / "EMPTY"));
    for (const TManifestObject& o : manifest->objects) {
        std::string path;
        for (const std::string& name : o.path) path += (path.empty() ? "" : "/") + name;
        SCOPED_TRACE(path);
        ASSERT_TRUE(tree.count(path));
        EXPECT_EQ(o.typeCode, tree.at(path).first);
        EXPECT_EQ(ReadFile(first.path / o.file), Fetched(tree.at(path).second));
    }

    Connected empty(Empty());
    const TJobResult restored = RunRestore(empty.server, {.source = first.path.string()});
    EXPECT_EQ(restored.transferred, static_cast<int>(objects));
    EXPECT_EQ(Tree(*empty.calc), tree);

    const TJobResult again =
        RunBackup(empty.server, {.top = {}, .destination = second.path.string()});
    EXPECT_EQ(again.transferred, static_cast<int>(objects));
    ASSERT_EQ(FilesBelow(first.path), FilesBelow(second.path));
    for (const std::string& file : FilesBelow(first.path)) {
        SCOPED_TRACE(file);
        if (file == kManifestName)
            EXPECT_EQ(WithoutTime(first.path / file), WithoutTime(second.path / file));
        else
            EXPECT_EQ(ReadFile(first.path / file), ReadFile(second.path / file));
    }
}

// A folder below the top: paths in the backup start there, and a restore puts them back there
// unless told where.
TEST(BackupRoundTrip, AFolderBelowTheTopGoesBackWhereItCameFrom) {
    TempDir dir;
    Connected original;
    const TJobResult r =
        RunBackup(original.server, {.top = {"GAMES", "CHESS"}, .destination = dir.path.string()});
    EXPECT_EQ(r.transferred, 4);  // Board, Move, Openings/Sicilian, Openings/ruyLopez
    EXPECT_EQ(FilesBelow(dir.path),
              (std::set<std::string>{kManifestName, "Board", "Move", "Openings/Sicilian",
                                     "Openings/ruyLopez"}));
    EXPECT_THROW(RunBackup(original.server, {.top = {"GAMES"}, .destination = dir.path.string()}),
                 kalix::Exception);  // a backup of another folder is there
    EXPECT_THROW(RunBackup(original.server, {.top = {"NOPE"}, .destination = dir.path.string()}),
                 kalix::Exception);

    Connected empty(Empty());
    EXPECT_THROW(RunRestore(empty.server, {.source = dir.path.string()}), kalix::Exception);
    empty.server.ChangeDir("\\");
    empty.server.MakeDirectory("GAMES");
    empty.server.ChangeDir("\\GAMES");
    empty.server.MakeDirectory("CHESS");
    RunRestore(empty.server, {.source = dir.path.string()});
    EXPECT_EQ(Tree(*empty.calc, "GAMES/CHESS"), Tree(*original.calc, "GAMES/CHESS"));

    Connected other(Empty());
    RunRestore(other.server, {.source = dir.path.string(), .target = TCalcPath{}});
    EXPECT_EQ(Tree(*other.calc), Tree(*original.calc, "GAMES/CHESS"));
}

}  // namespace
