// Backup folders made hostile (a manifest naming files outside, links, a FIFO, names the
// calculator would split, folders left out of the list, a backup cut short): each is refused
// with a text that names the entry and why, before anything outside the folder is read,
// written or deleted and before anything is sent.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "backup/SendTree.h"
#include "platform/ConfinedFolder.h"
#include "support/Sha256.h"
#include "tests/backup/BackupFixture.h"
#include "tests/common/CaseFoldingDisk.h"

using namespace backuptest;
using nlohmann::json;

namespace {

void Seed(sim::VirtualCalculator& calc) {
    calc.Put("", Object("Prog", sim::kProgramType, Pattern(300, 1)));
    calc.Put("", sim::Entry{"D", true, sim::kDirectoryType, {}, {}});
    calc.Put("D", Object("Str", sim::kStringType, Pattern(50, 2)));
}

// Everything below a folder as it lies, links not followed and FIFOs not opened: kind, size,
// modification time, and a regular file's digest or a link's target.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& item : fs::recursive_directory_iterator(dir)) {
        struct stat st {};
        ::lstat(item.path().c_str(), &st);
        std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                           std::to_string(st.st_mtim.tv_sec) + "." +
                           std::to_string(st.st_mtim.tv_nsec);
        if (S_ISREG(st.st_mode)) what += " " + DigestOfFile(item.path().string())->sha256;
        if (S_ISLNK(st.st_mode)) what += " -> " + fs::read_symlink(item.path()).string();
        out[item.path().lexically_relative(dir).string()] = what;
    }
    return out;
}

void EditManifest(const fs::path& backup, const std::function<void(json&)>& edit) {
    json doc = json::parse(ReadFile(backup / kManifestName));
    edit(doc);
    WriteFile(backup / kManifestName, doc.dump(2));
}

json& Entry(json& doc, const char* list, const json& path) {
    for (json& e : doc[list])
        if (e["path"] == path) return e;
    throw std::runtime_error("no such entry");
}

// A backup of Seed in root/backup, and beside it root/outside: a copy of every file of the
// backup (so a link to one matches the manifest), a file and an empty folder that nothing may
// touch.
// A backup of Seed, made once for the tests here.
fs::path MadeBackup() {
    static const TempDir dir;
    static const bool made = [] {
        Connected c(Empty());
        Seed(*c.calc);
        RunBackup(c.server, {.top = {}, .destination = (dir.path / "backup").string()});
        return true;
    }();
    static_cast<void>(made);
    return dir.path / "backup";
}

struct Scene {
    TempDir root;
    fs::path backup = root.path / "backup";
    fs::path outside = root.path / "outside";
    Scene() {
        fs::copy(MadeBackup(), backup, fs::copy_options::recursive);
        fs::create_directories(outside / "emptydir");
        fs::copy(backup / "Prog", outside / "Prog");
        fs::copy(backup / "D", outside / "D");
        WriteFile(outside / "victim", "not the backup's");
    }
};

struct Case {
    const char* what;
    std::function<void(Scene&)> make;
    std::string reason;   // what the refusal says
    bool restore = true;  // refused by a restore
    bool backup = true;   // refused by a backup into the folder
    std::optional<TCalcPath> target = std::nullopt;
    bool verify = true;  // refused by a restore's verify too
};

TEST(BackupHostile, ManifestsThatReachOutsideOrHoldWhatNoBackupHasAreRefused) {
    const Case cases[] = {
        {"an absolute path",
         [](Scene& s) {
             EditManifest(s.backup, [&](json& d) {
                 Entry(d, "objects", {"Prog"})["file"] = (s.outside / "Prog").string();
             });
         },
         "the object Prog has the file \"/"},
        {"a ../ path",
         [](Scene& s) {
             EditManifest(s.backup, [](json& d) {
                 Entry(d, "objects", {"Prog"})["file"] = "../outside/Prog";
             });
         },
         "which leads out of the backup folder (..)"},
        {"/dev/zero named",
         [](Scene& s) {
             EditManifest(s.backup,
                          [](json& d) { Entry(d, "objects", {"Prog"})["file"] = "/dev/zero"; });
         },
         "\"/dev/zero\", which is an absolute path"},
        {"a . in the path",
         [](Scene& s) {
             EditManifest(s.backup, [](json& d) {
                 Entry(d, "objects", {"D", "Str"})["file"] = "D/./Str";
             });
         },
         "has a . for a name in it"},
        {"an empty name in the path",
         [](Scene& s) {
             EditManifest(s.backup, [](json& d) {
                 Entry(d, "objects", {"D", "Str"})["file"] = "D//Str";
             });
         },
         "has an empty name in it"},
        {"another object's file",
         [](Scene& s) {
             EditManifest(s.backup,
                          [](json& d) { Entry(d, "objects", {"Prog"})["file"] = "D/Str"; });
         },
         "where a backup keeps it as \"Prog\""},
        {"a control character",
         [](Scene& s) {
             EditManifest(s.backup,
                          [](json& d) { Entry(d, "objects", {"Prog"})["file"] = "Pro\x1b[2Jg"; });
         },
         "\"Pro\\x1B[2Jg\", which holds a control character"},
        {"a deleted file and folder outside",
         [](Scene& s) {
             EditManifest(s.backup, [](json& d) {
                 d["folders"].push_back({{"path", {"Empty"}}, {"file", "../outside/emptydir"}});
                 json gone = Entry(d, "objects", {"Prog"});
                 gone["path"] = {"Gone"};
                 gone["file"] = "../outside/victim";
                 d["objects"].push_back(gone);
             });
         },
         "the folder Empty has the file \"../outside/emptydir\""},
        {"a folder that is a symbolic link",
         [](Scene& s) {
             fs::remove_all(s.backup / "D");
             fs::create_directory_symlink(s.outside / "D", s.backup / "D");
         },
         "the folder D has the folder \"D\", but D is a symbolic link"},
        {"a file that is a symbolic link",
         [](Scene& s) {
             fs::remove(s.backup / "Prog");
             fs::create_symlink(s.outside / "Prog", s.backup / "Prog");
         },
         "the object Prog has the file \"Prog\", but Prog is a symbolic link"},
        {"a link to /dev/zero",
         [](Scene& s) {
             fs::remove(s.backup / "Prog");
             fs::create_symlink("/dev/zero", s.backup / "Prog");
         },
         "Prog is a symbolic link"},
        {"a FIFO",
         [](Scene& s) {
             fs::remove(s.backup / "Prog");
             ASSERT_EQ(::mkfifo((s.backup / "Prog").c_str(), 0600), 0);
         },
         "the object Prog has the file \"Prog\", but Prog is a FIFO"},
        {"a folder where a file is",
         [](Scene& s) {
             fs::remove(s.backup / "Prog");
             fs::create_directory(s.backup / "Prog");
         },
         "Prog is a folder"},
        {"the manifest a symbolic link",
         [](Scene& s) {
             fs::rename(s.backup / kManifestName, s.outside / kManifestName);
             fs::create_symlink(s.outside / kManifestName, s.backup / kManifestName);
         },
         "manifest.json is a symbolic link, not a regular file"},
        {"the manifest a FIFO",
         [](Scene& s) {
             fs::remove(s.backup / kManifestName);
             ASSERT_EQ(::mkfifo((s.backup / kManifestName).c_str(), 0600), 0);
         },
         "manifest.json is a FIFO, not a regular file"},
        {"the manifest too large",
         [](Scene& s) { fs::resize_file(s.backup / kManifestName, 65 << 20); },
         "manifest.json is larger than any manifest of a backup"},
        {"an object whose folder is not listed",
         [](Scene& s) { EditManifest(s.backup, [](json& d) { d["folders"] = json::array(); }); },
         "the object D/Str is listed, but not the folder D it is in"},
        {"an object listed twice",
         [](Scene& s) {
             EditManifest(s.backup,
                          [](json& d) { d["objects"].push_back(Entry(d, "objects", {"Prog"})); });
         },
         "the object Prog is listed twice"},
        {"a byte count no object has",
         [](Scene& s) {
             EditManifest(s.backup,
                          [](json& d) { Entry(d, "objects", {"Prog"})["byte_count"] = -1; });
         },
         "the object Prog has a byte count no calculator object has"},
        // A folder whose name the calculator would read as two: HOME, then MATH.
        {"a folder name with a space",
         [](Scene& s) {
             fs::create_directory(s.backup / "HOME MATH");
             WriteFile(s.backup / "HOME MATH/X", "restored into MATH");
             EditManifest(s.backup, [](json& d) {
                 d["folders"].push_back({{"path", {"HOME MATH"}}, {"file", "HOME MATH"}});
                 json x = Entry(d, "objects", {"Prog"});
                 x["path"] = {"HOME MATH", "X"};
                 x["file"] = "HOME MATH/X";
                 x["byte_count"] = 18;
                 x["sha256"] = Sha256Hex("restored into MATH");
                 d["objects"].push_back(x);
             });
         },
         "cannot store under the name HOME MATH: A name cannot hold spaces; nothing was sent", true,
         false, TCalcPath{"TGT"}, false},
        {"the top's name with a space",
         [](Scene& s) { EditManifest(s.backup, [](json& d) { d["top"] = {"HOME MATH"}; }); },
         "cannot store under the name HOME MATH: A name cannot hold spaces", true, false},
        // Not in the manifest, so a restore never looks there; a backup would write through it.
        {"a link where the backup puts an object",
         [](Scene& s) {
             EditManifest(s.backup, [](json& d) {
                 d["objects"].erase(
                     std::find_if(d["objects"].begin(), d["objects"].end(),
                                  [](const json& e) { return e["path"] == json{"Prog"}; }));
             });
             fs::remove(s.backup / "Prog");
             fs::create_symlink(s.outside / "victim", s.backup / "Prog");
         },
         "Cannot back up Prog into", false, true},
    };
    // One calculator for every run: none of them may change it.
    Connected calc(Empty());
    Seed(*calc.calc);
    calc.calc->Put("", sim::Entry{"TGT", true, sim::kDirectoryType, {}, {}});
    calc.calc->Put("", Object("MATH", sim::kProgramType, "kept"));
    const TreeMap tree = Tree(*calc.calc);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        c.make(scene);
        const auto outsideBefore = Snapshot(scene.outside);
        const auto backupBefore = Snapshot(scene.backup);
        // A backup's refusal may come after it has read the calculator's listings; a
        // restore's comes before the calculator is asked anything.
        const auto refused = [&](const std::function<void(Connected&)>& run, bool listed) {
            const std::string lettersBefore = calc.calc->CommandLettersReceived();
            try {
                run(calc);
                ADD_FAILURE() << "not refused";
            } catch (const kalix::Exception& e) {
                EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
            }
            const std::string sent =
                calc.calc->CommandLettersReceived().substr(lettersBefore.size());
            EXPECT_EQ(sent.find_first_of(listed ? "GP" : "LEGP"), std::string::npos) << sent;
            EXPECT_EQ(Tree(*calc.calc), tree);
            EXPECT_EQ(Snapshot(scene.outside), outsideBefore);
            EXPECT_EQ(Snapshot(scene.backup), backupBefore);
        };
        if (c.restore)
            refused(
                [&](Connected& on) {
                    RunRestore(on.server, {.source = scene.backup.string(), .target = c.target});
                },
                false);
        if (c.restore && c.verify)
            refused(
                [&](Connected& on) {
                    RunRestore(
                        on.server,
                        {.source = scene.backup.string(), .target = c.target, .verify = true});
                },
                false);
        if (c.backup)
            refused(
                [&](Connected& on) {
                    RunBackup(on.server, {.top = {}, .destination = scene.backup.string()});
                },
                true);
    }
}

// A folder of the plan that holds an object is made first even when the plan leaves it out:
// the calculator's directory change would stop short of it, and the object would replace one
// of its name in the folder above.
TEST(BackupHostile, AFolderLeftOutOfThePlanIsMadeBeforeWhatItHolds) {
    TempDir dir;
    WriteFile(dir.path / "x", Pattern(40, 3));
    Connected c(Empty());
    c.calc->Put("", Object("X", sim::kStringType, "kept"));
    TSendPlan plan;
    plan.objects.push_back({{"NEW", "X"}, (dir.path / "x").string(), 40});
    const TJobResult r = SendTree(c.server, {}, plan, {}, nullptr);
    EXPECT_EQ(r.transferred, 1);
    EXPECT_EQ(c.calc->Content("", "X"), "kept");
    EXPECT_EQ(c.calc->Content("NEW", "X"), Pattern(40, 3));
}

// An object that exists deep below the target is found, and not replaced unasked.
TEST(BackupHostile, AnObjectThatExistsBelowTheTargetIsNotReplaced) {
    Scene scene;
    Connected c(Empty());
    c.calc->Put("", sim::Entry{"TGT", true, sim::kDirectoryType, {}, {}});
    c.calc->Put("TGT", sim::Entry{"D", true, sim::kDirectoryType, {}, {}});
    c.calc->Put("TGT/D", Object("Str", sim::kStringType, "kept"));
    try {
        RunRestore(c.server, {.source = scene.backup.string(), .target = TCalcPath{"TGT"}});
        ADD_FAILURE() << "restored over TGT/D/Str";
    } catch (const kalix::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("Already on the calculator: TGT/D/Str"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(c.calc->Content("TGT/D", "Str"), "kept");
    EXPECT_EQ(c.calc->CommandLettersReceived().find('P'), std::string::npos);
}

// A backup cut short says so: a restore and a verify refuse it unless a partial one is asked
// for; the next run completes it. A manifest of an earlier version, without the mark, is
// taken as complete.
TEST(BackupHostile, ABackupCutShortIsRefusedUnlessPartial) {
    TempDir dir;
    const std::string dest = dir.path.string();
    {
        Connected first(Empty());
        Seed(*first.calc);
        first.calc->Put("", Object("Third", sim::kStringType, Pattern(1500, 4)));
        RecordingProgress progress;
        progress.cancelAt = 2;
        EXPECT_TRUE(RunBackup(first.server, {.top = {}, .destination = dest}, &progress).cancelled);
    }
    const auto manifest = ReadManifest((dir.path / kManifestName).string());
    ASSERT_TRUE(manifest);
    EXPECT_FALSE(manifest->complete);
    ASSERT_EQ(manifest->objects.size(), 1u);

    const struct {
        const char* what;
        std::function<TJobResult(kalix::TXModemServer&, bool partial)> run;
        const char* outcome;
    } jobs[] = {
        {"restore",
         [&](kalix::TXModemServer& s, bool partial) {
             return RunRestore(s, {.source = dest, .partial = partial});
         },
         "nothing was sent"},
        {"restore --verify",
         [&](kalix::TXModemServer& s, bool partial) {
             return RunRestore(s, {.source = dest, .verify = true, .partial = partial});
         },
         "nothing was compared"},
        {"backup --verify",
         [&](kalix::TXModemServer& s, bool partial) {
             return RunBackup(s, {.destination = dest, .verify = true, .partial = partial});
         },
         "nothing was compared"},
    };
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.what);
        Connected empty(Empty());
        const std::string lettersBefore = empty.calc->CommandLettersReceived();
        try {
            job.run(empty.server, false);
            ADD_FAILURE() << "an incomplete backup was taken";
        } catch (const kalix::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(dest +
                                                 " holds a backup that was cut short "
                                                 "before it was complete (it holds 1 "
                                                 "object of the calculator's); " +
                                                 std::string(job.outcome)),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(empty.calc->CommandLettersReceived(), lettersBefore);
        const TJobResult r = job.run(empty.server, true);
        EXPECT_EQ(r.objects, 1);
    }

    Connected again(Empty());
    Seed(*again.calc);
    again.calc->Put("", Object("Third", sim::kStringType, Pattern(1500, 4)));
    RunBackup(again.server, {.top = {}, .destination = dest});
    EXPECT_TRUE(ReadManifest((dir.path / kManifestName).string())->complete);
    EXPECT_TRUE(Consistent(dir.path));

    EditManifest(dir.path, [](json& d) { d.erase("complete"); });
    Connected empty(Empty());
    EXPECT_EQ(RunRestore(empty.server, {.source = dest}).transferred, 3);
}

// Swaps two entries again and again (renameat2 RENAME_EXCHANGE) until stopped, and leaves
// them as they were.
class Swapper {
  public:
    Swapper(fs::path a, fs::path b)
        : a_(std::move(a)), b_(std::move(b)), thread_([this] {
              while (!stop_) {
                  if (::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0)
                      ++swaps_;
                  std::this_thread::yield();
              }
          }) {}
    ~Swapper() {
        stop_ = true;
        thread_.join();
        if (swaps_ % 2) ::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE);
    }
    int Swaps() const { return swaps_; }

  private:
    fs::path a_, b_;
    std::atomic<bool> stop_{false};
    std::atomic<int> swaps_{0};
    std::thread thread_;
};

// While a folder of the backup and a file of it keep trading places with links that lead
// outside it, backups and restores run: some are refused, none writes, reads or leaves a part
// file outside, and the calculator never gets the private file's bytes.
TEST(BackupHostile, EntriesSwappedForLinksMidRunNeverLeadOutside) {
    const TempDir root;
    const fs::path backup = root.path / "backup";
    const fs::path outside = root.path / "outside";
    fs::create_directories(outside / "GAMES");
    WriteFile(outside / "private", "the user's private file");
    fs::create_directory_symlink(outside / "GAMES", root.path / "gameslink");
    fs::create_symlink(outside / "private", root.path / "privatelink");
    Connected c(Empty());
    Seed(*c.calc);
    c.calc->Put("", sim::Entry{"GAMES", true, sim::kDirectoryType, {}, {}});
    c.calc->Put("GAMES", Object("Tetris", sim::kProgramType, Pattern(200, 5)));
    RunBackup(c.server, {.top = {}, .destination = backup.string()});
    const auto outsideBefore = Snapshot(outside);

    int refused = 0;
    {
        const Swapper games(backup / "GAMES", root.path / "gameslink");
        const Swapper prog(backup / "Prog", root.path / "privatelink");
        for (int round = 0; round < 3; ++round) {
            try {
                RunBackup(c.server, {.top = {}, .destination = backup.string()});
            } catch (const kalix::Exception&) {
                ++refused;
            }
            try {
                RunRestore(c.server, {.source = backup.string(), .existing = TExisting::Replace});
            } catch (const kalix::Exception&) {
                ++refused;
            }
        }
        EXPECT_GT(games.Swaps() + prog.Swaps(), 0);
    }
    EXPECT_EQ(Snapshot(outside), outsideBefore);
    for (const auto& [path, entry] : Tree(*c.calc))
        EXPECT_EQ(entry.second.find("private"), std::string::npos) << path;
    RecordProperty("refused", refused);
}

// A disk that ignores case: objects whose names differ only in case, and one named as the
// manifest, each get a file of their own, the backup is whole, and a restore and a copy of the
// folder both ways give every object back under its own name. The next run keeps every file
// it made.
TEST(BackupHostile, ADiskThatIgnoresCaseKeepsEveryObject) {
    const CaseFoldingDisk disk;
    EXPECT_TRUE(platform::ConfinedFolder(disk.Path().string()).RulesOf({}).foldsCase);
    const auto seed = [](sim::VirtualCalculator& calc) {
        calc.Put("", sim::Entry{"Work", true, sim::kDirectoryType, {}, {}});
        calc.Put("Work", Object("ABC", sim::kStringType, Pattern(40, 1)));
        calc.Put("Work", Object("Abc", sim::kStringType, Pattern(41, 2)));
        calc.Put("Work", Object("abc", sim::kStringType, Pattern(42, 3)));
        calc.Put("", Object("caf\xE9", sim::kStringType, Pattern(43, 4)));
        calc.Put("", Object("CAF\xC9", sim::kStringType, Pattern(44, 5)));
    };
    Connected c(Empty());
    seed(*c.calc);
    const fs::path backup = disk.Path() / "backup";
    const TJobResult first = RunBackup(c.server, {.top = {}, .destination = backup.string()});
    EXPECT_EQ(first.transferred, 5);
    EXPECT_TRUE(first.notStored.empty());
    EXPECT_TRUE(Consistent(backup));
    const TJobResult again =
        RunBackup(c.server, {.top = {}, .destination = backup.string(), .quick = true});
    EXPECT_EQ(again.kept, 5);
    EXPECT_TRUE(Consistent(backup));

    Connected restored(Empty());
    EXPECT_EQ(RunRestore(restored.server, {.source = backup.string()}).transferred, 5);
    EXPECT_EQ(Tree(*restored.calc), Tree(*c.calc));

    EXPECT_EQ(CopyFolderFromCalculator(c.server, {"Work"}, disk.Path().string()).transferred, 3);
    Connected copied(Empty());
    CopyFolderToCalculator(copied.server, (disk.Path() / "Work").string(), {}, false);
    EXPECT_EQ(Tree(*copied.calc, "Work"), Tree(*c.calc, "Work"));

    // No calculator stores a "." in a name, but one that lists such an object does not get
    // the manifest overwritten.
    c.calc->Put("", Object("MANIFEST.JSON", sim::kStringType, Pattern(45, 6)));
    EXPECT_EQ(RunBackup(c.server, {.top = {}, .destination = backup.string()}).transferred, 6);
    EXPECT_TRUE(Consistent(backup));
    const auto manifest = ReadManifest((backup / kManifestName).string());
    ASSERT_TRUE(manifest.has_value());
    const TManifestObject* named = manifest->Find({"MANIFEST.JSON"});
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->file, "%4DANIFEST.JSON");
}

// A calculator that makes no folders (it takes the command and does nothing): a restore and a
// folder copy to it fail naming the folder, and nothing lands in the folder above.
TEST(BackupHostile, ARestoreChecksWhatTheCalculatorMade) {
    const struct {
        const char* what;
        std::function<void(kalix::TXModemServer&)> run;
    } jobs[] = {
        {"restore",
         [](kalix::TXModemServer& s) { RunRestore(s, {.source = MadeBackup().string()}); }},
        {"folder copy",
         [](kalix::TXModemServer& s) {
             CopyFolderToCalculator(s, (MadeBackup() / "D").string(), {}, false);
         }},
    };
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.what);
        Connected c(Empty());
        c.calc->InjectFault(sim::Fault::IgnoreChange, 10);
        try {
            job.run(c.server);
            ADD_FAILURE() << "the missing folder went unnoticed";
        } catch (const kalix::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("The calculator did not make the folder D"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(c.calc->List("").size(), 0u) << "objects landed in the top folder";
    }
}

// An object the PC cannot keep (the calculator cannot be asked for a name with a control
// character in it) is named and listed in the manifest; the objects after it, the longest
// names among them, are all kept.
TEST(BackupHostile, AnObjectThatCannotBeKeptIsNamedAndTheRestGoOn) {
    const TempDir dir;
    Connected c(Empty());
    c.calc->Put("", Object("A", sim::kStringType, Pattern(30, 1)));
    c.calc->Put("", Object("Bad\x01Name", sim::kStringType, Pattern(30, 2)));
    c.calc->Put("", Object(std::string(255, 'L'), sim::kStringType, Pattern(30, 3)));
    c.calc->Put("", Object(std::string(200, '\xE9'), sim::kStringType, Pattern(30, 4)));
    c.calc->Put("", Object("Z", sim::kStringType, Pattern(30, 5)));
    const TJobResult r = RunBackup(c.server, {.top = {}, .destination = dir.path.string()});
    EXPECT_EQ(r.objects, 5);
    EXPECT_EQ(r.transferred, 4);
    ASSERT_EQ(r.notStored.size(), 1u);
    EXPECT_EQ(r.notStored[0].path, TCalcPath{"Bad\x01Name"});
    EXPECT_NE(r.notStored[0].reason.find("control character"), std::string::npos);
    const auto manifest = ReadManifest((dir.path / kManifestName).string());
    ASSERT_TRUE(manifest);
    ASSERT_EQ(manifest->notStored.size(), 1u);
    EXPECT_EQ(manifest->notStored[0].path, TCalcPath{"Bad\x01Name"});
    EXPECT_TRUE(Consistent(dir.path));

    Connected restored(Empty());
    EXPECT_EQ(RunRestore(restored.server, {.source = dir.path.string()}).transferred, 4);
    TreeMap kept = Tree(*c.calc);
    kept.erase("Bad\x01Name");
    EXPECT_EQ(Tree(*restored.calc), kept);
}

// Two PC files that stand for one calculator name are refused, both named, before anything is
// sent.
TEST(BackupHostile, TwoFilesOfOneCalculatorNameAreRefused) {
    const TempDir dir;
    fs::create_directory(dir.path / "F");
    WriteFile(dir.path / "F/caf\xC3\xA9", "one");
    WriteFile(dir.path / "F/caf%E9", "two");
    Connected c(Empty());
    try {
        CopyFolderToCalculator(c.server, (dir.path / "F").string(), {}, false);
        ADD_FAILURE() << "sent one over the other";
    } catch (const kalix::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("F/caf\xC3\xA9 and caf%E9 would both be stored as "
                                             "caf\xC3\xA9; nothing was sent"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(c.calc->CommandLettersReceived().find('P'), std::string::npos);
}

}  // namespace
