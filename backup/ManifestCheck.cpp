/*
 * Checks the entries of a manifest against the rules a backup keeps, and words the refusals.
 * CheckEntries works in passes whose order matters: first each entry's own file, path and digest,
 * then that its folder is listed, then that its file lies in that folder's file. The first entry
 * to break a rule ends the check by raising through RefuseEntry. Names from the manifest go into
 * the messages through EscapedPath and EscapedFile.
 */
#include "backup/ManifestCheck.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "backup/FileNames.h"
#include "backup/Manifest.h"
#include "link/Line.h"
#include "support/Latin1.h"

namespace kalix::backup {

namespace {

// Takes an unsigned byte, since a negative char would be widened and print as more than two
// digits. 0x1B becomes \x1B.
std::string Hex(unsigned char b) {
    char text[8];
    std::snprintf(text, sizeof text, "\\x%02X", b);
    return text;
}

// The unsigned type matters here too: as a signed char, a byte from 0x80 up would be below 0x20
// and count as a control character.
bool IsControl(unsigned char b) {
    return b < 0x20 || b == 0x7F;
}

// Used for the refusal's text alone. The test itself goes through StandsFor, which may accept
// other names than this one.
std::string MappedFile(const TCalcPath& path) {
    std::string file;
    for (const std::string& name : path) file += (file.empty() ? "" : "/") + FileNameOf(name);
    return file;
}

// The views point into `file`, which must outlive them. An empty text gives one empty name, and a
// slash at the end gives an empty last name.
std::vector<std::string_view> FileNames(std::string_view file) {
    std::vector<std::string_view> names;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(file.find('/', start), file.size());
        names.push_back(file.substr(start, end - start));
        if (end == file.size()) return names;
        start = end + 1;
    }
}

// The path must not be empty, as there would be no last name to leave off. Callers test the length
// first.
TCalcPath Parent(const TCalcPath& path) {
    return TCalcPath(path.begin(), path.end() - 1);
}

}  // namespace

const char* KindWords(platform::EntryKind kind) {
    switch (kind) {
        case platform::EntryKind::File:
            return "a file";
        case platform::EntryKind::Folder:
            return "a folder";
        case platform::EntryKind::Link:
            return "a symbolic link";
        case platform::EntryKind::Fifo:
            return "a FIFO";
        case platform::EntryKind::Device:
            return "a device";
        case platform::EntryKind::Socket:
            return "a socket";
        case platform::EntryKind::Missing:
            break;
    }
    return "missing";
}

// Works on Latin-1 bytes: 0x9B is shown as \x9B, while 0xE9 is a letter and goes out as its two
// UTF-8 bytes.
std::string EscapedPath(const TCalcPath& path) {
    std::string shown;
    for (const std::string& name : path) {
        if (!shown.empty()) shown += '/';
        for (const char c : name) {
            const auto b = static_cast<unsigned char>(c);
            // The C1 controls too: a terminal may read them as the start of a sequence.
            shown += IsControl(b) || (b >= 0x80 && b < 0xA0) ? Hex(b) : Latin1ToUtf8({&c, 1});
        }
    }
    return shown;
}

// A backslash of the file's own is doubled, so it cannot be mistaken for the start of an escape
// that Hex wrote.
std::string EscapedFile(std::string_view file) {
    std::string shown = "\"";
    for (const char c : file) {
        if (c == '"' || c == '\\')
            shown += {'\\', c};
        else if (IsControl(static_cast<unsigned char>(c)))
            shown += Hex(static_cast<unsigned char>(c));
        else
            shown += c;
    }
    return shown + "\"";
}

std::optional<std::string> WhyNotPlainFile(std::string_view file) {
    // Has to come first: front() needs at least one character. The size test in the next condition
    // guards file[1] in the same way.
    if (file.empty()) return "is empty";
    if (file.front() == '/' || file.front() == '\\' || (file.size() >= 2 && file[1] == ':'))
        return "is an absolute path";
    if (file.find('\\') != std::string_view::npos)
        return "holds a \\, which Windows reads as a folder separator";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(file.find('/', start), file.size());
        const std::string_view name = file.substr(start, end - start);
        // Catches "a//b" and a slash at the end, "a/". A slash at the front was already named an
        // absolute path above.
        if (name.empty()) return "has an empty name in it";
        // The whole name is compared, so "..x" and "a..b" pass.
        if (name == "..") return "leads out of the backup folder (..)";
        if (name == ".") return "has a . for a name in it";
        for (const char c : name) {
            if (IsControl(static_cast<unsigned char>(c))) return "holds a control character";
            if (c == ':') return "holds a :, which Windows reads as a drive or a stream";
        }
        // Reached with the last name checked as well, so one bad name anywhere is enough to refuse
        // the file.
        if (end == file.size()) return std::nullopt;
        start = end + 1;
    }
}

void RefuseEntry(const std::string& manifestPath, const char* kind, const TCalcPath& path,
                 const std::string& why) {
    RaiseError("The manifest " + manifestPath + " is refused: " + kind + " " +
               (path.empty() ? std::string("without a name") : EscapedPath(path)) + " " + why +
               "; nothing was changed or sent");
}

void CheckEntries(const TManifest& manifest, const std::string& manifestPath) {
    // Does not return, so each test below may count on those before it having held.
    const auto refuse = [&](const char* kind, const TCalcPath& path, const std::string& why) {
        RefuseEntry(manifestPath, kind, path, why);
    };
    // Which calculator path took each PC file first, so that two objects cannot share one file.
    std::map<std::string, TCalcPath> files;
    const auto checkFile = [&](const char* kind, const TCalcPath& path, const std::string& file) {
        if (path.empty()) refuse(kind, path, "is no entry of a backup");
        if (const auto why = WhyNotPlainFile(file))
            refuse(kind, path, "has the file " + EscapedFile(file) + ", which " + *why);
        // Each name stands for the calculator's: a name kept apart from another one in its
        // folder (on a disk that ignores case) is one a backup makes too.
        const std::vector<std::string_view> names = FileNames(file);
        // The counts are compared first because the loop uses one index for both lists. "Hello"
        // for the path GAMES/Hello fails here, with one name against two.
        bool stands = names.size() == path.size();
        for (std::size_t i = 0; stands && i < names.size(); ++i)
            stands = StandsFor(names[i], path[i]);
        if (!stands)
            refuse(kind, path,
                   "has the file " + EscapedFile(file) + ", where a backup keeps it as " +
                       EscapedFile(MappedFile(path)));
        // emplace keeps the first holder. The same path coming again is let through, so that the
        // `seen` test can call it listed twice.
        if (const auto [other, added] = files.emplace(file, path); !added && other->second != path)
            refuse(kind, path,
                   "has the file " + EscapedFile(file) + ", which " + EscapedPath(other->second) +
                       " has too");
    };

    std::set<TCalcPath> folders;
    // Holds folders and objects together, as one path cannot be both; `folders` tells afterwards
    // which wording fits.
    std::set<TCalcPath> seen;
    for (const TManifestFolder& f : manifest.folders) {
        checkFile("the folder", f.path, f.file);
        if (!seen.insert(f.path).second) refuse("the folder", f.path, "is listed twice");
        folders.insert(f.path);
    }
    for (const TManifestObject& o : manifest.objects) {
        checkFile("the object", o.path, o.file);
        if (!seen.insert(o.path).second)
            refuse("the object", o.path,
                   folders.count(o.path) ? "is listed as a folder too" : "is listed twice");
        // Looks at the form only, and upper-case digits fail. Whether the digest matches the
        // file's bytes is not tested here.
        const bool digest = o.sha256.size() == 64 &&
                            o.sha256.find_first_not_of("0123456789abcdef") == std::string::npos;
        if (!digest) refuse("the object", o.path, "has no SHA-256 of 64 hex digits");
    }
    // A restore makes the folders it lists, then puts each object into its folder: one that is
    // not listed would not be there, and the object would land in the folder above.
    for (const TManifestFolder& f : manifest.folders)
        if (f.path.size() > 1 && !folders.count(Parent(f.path)))
            refuse("the folder", f.path,
                   "is listed, but not the folder " + EscapedPath(Parent(f.path)) + " it is in");
    // A path of one name lies in the top, which is not in the list, so nothing is asked of it.
    // `folders` is complete by now, so the order of the entries does not matter.
    for (const TManifestObject& o : manifest.objects)
        if (o.path.size() > 1 && !folders.count(Parent(o.path)))
            refuse("the object", o.path,
                   "is listed, but not the folder " + EscapedPath(Parent(o.path)) + " it is in");
    // What a folder holds lies in that folder's own file.
    std::map<TCalcPath, std::string> folderFiles;
    for (const TManifestFolder& f : manifest.folders) folderFiles[f.path] = f.file;
    const auto checkPlace = [&](const char* kind, const TCalcPath& path, const std::string& file) {
        if (path.size() < 2) return;
        // The passes above made sure that this folder is listed; otherwise the lookup would add an
        // empty name and compare against that.
        const std::string& parent = folderFiles[Parent(path)];
        // The slash is part of the comparison: in the folder's file GAMES, the first six
        // characters must be "GAMES/", which "GAMES2/Hello" does not have. This is needed beside
        // StandsFor, which looks at each name by itself and not at which file the folder was
        // given.
        if (file.compare(0, parent.size() + 1, parent + "/") != 0)
            refuse(kind, path,
                   "has the file " + EscapedFile(file) + ", which is not in the folder's file " +
                       EscapedFile(parent));
    };
    for (const TManifestFolder& f : manifest.folders) checkPlace("the folder", f.path, f.file);
    for (const TManifestObject& o : manifest.objects) checkPlace("the object", o.path, o.file);
}

}  // namespace kalix::backup
