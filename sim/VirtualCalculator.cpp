/*
 * Checks the options, builds the starting tree and hands it to a Server; after that the methods
 * are the owner's access to the State shared with the server thread. Tree, faults and recordings
 * are reached under the state's mutex and returned as copies, so no caller holds a reference into
 * data that may change. The online and dropped flags are atomics and need no lock, while the path
 * and the byte count come from the server.
 */
#include "sim/VirtualCalculator.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "sim/CalculatorServer.h"
#include "sim/ObjectBytes.h"
#include "sim/SeedHome.h"
#include "sim/SharedState.h"

namespace sim {
namespace {

Options Checked(Options options) {
    if (!IsStartSignal(options.startSignal))
        throw std::invalid_argument("The start signal must be NAK, 'C' or 'D'");
    if (options.bitRate < 0) throw std::invalid_argument("The bit rate cannot be negative");
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(options.noise.bitErrorRate >= 0 && options.noise.bitErrorRate < 1))
        throw std::invalid_argument("The bit error rate must be at least 0 and below 1");
    if (options.largeFolder < 0 || options.largeFolder > kMaxLargeFolder)
        throw std::invalid_argument("A large folder holds 0 to " + std::to_string(kMaxLargeFolder) +
                                    " objects");
    return options;
}

// Zero padding gives every name eight letters, so each listing record is 16 bytes. Objects are
// appended, so OBJ00001 comes first, whereas Tree::Store would put the newest in front.
Entry LargeFolder(int count) {
    Entry dir{"LARGE", true, kDirectoryType, {}, {}};
    for (int i = 1; i <= count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "OBJ%05d", i);
        dir.children.push_back(Entry{name, false, kRealType, ObjectBytes(kRealType, name), {}});
    }
    return dir;
}

}  // namespace

VirtualCalculator::VirtualCalculator(Options options) {
    // Checked before anything is built, so bad options throw without a terminal being opened.
    options = Checked(std::move(options));
    Entry home = options.seed ? SeedHome() : Entry{"HOME", true, kDirectoryType, {}, {}};
    if (options.largeFolder > 0)
        home.children.insert(home.children.begin(), LargeFolder(options.largeFolder));
    // Copied out first, since the options are moved into the state on the next line.
    const int bitRate = options.bitRate;
    state_ = std::make_shared<State>(std::move(options), std::move(home));
    server_ = std::make_unique<Server>(state_, bitRate);
}

// Defaulted here because destroying the unique_ptr needs the complete Server type. server_ is
// declared after state_, so it is destroyed first.
VirtualCalculator::~VirtualCalculator() = default;

const std::string& VirtualCalculator::TerminalPath() const {
    return server_->Path();
}

// Counts add to what is still pending, and the spares of several calls are used up before the
// first fault. With count 2 and spare 1, State::Take answers false, true, true, then false.
void VirtualCalculator::InjectFault(Fault fault, int count, int spare) {
    std::lock_guard lock(state_->mutex);
    state_->faults[static_cast<std::size_t>(fault)] += count;
    state_->spared[static_cast<std::size_t>(fault)] += spare;
}

std::vector<Entry> VirtualCalculator::List(const std::string& dirPath) const {
    std::lock_guard lock(state_->mutex);
    const Entry* dir = state_->tree.Directory(Tree::SplitPath(dirPath, '/'));
    // A deep copy, subdirectories included, made while the lock is held; a missing directory looks
    // the same as an empty one.
    return dir == nullptr ? std::vector<Entry>{} : dir->children;
}

std::optional<std::string> VirtualCalculator::Content(const std::string& dirPath,
                                                      const std::string& name) const {
    std::lock_guard lock(state_->mutex);
    const Entry* e = state_->tree.Find(Tree::SplitPath(dirPath, '/'), name);
    // A directory counts as missing here, while an empty object gives an empty string.
    if (e == nullptr || e->isDirectory) return std::nullopt;
    return e->content;
}

void VirtualCalculator::Put(const std::string& dirPath, Entry entry) {
    std::lock_guard lock(state_->mutex);
    if (!state_->tree.Store(Tree::SplitPath(dirPath, '/'), std::move(entry)))
        throw std::invalid_argument("No directory " + dirPath +
                                    " to put into, or a directory of that name");
}

std::uint64_t VirtualCalculator::BytesReceived() const {
    return server_->BytesReceived();
}

std::vector<std::string> VirtualCalculator::CommandTextsReceived() const {
    std::lock_guard lock(state_->mutex);
    return state_->commandTexts;
}

std::string VirtualCalculator::CommandLettersReceived() const {
    std::lock_guard lock(state_->mutex);
    return state_->commandLetters;
}

std::string VirtualCalculator::CurrentDirectory() const {
    std::lock_guard lock(state_->mutex);
    std::string path;
    // Joins the names without a leading slash: A and B give "A/B", and HOME gives "", so the
    // result can be passed back to List.
    for (const std::string& name : state_->tree.Current()) path += (path.empty() ? "" : "/") + name;
    return path;
}

void VirtualCalculator::SetOnline(bool online) {
    state_->online = online;
}

bool VirtualCalculator::LineDropped() const {
    return state_->lineDropped;
}

void VirtualCalculator::OnFrameHeard(std::function<void(const std::string&)> heard) {
    std::lock_guard lock(state_->mutex);
    state_->frameHeard = std::move(heard);
}

}  // namespace sim
