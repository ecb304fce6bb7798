/*
 * Reads and writes a backup's manifest as JSON, and takes the digest of PC files. Reading goes
 * through stages that each rely on the one before: the bytes up to a limit, a pass that bounds
 * depth and memory, the parse, the fields one by one, and last the check of the entries against
 * each other. A missing manifest gives nothing, while one that cannot be read or accepted raises.
 * Writing works on a sorted copy and puts the finished text in place of the old file in one step.
 */
#include "backup/Manifest.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "backup/ManifestCheck.h"
#include "backup/ManifestShape.h"
#include "link/Line.h"
#include "platform/ConfinedFolder.h"
#include "platform/Files.h"
#include "support/Latin1.h"
#include "support/Sha256.h"

namespace kalix::backup {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Names are Latin-1 on the calculator; JSON holds UTF-8, into which Latin-1 goes both ways.
json PathToJson(const TCalcPath& path) {
    // Starts as an array, so that the empty path of the top is written as [] and not as null.
    json names = json::array();
    for (const std::string& name : path) names.push_back(Latin1ToUtf8(name));
    return names;
}

TCalcPath PathFromJson(const json& names) {
    TCalcPath path;
    for (const json& name : names) {
        const auto latin1 = Utf8ToLatin1(name.get<std::string>());
        // Thrown as a JSON exception so that ReadManifest's handler words it like any other
        // unreadable value, with the manifest's path.
        if (!latin1) throw json::other_error::create(501, "a name outside Latin-1", &name);
        path.push_back(*latin1);
    }
    return path;
}

// WriteManifest writes both values and ReadManifest demands both, so a change to either makes it
// refuse the manifests already on disk.
constexpr char kKind[] = "Kalix backup";
constexpr int kFormat = 1;

// The manifest's bytes, read without following a link at its name and without opening
// anything but a regular file; nothing when there is none.
std::optional<std::string> ReadManifestText(const std::string& path) {
    const fs::path p(path);
    const std::string name = p.filename().string();
    std::optional<platform::ConfinedFolder> folder;
    try {
        // A bare file name has no parent path; its folder is then the current one.
        folder.emplace(p.has_parent_path() ? p.parent_path().string() : std::string("."));
    } catch (const platform::FileError&) {
        return std::nullopt;  // no folder, so no manifest
    }
    try {
        const platform::WalkEnd found = folder->Walk({name});
        // Only a missing entry counts as no manifest. Something else at that name raises, so a
        // caller does not take the folder for one without a backup.
        if (found.kind == platform::EntryKind::Missing) return std::nullopt;
        if (found.kind != platform::EntryKind::File)
            RaiseError("The manifest " + path + " is " + KindWords(found.kind) +
                       ", not a regular file; nothing was read, changed or sent");
        std::string text;
        const auto read =
            folder->Read({name}, kMaxManifestBytes, [&](std::string_view piece) { text += piece; });
        // Text cut at the limit would fail later as broken JSON, so the size is reported here. The
        // shift turns bytes into MiB: 64 << 20 is shown as 64.
        if (read.more)
            RaiseError("The manifest " + path + " is larger than any manifest of a backup (" +
                       std::to_string(kMaxManifestBytes >> 20) +
                       " MiB); nothing was read, changed or sent");
        return text;
    } catch (const platform::FileError& e) {
        RaiseError("Cannot read the manifest " + path + ": " + e.what());
    }
}

}  // namespace

std::string UtcTimeNow() {
    using namespace std::chrono;
    // The system clock counts in UTC, so no time zone comes in. Flooring to days gives the date,
    // and what is left gives the time: 43200 s past midnight is 12:00:00.
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss time{now - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

// The pointer leads into `objects`, so it holds only until Set or Remove changes the list.
const TManifestObject* TManifest::Find(const TCalcPath& path) const {
    for (const TManifestObject& o : objects)
        if (o.path == path) return &o;
    return nullptr;
}

void TManifest::Set(TManifestObject object) {
    // A replaced object keeps its place in the list; a new one goes to the end, since order
    // matters only when WriteManifest sorts.
    for (TManifestObject& o : objects) {
        if (o.path == object.path) {
            o = std::move(object);
            return;
        }
    }
    objects.push_back(std::move(object));
}

void TManifest::Remove(const TCalcPath& path) {
    std::erase_if(objects, [&](const TManifestObject& o) { return o.path == path; });
}

std::optional<TManifest> ReadManifest(const std::string& path) {
    const std::optional<std::string> text = ReadManifestText(path);
    if (!text) return std::nullopt;
    // This pass builds no tree, so a small text that would grow into a huge or very deep one is
    // stopped before json::parse takes the memory. Plain syntax errors give no reason here and are
    // left to the parse.
    if (const std::optional<std::string> why = WhyNotParsed(*text))
        RaiseError(path + " is not the manifest of a backup: " + *why +
                   "; nothing was read, changed or sent");
    TManifest m;
    try {
        const json doc = json::parse(*text);
        // value() raises on anything but an object, so that is tested first. A missing key reads
        // as null, which equals neither constant, and gets the same refusal as a wrong one.
        if (!doc.is_object() || doc.value("kind", json()) != kKind ||
            doc.value("format", json()) != kFormat)
            RaiseError(path + " is not the manifest of a backup");
        m.top = PathFromJson(doc.at("top"));
        m.created = doc.at("created").get<std::string>();
        m.complete = doc.value("complete", true);
        for (const json& f : doc.at("folders"))
            m.folders.push_back({PathFromJson(f.at("path")), f.at("file").get<std::string>()});
        for (const json& o : doc.at("objects")) {
            TManifestObject object;
            object.path = PathFromJson(o.at("path"));
            object.file = o.at("file").get<std::string>();
            // Tests the range before the casts below narrow the value; a listed size of 2147483648
            // would otherwise turn negative. A number such as 12.0 is refused because it is not an
            // integer, and an unsigned one beyond 64-bit signed range turns negative in get() and
            // fails the test for below zero.
            const auto number = [&](const char* key, std::int64_t most, const char* what) {
                const json& value = o.at(key);
                if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
                    value.get<std::int64_t>() > most)
                    RefuseEntry(path, "the object", object.path,
                                std::string("has ") + what + " no calculator object has");
                return value.get<std::int64_t>();
            };
            object.typeCode = static_cast<unsigned>(number("type_code", 0xFFFF, "a type code"));
            object.listedSize =
                static_cast<std::int32_t>(number("listed_size", INT32_MAX, "a listed size"));
            // The limit, 2147483648, is one more than INT32_MAX, so this count stays in 64 bits
            // where the listed size does not.
            object.byteCount = number("byte_count", kMaxObjectBytes, "a byte count");
            object.sha256 = o.at("sha256").get<std::string>();
            // An absent time stays empty, and WriteManifest leaves an empty one out, so rewriting
            // an older manifest invents no time.
            object.fetched = o.value("fetched", std::string());
            if (object.path.empty() || object.file.empty())
                RaiseError(path + " lists an object without a name");
            m.objects.push_back(std::move(object));
        }
        // Kept by a backup that met objects it could not store; older manifests have none.
        for (const json& n : doc.value("not_stored", json::array()))
            m.notStored.push_back({PathFromJson(n.at("path")), n.value("reason", std::string())});
    } catch (const json::exception& e) {
        // Missing keys, values of the wrong type, syntax errors and names outside Latin-1 all end
        // up here.
        RaiseError(path + " is not a readable manifest: " + e.what());
    }
    // Comes after the loops because duplicates and unlisted folders show only once both lists are
    // whole.
    CheckEntries(m, path);
    return m;
}

void WriteManifest(const std::string& path, const TManifest& manifest) {
    // The sort is done on a copy, so the caller's order stays as it was. Paths compare name by
    // name, which puts a folder before what it holds: GAMES, then GAMES/Hello.
    TManifest sorted = manifest;
    std::sort(sorted.folders.begin(), sorted.folders.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    std::sort(sorted.objects.begin(), sorted.objects.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    json doc;
    doc["kind"] = kKind;
    doc["format"] = kFormat;
    // The time is taken now; `manifest.created` is not written, and the caller's copy keeps its
    // old value.
    doc["created"] = UtcTimeNow();
    doc["top"] = PathToJson(sorted.top);
    doc["complete"] = sorted.complete;
    // Set even when there are no folders, because ReadManifest requires the key; `objects` below
    // is the same. `not_stored` is read with a default and can be left out.
    doc["folders"] = json::array();
    for (const TManifestFolder& f : sorted.folders)
        doc["folders"].push_back({{"path", PathToJson(f.path)}, {"file", f.file}});
    doc["objects"] = json::array();
    for (const TManifestObject& o : sorted.objects) {
        json object = {{"path", PathToJson(o.path)}, {"file", o.file},
                       {"type_code", o.typeCode},    {"listed_size", o.listedSize},
                       {"byte_count", o.byteCount},  {"sha256", o.sha256}};
        if (!o.fetched.empty()) object["fetched"] = o.fetched;
        doc["objects"].push_back(std::move(object));
    }
    if (!sorted.notStored.empty()) {
        doc["not_stored"] = json::array();
        for (const TNotStored& n : sorted.notStored)
            doc["not_stored"].push_back({{"path", PathToJson(n.path)}, {"reason", n.reason}});
    }
    // The whole text is made before the file is created, so a failure to make it leaves the old
    // manifest untouched.
    const std::string text = doc.dump(2) + "\n";
    try {
        platform::ReplacementFile file = platform::ReplacementFile::Create(path);
        file.Write(text.data(), text.size());
        // The new text takes the manifest's place here, after the write has gone through; a
        // FileError from Write skips this step.
        file.Commit();
    } catch (const platform::FileError& e) {
        RaiseError("Cannot write the manifest " + path + ": " + e.what());
    }
}

std::optional<TFileDigest> DigestOfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    TSha256 sha;
    TFileDigest digest;
    char buffer[65536];
    // The last read comes up short and ends the loop, but its bytes are counted first: 100000
    // bytes come as 65536 and 34464. A read of nothing adds nothing to the digest.
    while (in) {
        in.read(buffer, sizeof buffer);
        const std::streamsize n = in.gcount();
        sha.Update(std::string_view(buffer, static_cast<std::size_t>(n)));
        digest.byteCount += n;
    }
    // The end of the file does not set bad(), a read error does. Without this test the digest of a
    // part would pass for the whole file's.
    if (in.bad()) return std::nullopt;
    digest.sha256 = ToHex(sha.Finish());
    return digest;
}

}  // namespace kalix::backup
