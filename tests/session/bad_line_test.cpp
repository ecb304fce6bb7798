// Transfers on a bad line: a failure says how often blocks had to be sent again, every transfer
// reports what the line cost it, a verified get writes only a copy two fetches agree on, and a
// verified put fails when the object read back is not what was sent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include "session/ReadBack.h"
#include "session/Session.h"
#include "sim/VirtualCalculator.h"
#include "tests/common/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace kalix::session;

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string Bytes(std::size_t n, int seed) {
    std::string out(n, '\0');
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 7 + seed * 13) % 251 + 1);
    return out;
}

// A session whose reports run on its worker as they come, so that a test can act between two
// transfers of one operation.
class BadLineTest : public ::testing::Test {
  protected:
    BadLineTest() {
        sim::Options options;
        options.seed = false;
        calc_ = std::make_unique<sim::VirtualCalculator>(options);
        Observer observer;
        observer.notice = [this](const std::string& text) {
            std::lock_guard lock(mutex_);
            notices_.push_back(text);
        };
        observer.transferCounted = [this](const TransferCounts& c) {
            {
                std::lock_guard lock(mutex_);
                counted_.push_back(c);
            }
            if (betweenFetches_) betweenFetches_(c);
        };
        session_ = std::make_unique<Session>([](std::function<void()> call) { call(); }, observer);
        char name[] = "/tmp/tethra-badline-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        dir_ = name;
        const auto connected = Await<ConnectionInfo>([&](auto done) {
            return session_->Connect(calc_->TerminalPath(), kDefaultSpeed, done);
        });
        if (!connected) throw std::runtime_error(connected.Failure().Text());
    }
    ~BadLineTest() override {
        session_.reset();
        fs::remove_all(dir_);
    }

    template <class T, class Start>
    Result<T> Await(Start start) {
        std::promise<Result<T>> promise;
        start(Callback<T>([&](Result<T> r) { promise.set_value(std::move(r)); }));
        return promise.get_future().get();
    }

    Result<Nothing> Get(const std::string& name, const fs::path& target,
                        Verify verify = Verify::WhenNoisy) {
        return Await<Nothing>([&](auto done) {
            return session_->Get({{{}, name, target.string(), verify}}, done);
        });
    }

    std::vector<TransferCounts> Counted() {
        std::lock_guard lock(mutex_);
        return counted_;
    }
    std::vector<std::string> Notices() {
        std::lock_guard lock(mutex_);
        return notices_;
    }
    Result<Listing> Put(const fs::path& source, const std::string& name,
                        Verify verify = Verify::WhenNoisy) {
        return Await<Listing>([&](auto done) {
            return session_->Put({}, {{source.string(), name, true, verify}}, done);
        });
    }

    std::unique_ptr<sim::VirtualCalculator> calc_;
    std::unique_ptr<Session> session_;
    fs::path dir_;
    std::function<void(const TransferCounts&)> betweenFetches_;

  private:
    std::mutex mutex_;
    std::vector<TransferCounts> counted_;
    std::vector<std::string> notices_;
};

// Every sending of a block arrives spoiled, so the calculator gives up after eleven: on the line
// that has thus shown itself noisy the copy is tried three times in all, and its failure says how
// often blocks went again.
TEST_F(BadLineTest, ACopyThatFailsOnANoisyLineIsTriedThriceAndSaysHowOftenBlocksWentAgain) {
    calc_->Put("", sim::Entry{"Obj", false, sim::kRealType, Bytes(3000, 1), {}});
    calc_->InjectFault(sim::Fault::CorruptBlock, 33);
    const fs::path target = dir_ / "Obj";
    WriteFile(target, "earlier");
    const Result<Nothing> got = Get("Obj", target);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.Failure().Kind(), ErrorKind::Connection);
    EXPECT_NE(got.Failure().Text().find(
                  "The line is bad: blocks had to be sent again 10 times (11 NAKs)."),
              std::string::npos)
        << got.Failure().Text();
    EXPECT_EQ(ReadFile(target), "earlier");
    auto counted = Counted();
    ASSERT_EQ(counted.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(counted[i].succeeded);
        EXPECT_FALSE(counted[i].toCalculator);
        EXPECT_EQ(counted[i].name, "Obj");
        EXPECT_EQ(counted[i].attempt, i + 1);
        EXPECT_EQ(counted[i].blocksSentAgain, 10);
        EXPECT_EQ(counted[i].naks, 11);
    }

    // A put that left nothing is tried again too, and says so when it fails.
    calc_->InjectFault(sim::Fault::CorruptBlock, 33);
    const fs::path source = dir_ / "New";
    WriteFile(source, Bytes(1500, 2));
    const Result<Listing> put = Await<Listing>([&](auto done) {
        return session_->Put({}, {{source.string(), "New"}}, done);
    });
    ASSERT_FALSE(put);
    EXPECT_NE(put.Failure().Text().find("The line is bad: blocks had to be sent again 10 times"),
              std::string::npos)
        << put.Failure().Text();
    counted = Counted();
    ASSERT_EQ(counted.size(), 6u);
    for (int i = 3; i < 6; ++i) {
        EXPECT_TRUE(counted[i].toCalculator);
        EXPECT_EQ(counted[i].attempt, i - 2);
    }
    EXPECT_FALSE(calc_->Content("", "New"));
}

TEST_F(BadLineTest, BlocksSentAgainAreCountedInATransferThatSucceeds) {
    calc_->Put("", sim::Entry{"Obj", false, sim::kRealType, Bytes(3000, 3), {}});
    calc_->InjectFault(sim::Fault::CorruptBlock, 2);
    const fs::path target = dir_ / "Obj";
    const Result<Nothing> got = Get("Obj", target);
    ASSERT_TRUE(got) << got.Failure().Text();
    EXPECT_EQ(ReadFile(target), Bytes(3000, 3));
    const auto counted = Counted();
    ASSERT_EQ(counted.size(), 1u);
    EXPECT_TRUE(counted[0].succeeded);
    EXPECT_EQ(counted[0].blocksSentAgain, 2);
    EXPECT_EQ(counted[0].naks, 2);
    EXPECT_EQ(LineStatusText(counted[0]), "Line: 2 blocks sent again");
    TransferCounts clean;
    EXPECT_EQ(LineStatusText(clean), "");
}

// Once more than a third of a line's blocks, and three more, have needed sending again, later
// copies on it are checked unless the caller says never, the user is told once, and a new line
// starts unchecked.
// A copy whose blocks carried the calculator's CRC is trusted as it came; one with the 8-bit sum
// is fetched again or read back.
TEST_F(BadLineTest, ANoisyLineChecksLaterCopiesAndSaysSoOnce) {
    const fs::path target = dir_ / "Obj", source = dir_ / "Src";
    WriteFile(source, Bytes(2500, 4));
    const auto transfersOf = [&](auto copy) {
        const std::size_t before = Counted().size();
        copy();
        return Counted().size() - before;
    };
    const struct {
        const char* name;
        bool sumOnly;
        char putStart;  // what the calculator asks a put for
        std::size_t getTransfers, putTransfers;
    } cases[] = {{"a calculator with the CRC", false, '\x15', 1, 2},
                 {"a sum-only calculator", true, '\x15', 2, 2},
                 {"one that asks a put for its CRC", false, 'C', 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Options options;
        options.seed = false;
        options.sumOnly = c.sumOnly;
        options.startSignal = c.putStart;
        sim::VirtualCalculator calc(options);
        calc.Put("", sim::Entry{"Obj", false, sim::kRealType, Bytes(2500, 3), {}});
        const auto connect = [&] {
            return Await<ConnectionInfo>([&](auto done) {
                return session_->Connect(calc.TerminalPath(), kDefaultSpeed, done);
            });
        };
        ASSERT_TRUE(connect());
        const std::size_t told = Notices().size();
        // One of three blocks sent again: a fault the check caught, on a line not yet noisy.
        calc.InjectFault(sim::Fault::CorruptBlock);
        EXPECT_EQ(transfersOf([&] { ASSERT_TRUE(Get("Obj", target)); }), 1u);
        EXPECT_EQ(transfersOf([&] { ASSERT_TRUE(Get("Obj", target)); }), 1u);
        EXPECT_EQ(Notices().size(), told);
        // Seven for nine blocks: noisy from now.
        calc.InjectFault(sim::Fault::CorruptBlock, 6);
        EXPECT_EQ(transfersOf([&] { ASSERT_TRUE(Get("Obj", target)); }), 1u);
        EXPECT_EQ(Notices().size(), told + 1);
        EXPECT_EQ(Notices().back(), kNoisyLineNotice);

        EXPECT_EQ(transfersOf([&] { ASSERT_TRUE(Get("Obj", target)); }), c.getTransfers);
        EXPECT_EQ(transfersOf([&] { ASSERT_TRUE(Put(source, "Put")); }), c.putTransfers);
        EXPECT_TRUE(calc.Content("", "Put") == Bytes(2500, 4));
        EXPECT_EQ(transfersOf([&] { ASSERT_TRUE(Get("Obj", target, Verify::Never)); }), 1u);
        EXPECT_EQ(ReadFile(target), Bytes(2500, 3));
        EXPECT_EQ(Notices().size(), told + 1) << "told once";

        ASSERT_TRUE(connect());
        EXPECT_EQ(transfersOf([&] { ASSERT_TRUE(Get("Obj", target)); }), 1u) << "a new line";
    }
}

// A listing whose reply failed four times is asked for again, on a line that has needed blocks
// sent again only: elsewhere the failure stands.
TEST_F(BadLineTest, AListingThatFailsOnABadLineIsAskedForAgain) {
    calc_->Put("", sim::Entry{"Obj", false, sim::kRealType, Bytes(1500, 7), {}});
    const auto listFresh = [&] {
        return Await<Listing>(
            [&](auto done) { return session_->List({}, done, Freshness::Fresh); });
    };
    calc_->InjectFault(sim::Fault::BadChecksum, 4);
    EXPECT_FALSE(listFresh()) << "a clean line so far";
    calc_->InjectFault(sim::Fault::CorruptBlock);
    ASSERT_TRUE(Get("Obj", dir_ / "Obj"));
    calc_->InjectFault(sim::Fault::BadChecksum, 4);
    const Result<Listing> again = listFresh();
    ASSERT_TRUE(again) << again.Failure().Text();
    EXPECT_TRUE(FindEntry(again.Value(), "Obj"));
}

// A garbled answer leaves the link unsure whether the calculator took what it was sent; the
// session finds out from the next listing instead of sending it again, and the operation ends
// as the calculator has it.
TEST_F(BadLineTest, GarbledAnswersAreFoundOutFromTheListing) {
    calc_->Put("", sim::Entry{"SUB", true, sim::kDirectoryType, {}, {}});
    calc_->Put("SUB", sim::Entry{"Inner", false, sim::kRealType, "inner", {}});
    calc_->Put("", sim::Entry{"Doomed", false, sim::kRealType, "doomed", {}});
    const fs::path source = dir_ / "Src";
    WriteFile(source, Bytes(2500, 6));

    // The answer to the end of the put's file.
    calc_->InjectFault(sim::Fault::GarbleEotAck);
    const Result<Listing> put = Put(source, "New");
    ASSERT_TRUE(put) << put.Failure().Text();
    EXPECT_TRUE(FindEntry(put.Value(), "New"));
    EXPECT_TRUE(calc_->Content("", "New") == Bytes(2500, 6));

    // The answer to a change of folder, which is asked again: the listing is that of SUB.
    calc_->InjectFault(sim::Fault::GarbleFrameAck);
    const Result<Listing> sub =
        Await<Listing>([&](auto done) { return session_->List({"SUB"}, done, Freshness::Fresh); });
    ASSERT_TRUE(sub) << sub.Failure().Text();
    ASSERT_EQ(sub.Value().size(), 1u);
    EXPECT_EQ(sub.Value()[0].calcName, "Inner");
    const auto mentioning = [&](const std::string& name) {
        const std::vector<std::string> texts = calc_->CommandTextsReceived();
        return std::count_if(texts.begin(), texts.end(),
                             [&](const std::string& t) { return t.find(name) != t.npos; });
    };
    EXPECT_EQ(mentioning("SUB"), 2) << "the change asked again";

    // The answer to a delete's text, which is not sent twice: the listing shows it done.
    calc_->InjectFault(sim::Fault::GarbleFrameAck);
    const Result<Listing> deleted = Await<Listing>([&](auto done) {
        return session_->Delete({}, {"Doomed"}, FolderContents::MustBeEmpty, done);
    });
    ASSERT_TRUE(deleted) << deleted.Failure().Text();
    EXPECT_FALSE(FindEntry(deleted.Value(), "Doomed"));
    EXPECT_EQ(mentioning("Doomed"), 1) << "the delete sent once";
}

// A put that failed over an object it was to replace is tried again, and so is one whose object
// was read back as other bytes than were sent (what the calculator holds is the put's own), on
// the line the first case has shown bad.
TEST_F(BadLineTest, APutOverItsObjectIsTriedAgainAfterAFailureOrAWrongReadBack) {
    const fs::path source = dir_ / "Src";
    WriteFile(source, Bytes(2500, 5));
    const struct {
        const char* name;
        std::function<void()> spoil;
        bool readBack;
    } cases[] = {
        {"the calculator gives the put up",
         [&] { calc_->InjectFault(sim::Fault::CorruptBlock, 11); }, false},
        {"the object read back twice as other bytes",
         [&] {
             betweenFetches_ = [&, n = 0](const TransferCounts& c) mutable {
                 if (c.toCalculator && n++ == 0)
                     calc_->Put("", sim::Entry{"Old", false, sim::kRealType, Bytes(2500, 9), {}});
             };
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calc_->Put("", sim::Entry{"Old", false, sim::kRealType, "earlier object", {}});
        const std::size_t before = Counted().size();
        c.spoil();
        const Result<Listing> put =
            Put(source, "Old", c.readBack ? Verify::Always : Verify::WhenNoisy);
        betweenFetches_ = nullptr;
        ASSERT_TRUE(put) << put.Failure().Text();
        EXPECT_TRUE(calc_->Content("", "Old") == Bytes(2500, 5));
        std::vector<int> putTries;
        const auto counted = Counted();
        for (std::size_t i = before; i < counted.size(); ++i)
            if (counted[i].toCalculator) putTries.push_back(counted[i].attempt);
        EXPECT_EQ(putTries, (std::vector<int>{1, 2}));
    }
}

// The calculator's object changes after chosen fetches, standing in for a copy spoiled in a way
// the blocks' sum cannot see.
TEST_F(BadLineTest, VerifiedGetKeepsOnlyACopyTwoFetchesAgreeOn) {
    const struct {
        const char* name;
        std::vector<int> changeAfter;  // fetches after which the object changes
        int fetches;
        bool ok;
        int kept;  // which version ends in the file; 0: the earlier file stays
    } cases[] = {
        {"same twice", {}, 2, true, 1},
        {"third sides with the second", {1}, 3, true, 2},
        // Copies that differ show the line noisy: the get is tried three times in all.
        {"three versions", {1, 2}, 9, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calc_->Put("", sim::Entry{"Obj", false, sim::kRealType, Bytes(2500, 1), {}});
        int version = 1;
        betweenFetches_ = [&](const TransferCounts& counts) {
            if (std::find(c.changeAfter.begin(), c.changeAfter.end(), counts.fetch) ==
                c.changeAfter.end())
                return;
            ++version;
            calc_->Put("", sim::Entry{"Obj", false, sim::kRealType, Bytes(2500, version), {}});
        };
        const std::size_t before = Counted().size();
        const fs::path target = dir_ / "Obj";
        WriteFile(target, "earlier");
        const Result<Nothing> got = Get("Obj", target, Verify::Always);
        betweenFetches_ = nullptr;
        EXPECT_EQ(got.Ok(), c.ok);
        if (!got.Ok()) {
            EXPECT_NE(got.Failure().Text().find("the line is bad: 3 copies fetched all differ"),
                      std::string::npos)
                << got.Failure().Text();
        }
        EXPECT_EQ(ReadFile(target), c.kept ? Bytes(2500, c.kept) : "earlier");
        const auto counted = Counted();
        ASSERT_EQ(counted.size() - before, static_cast<std::size_t>(c.fetches));
        for (int i = 0; i < c.fetches; ++i) {
            EXPECT_EQ(counted[before + i].fetch, i % 3 + 1);
            EXPECT_EQ(counted[before + i].attempt, i / 3 + 1);
        }
        // Only the agreed copy reaches the folder: no fetched copy is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    }
}

TEST(StoredAsSent, ZeroBytesBeyondTheShorterDoNotCountOthersDo) {
    using namespace std::string_literals;
    const struct {
        std::string sent, fetched;
        bool same;
    } cases[] = {
        {"abc", "abc", true},
        {"ab", "ab\0\0\0\0\0\0\0"s, true},     // a small object comes back padded
        {"abc\0\0"s, "abc", true},             // the file's own trailing 0x00 is not kept
        {"", "\0\0\0\0\0\0\0\0\0"s, true},     // an empty file
        {"abc", "abd", false},                 // a byte spoiled
        {"abcd", "abc", false},                // the last byte lost
        {"abc", "abcX", false},                // a byte more that is not fill
        {"ab", "ab\0\0\0\0\0\0\x01"s, false},  // the padding is not 0x00
        {"\0bc"s, "bc", false},                // shifted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent + " / " + c.fetched);
        EXPECT_EQ(StoredAsSent(c.sent, c.fetched), c.same);
    }
}

// The calculator's object is replaced after chosen transfers, standing in for a put that stored
// bytes the line spoiled unseen and for read-backs that the line spoiled.
TEST_F(BadLineTest, VerifiedPutFailsOnlyWhenTheObjectReadBackIsNotWhatWasSent) {
    using namespace std::string_literals;
    const std::string sent = Bytes(2500, 1);
    std::string lastLost = sent;
    lastLost.pop_back();
    const struct {
        const char* name;
        std::string file;
        // what the calculator holds after the put (0), after the first read-back (1), ...;
        // nothing: left as the put stored it
        std::vector<std::optional<std::string>> holds;
        int readBacks;
        std::optional<ErrorKind> failure;
        const char* says;
    } cases[] = {
        {"stored as sent", sent, {}, 1, {}, ""},
        // Kept as 8 bytes, listed as none, fetched back as the 9 of the head.
        {"ending in 0x00", "abcdefgh\0\0\0"s, {}, 1, {}, ""},
        {"first read-back spoiled", sent, {Bytes(2500, 9), sent}, 2, {}, ""},
        {"stored wrong",
         sent,
         {Bytes(2500, 9)},
         2,
         ErrorKind::NotDone,
         "The calculator stored other bytes than were sent: Sent differs from the file (read "
         "back twice)"},
        {"last byte lost", sent, {lastLost}, 2, ErrorKind::NotDone, "differs from the file"},
        {"three read-backs differ",
         sent,
         {Bytes(2500, 9), Bytes(2500, 10), Bytes(2500, 11)},
         3,
         ErrorKind::Connection,
         "Reading Sent back from the calculator to check it failed: the line is bad: 3 copies "
         "read back all differ"},
    };
    const fs::path source = dir_ / "Sent.src";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(source, c.file);
        int step = 0;
        betweenFetches_ = [&](const TransferCounts&) {
            if (step < static_cast<int>(c.holds.size()) && c.holds[step])
                calc_->Put("", sim::Entry{"Sent", false, sim::kRealType, *c.holds[step], {}});
            ++step;
        };
        const std::size_t before = Counted().size();
        const Result<Listing> put = Await<Listing>([&](auto done) {
            return session_->Put({}, {{source.string(), "Sent", true, Verify::Always}}, done);
        });
        betweenFetches_ = nullptr;
        EXPECT_EQ(put.Ok(), !c.failure);
        if (!put.Ok()) {
            EXPECT_EQ(put.Failure().Kind(), *c.failure);
            EXPECT_NE(put.Failure().Text().find(c.says), std::string::npos) << put.Failure().Text();
        }
        const auto counted = Counted();
        ASSERT_EQ(counted.size() - before, static_cast<std::size_t>(1 + c.readBacks));
        EXPECT_TRUE(counted[before].toCalculator);
        for (int i = 1; i <= c.readBacks; ++i) {
            EXPECT_FALSE(counted[before + i].toCalculator);
            EXPECT_EQ(counted[before + i].fetch, i);
        }
    }
}

}  // namespace
