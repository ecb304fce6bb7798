// Every way a line can fail to open has its own kind, with the sentence that says what to do.
#include <fcntl.h>

#include "tests/session/SessionFixture.h"

namespace sessiontest {
namespace {

// Connects a session to ports that are missing, of the wrong kind, busy or silent, and checks the
// error each one gives. It builds on the plain GoogleTest fixture and owns an unconnected session,
// because connecting is the step under test. Callbacks are posted to the queue and run on the
// test's thread while RunUntil waits.
class ErrorsTest : public ::testing::Test {
  protected:
    Result<ConnectionInfo> Connect(PortChoice port) {
        // The callback writes to this local by reference, so the function must not return before
        // the callback has run.
        std::optional<Result<ConnectionInfo>> result;
        session.Connect(port, kDefaultSpeed,
                        [&](Result<ConnectionInfo> r) { result.emplace(std::move(r)); });
        queue.RunUntil([&] { return result.has_value(); });
        return std::move(*result);
    }

    // Declared before the session that posts to it: members are destroyed in reverse order, so the
    // queue outlives the session.
    CallbackQueue queue;
    Session session{[this](std::function<void()> call) { queue.Post(std::move(call)); }};
};

TEST_F(ErrorsTest, APortThatWillNotOpenSaysWhy) {
    TempDir dir;
    WriteFile(dir.path / "plain", "");
    struct Case {
        std::string port;
        ErrorKind kind;
        std::string text;
    };
    // The first path lies in the test's own directory, where no such file was made. The second
    // exists on any Linux system but is a character device that is no terminal, so it gets a
    // different kind.
    const Case cases[] = {
        {(dir.path / "ttyNONE").string(), ErrorKind::NoSuchPort,
         "There is no port " + (dir.path / "ttyNONE").string()},
        {"/dev/null", ErrorKind::NotASerialLine, "/dev/null is not a serial line"},
    };
    for (const Case& c : cases) {
        const Result<ConnectionInfo> opened = Connect(c.port);
        ASSERT_FALSE(opened) << c.port;
        EXPECT_EQ(opened.Failure().Kind(), c.kind) << c.port;
        EXPECT_EQ(opened.Failure().Text(), c.text);
    }
}

TEST_F(ErrorsTest, ABusyPortAndASilentOneAreToldApart) {
    sim::VirtualCalculator calc;
    {
        CallbackQueue otherQueue;
        // A second session with a queue of its own holds the port until the closing brace destroys
        // it.
        Session other([&](std::function<void()> call) { otherQueue.Post(std::move(call)); });
        std::optional<Result<ConnectionInfo>> first;
        other.Connect(calc.TerminalPath(), kDefaultSpeed,
                      [&](Result<ConnectionInfo> r) { first.emplace(std::move(r)); });
        otherQueue.RunUntil([&] { return first.has_value(); });
        ASSERT_TRUE(*first) << first->Failure().Text();
        EXPECT_EQ(first->Value().port, calc.TerminalPath());

        const Result<ConnectionInfo> second = Connect(calc.TerminalPath());
        ASSERT_FALSE(second);
        EXPECT_EQ(second.Failure().Kind(), ErrorKind::PortBusy);
        // Only the start is compared; the text may go on after it.
        EXPECT_TRUE(second.Failure().Text().starts_with(calc.TerminalPath() +
                                                        " is busy: another program holds it"))
            << second.Failure().Text();
    }
    // The other session is gone by now, so the port opens again and the failure is the
    // calculator's silence, not a busy line.
    calc.SetOnline(false);
    const Result<ConnectionInfo> silent = Connect(calc.TerminalPath());
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.Failure().Kind(), ErrorKind::NoAnswer);
}

}  // namespace
}  // namespace sessiontest
