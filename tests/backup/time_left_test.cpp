// The time left follows a job whose objects take other times than modeled: from the end of the
// first object on it gives the true time left, whether the bytes or the pauses are off.
#include <gtest/gtest.h>

#include <vector>

#include "backup/TimeLeft.h"

using namespace kalix::backup;

namespace {

// A job in which every object's moving part takes `movingFactor` and its asking and settling
// `fixedFactor` times what the model gave it; each object's stages are reported as they pass,
// and at each of them the time left shown is compared with the time the job still takes.
struct Job {
    std::vector<TObjectCost> plan;
    double movingFactor, fixedFactor;

    double Asking(std::size_t i) const { return plan[i].asking * fixedFactor; }
    double Moving(std::size_t i) const { return plan[i].moving * movingFactor; }
    double Settling(std::size_t i) const { return plan[i].settling * fixedFactor; }
    double Total() const {
        double total = 0;
        for (std::size_t i = 0; i < plan.size(); ++i) total += Asking(i) + Moving(i) + Settling(i);
        return total;
    }
};

TEST(BackupTimeLeft, AfterTheFirstObjectTheTimeLeftIsTrue) {
    // Small objects (pauses mostly) and large ones (bytes mostly), mixed.
    const std::vector<TObjectCost> plan = {
        {0.5, 0.8, 0.5}, {0.5, 0.4, 0.5}, {1.2, 9.0, 0.5}, {0.5, 0.4, 0.5}, {0.5, 30.0, 0.5}};
    const struct {
        const char* what;
        double moving, fixed;
    } cases[] = {
        {"as modeled", 1, 1},
        {"the line at half the speed", 2, 1},
        {"a calculator that answers late", 1, 1.6},
        {"both quicker", 0.3, 0.7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Job job{plan, c.moving, c.fixed};
        TTimeLeft left(plan);
        const double total = job.Total();
        EXPECT_DOUBLE_EQ(left.SecondsLeft(0), plan[0].Total() + plan[1].Total() + plan[2].Total() +
                                                  plan[3].Total() + plan[4].Total());
        double now = 0;
        for (std::size_t i = 0; i < plan.size(); ++i) {
            left.ObjectStarted(now);
            now += job.Asking(i) / 2;
            const double midAsking = left.SecondsLeft(now);
            now += job.Asking(i) / 2;
            left.MovingStarted(now);
            now += job.Moving(i) / 2;
            const double midMoving = left.SecondsLeft(now);
            now += job.Moving(i) / 2;
            left.MovingEnded(now);
            now += job.Settling(i) / 2;
            const double midSettling = left.SecondsLeft(now);
            now += job.Settling(i) / 2;
            left.ObjectEnded(now);
            if (i == 0) continue;  // only the model knows this one
            const double truth = total - now;
            const double tolerance = 1e-9 * total;
            EXPECT_NEAR(midAsking, truth + job.Moving(i) + job.Settling(i) + job.Asking(i) / 2,
                        tolerance)
                << "object " << i + 1;
            EXPECT_NEAR(midMoving, truth + job.Settling(i) + job.Moving(i) / 2, tolerance)
                << "object " << i + 1;
            EXPECT_NEAR(midSettling, truth + job.Settling(i) / 2, tolerance) << "object " << i + 1;
            EXPECT_NEAR(left.SecondsLeft(now), truth, tolerance) << "object " << i + 1;
        }
        EXPECT_EQ(left.SecondsLeft(now), 0);
    }
}

// A stage that runs over its share counts as about to end: the time left never goes below
// what the objects after it need, and never grows while the stage drags on.
TEST(BackupTimeLeft, AStageThatRunsOverDoesNotGoBelowWhatFollows) {
    const std::vector<TObjectCost> plan = {{1, 2, 1}, {1, 2, 1}};
    TTimeLeft left(plan);
    left.ObjectStarted(0);
    left.MovingStarted(1);
    double before = left.SecondsLeft(1);
    for (double now = 1.5; now < 20; now += 0.5) {
        const double shown = left.SecondsLeft(now);
        EXPECT_LE(shown, before);
        EXPECT_GE(shown, 1 + plan[1].Total());  // this one's settling, and the next object
        before = shown;
    }
}

// The model's own figures where the link's waits and the line's speed meet: blocks cost their
// bytes' time on a slow line and the reads' pauses on a quick one, and a put carries pauses a
// fetch does not.
TEST(BackupTimeLeft, TheModelFollowsTheLineSpeedWhereTheBytesOutlastThePauses) {
    const TProtocolCosts slow(1200), usual(9600), quicker(57600), quick(115200);
    const double bigAtSlow = slow.Fetch("Big", 10000, 0).moving;
    const double bigAtUsual = usual.Fetch("Big", 10000, 0).moving;
    EXPECT_NEAR(bigAtSlow / bigAtUsual, 8, 0.2);  // the bytes: eight times the time
    // At 57600 and 115200 bit/s a block crosses within the reads' pauses: the speed no longer
    // shows.
    EXPECT_NEAR(quick.Fetch("Big", 10000, 0).moving, quicker.Fetch("Big", 10000, 0).moving, 0.01);
    EXPECT_GT(usual.Send("Big", 10000, 0).settling, usual.Fetch("Big", 10000, 0).settling + 2);
    EXPECT_GT(usual.Fetch("A", 10, usual.ChangeDir("\\GAMES")).asking,
              usual.Fetch("A", 10, 0).asking);
}

}  // namespace
