/*
 * Presents the calculator's objects as files, keeping a local copy of each one that is opened. A
 * path is resolved folder by folder through session listings to a Place, and Find tells whether a
 * copy, a listed object or both stand there. Reads and writes touch only the copy; Flush sends a
 * changed one, as does renaming a file that so far lives in the mount alone. Session operations go
 * through Wait, which blocks until an answer or CancelAll. Locks are taken in the order changes_,
 * a copy's use, then mutex_, and mutex_ is free whenever Wait is called.
 */
#include "mount/MountedTree.h"

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <future>
#include <system_error>

#include "backup/FileNames.h"
#include "platform/TempFolder.h"
#include "session/FetchedSize.h"
#include "session/ObjectFile.h"
#include "session/Vocabulary.h"

namespace kalix::mount {

namespace {

using session::Entry;
using session::ErrorKind;
using session::Folder;
using session::Listing;
using session::Result;

int ErrnoOf(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Refused:
            return EINVAL;
        case ErrorKind::Exists:
            return EEXIST;
        case ErrorKind::FolderNotEmpty:
            return ENOTEMPTY;
        case ErrorKind::Cancelled:
            return ECANCELED;
        case ErrorKind::NoPermission:
            return EACCES;
        default:
            return EIO;
    }
}

// A name the calculator cannot store that may still live in the mount: a hidden one, as
// programs name what they write before renaming it over the real file.
bool Hidden(const std::string& pcName) {
    return pcName.starts_with('.');
}

// Empty parts are dropped: "/a//b/" gives "a" and "b", and "/" gives no names, which is how the
// root is recognized.
std::vector<std::string> NamesOf(const std::string& path) {
    std::vector<std::string> names;
    for (std::size_t from = 0; from < path.size();) {
        const std::size_t slash = std::min(path.find('/', from), path.size());
        if (slash > from) names.push_back(path.substr(from, slash - from));
        from = slash + 1;
    }
    return names;
}

// Compares through FileNameOf, since path names are PC names and the listing holds calculator
// names. The pointer leads into the listing and is good only while that lives; the first match
// wins.
const Entry* FindByPcName(const Listing& listing, const std::string& pcName) {
    for (const Entry& entry : listing)
        if (backup::FileNameOf(entry.calcName) == pcName) return &entry;
    return nullptr;
}

std::string Shown(const Folder& folder, const std::string& pcName) {
    std::string shown = session::ShownFolder(folder);
    return (shown == "/" ? shown : shown + "/") + pcName;
}

}  // namespace

MountedTree::MountedTree(session::Session& session, MountOptions options)
    : session_(session), options_(std::move(options)) {
    std::string pattern = platform::GetTempDir() + "mount-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "A folder for the copies");
    copiesFolder_ = pattern;
    ::clock_gettime(CLOCK_REALTIME, &mounted_);
}

MountedTree::~MountedTree() {
    CancelAll();
    std::lock_guard lock(mutex_);
    for (const auto& [key, copy] : copies_) {
        if (!copy->dirty || copy->Size() == 0) continue;
        const std::string shown = Shown(copy->folder, copy->pcName);
        Log(copy->onCalculator || !session::WhyNotStorable(copy->calcName)
                ? shown + ": still being written as the mount ended; not sent"
                : shown +
                      ": lived in the mount only, under a name the calculator cannot "
                      "store; gone with the mount");
    }
    handles_.clear();
    copies_.clear();
    std::error_code ignored;
    std::filesystem::remove_all(copiesFolder_, ignored);
}

void MountedTree::Log(const std::string& text) const {
    if (options_.log) options_.log(text);
}

// Turns a session call with a callback into a blocking one. The operation is entered in running_
// before it starts, so that CancelAll can find it; the result lands in an Outcome that the
// callback co-owns. The caller must not hold mutex_, which is taken here three times.
template <class T, class Start>
Result<T> MountedTree::Wait(Start start) {
    struct Outcome : Waiting {
        std::optional<Result<T>> result;
    };
    auto outcome = std::make_shared<Outcome>();
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return Ending();
        id = nextOperation_++;
        running_.emplace(id, outcome);
    }
    // The callback may come late, through a front end's event loop, after the tree is gone:
    // it reaches only what it shares with this wait.
    session::OperationHandle handle = start([outcome](Result<T> result) {
        {
            std::lock_guard lock(outcome->mutex);
            outcome->result.emplace(std::move(result));
        }
        outcome->answered.notify_all();
    });
    {
        // CancelAll may have run while start was under way and found no handle yet, so the flag is
        // tested again and the real handle cancelled.
        std::lock_guard lock(mutex_);
        outcome->handle = handle;
        if (cancelled_) outcome->Abandon();
    }
    std::unique_lock lock(outcome->mutex);
    // That loop may itself be waiting for the mount to end: a cancel ends the wait without it.
    outcome->answered.wait(lock, [&] { return outcome->result.has_value() || outcome->abandoned; });
    std::optional<Result<T>> result = std::move(outcome->result);
    // Abandon takes this lock while CancelAll holds mutex_. Taking mutex_ here with it still held
    // would reverse that order and could deadlock.
    lock.unlock();
    {
        std::lock_guard tables(mutex_);
        running_.erase(id);
    }
    if (!result) return Ending();
    return std::move(*result);
}

void MountedTree::Waiting::Abandon() {
    // Cancelled before the lock is taken, so a callback that runs inside Cancel can still store
    // its result.
    handle.Cancel();
    {
        std::lock_guard lock(mutex);
        abandoned = true;
    }
    answered.notify_all();
}

session::Error MountedTree::Ending() {
    return session::Error(ErrorKind::Cancelled, "The mount is ending", false);
}

void MountedTree::CancelAll() {
    std::lock_guard lock(mutex_);
    // Nothing here clears it: from now on Wait refuses new operations before they start.
    cancelled_ = true;
    for (auto& [id, waiting] : running_) waiting->Abandon();
}

// An errno cannot carry the session's reason, so the text goes to the log and only the kind to the
// program.
int MountedTree::Failed(const session::Error& error, const std::string& what) {
    Log(what + ": " + error.Text());
    return -ErrnoOf(error.Kind());
}

int MountedTree::ListingOf(const Folder& folder, Listing& listing) {
    if (std::optional<Listing> kept = session_.CachedListing(folder)) {
        listing = std::move(*kept);
        return 0;
    }
    Result<Listing> listed = Wait<Listing>(
        [&](session::Callback<Listing> done) { return session_.List(folder, std::move(done)); });
    if (!listed) return Failed(listed.Failure(), session::ShownFolder(folder));
    listing = std::move(listed.Value());
    return 0;
}

// Walks down from the root: for {"a", "b"} it lists the root to find "a", then that folder to find
// "b", gathering calculator names. After a failure folder holds just the part that was resolved.
int MountedTree::FolderOf(const std::vector<std::string>& names, Folder& folder) {
    folder.clear();
    for (const std::string& name : names) {
        Listing listing;
        if (const int r = ListingOf(folder, listing)) return r;
        const Entry* entry = FindByPcName(listing, name);
        if (!entry) return -ENOENT;
        if (!entry->IsDirectory()) return -ENOTDIR;
        folder.push_back(entry->calcName);
    }
    return 0;
}

// The last name is split off and not looked up, so Create and MakeFolder can place what does not
// exist yet; its parent folders must exist. The root comes back with an empty pcName, the mark
// callers test for.
int MountedTree::PlaceOf(const std::string& path, Place& place) {
    std::vector<std::string> names = NamesOf(path);
    place = {};
    if (names.empty()) return 0;
    place.pcName = names.back();
    names.pop_back();
    return FolderOf(names, place.folder);
}

// After success, entry is missing only for the root and for a file that lives in the mount alone;
// callers rely on this when they dereference it.
int MountedTree::Find(const Place& place, Found& found) {
    found = {};
    if (place.pcName.empty()) {
        found.directory = true;
        return 0;
    }
    {
        std::lock_guard lock(mutex_);
        if (const auto it = copies_.find({place.folder, place.pcName}); it != copies_.end()) {
            found.copy = it->second;
            // The calculator does not list it, so a lookup there would wrongly end in ENOENT.
            if (!found.copy->onCalculator) return 0;
        }
    }
    Listing listing;
    if (const int r = ListingOf(place.folder, listing)) return r;
    const Entry* entry = FindByPcName(listing, place.pcName);
    if (!entry) return -ENOENT;
    found.entry = *entry;
    found.directory = entry->IsDirectory();
    return 0;
}

int MountedTree::CalcNameOf(const Place& place, std::string& calcName, bool allowHidden) {
    const std::string shown = Shown(place.folder, place.pcName);
    const std::optional<std::string> name = backup::CalcNameOf(place.pcName);
    // A hidden name passes even if nothing can be stored under it; calcName may then be unusable,
    // and Send and RenameLocal test it again before a transfer.
    if (allowHidden && Hidden(place.pcName)) {
        calcName = name.value_or(std::string());
        return 0;
    }
    if (!name) {
        if (session::FirstBeyondLatin1(place.pcName)) {
            Log(shown + ": the calculator's names hold no characters beyond Latin-1");
            return -EINVAL;
        }
        Log(shown + ": no calculator name is that long");
        return -ENAMETOOLONG;
    }
    if (const std::optional<std::string> why = session::WhyNotStorable(*name)) {
        Log(shown + ": " + *why);
        return name->size() > session::kMaxNameLength ? -ENAMETOOLONG : -EINVAL;
    }
    calcName = *name;
    return 0;
}

std::string MountedTree::NewCopyPath() {
    std::lock_guard lock(mutex_);
    return copiesFolder_ + "/" + std::to_string(nextCopy_++);
}

MountedTree::CopyPtr MountedTree::CopyOf(const Place& place, const std::string& calcName,
                                         bool onCalculator) {
    std::lock_guard lock(mutex_);
    // Two openers may get here together; the first creates the copy and the second shares it, its
    // calcName and onCalculator then being ignored.
    CopyPtr& copy = copies_[{place.folder, place.pcName}];
    if (!copy)
        copy = std::make_shared<ObjectCopy>(place.folder, place.pcName, calcName, onCalculator);
    return copy;
}

void MountedTree::Changed() {
    std::lock_guard lock(mutex_);
    freeBytes_.reset();
}

int MountedTree::Stat(const std::string& path, FileAttributes& attributes) {
    Place place;
    Found found;
    if (const int r = PlaceOf(path, place)) return r;
    if (const int r = Find(place, found)) return r;
    attributes = {};
    attributes.directory = found.directory;
    // The copy's size counts once it holds content, as it may have changes not sent yet. Otherwise
    // the size is that of the file a fetch would give, because the kernel ends reads at what is
    // reported here.
    if (found.copy && found.copy->Holds())
        attributes.size = found.copy->Size();
    else if (found.entry && !found.directory)
        attributes.size = session::FetchedFileSize(*found.entry);
    std::lock_guard lock(mutex_);
    const auto it = modified_.find({place.folder, place.pcName});
    attributes.modified = it == modified_.end() ? mounted_ : it->second;
    return 0;
}

int MountedTree::StatOpen(std::uint64_t handle, FileAttributes& attributes) {
    const CopyPtr copy = HandleCopy(handle);
    if (!copy) return -EBADF;
    attributes = {};
    attributes.size = copy->Size();
    attributes.modified = mounted_;
    return 0;
}

int MountedTree::ReadFolder(const std::string& path, std::vector<FolderEntry>& entries) {
    Folder folder;
    Listing listing;
    if (const int r = FolderOf(NamesOf(path), folder)) return r;
    if (const int r = ListingOf(folder, listing)) return r;
    entries.clear();
    for (const Entry& entry : listing)
        entries.push_back({backup::FileNameOf(entry.calcName), entry.IsDirectory()});
    // Files the calculator has are in the listing already; only those of the mount alone are
    // added, or names would show twice.
    std::lock_guard lock(mutex_);
    for (const auto& [key, copy] : copies_)
        if (key.first == folder && !copy->onCalculator) entries.push_back({key.second, false});
    return 0;
}

int MountedTree::Fetch(ObjectCopy& copy, const Entry& entry) {
    // Each fetch goes to a new file and is adopted only when complete, so a failed one leaves the
    // copy as it was.
    const std::string path = NewCopyPath();
    session::GetItem item{copy.folder, entry.calcName, path, false};
    Result<session::Nothing> fetched =
        Wait<session::Nothing>([&](session::Callback<session::Nothing> done) {
            return session_.Get({item}, std::move(done));
        });
    if (!fetched) return Failed(fetched.Failure(), Shown(copy.folder, copy.pcName));
    try {
        copy.Adopt(path);
    } catch (const std::system_error& e) {
        Log(e.what());
        return -EIO;
    }
    return 0;
}

// A fetch happens only when nobody has the copy open and it holds no unsent changes, which would
// be lost. For example, the first opener of a 300-byte file fetches and makes openers 1; a second
// skips the fetch; after both are gone, a third fetches only if the listed size is no longer 300.
int MountedTree::OpenCopy(const CopyPtr& copy, const Found& found, int flags,
                          std::uint64_t& handle) {
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    // Held during the fetch: a second opener waits here, then finds the content in place.
    std::lock_guard use(copy->use);
    try {
        if (writes && (flags & O_TRUNC)) {
            if (!copy->Holds()) copy->MakeEmpty(NewCopyPath());
            if (const int r = copy->Truncate(0)) return r;
            copy->dirty = true;
        } else if (found.entry && copy->onCalculator && !copy->dirty && copy->openers == 0 &&
                   (!copy->Holds() || copy->Size() != session::FetchedFileSize(*found.entry))) {
            // The first opener fetches; the copy then serves every later one while the
            // calculator lists the object as it was fetched.
            if (const int r = Fetch(*copy, *found.entry)) return r;
        }
    } catch (const std::system_error& e) {
        Log(e.what());
        return -EIO;
    }
    if (!copy->Holds()) return -EIO;
    ++copy->openers;
    std::lock_guard lock(mutex_);
    handle = nextHandle_++;
    handles_.emplace(handle, copy);
    return 0;
}

int MountedTree::Open(const std::string& path, int flags, std::uint64_t& handle) {
    // O_RDONLY is 0 and cannot be tested as a bit, so the access mode is masked out and compared:
    // O_RDWR | O_APPEND counts as writing.
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    if (writes && options_.readOnly) return -EROFS;
    Place place;
    Found found;
    if (const int r = PlaceOf(path, place)) return r;
    if (const int r = Find(place, found)) return r;
    if (found.directory) return -EISDIR;
    const CopyPtr copy = found.copy ? found.copy : CopyOf(place, found.entry->calcName, true);
    return OpenCopy(copy, found, flags, handle);
}

int MountedTree::Create(const std::string& path, std::uint64_t& handle) {
    if (options_.readOnly) return -EROFS;
    std::lock_guard changes(changes_);
    Place place;
    Found found;
    if (const int r = PlaceOf(path, place)) return r;
    if (place.pcName.empty()) return -EISDIR;
    const int r = Find(place, found);
    if (r == 0) {
        if (found.directory) return -EISDIR;
        const CopyPtr copy = found.copy ? found.copy : CopyOf(place, found.entry->calcName, true);
        return OpenCopy(copy, found, O_WRONLY | O_TRUNC, handle);
    }
    if (r != -ENOENT) return r;
    std::string calcName;
    if (const int named = CalcNameOf(place, calcName, true)) return named;
    // Known to the mount only, with no entry to fetch from: OpenCopy makes it empty, and it first
    // reaches the calculator through Flush or Rename.
    const CopyPtr copy = CopyOf(place, calcName, false);
    return OpenCopy(copy, {}, O_WRONLY | O_TRUNC, handle);
}

// The shared pointer keeps the copy alive for the caller even if another thread releases the
// handle or removes the file meanwhile.
MountedTree::CopyPtr MountedTree::HandleCopy(std::uint64_t handle) const {
    std::lock_guard lock(mutex_);
    const auto it = handles_.find(handle);
    return it == handles_.end() ? nullptr : it->second;
}

ssize_t MountedTree::Read(std::uint64_t handle, char* buffer, std::size_t size, off_t offset) {
    const CopyPtr copy = HandleCopy(handle);
    return copy ? copy->Read(buffer, size, offset) : -EBADF;
}

ssize_t MountedTree::Write(std::uint64_t handle, const char* buffer, std::size_t size,
                           off_t offset) {
    const CopyPtr copy = HandleCopy(handle);
    if (!copy) return -EBADF;
    // Set before the write, so that one which fails halfway still counts as a change. Read-only
    // mounts are not tested for here, since Open and Create gave out no handle for writing.
    copy->dirty = true;
    return copy->Write(buffer, size, offset);
}

int MountedTree::Truncate(const std::string& path, std::optional<std::uint64_t> handle,
                          off_t size) {
    if (options_.readOnly) return -EROFS;
    if (handle) {
        const CopyPtr copy = HandleCopy(*handle);
        if (!copy) return -EBADF;
        copy->dirty = true;
        return copy->Truncate(size);
    }
    // Without a handle the file is opened, cut, flushed and released here. For size 0 nothing is
    // fetched; for a cut from 300 bytes to 100 the open fetches what the copy lacks, because the
    // first 100 have to stay.
    std::uint64_t own = 0;
    if (const int r = Open(path, size == 0 ? O_WRONLY | O_TRUNC : O_RDWR, own)) return r;
    int r = Truncate(path, own, size);
    if (r == 0) r = Flush(own);
    Release(own);
    return r;
}

// Callers hold changes_ and the copy's use. Zero does not always mean sent: a file kept in the
// mount stays dirty, so a later Flush or Rename can still send it.
int MountedTree::Send(ObjectCopy& copy) {
    // A gone copy was removed or replaced at its name; sending it would bring the old file back.
    if (!copy.dirty || copy.gone) return 0;
    const std::int64_t size = copy.Size();
    // It lives in the mount until it is renamed to a name the calculator can store.
    if (session::WhyNotStorable(copy.calcName)) return 0;
    // A new file stays in the mount until it has something to send.
    if (!copy.onCalculator && size == 0) return 0;
    return PutCopy(copy, {copy.folder, copy.pcName}, copy.calcName);
}

// Place and name are passed apart from the copy because RenameLocal sends under the new name
// before the tables are changed.
int MountedTree::PutCopy(ObjectCopy& copy, const Place& place, const std::string& calcName) {
    const std::string shown = Shown(place.folder, place.pcName);
    if (const std::optional<std::string> why =
            session::WhyNotAnObject(place.pcName, static_cast<std::uintmax_t>(copy.Size()))) {
        Log(shown + ": " + *why);
        return -EINVAL;
    }
    // Replacing what is there is what saving a file means.
    session::PutItem item{copy.Path(), calcName, true, options_.verify};
    Result<Listing> sent = Wait<Listing>([&](session::Callback<Listing> done) {
        return session_.Put(place.folder, {item}, std::move(done));
    });
    Changed();
    if (!sent) return Failed(sent.Failure(), shown);
    // Only after success; otherwise the copy stays dirty and the next Flush tries again.
    copy.dirty = false;
    copy.onCalculator = true;
    return 0;
}

int MountedTree::DeleteObject(const Place& place, const std::string& calcName) {
    Result<Listing> removed = Wait<Listing>([&](session::Callback<Listing> done) {
        return session_.Delete(place.folder, {calcName}, session::FolderContents::MustBeEmpty,
                               std::move(done));
    });
    Changed();
    return removed ? 0 : Failed(removed.Failure(), Shown(place.folder, place.pcName));
}

int MountedTree::Flush(std::uint64_t handle) {
    const CopyPtr copy = HandleCopy(handle);
    if (!copy) return -EBADF;
    if (!copy->dirty) return 0;
    // changes_ comes before use here and in Create and Rename; the other way round two threads
    // could each wait for the other's lock.
    std::lock_guard changes(changes_);
    std::lock_guard use(copy->use);
    return Send(*copy);
}

int MountedTree::Release(std::uint64_t handle) {
    CopyPtr copy;
    {
        // mutex_ is given back before use is taken: OpenCopy holds use while it takes mutex_.
        std::lock_guard lock(mutex_);
        auto node = handles_.extract(handle);
        if (node.empty()) return -EBADF;
        copy = std::move(node.mapped());
    }
    std::lock_guard use(copy->use);
    // Changes the calculator refused go: the file shows what the calculator holds.
    if (--copy->openers == 0 && copy->dirty && copy->onCalculator) copy->Drop();
    return 0;
}

// Files living in the mount alone count as content too; the calculator cannot know of them, so
// they are checked for here.
int MountedTree::EmptyFolder(const Folder& folder) {
    Listing listing;
    if (const int r = ListingOf(folder, listing)) return r;
    if (!listing.empty()) return -ENOTEMPTY;
    std::lock_guard lock(mutex_);
    for (const auto& [key, copy] : copies_)
        if (key.first == folder && !copy->onCalculator) return -ENOTEMPTY;
    return 0;
}

int MountedTree::MakeFolder(const std::string& path) {
    if (options_.readOnly) return -EROFS;
    std::lock_guard changes(changes_);
    Place place;
    Found found;
    if (const int r = PlaceOf(path, place)) return r;
    const int r = Find(place, found);
    if (r == 0) return -EEXIST;
    if (r != -ENOENT) return r;
    std::string calcName;
    if (const int named = CalcNameOf(place, calcName, false)) return named;
    Result<Listing> made = Wait<Listing>([&](session::Callback<Listing> done) {
        return session_.MakeFolder(place.folder, calcName, std::move(done));
    });
    Changed();
    return made ? 0 : Failed(made.Failure(), Shown(place.folder, place.pcName));
}

int MountedTree::RemoveFolder(const std::string& path) {
    if (options_.readOnly) return -EROFS;
    std::lock_guard changes(changes_);
    Place place;
    Found found;
    if (const int r = PlaceOf(path, place)) return r;
    if (place.pcName.empty()) return -EBUSY;
    if (const int r = Find(place, found)) return r;
    if (!found.directory) return -ENOTDIR;
    Folder folder = place.folder;
    folder.push_back(found.entry->calcName);
    if (const int r = EmptyFolder(folder)) return r;
    return DeleteObject(place, found.entry->calcName);
}

void MountedTree::Forget(const Place& place) {
    std::lock_guard lock(mutex_);
    // Open handles keep the copy after it leaves the table; the mark stops their Flush from
    // sending it.
    if (const auto it = copies_.find({place.folder, place.pcName}); it != copies_.end())
        it->second->gone = true;
    copies_.erase({place.folder, place.pcName});
    modified_.erase({place.folder, place.pcName});
}

int MountedTree::Remove(const std::string& path) {
    if (options_.readOnly) return -EROFS;
    std::lock_guard changes(changes_);
    Place place;
    Found found;
    if (const int r = PlaceOf(path, place)) return r;
    if (const int r = Find(place, found)) return r;
    if (found.directory) return -EISDIR;
    // The calculator goes first: if it refuses, the copy and its time stay. A file of the mount
    // alone has no entry and is simply forgotten.
    if (found.entry)
        if (const int r = DeleteObject(place, found.entry->calcName)) return r;
    Forget(place);
    return 0;
}

// Both places must be in the same folder, as Rename checks: copy->folder is not updated here.
void MountedTree::Move(const Place& from, const Place& to, const std::string& calcName) {
    std::lock_guard lock(mutex_);
    const Key old{from.folder, from.pcName};
    const Key now{to.folder, to.pcName};
    // A file replaced at the target may still be open; marked gone, it cannot be sent over the one
    // that moved in.
    if (const auto it = copies_.find(now); it != copies_.end()) it->second->gone = true;
    copies_.erase(now);
    if (auto node = copies_.extract(old); !node.empty()) {
        node.mapped()->pcName = to.pcName;
        node.mapped()->calcName = calcName;
        node.key() = now;
        copies_.insert(std::move(node));
    }
    modified_.erase(now);
    // A time set on a temporary file before its rename goes along to the final name.
    if (auto node = modified_.extract(old); !node.empty()) {
        node.key() = now;
        modified_.insert(std::move(node));
    }
}

int MountedTree::Rename(const std::string& from, const std::string& to, bool noReplace) {
    if (options_.readOnly) return -EROFS;
    std::lock_guard changes(changes_);
    Place source, target;
    Found moving, replaced;
    if (const int r = PlaceOf(from, source)) return r;
    if (const int r = PlaceOf(to, target)) return r;
    if (source.pcName.empty() || target.pcName.empty()) return -EBUSY;
    if (const int r = Find(source, moving)) return r;
    // Across folders the calculator has no move: mv copies and removes instead.
    if (source.folder != target.folder) return -EXDEV;
    // Must come before any deletion: target and source are one, and the step below that frees the
    // target would remove the file itself.
    if (source.pcName == target.pcName) return 0;
    const int r = Find(target, replaced);
    if (r != 0 && r != -ENOENT) return r;
    const bool exists = r == 0;
    if (exists && noReplace) return -EEXIST;
    if (exists && moving.directory != replaced.directory)
        return moving.directory ? -ENOTDIR : -EISDIR;
    if (exists && replaced.directory) {
        Folder folder = target.folder;
        folder.push_back(replaced.entry->calcName);
        if (const int empty = EmptyFolder(folder)) return empty;
    }
    if (moving.copy && !moving.copy->onCalculator)
        return RenameLocal(source, target, moving, replaced);

    std::string calcName;
    if (const int named = CalcNameOf(target, calcName, false)) return named;
    if (replaced.entry)
        if (const int r = DeleteObject(target, replaced.entry->calcName)) return r;
    Result<Listing> renamed = Wait<Listing>([&](session::Callback<Listing> done) {
        return session_.Rename(source.folder, moving.entry->calcName, calcName, std::move(done));
    });
    if (!renamed) return Failed(renamed.Failure(), Shown(source.folder, source.pcName));
    Move(source, target, calcName);
    return 0;
}

// A file that lives in the mount only: renamed to a name the calculator can store, it is sent
// under that name, replacing what was there (the save of an editor or of rsync).
int MountedTree::RenameLocal(const Place& source, const Place& target, const Found& moving,
                             const Found& replaced) {
    const std::string shown = Shown(target.folder, target.pcName);
    std::string calcName;
    if (const int named = CalcNameOf(target, calcName, true)) return named;
    ObjectCopy& copy = *moving.copy;
    std::lock_guard use(copy.use);
    // A file of 120 bytes renamed to a storable name is sent, then moved. An empty one is refused
    // if an object has that name and otherwise only moved in the tables; a target name that cannot
    // be stored is treated the same way.
    const bool storable = !session::WhyNotStorable(calcName);
    if (storable && copy.Size() > 0) {
        if (const int r = PutCopy(copy, target, calcName)) return r;
    } else if (replaced.entry) {
        // Nothing the calculator could hold would take the object's place.
        Log(shown + ": " +
            (storable ? "an empty file cannot replace an object"
                      : session::WhyNotStorable(calcName).value_or("")));
        return -EINVAL;
    }
    Move(source, target, calcName);
    return 0;
}

int MountedTree::SetModified(const std::string& path, timespec modified) {
    Place place;
    Found found;
    if (const int r = PlaceOf(path, place)) return r;
    if (const int r = Find(place, found)) return r;
    if (place.pcName.empty()) return 0;
    std::lock_guard lock(mutex_);
    // Kept in memory and never sent; it lasts until the file is removed, replaced or the mount
    // ends.
    modified_[{place.folder, place.pcName}] = modified;
    return 0;
}

// Adds up what kept listings show and starts no operation. With a 300-byte object in the root and
// 200 bytes in folder X, the sum is 500 if X's listing is kept and 300 if not, so the figure can
// grow as folders are visited.
std::uint64_t MountedTree::KnownBytes(const Folder& folder) const {
    std::uint64_t bytes = 0;
    const std::optional<Listing> listing = session_.CachedListing(folder);
    if (!listing) return 0;
    for (const Entry& entry : *listing) {
        if (!entry.IsDirectory()) {
            bytes += static_cast<std::uint64_t>(entry.size);
            continue;
        }
        Folder below = folder;
        below.push_back(entry.calcName);
        bytes += KnownBytes(below);
    }
    return bytes;
}

int MountedTree::Space(SpaceFigures& figures) {
    std::optional<std::uint64_t> known;
    {
        std::lock_guard lock(mutex_);
        known = freeBytes_;
    }
    if (!known) {
        Result<std::string> text = Wait<std::string>([&](session::Callback<std::string> done) {
            return session_.FreeMemory(std::move(done));
        });
        if (!text) return Failed(text.Failure(), "/");
        std::uint64_t bytes = 0;
        const std::string& digits = text.Value();
        // Leading digits are enough: "24576 B" reads as 24576. Empty text, a non-digit at the
        // start or a number beyond 64 bits sets ec and ends in EIO.
        const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), bytes);
        if (parsed.ec != std::errc()) {
            Log("The calculator's free memory reads \"" + digits + "\", which is no number");
            return -EIO;
        }
        known = bytes;
        std::lock_guard lock(mutex_);
        freeBytes_ = bytes;
    }
    figures.freeBytes = *known;
    figures.usedBytes = KnownBytes({});
    return 0;
}

}  // namespace kalix::mount
