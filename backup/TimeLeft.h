#pragma once
// The time a job still needs: the protocol's own pauses and settle waits for every object to
// come, and its bytes at the line's speed, corrected by what the objects done so far really
// took. The rate of the bytes alone says nothing useful: an object of 20 bytes costs seconds
// of pauses, so a job of small objects would be promised far too soon and one large object
// after many small ones far too late.
#include <cstdint>
#include <string>
#include <vector>

namespace kalix::backup {

// Modeled seconds of one object, in the order they pass.
struct TObjectCost {
    double asking = 0;    // a directory change, the command letter, the name's frame
    double moving = 0;    // the blocks and their answers
    double settling = 0;  // the put's pause and clean-up, the settle wait
    double Total() const { return asking + moving + settling; }
};

// What the link does for each object, as seconds, after link/Framing.cpp, link/Directory.cpp,
// link/FileOperations.cpp and the transfers: every read of the line pays its pause first,
// a command letter follows a drain that must find the line quiet, and a byte takes 10 bits on
// the line each way.
class TProtocolCosts {
  public:
    explicit TProtocolCosts(int bitsPerSecond);

    // Changing to the calculator folder whose link path (LinkPath) is given.
    double ChangeDir(const std::string& linkPath) const;
    // Fetching an object the listing gives `listedSize` bytes; a changeDir of 0 when the
    // previous object was in the same folder.
    TObjectCost Fetch(const std::string& name, std::int64_t listedSize, double changeDir) const;
    // Putting a PC file of `bytes` bytes under `name`.
    TObjectCost Send(const std::string& name, std::int64_t bytes, double changeDir) const;
    // The bytes' own time on the line.
    double Wire(std::int64_t bytes) const;

  private:
    double Letter() const;
    double Frame(std::size_t dataBytes) const;
    double Blocks(std::int64_t blocks) const;

    double bytesPerSecond_;
};

// Follows one job's objects through their stages. Times are seconds on any steady clock.
// Until the first object is done the model stands as it is; from then on the asking and
// settling part and the moving part are each scaled by what the objects done took against
// what the model gave them, so a line slower or quicker than modeled, or a calculator that
// answers late, is learned from the first object on.
class TTimeLeft {
  public:
    explicit TTimeLeft(std::vector<TObjectCost> plan);

    void ObjectStarted(double now);
    void MovingStarted(double now);
    void MovingEnded(double now);
    void ObjectEnded(double now);
    // Of the whole job from `now`; 0 once every object is done.
    double SecondsLeft(double now) const;

  private:
    enum class Stage { Between, Asking, Moving, Settling };
    double FixedScale() const;
    double MovingScale() const;

    std::vector<TObjectCost> plan_;
    std::size_t next_ = 0;  // the object under way, or the next to start
    Stage stage_ = Stage::Between;
    double objectStart_ = 0, movingStart_ = 0, movingEnd_ = 0;
    // Of the objects done: what they took and what the model gave them.
    double fixedTaken_ = 0, fixedModeled_ = 0, movingTaken_ = 0, movingModeled_ = 0;
};

}  // namespace kalix::backup
