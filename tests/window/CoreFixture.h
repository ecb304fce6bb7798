/*
 * Gives window tests a scratch folder, a recording listener and a core wired to a simulated
 * calculator. A test calls Connect, gives the core a command, then Settle, which runs the queued
 * results until the core is idle or asks something; Answer replies and settles again. What the
 * core reports meanwhile piles up in the listener, where the test reads it.
 */
#pragma once
// A window core on an in-process virtual calculator through a real session, its listener
// recording what a view would hear, every call run on the test's thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "session/CallbackQueue.h"
#include "sim/VirtualCalculator.h"
#include "tests/common/SettledBytes.h"
#include "window/WindowCore.h"

namespace windowtest {

namespace fs = std::filesystem;
using namespace kalix::window;
using kalix::session::Entry;
using kalix::session::ErrorKind;
using kalix::session::Folder;

struct TempDir {
    fs::path path;
    TempDir() {
        // A writable array, because mkdtemp replaces the X's in place.
        char name[] = "/tmp/tethra-window-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        path = name;
    }
    ~TempDir() { fs::remove_all(path); }
    // A copy would remove the same folder a second time, perhaps while the other still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

inline std::string WriteFile(const fs::path& p, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
}

// What a view hears.
struct Heard : Listener {
    unsigned changes = 0;
    std::vector<kalix::session::Error> failures;
    std::vector<Question> questions;
    std::optional<std::size_t> newFolderRow;
    WindowCore* core = nullptr;

    void Changed(unsigned what) override {
        changes |= what;
        // The flag alone doesn't prove that a question is open, so only a pending one is copied;
        // the copy outlives its answer.
        if ((what & changed::kQuestion) && core && core->PendingQuestion())
            questions.push_back(*core->PendingQuestion());
    }
    void Failed(const kalix::session::Error& error) override { failures.push_back(error); }
    void NameNewFolder(std::size_t row) override { newFolderRow = row; }
};

class CoreTest : public ::testing::Test {
  protected:
    explicit CoreTest(sim::Options options = {})
        : calc(std::make_unique<sim::VirtualCalculator>(options)),
          core(std::make_unique<WindowCore>(
              [this](std::function<void()> call) { queue.Post(std::move(call)); }, heard)) {
        heard.core = core.get();
    }

    // A fresh calculator and window, for one case of a table.
    void Restart() {
        // The old core goes first, while the calculator and listener it uses still exist. The
        // listener is then reset in place, so the new core can refer to the same object.
        core.reset();
        calc = std::make_unique<sim::VirtualCalculator>();
        heard = {};
        core = std::make_unique<WindowCore>(
            [this](std::function<void()> call) { queue.Post(std::move(call)); }, heard);
        heard.core = core.get();
    }

    void Connect() {
        core->Connect(calc->TerminalPath(), kalix::session::kDefaultSpeed);
        Settle();
        ASSERT_TRUE(core->Connected()) << core->StatusText();
    }

    // Runs the session's results until the core waits on nothing but, perhaps, a question.
    void Settle() {
        // A pending question ends the wait even while the core is busy, since only the test can
        // answer it.
        queue.RunUntil([&] { return core->PendingQuestion().has_value() || !core->Busy(); });
    }

    void Answer(ChoiceKind kind, bool forAll = false, std::string name = {}) {
        ASSERT_TRUE(core->PendingQuestion().has_value());
        core->Answer({kind, forAll, std::move(name)});
        Settle();
    }

    std::optional<std::size_t> RowOf(const std::string& name) const {
        for (std::size_t i = 0; i < core->Rows().size(); ++i)
            if (core->Rows()[i].calcName == name) return i;
        return std::nullopt;
    }

    void SelectNames(const std::vector<std::string>& names) {
        std::vector<std::size_t> rows;
        for (const std::string& name : names) {
            const std::optional<std::size_t> row = RowOf(name);
            ASSERT_TRUE(row) << name;
            // Rows are gathered before selecting, so an unknown name leaves the selection
            // untouched.
            rows.push_back(*row);
        }
        core->Select(rows);
    }

    std::uint64_t SettledBytes() const { return ::SettledBytes(*calc); }

    kalix::session::CallbackQueue queue;
    Heard heard;
    std::unique_ptr<sim::VirtualCalculator> calc;
    // Declared last and so destroyed first, before the queue, listener and calculator it works
    // with.
    std::unique_ptr<WindowCore> core;
};

}  // namespace windowtest
