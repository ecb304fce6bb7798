/*
 * Keeps the calculator's variables as nested Entry values and reaches them by walking names down
 * from HOME. Directory() is that walk, and lookups, storing and the current-directory steps rest
 * on it. current_ holds names instead of pointers, so it survives the moves of child vectors, but
 * it must resolve at every use. Listings and free memory are worked out from the entries at each
 * call.
 */
#include "sim/Tree.h"

#include <algorithm>

#include "sim/CommandLine.h"
#include "support/Utils.h"

namespace sim {
namespace {

constexpr long kMemorySize = 262144;  // bytes of user memory
constexpr long kSystemUse = 4711;     // what the system itself keeps
constexpr long kEntryOverhead = 10;   // per variable: link and name bookkeeping

const std::string kHome = "HOME";

// The predicate keeps a reference, so the string passed in must outlive the search.
auto Named(const std::string& name) {
    return [&name](const Entry& e) { return e.name == name; };
}

// Recursive, HOME included: an object "AB" with 9 content bytes counts 10 + 2 + 9 = 21.
long Footprint(const Entry& e) {
    long bytes = kEntryOverhead + static_cast<long>(e.name.size() + e.content.size());
    for (const Entry& child : e.children) bytes += Footprint(child);
    return bytes;
}

void PutLittleEndian(std::string& out, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

unsigned ListedNibbles(std::size_t n) {
    constexpr std::size_t kFetchExtra = 9;  // the PC fetches listed bytes + 9
    constexpr std::size_t kMaxNibbles = 0xFFFFFF;
    // The subtraction below is unsigned: 5 - 9 would wrap and come out as the cap.
    if (n <= kFetchExtra) return 0;
    // 100 bytes give 2 * 91 = 182; the cap is the largest value the listing's three-byte size
    // field can hold.
    return static_cast<unsigned>(std::min(kMaxNibbles, 2 * (n - kFetchExtra)));
}

Tree::Tree(Entry home) : home_(std::move(home)) {
    home_.name = kHome;
    home_.isDirectory = true;
    home_.typeCode = kDirectoryType;
}

std::vector<std::string> Tree::SplitPath(const std::string& path, char separator) {
    std::vector<std::string> names;
    std::string name;
    // The added separator flushes the last name. Empty names are skipped, so "A//B/" gives A and
    // B, and "" gives no names, which means HOME.
    for (char c : path + separator) {
        if (c != separator) {
            name.push_back(c);
        } else if (!name.empty()) {
            names.push_back(name);
            name.clear();
        }
    }
    return names;
}

const Entry* Tree::Directory(const std::vector<std::string>& path) const {
    const Entry* dir = &home_;
    for (const std::string& name : path) {
        auto it = std::find_if(dir->children.begin(), dir->children.end(), Named(name));
        if (it == dir->children.end() || !it->isDirectory) return nullptr;
        dir = &*it;
    }
    return dir;
}

Entry* Tree::Directory(const std::vector<std::string>& path) {
    return const_cast<Entry*>(static_cast<const Tree*>(this)->Directory(path));
}

const Entry* Tree::Find(const std::vector<std::string>& dir, const std::string& name) const {
    const Entry* d = Directory(dir);
    if (d == nullptr) return nullptr;
    auto it = std::find_if(d->children.begin(), d->children.end(), Named(name));
    return it == d->children.end() ? nullptr : &*it;
}

bool Tree::Store(const std::vector<std::string>& dir, Entry entry) {
    Entry* d = Directory(dir);
    if (d == nullptr) return false;
    if (entry.isDirectory) entry.typeCode = kDirectoryType;
    auto it = std::find_if(d->children.begin(), d->children.end(), Named(entry.name));
    if (it == d->children.end()) {
        d->children.insert(d->children.begin(), std::move(entry));
        return true;
    }
    // A directory may replace an object or another directory; its children then take the place of
    // the old ones, without merging.
    if (it->isDirectory && !entry.isDirectory) return false;
    *it = std::move(entry);
    // A directory replaced by another may no longer hold the way to the current directory.
    if (Directory(current_) == nullptr) current_.clear();
    return true;
}

std::optional<std::string> Tree::Execute(const std::string& text) {
    return RunCommandLine(*this, text);
}

bool Tree::Enter(const std::string& name) {
    // Pushed first so that the ordinary walk tests the whole path; a failure takes the name off
    // again, leaving current_ valid.
    current_.push_back(name);
    if (Directory(current_) != nullptr) return true;
    current_.pop_back();
    return false;
}

bool Tree::Remove(const std::string& name) {
    // Not tested for null, because current_ always resolves. Only children of the current
    // directory go, so the path to it stays intact.
    Entry* dir = Directory(current_);
    auto it = std::find_if(dir->children.begin(), dir->children.end(), Named(name));
    if (it == dir->children.end()) return false;
    dir->children.erase(it);
    return true;
}

std::string Tree::ListingRecords() const {
    std::string out;
    for (const Entry& e : CurrentDirectory().children) {
        // The length goes out as one byte, so a longer name is cut to 255 to keep the record
        // readable.
        const std::string name = e.name.substr(0, 255);
        out.push_back(static_cast<char>(name.size()));
        out += name;
        PutLittleEndian(out, e.isDirectory ? kDirectoryType : e.typeCode, 2);
        PutLittleEndian(out, e.isDirectory ? 0 : ListedNibbles(e.content.size()), 3);
        PutLittleEndian(out, e.isDirectory ? 0 : NibbleCRC(e.content) & 0xFFFF, 2);
    }
    return out;
}

long Tree::FreeMemory() const {
    // With an empty HOME this is 262144 - 4711 - 14 = 257419; an overfull tree reports 0, not a
    // negative number.
    return std::max(0L, kMemorySize - kSystemUse - Footprint(home_));
}

}  // namespace sim
