#pragma once
// What the backup tests share: a private folder, a server on a virtual calculator, the
// calculator's tree as a comparable list, and the check that a backup folder holds exactly
// what its manifest lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "backup/Backup.h"
#include "backup/Manifest.h"
#include "link/Server.h"
#include "sim/VirtualCalculator.h"

namespace backuptest {

namespace fs = std::filesystem;
using namespace kalix::backup;

struct TempDir {
    fs::path path;
    TempDir() {
        char name[] = "/tmp/tethra-backup-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        path = name;
    }
    ~TempDir() { fs::remove_all(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// The server of a connected virtual calculator.
struct Connected {
    std::unique_ptr<sim::VirtualCalculator> calc;
    kalix::TXModemServer server;
    explicit Connected(sim::Options options = {})
        : calc(std::make_unique<sim::VirtualCalculator>(options)) {
        server.SetBaudRate(kalix::LineSpeed::Bps9600);
        server.OpenLine(calc->TerminalPath());
    }
};

inline sim::Options Empty() {
    sim::Options o;
    o.seed = false;
    return o;
}

inline sim::Entry Object(std::string name, unsigned type, std::string content) {
    return sim::Entry{std::move(name), false, type, std::move(content), {}};
}

// Bytes that do not end in 0x00, which a put would take as fill.
inline std::string Pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed) % 255 + 1);
    return s;
}

// Every entry of a calculator below dir as "SUB/NAME" -> type code and content, for comparing
// two calculators whatever order they list in.
using TreeMap = std::map<std::string, std::pair<unsigned, std::string>>;
inline void Collect(const sim::VirtualCalculator& calc, const std::string& dir,
                    const std::string& below, TreeMap& out) {
    auto join = [](const std::string& a, const std::string& b) {
        return a.empty() ? b : b.empty() ? a : a + "/" + b;
    };
    for (const sim::Entry& e : calc.List(join(dir, below))) {
        const std::string path = join(below, e.name);
        out[path] = {e.isDirectory ? sim::kDirectoryType : e.typeCode, e.content};
        if (e.isDirectory) Collect(calc, dir, path, out);
    }
}
inline TreeMap Tree(const sim::VirtualCalculator& calc, const std::string& dir = "") {
    TreeMap out;
    Collect(calc, dir, "", out);
    return out;
}

// What a fetch of an object of these bytes gives: the listing gives n - 9 bytes for n >= 9 and
// the PC takes 9 more; a shorter object is listed as 0 and comes with 0x00 fill up to 9.
inline std::string Fetched(const std::string& content) {
    if (content.empty() || content.size() >= 9) return content;
    return content + std::string(9 - content.size(), '\0');
}

// Regular files below dir, relative, "/" between names.
inline std::set<std::string> FilesBelow(const fs::path& dir) {
    std::set<std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(dir))
        if (item.is_regular_file()) files.insert(item.path().lexically_relative(dir).string());
    return files;
}

// The folder holds exactly the objects its manifest lists, each file as the manifest says.
inline ::testing::AssertionResult Consistent(const fs::path& dir) {
    std::optional<TManifest> manifest;
    try {
        manifest = ReadManifest((dir / kManifestName).string());
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << e.what();
    }
    if (!manifest) return ::testing::AssertionFailure() << "no manifest";
    std::set<std::string> listed = {kManifestName};
    for (const TManifestObject& o : manifest->objects) {
        listed.insert(o.file);
        const auto digest = DigestOfFile((dir / o.file).string());
        if (!digest || digest->byteCount != o.byteCount || digest->sha256 != o.sha256)
            return ::testing::AssertionFailure() << o.file << " does not match the manifest";
    }
    const std::set<std::string> present = FilesBelow(dir);
    if (present != listed) {
        auto failure = ::testing::AssertionFailure() << "files not as listed:";
        for (const std::string& f : present)
            if (!listed.count(f)) failure << " unlisted " << f;
        for (const std::string& f : listed)
            if (!present.count(f)) failure << " missing " << f;
        return failure;
    }
    return ::testing::AssertionSuccess();
}

// Records the job's progress reports; can cancel, or do something, at an object's start.
class RecordingProgress : public IJobProgress {
  public:
    std::vector<TJobProgress> reports;
    int cancelAt = 0;  // the object whose start cancels; 0: never
    std::function<void(int object)> atObjectStart;

    void JobProgress(const TJobProgress& p) override {
        const bool started = reports.empty() || reports.back().object != p.object;
        reports.push_back(p);
        if (started && atObjectStart) atObjectStart(p.object);
    }
    bool CancelRequested() override {
        return cancelAt > 0 && !reports.empty() && reports.back().object >= cancelAt;
    }
};

}  // namespace backuptest
