// Ten ordinary steps of a script (version, mem, ls, ls GAMES, get, put, mv, rm, mkdir, rm)
// against the virtual calculator paced at 9600 bit/s, three ways:
//   - ten separate tethra calls, each opening the line and greeting the calculator;
//   - one tethra batch (-b), one greeting for all;
//   - the floor with one connection: the same session operations called straight on a
//     session in this process, one after the other, with no tool around them: the exchanges
//     the steps need on the line and nothing else.
// The batch's time over the floor is what the tool adds to a script of one connection.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "session/CallbackQueue.h"
#include "session/Session.h"
#include "sim/VirtualCalculator.h"

namespace {

namespace fs = std::filesystem;
namespace session = kalix::session;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::string> Steps(const fs::path& pc) {
    return {"version",
            "mem",
            "ls",
            "ls GAMES",
            "get Notes -d " + pc.string(),
            "put " + (pc / "Memo").string(),
            "mv Memo Memo2",
            "rm Memo2",
            "mkdir SAVES",
            "rm SAVES"};
}

double Run(const std::string& command) {
    const Clock::time_point start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    return SecondsSince(start);
}

// Runs one operation of the session to its end; stops the bench when it fails.
template <class T, class Start>
void Await(session::CallbackQueue& queue, Start start) {
    std::optional<session::Result<T>> result;
    start([&](session::Result<T> ended) { result.emplace(std::move(ended)); });
    queue.RunUntil([&] { return result.has_value(); });
    if (!result->Ok()) {
        std::fprintf(stderr, "session operation failed: %s\n", result->Failure().Text().c_str());
        std::exit(1);
    }
}

double SessionFloor(const std::string& port, const fs::path& pc) {
    session::CallbackQueue queue;
    session::Session s([&queue](std::function<void()> call) { queue.Post(std::move(call)); });
    const Clock::time_point start = Clock::now();
    Await<session::ConnectionInfo>(queue, [&](auto done) {
        return s.Connect(port, session::LineSpeed::Bps9600, std::move(done));
    });
    Await<std::string>(queue, [&](auto done) { return s.FreeMemory(std::move(done)); });
    Await<session::Listing>(queue, [&](auto done) { return s.List({}, std::move(done)); });
    Await<session::Listing>(queue, [&](auto done) { return s.List({"GAMES"}, std::move(done)); });
    Await<session::Nothing>(queue, [&](auto done) {
        return s.Get({{{}, "Notes", (pc / "Notes").string()}}, std::move(done));
    });
    Await<session::Listing>(queue, [&](auto done) {
        return s.Put({}, {{(pc / "Memo").string(), "", false}}, std::move(done));
    });
    Await<session::Listing>(
        queue, [&](auto done) { return s.Rename({}, "Memo", "Memo2", std::move(done)); });
    Await<session::Listing>(queue, [&](auto done) {
        return s.Delete({}, {"Memo2"}, session::FolderContents::MustBeEmpty, std::move(done));
    });
    Await<session::Listing>(queue,
                            [&](auto done) { return s.MakeFolder({}, "SAVES", std::move(done)); });
    Await<session::Listing>(queue, [&](auto done) {
        return s.Delete({}, {"SAVES"}, session::FolderContents::MustBeEmpty, std::move(done));
    });
    return SecondsSince(start);
}

}  // namespace

int main() {
    sim::Options options;
    options.bitRate = 9600;
    sim::VirtualCalculator calc(options);
    char name[] = "/tmp/tethra-shell-bench-XXXXXX";
    if (!::mkdtemp(name)) return 1;
    const fs::path pc = name;
    std::ofstream(pc / "Memo") << std::string(200, 'm');
    const std::string tool = std::string(TETHRA_BINARY) + " -q -p " + calc.TerminalPath() + " ";

    double calls = 0;
    for (const std::string& step : Steps(pc)) calls += Run(tool + step + " >/dev/null");
    std::ofstream batch(pc / "steps");
    for (const std::string& step : Steps(pc)) batch << step << '\n';
    batch.close();
    const std::size_t greetingsBefore = std::ranges::count(calc.CommandLettersReceived(), 'V');
    const double oneBatch = Run(tool + "-b " + (pc / "steps").string() + " >/dev/null");
    const std::size_t batchGreetings =
        std::ranges::count(calc.CommandLettersReceived(), 'V') - greetingsBefore;
    const double floor = SessionFloor(calc.TerminalPath(), pc);

    std::printf("ten steps at 9600 bit/s\n");
    std::printf("  ten tethra calls   %6.2f s  (%.2f of the floor)\n", calls, calls / floor);
    std::printf("  one tethra batch   %6.2f s  (%.3f of the floor; %zu greeting)\n", oneBatch,
                oneBatch / floor, batchGreetings);
    std::printf("  floor, one session %6.2f s  (the session's operations, no tool)\n", floor);
    fs::remove_all(pc);
    return 0;
}
