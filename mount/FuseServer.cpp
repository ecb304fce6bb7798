// Answers the kernel's file system requests by calling into a MountedTree. Callbacks registered in
// one table find the tree through the FUSE context, report failure as a negative errno and carry
// open handles in fi->fh. The constructor mounts, Start launches threads that poll the session and
// a stop pipe side by side, and the destructor stops, joins and only then unmounts. The tree is
// held by reference, so it must outlive the server. The version macro has to stand before fuse.h,
// which picks its interface by it.
#define FUSE_USE_VERSION 31
#include "mount/FuseServer.h"

#include <fcntl.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace kalix::mount {

namespace {

// Enough that listings kept by the session are served while a few transfers wait for the line.
constexpr int kServerThreads = 4;

using Context = FuseServer::Served;

// The private data is the server's served_: fuse_new receives its address and Init returns it
// again. The context is valid only while a request is being handled.
Context& Here() {
    return *static_cast<Context*>(fuse_get_context()->private_data);
}

MountedTree& Tree() {
    return *Here().tree;
}

// Modes come from two facts alone: a folder is 0755 and a file 0644, or 0555 and 0444 in a
// read-only mount.
void Fill(const FileAttributes& a, struct stat* st) {
    std::memset(st, 0, sizeof *st);
    const mode_t writable = Here().readOnly ? 0 : 0200;
    st->st_mode = a.directory ? (S_IFDIR | 0555 | writable) : (S_IFREG | 0444 | writable);
    st->st_nlink = a.directory ? 2 : 1;
    st->st_size = a.size;
    // Rounded up to units of 512 bytes: 0 gives 0, 512 gives 1 and 513 gives 2.
    st->st_blocks = (a.size + 511) / 512;
    st->st_uid = ::getuid();
    st->st_gid = ::getgid();
    st->st_atim = st->st_mtim = st->st_ctim = a.modified;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info* fi) {
    FileAttributes a;
    // An open file that was removed has no path any more, only its handle.
    const int r = path ? Tree().Stat(path, a) : fi ? Tree().StatOpen(fi->fh, a) : -ESTALE;
    if (r) return r;
    Fill(a, st);
    return 0;
}

// A folder's handle is its path: reading it may come without one.
int OpenDir(const char* path, fuse_file_info* fi) {
    // The string belongs to the handle until ReleaseDir deletes it.
    fi->fh = reinterpret_cast<std::uint64_t>(new std::string(path));
    return 0;
}

int ReleaseDir(const char*, fuse_file_info* fi) {
    delete reinterpret_cast<std::string*>(fi->fh);
    return 0;
}

int ReadDir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* fi,
            fuse_readdir_flags) {
    std::vector<FolderEntry> entries;
    if (const int r = Tree().ReadFolder(*reinterpret_cast<std::string*>(fi->fh), entries)) return r;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    for (const FolderEntry& entry : entries) {
        struct stat st {};
        st.st_mode = entry.directory ? S_IFDIR : S_IFREG;
        if (fill(buffer, entry.name.c_str(), &st, 0, fuse_fill_dir_flags{})) break;
    }
    return 0;
}

int Open(const char* path, fuse_file_info* fi) {
    std::uint64_t handle = 0;
    if (const int r = Tree().Open(path, fi->flags, handle)) return r;
    fi->fh = handle;
    return 0;
}

int Create(const char* path, mode_t, fuse_file_info* fi) {
    std::uint64_t handle = 0;
    if (const int r = Tree().Create(path, handle)) return r;
    fi->fh = handle;
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    return static_cast<int>(Tree().Read(fi->fh, buffer, size, offset));
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    return static_cast<int>(Tree().Write(fi->fh, buffer, size, offset));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
    if (!path && !fi) return -ESTALE;
    return Tree().Truncate(path ? path : "",
                           fi ? std::optional<std::uint64_t>(fi->fh) : std::nullopt, size);
}

// Runs at each close of a descriptor, so possibly several times for one open, and its error
// reaches the program's close; Release comes once, after the last.
int Flush(const char*, fuse_file_info* fi) {
    return Tree().Flush(fi->fh);
}

int Fsync(const char*, int, fuse_file_info* fi) {
    return Tree().Flush(fi->fh);
}

int Release(const char*, fuse_file_info* fi) {
    return Tree().Release(fi->fh);
}

int MakeDir(const char* path, mode_t) {
    return Tree().MakeFolder(path);
}

int RemoveDir(const char* path) {
    return Tree().RemoveFolder(path);
}

int Unlink(const char* path) {
    return Tree().Remove(path);
}

int Rename(const char* from, const char* to, unsigned int flags) {
    if (flags & RENAME_EXCHANGE) return -EINVAL;
    return Tree().Rename(from, to, flags & RENAME_NOREPLACE);
}

int SetTimes(const char* path, const timespec times[2], fuse_file_info*) {
    timespec modified = times[1];
    if (!path || modified.tv_nsec == UTIME_OMIT) return 0;
    // Here tv_nsec holds a marker, not a time, so the clock has to supply one.
    if (modified.tv_nsec == UTIME_NOW) ::clock_gettime(CLOCK_REALTIME, &modified);
    return Tree().SetModified(path, modified);
}

// The calculator keeps no modes or owners: copies that set them (cp -p, rsync -a) succeed.
int ChangeMode(const char*, mode_t, fuse_file_info*) {
    return Here().readOnly ? -EROFS : 0;
}

int ChangeOwner(const char*, uid_t, gid_t, fuse_file_info*) {
    return Here().readOnly ? -EROFS : 0;
}

int StatFs(const char*, struct statvfs* st) {
    SpaceFigures figures;
    if (const int r = Tree().Space(figures)) return r;
    std::memset(st, 0, sizeof *st);
    // With a unit of one byte the block counts are plain byte counts: 20000 free and 4000 used
    // give f_blocks 24000.
    st->f_bsize = st->f_frsize = 1;
    st->f_blocks = figures.freeBytes + figures.usedBytes;
    st->f_bfree = st->f_bavail = figures.freeBytes;
    st->f_namemax = 255;
    return 0;
}

void* Init(fuse_conn_info* conn, fuse_config* cfg) {
    // An unlinked file that is still open stays in the mount's copy; the calculator's object
    // goes at once, never renamed to a hidden name first.
    cfg->hard_remove = 1;
    // Requests on an open handle may then come without a path, which is why GetAttr, Truncate and
    // SetTimes test for null.
    cfg->nullpath_ok = 1;
    cfg->use_ino = 0;
    cfg->entry_timeout = cfg->attr_timeout = 1.0;
    // A name that was missing is asked for again each time, so one that appears is seen at once.
    cfg->negative_timeout = 0;
    // An open that empties the file says so, rather than a truncation of its own first.
    if (conn->capable & FUSE_CAP_ATOMIC_O_TRUNC) conn->want |= FUSE_CAP_ATOMIC_O_TRUNC;
    // What is returned here becomes the private data of later requests; anything else would break
    // Here().
    return fuse_get_context()->private_data;
}

fuse_operations Operations() {
    fuse_operations ops{};
    ops.getattr = GetAttr;
    ops.opendir = OpenDir;
    ops.readdir = ReadDir;
    ops.releasedir = ReleaseDir;
    ops.open = Open;
    ops.create = Create;
    ops.read = Read;
    ops.write = Write;
    ops.truncate = Truncate;
    ops.flush = Flush;
    ops.fsync = Fsync;
    ops.release = Release;
    ops.mkdir = MakeDir;
    ops.rmdir = RemoveDir;
    ops.unlink = Unlink;
    ops.rename = Rename;
    ops.utimens = SetTimes;
    ops.chmod = ChangeMode;
    ops.chown = ChangeOwner;
    ops.statfs = StatFs;
    ops.init = Init;
    return ops;
}

// A mount option's value: the option list separates at commas, so those are escaped.
std::string OptionValue(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        // Without this a port of "/dev/a,b" would end the source at "/dev/a" and turn "b" into an
        // option.
        if (c == ',' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace

FuseServer::FuseServer(MountedTree& tree, ServeOptions options)
    : tree_(tree), options_(std::move(options)) {
    if (::pipe2(stopPipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("A pipe: ") + std::strerror(errno));
    std::string mountOptions = "fsname=" + OptionValue(kSourcePrefix + options_.port) +
                               ",subtype=tethra,default_permissions";
    if (options_.readOnly) mountOptions += ",ro";
    std::vector<std::string> words = {"tethra", "-o", mountOptions};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
    static const fuse_operations kOperations = Operations();
    // A member, not a local: the FUSE handle keeps its address for as long as it serves.
    served_ = {&tree_, options_.readOnly};
    fuse_ = fuse_new(&args, &kOperations, sizeof kOperations, &served_);
    fuse_opt_free_args(&args);
    if (!fuse_) throw std::runtime_error("The file system could not be set up");
    if (fuse_mount(fuse_, options_.mountPoint.c_str()) != 0) {
        // The destructor does not run when a constructor throws, so the handle is released here.
        fuse_destroy(fuse_);
        fuse_ = nullptr;
        throw std::runtime_error("Cannot mount at " + options_.mountPoint);
    }
    mounted_ = true;
    // Several waiting threads may wake for one request and only one gets it. Nonblocking, the
    // others return to poll with EAGAIN instead of sticking in the read, deaf to the stop pipe.
    const int fd = fuse_session_fd(fuse_get_session(fuse_));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

FuseServer::~FuseServer() {
    Stop();
    Join();
    if (fuse_) {
        if (mounted_) fuse_unmount(fuse_);
        fuse_destroy(fuse_);
    }
    for (const int fd : stopPipe_)
        if (fd >= 0) ::close(fd);
}

void FuseServer::Start(std::function<void()> ended) {
    // Callback and count are set before the first thread exists, since a thread may end at once
    // and read both.
    ended_ = std::move(ended);
    running_ = kServerThreads;
    for (int i = 0; i < kServerThreads; ++i) threads_.emplace_back([this] { Serve(); });
}

void FuseServer::Stop() {
    // The byte is never read, so the pipe stays readable and wakes every thread, including one
    // that polls later.
    [[maybe_unused]] const ssize_t ignored = ::write(stopPipe_[1], "!", 1);
}

void FuseServer::Join() {
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
    threads_.clear();
}

void FuseServer::Serve() {
    fuse_session* session = fuse_get_session(fuse_);
    const int fd = fuse_session_fd(session);
    fuse_buf buffer{};
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) break;
        const int received = fuse_session_receive_buf(session, &buffer);
        if (received == -EINTR || received == -EAGAIN) continue;
        // 0: the folder was unmounted.
        if (received <= 0) break;
        fuse_session_process_buf(session, &buffer);
    }
    std::free(buffer.mem);
    // A thread that saw the unmount passes the word on, as the others may still sit in poll.
    Stop();
    // The count is atomic, so just one thread, the last, reaches zero. ended_ runs on a thread
    // Join waits for and therefore must not call Join itself.
    if (--running_ == 0 && ended_) ended_();
}

}  // namespace kalix::mount
