// A copy tried again on a noisy line: the operations list names the try while it runs, and the
// noisy line is told once and stays told until the user dismisses it.
#include <future>

#include "tests/common/ClockRate.h"
#include "tests/window/CoreFixture.h"

namespace windowtest {
namespace {

std::string Bytes(std::size_t n) {
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 7) % 251 + 1);
    return out;
}

// A window core whose calculator holds each frame naming Obj until the test's thread has read
// the operations list: the PC waits for the frame's answer, so its copy is the running one.
class NoisyLineTest : public CoreTest {
  protected:
    NoisyLineTest() : CoreTest(Plain()) {
        calc->Put("", sim::Entry{"Obj", false, sim::kRealType, Bytes(3000), {}});
        calc->OnFrameHeard([this](const std::string& frame) {
            if (frame.find("Obj") == std::string::npos) return;
            // Slow, so that the PC's wait for the answer outlasts a loaded machine.
            const TClockRate suite;
            TClockRate::Set(0.05);
            auto read = std::make_shared<std::promise<std::vector<std::string>>>();
            std::future<std::vector<std::string>> rows = read->get_future();
            queue.Post([this, read] {
                std::vector<std::string> texts;
                for (const OperationRow& row : core->OperationRows()) texts.push_back(row.text);
                read->set_value(texts);
            });
            if (rows.wait_for(std::chrono::seconds(60)) == std::future_status::ready)
                rowsHeld.push_back(rows.get());
        });
    }
    ~NoisyLineTest() override { calc->OnFrameHeard({}); }

    static sim::Options Plain() {
        sim::Options options;
        options.seed = false;
        return options;
    }

    // Fetches Obj with `faults` of its block sendings spoiled.
    void Fetch(int faults) {
        calc->InjectFault(sim::Fault::CorruptBlock, faults);
        core->Select({0});
        std::optional<std::optional<std::vector<std::string>>> ended;
        core->FetchSelected(dir.path.string(), false,
                            [&](std::optional<std::vector<std::string>> paths) { ended = paths; });
        queue.RunUntil([&] { return ended.has_value() && !core->Busy(); });
        ASSERT_TRUE(*ended) << core->StatusText();
        std::ifstream in(dir.path / "Obj", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), Bytes(3000));
    }

    TempDir dir;
    // What the operations list showed at each frame naming Obj; written on the calculator's
    // thread while the test's thread runs the queue, read once the copy has ended.
    std::vector<std::vector<std::string>> rowsHeld;
};

// Eleven spoiled sendings of a block make the calculator give up: the copy fails once, on a line
// that has thus shown itself noisy, and its second try goes through.
TEST_F(NoisyLineTest, ASecondTryShowsInTheOperationsListAndTheNoisyLineIsToldOnce) {
    Connect();
    ASSERT_EQ(core->Rows().size(), 1u);
    EXPECT_EQ(core->Notice(), "");

    Fetch(11);
    ASSERT_EQ(rowsHeld.size(), 2u);
    const std::string what = "Copying from the calculator";
    EXPECT_EQ(rowsHeld[0], std::vector<std::string>{what + " (running)"});
    EXPECT_EQ(rowsHeld[1], std::vector<std::string>{what + " (running, try 2 of 3)"});
    EXPECT_TRUE(core->OperationRows().empty());
    // The status has moved on; the notice has not.
    EXPECT_EQ(core->Notice(), kalix::session::kNoisyLineNotice);
    EXPECT_NE(core->StatusText(), kalix::session::kNoisyLineNotice);

    core->DismissNotice();
    EXPECT_EQ(core->Notice(), "");
    // More blocks sent again on the line now known noisy: nothing new to tell.
    rowsHeld.clear();
    Fetch(2);
    EXPECT_EQ(core->Notice(), "") << "told once a line";
    ASSERT_FALSE(rowsHeld.empty());
    EXPECT_EQ(rowsHeld.back(), std::vector<std::string>{what + " (running)"});
}

}  // namespace
}  // namespace windowtest
