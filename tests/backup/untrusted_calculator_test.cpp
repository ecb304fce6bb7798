// A backup of a calculator whose listings are not the whole truth: an object edited after the
// walk is backed up whole at its new size; a folder that lists as the one above it and a
// listing with a name twice end the backup before anything is fetched, with the name.
#include "tests/backup/BackupFixture.h"

using namespace backuptest;

namespace {

void Seed(sim::VirtualCalculator& calc) {
    calc.Put("", sim::Entry{"SUB", true, sim::kDirectoryType, {}, {}});
    calc.Put("", Object("Small", sim::kCodeType, Pattern(70, 1)));
    calc.Put("SUB", Object("Other", sim::kCodeType, Pattern(300, 2)));
}

TEST(BackupUntrusted, AnObjectEditedAfterTheWalkIsBackedUpWholeAtItsNewSize) {
    TempDir dir;
    Connected c(Empty());
    Seed(*c.calc);
    const std::string edited = Pattern(3010, 3);
    RecordingProgress progress;
    progress.atObjectStart = [&](int object) {
        if (object == 1) c.calc->Put("", Object("Small", sim::kCodeType, edited));
    };
    const TJobResult r =
        RunBackup(c.server, {.top = {}, .destination = dir.path.string()}, &progress);
    EXPECT_EQ(r.transferred, 2);
    ASSERT_TRUE(Consistent(dir.path));
    EXPECT_TRUE(ReadFile(dir.path / "Small") == edited);
    const auto manifest = ReadManifest((dir.path / kManifestName).string());
    ASSERT_TRUE(manifest);
    const TManifestObject* small = manifest->Find({"Small"});
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->listedSize, 3010 - 9);
    EXPECT_EQ(small->byteCount, 3010);
}

TEST(BackupUntrusted, AListingNotToBeTrustedEndsTheBackupBeforeAnyFetchWithTheName) {
    struct Case {
        const char* what;
        sim::Fault fault;
        int count;
        const char* text;
    } cases[] = {
        {"a folder that lists as HOME", sim::Fault::StayHome, 1000,
         "The calculator lists the folder /SUB just as a folder above it"},
        {"a name twice", sim::Fault::NameTwice, 1,
         "The listing the calculator sent names Small twice"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        Connected c(Empty());
        Seed(*c.calc);
        c.calc->InjectFault(k.fault, k.count);
        std::string text;
        try {
            RunBackup(c.server, {.top = {}, .destination = dir.path.string()});
        } catch (const kalix::Exception& e) {
            text = e.what();
        }
        EXPECT_NE(text.find(k.text), std::string::npos) << text;
        EXPECT_EQ(c.calc->CommandLettersReceived().find('G'), std::string::npos);
    }
}

}  // namespace
