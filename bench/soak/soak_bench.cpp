// Soak on a bad line: gets and puts of objects from 10 B to 60 KiB through the session, as both
// front ends run them, against the virtual calculator with its noise (tethra-sim --noise) at
// several bit error rates, each run once plain and once verified (a get fetches twice and
// compares, a put reads its object back and compares). For each run: how
// many transfers completed with the right bytes, failed with a text, hung, or completed with
// wrong bytes (silently), whether a failed get left a partial PC file, and the throughput
// against the same transfers on a clean line.
//
//   bench_soak [--count N] [--rates R,R,...] [--paced BPS] [--seed S] [--verified-only |
//              --plain-only]
//
// N transfers per run (default 1000), half gets and half puts in a seeded random order;
// --verified-only leaves out the plain runs (the clean run is verified too), --plain-only the
// verified ones. Plain is as without --verify: copies are checked once the line has needed blocks
// sent again. The line
// is paced at BPS bit/s (default 9600; 0: unpaced). Every wait runs on the protocol's clock,
// TETHRA_CLOCK_RATE times faster than real time (20 when unset); times are given on that
// clock, as they would be on a real line.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "session/Session.h"
#include "sim/VirtualCalculator.h"

namespace {

namespace fs = std::filesystem;
namespace session = kalix::session;
using platform::Clock;

constexpr std::size_t kSmallest = 10;
constexpr std::size_t kLargest = 60 * 1024;
constexpr int kPoolSize = 32;  // objects to get, of sizes spread from the smallest to the largest
constexpr int kPutNames = 8;   // puts store over these names in turn
// A transfer that has not ended after this much protocol time hangs: far beyond the longest a
// 60-block object may take with every block sent eleven times.
constexpr auto kHangAfter = std::chrono::minutes(60);
constexpr int kConnectAttempts = 20;

struct Settings {
    int count = 1000;
    std::vector<double> rates = {1e-6, 1e-5, 1e-4};
    int paced = 9600;
    std::uint64_t seed = 7;
    bool verifiedOnly = false;
    bool plainOnly = false;
};

struct Step {
    bool put = false;
    int object = 0;       // get: the pool's object
    std::string content;  // put: what is sent
    int name = 0;         // put: which of the put names
};

struct Tally {
    int identical = 0, failedLoudly = 0, hung = 0, wrong = 0, partial = 0;
    int failedGets = 0, failedPuts = 0, wrongGets = 0, wrongPuts = 0;
    long long blocksSentAgain = 0, naks = 0;
    long long bytes = 0;       // of the transfers that completed
    double seconds = 0;        // of every transfer, on the protocol's clock
    std::string firstFailure;  // one text, to show what a loud failure says
};

std::string RandomBytes(std::mt19937_64& random, std::size_t n) {
    std::string out(n, '\0');
    for (char& c : out) c = static_cast<char>(random() & 0xFF);
    // The calculator takes trailing 0x00 bytes of a put as the PC's fill.
    if (out.back() == '\0') out.back() = '\x5A';
    return out;
}

std::size_t SizeOf(std::mt19937_64& random) {
    // Spread evenly over the orders of magnitude, so that small objects are as common as big.
    const double low = std::log(kSmallest), high = std::log(kLargest);
    return static_cast<std::size_t>(
        std::exp(std::uniform_real_distribution<double>(low, high)(random)));
}

std::string PoolName(int i) {
    return "G" + std::to_string(100 + i);
}
std::string PutName(int i) {
    return "P" + std::to_string(100 + i);
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs one operation of the session and waits for its end, at most `limit` of protocol time;
// false when it did not end (it is then cancelled).
template <class T, class Start>
std::optional<session::Result<T>> Await(Start start, Clock::duration limit) {
    auto promise = std::make_shared<std::promise<session::Result<T>>>();
    auto future = promise->get_future();
    session::OperationHandle handle =
        start([promise](session::Result<T> r) { promise->set_value(std::move(r)); });
    if (future.wait_for(Clock::Real(limit)) == std::future_status::ready) return future.get();
    handle.Cancel();
    if (future.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
        std::fprintf(stderr, "bench_soak: a cancelled operation did not end either\n");
        std::exit(3);
    }
    return std::nullopt;
}

class Run {
  public:
    Run(const Settings& settings, double rate, bool verify, const std::vector<std::string>& pool)
        : verify_(verify), pool_(pool) {
        sim::Options options;
        options.seed = false;
        options.bitRate = settings.paced;
        options.noise = {rate, settings.seed, 0};
        calc_ = std::make_unique<sim::VirtualCalculator>(options);
        for (int i = 0; i < kPoolSize; ++i)
            calc_->Put("", sim::Entry{PoolName(i), false, sim::kRealType, pool[i], {}});
        char dir[] = "/tmp/tethra-soak-XXXXXX";
        if (!::mkdtemp(dir)) throw std::runtime_error("mkdtemp");
        dir_ = dir;
        session::Observer observer;
        observer.transferCounted = [this](const session::TransferCounts& c) {
            tally_.blocksSentAgain += c.blocksSentAgain;
            tally_.naks += c.naks;
        };
        // Every call runs on the session's worker at once: nothing here needs another thread.
        session_ = std::make_unique<session::Session>([](std::function<void()> call) { call(); },
                                                      observer);
    }
    ~Run() {
        session_.reset();
        fs::remove_all(dir_);
    }

    bool Connect() {
        for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
            const auto r = Await<session::ConnectionInfo>(
                [&](session::Callback<session::ConnectionInfo> done) {
                    return session_->Connect(calc_->TerminalPath(), session::LineSpeed::Bps9600,
                                             std::move(done));
                },
                kHangAfter);
            if (r && r->Ok()) return true;
        }
        return false;
    }

    void Do(const Step& step) {
        const auto start = Clock::now();
        if (step.put)
            Put(step);
        else
            Get(step);
        tally_.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }

    const Tally& Result() const { return tally_; }
    int Reconnects() const { return reconnects_; }

  private:
    // The outcome of one operation; true when it completed.
    bool Ended(const std::optional<session::Result<session::Nothing>>& r, bool put) {
        if (!r) {
            ++tally_.hung;
            Reconnect();
            return false;
        }
        if (r->Ok()) return true;
        const session::Error& e = r->Failure();
        if (e.Text().empty()) {
            // A failure without a word would be as bad as a wrong file.
            ++tally_.wrong;
            (put ? tally_.wrongPuts : tally_.wrongGets)++;
        } else {
            ++tally_.failedLoudly;
            (put ? tally_.failedPuts : tally_.failedGets)++;
            if (tally_.firstFailure.empty()) tally_.firstFailure = e.Text();
            std::fprintf(stderr, "bench_soak: a %s failed: %s\n", put ? "put" : "get",
                         e.Text().c_str());
        }
        if (e.Kind() == session::ErrorKind::LineLost) Reconnect();
        return false;
    }

    void Reconnect() {
        ++reconnects_;
        if (!Connect()) {
            std::fprintf(stderr, "bench_soak: the line cannot be opened again\n");
            std::exit(3);
        }
    }

    void Get(const Step& step) {
        const fs::path target = dir_ / "fetched";
        const std::string before = "what was there before";
        std::ofstream(target, std::ios::binary) << before;
        session::GetItem item{{}, PoolName(step.object), target.string(), Choice()};
        const auto r = Await<session::Nothing>(
            [&](session::Callback<session::Nothing> done) {
                return session_->Get({item}, std::move(done));
            },
            kHangAfter);
        const std::string now = ReadWhole(target);
        if (!Ended(r, false)) {
            if (now != before) ++tally_.partial;
            return;
        }
        Completed(now == pool_[step.object], false, now.size());
    }

    void Put(const Step& step) {
        const fs::path source = dir_ / "sent";
        std::ofstream(source, std::ios::binary) << step.content;
        const std::optional<session::Result<session::Listing>> r = Await<session::Listing>(
            [&](session::Callback<session::Listing> done) {
                return session_->Put({}, {{source.string(), PutName(step.name), true, Choice()}},
                                     std::move(done));
            },
            kHangAfter);
        std::optional<session::Result<session::Nothing>> outcome;
        if (r) {
            if (r->Ok())
                outcome.emplace(session::Nothing{});
            else
                outcome.emplace(r->Failure());
        }
        if (!Ended(outcome, true)) return;
        Completed(calc_->Content("", PutName(step.name)) == step.content, true,
                  step.content.size());
    }

    // Verified: as --verify; plain: as without it, which checks copies once the line has needed
    // blocks sent again.
    session::Verify Choice() const {
        return verify_ ? session::Verify::Always : session::Verify::WhenNoisy;
    }

    void Completed(bool identical, bool put, std::size_t bytes) {
        if (identical) {
            ++tally_.identical;
            tally_.bytes += static_cast<long long>(bytes);
        } else {
            ++tally_.wrong;
            (put ? tally_.wrongPuts : tally_.wrongGets)++;
        }
    }

    bool verify_;
    const std::vector<std::string>& pool_;
    std::unique_ptr<sim::VirtualCalculator> calc_;
    std::unique_ptr<session::Session> session_;
    fs::path dir_;
    Tally tally_;
    int reconnects_ = 0;
};

std::vector<double> Rates(const std::string& text) {
    std::vector<double> rates;
    std::istringstream in(text);
    for (std::string word; std::getline(in, word, ',');) rates.push_back(std::stod(word));
    return rates;
}

Settings Parse(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--verified-only" || arg == "--plain-only") {
            (arg == "--plain-only" ? s.plainOnly : s.verifiedOnly) = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) throw std::invalid_argument("option " + arg + " needs a value");
        const std::string value = argv[i + 1];
        if (arg == "--count")
            s.count = std::stoi(value);
        else if (arg == "--rates")
            s.rates = Rates(value);
        else if (arg == "--paced")
            s.paced = std::stoi(value);
        else if (arg == "--seed")
            s.seed = std::stoull(value);
        else
            throw std::invalid_argument("unknown option " + arg);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    try {
        settings = Parse(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr,
                     "bench_soak: %s\nUsage: bench_soak [--count N] [--rates R,R,...] "
                     "[--paced BPS] [--seed S] [--verified-only | --plain-only]\n",
                     e.what());
        return 2;
    }
    if (!std::getenv("TETHRA_CLOCK_RATE")) Clock::SetRate(20);

    std::mt19937_64 random(settings.seed);
    std::vector<std::string> pool;
    for (int i = 0; i < kPoolSize; ++i) {
        const double share = static_cast<double>(i) / (kPoolSize - 1);
        const auto size = static_cast<std::size_t>(
            std::exp(std::log(kSmallest) + share * (std::log(kLargest) - std::log(kSmallest))));
        pool.push_back(RandomBytes(random, size));
    }
    std::vector<Step> steps(static_cast<std::size_t>(settings.count));
    for (Step& step : steps) {
        step.put = random() % 2 == 1;
        if (step.put) {
            step.content = RandomBytes(random, SizeOf(random));
            step.name = static_cast<int>(random() % kPutNames);
        } else {
            step.object = static_cast<int>(random() % kPoolSize);
        }
    }

    std::printf(
        "%d transfers per run (gets and puts, %zu B to %zu B), line %s, clock %gx, seed "
        "%llu\n\n",
        settings.count, kSmallest, kLargest,
        settings.paced > 0 ? ("paced at " + std::to_string(settings.paced) + " bit/s").c_str()
                           : "unpaced",
        Clock::Rate(), static_cast<unsigned long long>(settings.seed));
    std::printf(
        "| bit error rate | verified | identical | failed loudly (gets/puts) | hung "
        "| wrong bytes, silent (gets/puts) | partial PC files | blocks sent again | NAKs "
        "| throughput vs clean |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);

    double cleanRate = 0;
    std::vector<std::pair<double, bool>> runs = {{0.0, settings.verifiedOnly}};
    for (const double rate : settings.rates) {
        if (!settings.verifiedOnly) runs.emplace_back(rate, false);
        if (!settings.plainOnly) runs.emplace_back(rate, true);
    }
    std::vector<std::string> failures;
    bool silentUnderVerify = false, anyHung = false;
    for (const auto& [rate, verify] : runs) {
        Run run(settings, rate, verify, pool);
        if (!run.Connect()) {
            std::fprintf(stderr, "bench_soak: no connection at rate %g\n", rate);
            return 3;
        }
        char rateText[32];
        std::snprintf(rateText, sizeof rateText, rate == 0 ? "0 (clean)" : "%g", rate);
        for (std::size_t k = 0; k < steps.size(); ++k) {
            run.Do(steps[k]);
            // So far, on standard error: a run cut short still says what it saw.
            if ((k + 1) % 50 == 0 || k + 1 == steps.size()) {
                const Tally& t = run.Result();
                std::fprintf(stderr,
                             "bench_soak: %s%s: %zu done: %d identical, %d failed loudly, %d "
                             "hung, %d wrong\n",
                             rateText, verify ? " verified" : "", k + 1, t.identical,
                             t.failedLoudly, t.hung, t.wrong);
            }
        }
        const Tally& t = run.Result();
        const double throughput = t.seconds > 0 ? t.bytes / t.seconds : 0;
        if (rate == 0) cleanRate = throughput;
        std::printf(
            "| %s | %s | %d | %d (%d/%d) | %d | %d (%d/%d) | %d | %lld | %lld | %.0f B/s, "
            "%.2f |\n",
            rateText, verify ? "yes" : "no", t.identical, t.failedLoudly, t.failedGets,
            t.failedPuts, t.hung, t.wrong, t.wrongGets, t.wrongPuts, t.partial, t.blocksSentAgain,
            t.naks, throughput, cleanRate > 0 ? throughput / cleanRate : 1.0);
        std::fflush(stdout);
        if (!t.firstFailure.empty())
            failures.push_back(std::string(rateText) + (verify ? " verified: " : ": ") +
                               t.firstFailure);
        anyHung = anyHung || t.hung > 0;
        silentUnderVerify = silentUnderVerify || (verify && t.wrong > 0);
    }
    std::printf("\nA loud failure says, for example:\n");
    for (const std::string& f : failures) std::printf("  %s\n", f.c_str());
    return anyHung || silentUnderVerify ? 1 : 0;
}
