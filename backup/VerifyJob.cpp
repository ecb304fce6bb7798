// A backup against the calculator: what differs, found without writing anything either side.
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

#include "backup/BackupFolder.h"
#include "backup/JobRun.h"
#include "backup/Verify.h"
#include "link/Line.h"
#include "link/Server.h"
#include "platform/TempFolder.h"

namespace kalix::backup {

namespace fs = std::filesystem;

namespace {

TCalcPath Join(const TCalcPath& a, const TCalcPath& b) {
    TCalcPath joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

// Pads to at least four digits, so 0x2A reads as 002A.
std::string Hex(unsigned code) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", code);
    return text;
}

// A file of its own in the private temporary folder, gone when this goes: two verifies at once
// must not share one.
class TScratchFile {
  public:
    // Only picks the name; the file itself appears once something is fetched to Path().
    TScratchFile() {
        std::random_device random;
        // Two draws of 32 bits make one 64-bit tag. The cast comes before the shift because
        // shifting a 32-bit value by 32 is undefined. Printed, the tag takes 16 digits, so the
        // name is 23 characters and fits the buffer.
        const auto tag = (static_cast<unsigned long long>(random()) << 32) ^ random();
        char name[48];
        std::snprintf(name, sizeof name, "verify-%016llx", tag);
        path_ = platform::GetTempDir() + name;
    }
    ~TScratchFile() { Remove(); }
    // A copy would hold the same path, and the first of the two to go would delete the other's
    // file.
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;
    const std::string& Path() const { return path_; }
    // May be called again, or before the file exists: the error goes into `ignored`, so the
    // destructor does not throw over it. The path stays set and can be fetched to again.
    void Remove() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }

  private:
    std::string path_;
};

}  // namespace

std::string KindText(TDifference::Kind kind) {
    switch (kind) {
        case TDifference::Kind::Changed:
            return "changed";
        case TDifference::Kind::MissingOnCalculator:
            return "missing on the calculator";
        case TDifference::Kind::NewOnCalculator:
            return "new on the calculator";
        case TDifference::Kind::Damaged:
            return "damaged in the backup";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn of a new kind without a text.
    return {};
}

// Works from the cheapest evidence to the dearest: PC files, then the listing, then fetched bytes
// for what still looks equal. A difference is recorded and the work goes on; a cancel returns at
// once with the differences found so far, not yet sorted.
TJobResult VerifyBackup(TXModemServer& server, const platform::ConfinedFolder& folder,
                        const TManifest& manifest, const TCalcPath& calcTop,
                        IJobProgress* progress) {
    using Kind = TDifference::Kind;
    TJobResult result;
    const auto differ = [&](Kind kind, const TCalcPath& path, bool isFolder, std::string detail) {
        result.differences.push_back(
            {kind, ShownPath(Join(calcTop, path)) + (isFolder ? "/" : ""), std::move(detail)});
    };

    // The backup's own files first: a damaged one is found even where the calculator agrees.
    const int files = static_cast<int>(manifest.objects.size());
    for (int i = 0; i < files; ++i) {
        const TManifestObject& o = manifest.objects[static_cast<std::size_t>(i)];
        if (progress && progress->CancelRequested()) {
            result.cancelled = true;
            return result;
        }
        ReportStep(progress, TJobPhase::Checking, i + 1, files, Join(calcTop, o.path));
        if (!FileMatches(folder, o))
            differ(Kind::Damaged, o.path, false,
                   "the file " + o.file + " no longer matches the manifest");
    }

    // Must outlive `plan`, which keeps pointers to these entries.
    const std::optional<std::vector<TCalcEntry>> entries = WalkTree(server, calcTop, progress);
    if (!entries) {
        result.cancelled = true;
        return result;
    }

    std::map<TCalcPath, const TManifestObject*> inBackup;
    for (const TManifestObject& o : manifest.objects) inBackup[o.path] = &o;
    std::map<TCalcPath, bool> backupFolders;
    for (const TManifestFolder& f : manifest.folders) backupFolders[f.path] = true;

    // `plan` and `objects` grow together, one element each per object to fetch, so both keep the
    // same order.
    std::vector<std::pair<const TCalcEntry*, const TManifestObject*>> plan;
    std::vector<TJobObject> objects;
    // Every path on the calculator, folder or object. A path whose kind differs is in here too, so
    // it is reported as changed and not again as missing.
    std::map<TCalcPath, bool> seen;
    for (const TCalcEntry& e : *entries) {
        seen[e.path] = true;
        const auto object = inBackup.find(e.path);
        const bool backedUpFolder = backupFolders.count(e.path) > 0;
        if (e.folder) {
            if (object != inBackup.end())
                differ(Kind::Changed, e.path, false,
                       "a folder on the calculator, an object in the backup");
            else if (!backedUpFolder)
                differ(Kind::NewOnCalculator, e.path, true, "");
            continue;
        }
        // Counts the calculator's objects here and, further down, those of the backup whose path
        // is not listed. With A, B, C on the calculator and B, C, D in the backup, that is 3 + 1 =
        // 4.
        ++result.objects;
        if (backedUpFolder) {
            differ(Kind::Changed, e.path, false,
                   "an object on the calculator, a folder in the backup");
        } else if (object == inBackup.end()) {
            differ(Kind::NewOnCalculator, e.path, false, "");
        } else if (object->second->typeCode != e.typeCode) {
            // The first mismatch settles it: an object whose type code or listed size differs is
            // not fetched.
            differ(Kind::Changed, e.path, false,
                   "type code " + Hex(e.typeCode) + ", in the backup " +
                       Hex(object->second->typeCode));
        } else if (object->second->listedSize != e.listedSize) {
            differ(Kind::Changed, e.path, false,
                   "listed size " + std::to_string(e.listedSize) + " bytes, in the backup " +
                       std::to_string(object->second->listedSize));
        } else {
            plan.emplace_back(&e, object->second);
            objects.push_back({Join(calcTop, e.path), e.listedSize + kFetchExtraBytes});
        }
    }
    for (const TManifestFolder& f : manifest.folders)
        if (!seen.count(f.path)) differ(Kind::MissingOnCalculator, f.path, true, "");
    for (const TManifestObject& o : manifest.objects) {
        if (seen.count(o.path)) continue;
        ++result.objects;
        differ(Kind::MissingOnCalculator, o.path, false, "");
    }

    TJobRun run(server, progress, TJobDirection::Compare, std::move(objects));
    run.Report();
    // One file serves all fetches in turn, emptied away after each digest; its destructor covers a
    // cancel or an exception in between.
    TScratchFile scratch;
    for (const auto& [entry, backedUp] : plan) {
        const TCalcEntry& object = *entry;
        const bool fetched = run.Transfer(
            "Copying " + ShownPath(Join(calcTop, object.path)) + " from the calculator",
            [&](const auto& watch, const auto& started) {
                return server.GetFile(object.path.back(), scratch.Path(), object.listedSize, watch,
                                      started);
            });
        if (!fetched) {
            result.cancelled = true;
            return result;
        }
        const auto digest = DigestOfFile(scratch.Path());
        scratch.Remove();
        // The file is already removed here, but Path() still gives its name for the message.
        if (!digest) RaiseError("Cannot read back " + scratch.Path());
        ++result.transferred;
        result.bytes += digest->byteCount;
        // Compared with the manifest, not with the PC file, so a damaged backup file does not make
        // an unchanged calculator object count as changed.
        if (digest->byteCount != backedUp->byteCount || digest->sha256 != backedUp->sha256)
            differ(Kind::Changed, entry->path, false,
                   "other bytes" + std::string(digest->byteCount == backedUp->byteCount
                                                   ? " at the same size"
                                                   : ""));
    }
    // Stable, so two differences with the same shown path keep the order they were found in:
    // damaged in the backup before changed on the calculator.
    std::stable_sort(result.differences.begin(), result.differences.end(),
                     [](const TDifference& a, const TDifference& b) { return a.path < b.path; });
    return result;
}

}  // namespace kalix::backup
