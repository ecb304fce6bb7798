// The job's lines as the dialog and the terminal show them: each phase says what it does, and
// the object's line names the object of the job's line.
#include <gtest/gtest.h>

#include "backup/JobText.h"

using namespace kalix::backup;

namespace {

// Builds a report for the phases counted in steps: reading, checking and making folders. The byte
// and object fields keep their defaults, and the table relies on that: its rows for these phases
// expect an empty object line and an empty bytes line.
TJobProgress Step(TJobPhase phase, int step, int steps, std::string current) {
    TJobProgress p;
    p.phase = phase;
    p.step = step;
    p.steps = steps;
    p.current = std::move(current);
    return p;
}

// Uses the same amounts for the whole job in every transfer row, so one bytes line fits them all:
// 2048 of 6831 is 29.98%, shown as 29% because the share is cut, not rounded, and 102.4 s reads as
// 1 min 42 s. Object 0 means that no object has begun; it has no name, and the job line then gives
// the count and the direction instead.
TJobProgress Object(TJobDirection direction, TObjectStage stage, int object, int objects) {
    TJobProgress p;
    p.phase = TJobPhase::Transferring;
    p.direction = direction;
    p.stage = stage;
    p.object = object;
    p.objects = objects;
    p.current = object ? "GAMES/Hello" : "";
    p.objectBytes = 1033;
    p.objectBytesDone = stage == TObjectStage::Moving ? 512 : 1033;
    p.bytesDone = 2048;
    p.bytesTotal = 6831;
    p.secondsLeft = 102.4;
    return p;
}

TEST(BackupJobText, EachPhaseAndStageInWords) {
    using D = TJobDirection;
    using S = TObjectStage;
    // The two rows with object 0 also hold the singular and plural apart ("1 object", "17
    // objects"), and an empty folder name while reading must come out as "the top folder".
    const struct {
        TJobProgress progress;
        const char *job, *object, *bytes;
    } cases[] = {
        {Step(TJobPhase::Reading, 3, 7, "GAMES"), "Reading folder 3 of 7: GAMES", "", ""},
        {Step(TJobPhase::Reading, 1, 1, ""), "Reading folder 1 of 1: the top folder", "", ""},
        {Step(TJobPhase::Checking, 2, 17, "Memo"), "Checking the backup's file 2 of 17: Memo", "",
         ""},
        {Step(TJobPhase::MakingFolders, 1, 2, "GAMES/CHESS"), "Making folder 1 of 2: GAMES/CHESS",
         "", ""},
        {Object(D::Fetch, S::Asking, 0, 1), "1 object to fetch", "",
         "2048 of 6831 bytes (29%), about 1 min 42 s left"},
        {Object(D::Send, S::Asking, 0, 17), "17 objects to send", "",
         "2048 of 6831 bytes (29%), about 1 min 42 s left"},
        {Object(D::Fetch, S::Asking, 3, 17), "Object 3 of 17: GAMES/Hello",
         "Asking the calculator for GAMES/Hello",
         "2048 of 6831 bytes (29%), about 1 min 42 s left"},
        {Object(D::Fetch, S::Moving, 3, 17), "Object 3 of 17: GAMES/Hello",
         "Receiving GAMES/Hello: 512 of 1033 bytes",
         "2048 of 6831 bytes (29%), about 1 min 42 s left"},
        {Object(D::Fetch, S::Settling, 3, 17), "Object 3 of 17: GAMES/Hello",
         "GAMES/Hello received; the calculator settles",
         "2048 of 6831 bytes (29%), about 1 min 42 s left"},
        {Object(D::Compare, S::Done, 3, 17), "Object 3 of 17: GAMES/Hello",
         "GAMES/Hello received and compared", "2048 of 6831 bytes (29%), about 1 min 42 s left"},
        {Object(D::Send, S::Moving, 3, 17), "Object 3 of 17: GAMES/Hello",
         "Sending GAMES/Hello: 512 of 1033 bytes",
         "2048 of 6831 bytes (29%), about 1 min 42 s left"},
        {Object(D::Send, S::Settling, 3, 17), "Object 3 of 17: GAMES/Hello",
         "GAMES/Hello sent; the calculator stores it",
         "2048 of 6831 bytes (29%), about 1 min 42 s left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        EXPECT_EQ(JobLine(c.progress), c.job);
        EXPECT_EQ(ObjectLine(c.progress), c.object);
        EXPECT_EQ(BytesLine(c.progress), c.bytes);
    }
}

// A negative time gives no text at all, while 0 is still shown. Seconds are rounded before they
// are split into minutes: 59.6 becomes 60 and so "1 min 0 s", never "60 s"; 639 is 10 * 60 + 39.
TEST(BackupJobText, TimeLeft) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{-1, ""},
                 {0, "about 0 s left"},
                 {59.4, "about 59 s left"},
                 {59.6, "about 1 min 0 s left"},
                 {639, "about 10 min 39 s left"}};
    for (const auto& c : cases) EXPECT_EQ(TimeLeftText(c.seconds), c.text) << c.seconds;
}

}  // namespace
