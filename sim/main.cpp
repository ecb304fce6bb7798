// tethra-sim: a virtual calculator serving its XModem server on a pseudo-terminal.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "link/Wire.h"
#include "sim/VirtualCalculator.h"

namespace {

// Printed as it stands by --help, line breaks and indentation included. The figures in it are
// plain text, so a change to kMaxCount or to an accepted option has to be repeated here by hand.
constexpr const char* kHelp =
    R"(Usage: tethra-sim [--rate BPS] [--start nak|crc|nibble]
                  [--fault KIND[:COUNT][@FIRST][@calc=K]]... [--empty] [--large-folder N]
                  [--chatter] [--noise RATE[,SEED]] [--count N]

Serves a virtual Kalix calculator in XModem server mode on a new pseudo-terminal, for the
Tethra Kit to connect to. The first line printed is the terminal's path (for example
/dev/pts/7): choose it as the port. It serves until interrupted (Ctrl+C) or terminated.
With --count N it serves N calculators, each on a terminal of its own with a tree of its
own, and prints their paths one per line, the first calculator's first.

The calculator answers the version (V), free memory (M), listing (L), command text (E),
get (G) and put (P) commands, over an in-memory directory tree that is lost on exit.

Options:
  --rate BPS        pace every byte sent at 10 bits per byte at BPS bit/s, like a serial
                    line (for example 9600); without it the replies go out at once
  --start KIND      the start signal the calculator sends when it receives a file (P):
                    nak    8-bit sum (default)
                    crc    CRC-16/ARC, low byte first ('C')
                    nibble nibble-table CRC, high byte first ('D')
  --fault KIND[:N][@F]
                    make N (default 1) occasions of a kind go wrong, from the F-th occasion
                    on (default 1: the next); endless-reply@2 spares the version reply and
                    ruins the next; repeatable:
                    nak-frame     NAK the next frame received even if it is good
                    bad-checksum  send the next reply frame with a wrong checksum
                    silence       ignore the next command letter
                    noise         line garbage before the next reply frame, block or block ACK
                    corrupt-block corrupt the next block sent, or reject the next received
                    lose-ack      drop the next ACK for a received block
                    cancel        send CAN instead of the next block or block ACK
                    endless-reply instead of the next reply frame, frames with wrong sums
                                  back to back until the PC starts another command or
                                  closes the line (two minutes at most)
                    ff-bursts     instead of the next reply frame, bursts of 0xFF, as long
                    stray-byte    one 0xFF right before the next reply frame
                    lose-pc-ack   lose the PC's next ACK for a block sent; the block goes again
                    stray-eot     an EOT on the line before the next block but the first sent
                    stray-can     a single CAN there instead
                    line-drop     close the terminal after the first block of the next
                                  transfer, as when the cable is pulled; the program ends
                    ignore-change take the next command text that would change the tree
                                  (delete, rename, new folder, a put's clean-up) and do
                                  nothing, as a calculator showing an error on its screen
                    endless-blocks
                                  after the next object sent, blocks of 0x55 without end
                    stay-home     take the next change to a directory below HOME and stay
                                  in HOME, so that every folder lists as HOME does
                    name-twice    give the first record of the next listing twice
                    escape-texts  send the next version or free-memory text among
                                  terminal controls (a window title, a cleared screen)
                    offline       answer nothing at all, as a calculator whose XModem
                                  server is not running (no :N or @F)
                    With @calc=K only the K-th calculator of --count (from 1) has the
                    fault; without it every calculator has its own. Example:
                    --count 3 --fault offline@calc=2
  --empty           start with an empty HOME instead of the demo directories and objects
  --large-folder N  add a directory LARGE to HOME holding N objects named OBJ00001 and so
                    on (N at most 4095); 700 make a listing of 11200 bytes
  --chatter         be no calculator at all but a chatty device: a burst of text every
                    second, never an answer
  --noise RATE[,SEED]
                    a bad line: every bit in either direction flips with probability
                    RATE (for example 1e-4), and a byte is lost or doubled about as
                    often as one given bit flips; SEED (a whole number) makes the
                    faults replayable: the same bytes sent meet the same faults.
                    Without SEED one is chosen and printed on standard error. With
                    --count each calculator's line has faults of its own
  --count N         serve N independent calculators (1 to 64; default 1), as a class set
                    on a hub of USB-serial adapters
  --help            show this text
)";

// Written by the signal handler and polled by the wait loop at the end of main. The type is one
// that a handler may portably write, and volatile makes the loop read it afresh each time.
volatile std::sig_atomic_t stopRequested = 0;

// Sets the flag and does nothing else, since very little is allowed inside a signal handler. The
// calculators are destroyed by main, after its loop has seen the flag.
void OnSignal(int) {
    stopRequested = 1;
}

// Calculators one program serves: a class set and some to spare.
constexpr int kMaxCount = 64;

// Returns the exit status as well as printing, so that main can write "return Usage(...)". Status
// 2 means a bad command line, 1 an exception while setting up or serving, and 0 the help text or a
// normal end.
int Usage(const std::string& problem) {
    std::cerr << "tethra-sim: " << problem << "\nTry 'tethra-sim --help'.\n";
    return 2;
}

}  // namespace

// The whole command line is read and checked before the first calculator is made, so a mistake in
// it ends the program with no terminal path printed. Faults are only collected during parsing and
// handed out once the number of calculators is known.
int main(int argc, char** argv) {
    // "offline" is not in this table: it is a lasting state set through SetOnline, not a fault
    // with a count, and is recognised before the lookup.
    const std::map<std::string, sim::Fault> faults = {{"nak-frame", sim::Fault::NakFrame},
                                                      {"bad-checksum", sim::Fault::BadChecksum},
                                                      {"silence", sim::Fault::Silence},
                                                      {"noise", sim::Fault::Noise},
                                                      {"corrupt-block", sim::Fault::CorruptBlock},
                                                      {"lose-ack", sim::Fault::LoseAck},
                                                      {"cancel", sim::Fault::Cancel},
                                                      {"endless-reply", sim::Fault::EndlessReply},
                                                      {"ff-bursts", sim::Fault::FfBursts},
                                                      {"stray-byte", sim::Fault::StrayByte},
                                                      {"lose-pc-ack", sim::Fault::LosePcAck},
                                                      {"stray-eot", sim::Fault::StrayEot},
                                                      {"stray-can", sim::Fault::StrayCan},
                                                      {"line-drop", sim::Fault::LineDrop},
                                                      {"ignore-change", sim::Fault::IgnoreChange},
                                                      {"endless-blocks", sim::Fault::EndlessBlocks},
                                                      {"stay-home", sim::Fault::StayHome},
                                                      {"name-twice", sim::Fault::NameTwice},
                                                      {"escape-texts", sim::Fault::EscapeTexts}};
    const std::map<std::string, char> starts = {
        {"nak", kalix::kStartSum}, {"crc", kalix::kStartCrc}, {"nibble", kalix::kStartNibbleCrc}};

    // One object serves all calculators: parsing fills it, and the loop that builds them changes
    // only noise.stream between one and the next.
    sim::Options options;
    struct Injected {
        sim::Fault fault;
        // `count` is how many occasions go wrong, `spare` how many pass unharmed before that.
        int count, spare;
        int calculator;  // from 1; 0: every one
    };
    std::vector<Injected> injected;
    std::vector<int> offline;  // calculators that answer nothing (0: every one)
    int count = 1;
    // A flag of its own, because 0 is a seed the user may ask for: "--noise 1e-4,0" must not be
    // given a random one.
    bool seedGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and advances the loop's own index, so the value is not read
        // again as an option. Call it once per option and keep the result. With no argument left
        // it throws, and the handler below prints the message.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        // A positive number that is the whole of `text`; 0 when it is none.
        auto positive = [](const std::string& text) {
            // stoi stops at the first character that is no digit, and `used` tells where: "3x"
            // gives 3 with one of two characters used, hence 0. Text that does not begin with a
            // number makes stoi throw instead, which the handlers below turn into a usage message.
            std::size_t used = 0;
            const int n = std::stoi(text, &used);
            return used == text.size() && n > 0 ? n : 0;
        };
        try {
            // Ends the program at once: options after it are not looked at, while a mistake before
            // it has already been reported.
            if (arg == "--help" || arg == "-h") {
                std::cout << kHelp;
                return 0;
            } else if (arg == "--rate") {
                const std::string v = value();
                // Compared with the length below, so that trailing text is refused: "9600bps"
                // converts to 9600 but uses only four of its seven characters.
                std::size_t used = 0;
                options.bitRate = std::stoi(v, &used);
                if (used != v.size() || options.bitRate <= 0)
                    return Usage("--rate needs a positive number of bits per second");
            } else if (arg == "--start") {
                auto it = starts.find(value());
                if (it == starts.end()) return Usage("--start takes nak, crc or nibble");
                options.startSignal = it->second;
            } else if (arg == "--fault") {
                // The suffixes are cut off from the right, and @calc= has to go first, or its '@'
                // could be taken for the one of @F. "cancel:2@3@calc=1" gives calculator 1, then
                // first 3, then "cancel" with times 2; it is stored with count 2 and spare 2.
                std::string v = value();
                int calculator = 0;
                if (const auto at = v.find("@calc="); at != std::string::npos) {
                    // 6 is the length of "@calc=".
                    calculator = positive(v.substr(at + 6));
                    if (calculator == 0) return Usage("bad calculator number in " + v);
                    v.erase(at);
                }
                // The text must match in full once @calc= is gone. "offline:2" therefore falls
                // through to the table lookup and is refused there as an unknown kind.
                if (v == "offline") {
                    offline.push_back(calculator);
                    continue;
                }
                int first = 1;
                if (const auto at = v.find('@'); at != std::string::npos) {
                    first = positive(v.substr(at + 1));
                    if (first == 0) return Usage("bad first occasion in " + v);
                    v.erase(at);
                }
                const auto colon = v.find(':');
                // Without a colon the position is npos, and substr then yields the whole text.
                auto it = faults.find(v.substr(0, colon));
                if (it == faults.end()) return Usage("unknown fault kind in " + v);
                int times = 1;
                if (colon != std::string::npos) {
                    times = positive(v.substr(colon + 1));
                    if (times == 0) return Usage("bad count in " + v);
                }
                // The F-th occasion is counted from 1, so F - 1 are spared: none by default, two
                // for "@3".
                injected.push_back({it->second, times, first - 1, calculator});
            } else if (arg == "--empty") {
                // This is the switch for the demo tree, not the seed of the noise, which is
                // options.noise.seed.
                options.seed = false;
            } else if (arg == "--chatter") {
                options.chatter = true;
            } else if (arg == "--large-folder") {
                const std::string v = value();
                std::size_t used = 0;
                // The range is checked here against the simulator's own limit, which the message
                // quotes too, so the two cannot drift apart.
                options.largeFolder = std::stoi(v, &used);
                if (used != v.size() || options.largeFolder <= 0 ||
                    options.largeFolder > sim::kMaxLargeFolder)
                    return Usage("--large-folder needs a number of objects from 1 to " +
                                 std::to_string(sim::kMaxLargeFolder));
            } else if (arg == "--noise") {
                const std::string v = value();
                const auto comma = v.find(',');
                // Without a comma this is the whole value, as substr takes npos for "to the end".
                const std::string rate = v.substr(0, comma);
                std::size_t used = 0;
                options.noise.bitErrorRate = std::stod(rate, &used);
                // Written as !(x > 0) because stod accepts "nan": each comparison with it is
                // false, so "x <= 0" would let it through. "inf" is caught by the upper bound.
                if (used != rate.size() || !(options.noise.bitErrorRate > 0) ||
                    options.noise.bitErrorRate >= 1)
                    return Usage(
                        "--noise needs a bit error rate above 0 and below 1, such as 1e-4");
                if (comma != std::string::npos) {
                    const std::string seed = v.substr(comma + 1);
                    // Checked by hand because stoull accepts a minus sign and wraps the result
                    // round: "-1" would become the largest 64-bit number instead of an error.
                    if (seed.empty() || seed.find_first_not_of("0123456789") != std::string::npos)
                        return Usage(
                            "--noise takes a seed of digits after the comma, such as 1e-4,7");
                    options.noise.seed = std::stoull(seed);
                    seedGiven = true;
                }
            } else if (arg == "--count") {
                count = positive(value());
                if (count == 0 || count > kMaxCount)
                    return Usage("--count needs a number of calculators from 1 to " +
                                 std::to_string(kMaxCount));
            } else {
                return Usage("unknown option " + arg);
            }
        } catch (const std::invalid_argument& e) {
            // libstdc++ puts just the name of the converting function into what(), which means
            // nothing to a user, so it is replaced by a sentence with the option's name. The
            // message thrown by value() already reads well and goes out unchanged.
            const bool number = std::strcmp(e.what(), "stoi") == 0 ||
                                std::strcmp(e.what(), "stod") == 0 ||
                                std::strcmp(e.what(), "stoull") == 0;
            return Usage(number ? arg + " needs a number" : e.what());
        } catch (const std::out_of_range&) {
            // Reached by a number too large for its type, as in "--count 99999999999", and by a
            // rate too small for a double.
            return Usage(arg + " value out of range");
        }
    }
    // Only possible after the loop, since --count may follow the --fault that depends on it.
    // Entries for every calculator hold 0 and pass.
    for (const Injected& i : injected)
        if (i.calculator > count)
            return Usage("--fault names calculator " + std::to_string(i.calculator) + " of " +
                         std::to_string(count));
    for (const int k : offline)
        if (k > count)
            return Usage("--fault names calculator " + std::to_string(k) + " of " +
                         std::to_string(count));

    // Chosen once for the whole program, before any calculator exists, so all share the seed and
    // differ by stream. The notice goes to standard error because standard output carries the
    // terminal paths, which another program may be reading.
    if (options.noise.bitErrorRate > 0 && !seedGiven) {
        options.noise.seed = std::random_device{}();
        std::cerr << "tethra-sim: noise seed " << options.noise.seed << " (replay with --noise "
                  << options.noise.bitErrorRate << ',' << options.noise.seed << ")\n";
    }

    // Installed before any terminal is made, so that an early Ctrl+C also ends through the loop
    // below and the calculators' destructors run.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    try {
        // Held by pointer so that each calculator keeps its address while the vector grows. If a
        // later one fails to start, leaving the block destroys those already made.
        std::vector<std::unique_ptr<sim::VirtualCalculator>> calculators;
        for (int k = 1; k <= count; ++k) {
            // Has to be set before the construction below. Calculator k has stream k - 1 whatever
            // --count says, so the first one is always on stream 0.
            options.noise.stream = static_cast<unsigned>(k - 1);
            auto& calculator =
                calculators.emplace_back(std::make_unique<sim::VirtualCalculator>(options));
            // Done before any path is printed, so a PC that learns the path from the output meets
            // the faults from its first command on. Entries are applied in the order of the
            // command line.
            for (const Injected& i : injected)
                if (i.calculator == 0 || i.calculator == k)
                    calculator->InjectFault(i.fault, i.count, i.spare);
            if (std::ranges::find_if(offline, [k](int o) { return o == 0 || o == k; }) !=
                offline.end())
                calculator->SetOnline(false);
        }
        // Printed only when all calculators are up: if one fails to start, no path has been given
        // out.
        for (const auto& calculator : calculators) std::cout << calculator->TerminalPath() << '\n';
        // When standard output is a pipe it is buffered, and the reader would wait for the paths
        // as long as the program runs.
        std::cout << std::flush;
        // A dropped line is gone for good: once every line is, nothing is left to serve.
        const auto allDropped = [&] {
            return std::ranges::all_of(calculators, [](const auto& c) { return c->LineDropped(); });
        };
        // This thread only watches from here on; the pause bounds how late an interrupt or the
        // last dropped line is noticed, to about a tenth of a second.
        while (!stopRequested && !allDropped())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } catch (const std::exception& e) {
        std::cerr << "tethra-sim: " << e.what() << "\n";
        return 1;
    }
    // An interrupt and the loss of every line both count as a normal end.
    return 0;
}
