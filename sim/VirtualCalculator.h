#pragma once
// The virtual calculator: the calculator's side of the XModem server protocol, served on a
// pseudo-terminal by a thread of its own, over an in-memory directory tree.
//
// What it answers, after a command letter only (the PC drains the line before every letter, so
// nothing is sent unasked):
//   "V"  a frame with Options::version.
//   "M"  a frame with the free memory as decimal text; it shrinks as the tree grows.
//   "L"  a frame of listing records for the current directory: length, name, type code (16-bit
//        little-endian), size in nibbles (24-bit little-endian), and two bytes holding the low
//        16 bits of the object's NibbleCRC, little-endian (0 for a directory).
//   "E"  reads a frame with a command text and carries it out: "HOME" and directory names
//        (walks down while the names exist and stops at the first that does not), delete,
//        rename and the clean-up after a put. Every text is recorded; unknown texts do nothing.
//   "G"  reads a frame with a name and sends that object as 1024-byte blocks with the check the
//        start signal asks for (NAK sum, 'C' CRC-16/ARC low byte first, 'D' NibbleCRC high byte
//        first), fill 0x00; CAN CAN for a name that is missing or a directory.
//   "P"  reads a frame with a name, sends Options::startSignal and receives 128- or 1024-byte
//        blocks with that check, then stores the object in the current directory.
//
// Sizes. The PC fetches an object listed with S bytes as S + 9 bytes and keeps exactly that
// many, so an object of n >= 9 bytes is listed with 2 * (n - 9) nibbles and travels byte-exact.
// An object of fewer than 9 bytes is listed as 0 nibbles: the PC then keeps n content bytes and
// 9 - n fill bytes (0x00); an empty object comes back empty.
//
// Length of a received object. Blocks carry no length and the PC fills the last block after
// the end of its file with 0x00, so the trailing 0x00 bytes of the last block are taken as fill
// and dropped (never more than that one block). A file that really ends in 0x00 bytes is
// therefore stored shorter, without them.
//
// Line discipline. A command letter counts only when the PC was quiet for at least
// kCommandQuietMs before it (the PC drains for about 350 ms before every letter); a letter in
// the middle of other traffic, such as a frame sent again, is not a command. The first byte
// after an exchange that ran to its end needs no quiet spell: the PC has nothing else to send
// then, and a loaded machine on a sped-up clock may read the PC's last byte and its next letter
// together. While waiting
// for the start of a frame, an answer or a block, such a letter ends the exchange and is served
// as the next command, so the virtual calculator never stays stuck where the PC has given up.
// The PC opens its line exclusively; on a pseudo-terminal that mark outlives its close, so the
// virtual calculator lifts it each time the PC closes the terminal (a reopen at once may still
// race it).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/Wire.h"
#include "sim/LineNoise.h"

namespace sim {

enum class Fault {
    NakFrame,      // NAK the next incoming frame even if it is good
    BadChecksum,   // send the next reply frame with a wrong checksum
    Silence,       // ignore the next command letter entirely
    Noise,         // line garbage before the next reply frame, block, or answer to a block
    CorruptBlock,  // "G": corrupt the next block sent; "P": take the next block received as bad
    LoseAck,       // "P": drop the next ACK for a received block
    Cancel,        // send CAN CAN instead of the next block ("G") or block ACK ("P"), and stop
    // Hostile lines, each on the next occasion:
    EndlessReply,  // instead of a reply frame, frames with wrong sums back to back: no end
    FfBursts,      // instead of a reply frame, bursts of 0xFF
    StrayByte,     // one 0xFF right before the next reply frame
    LosePcAck,     // "G": the PC's next ACK for a block is lost; the block goes again
    StrayEot,      // "G": an EOT on the line before the next block after the first
    StrayCan,      // "G": a single CAN on the line before the next block after the first
    LineDrop,      // the terminal closes after the first block of the next transfer
    // "E": the next command text that would change the tree (anything but a directory change)
    // is acknowledged and recorded but not carried out, as a calculator that shows an error on
    // its own screen.
    IgnoreChange,
    // Calculators that cannot be trusted, each on the next occasion:
    EndlessBlocks,  // "G": after the object's blocks, more blocks of 0x55 bytes and no EOT
    StayHome,       // "E": a directory change below HOME is taken, but HOME stays current
    NameTwice,      // "L": the listing gives its first record twice
    // "V", "M": the text carries terminal controls around it: a window title, a cleared
    // screen, a bell, and a C1 control as the calculator's Latin-1 has them.
    EscapeTexts,
};
inline constexpr std::size_t kFaultKinds = 19;

// What EscapeTexts puts before and after a text.
inline constexpr char kEscapesBefore[] = "\x1b]0;owned\x07\x1b[2J";
inline constexpr char kEscapesAfter[] =
    "\x9b"
    "31m\x07";

// An endless reply or bursts go on until the PC starts another command or closes the line, or
// this long at most.
inline constexpr int kBabbleLimitMs = 120000;

struct Options {
    int bitRate = 0;  // 0: unpaced; else every byte sent takes 10 bits at this rate
    // What "P" sends to start: NAK (sum), 'C' (CRC) or 'D' (nibble CRC).
    char startSignal = kalix::kStartSum;
    std::string version = "Kalix XModem server 2.1";
    bool seed = true;  // fill HOME with demo directories and objects
    // A directory LARGE in HOME with this many objects of 8-letter names (OBJ00001, ...): 700
    // make a listing of 11200 bytes. At most kMaxLargeFolder, so that one frame holds it.
    int largeFolder = 0;
    // Not a calculator at all: a chatty device that sends a burst every second and never
    // answers.
    bool chatter = false;
    // A bad line: bits flipped at this rate in both directions, bytes lost or doubled now and
    // then (sim/LineNoise.h).
    NoiseOptions noise{};
};

inline constexpr int kMaxLargeFolder = 4095;

using kalix::kArrayType;
using kalix::kCodeType;
using kalix::kDirectoryType;
using kalix::kListType;
using kalix::kProgramType;
using kalix::kRealType;
using kalix::kStringType;

inline constexpr int kCommandQuietMs = 150;

struct Entry {
    std::string name;
    bool isDirectory = false;
    unsigned typeCode = 0;  // kDirectoryType for a directory
    std::string content;    // bytes of an object as the PC fetches it
    std::vector<Entry> children;
};

class VirtualCalculator {
  public:
    // Opens the pseudo-terminal and starts serving. Raises std::runtime_error (or
    // platform::SerialError) when no terminal can be had.
    explicit VirtualCalculator(Options options = {});
    ~VirtualCalculator();  // stops the server thread and closes the terminal
    VirtualCalculator(const VirtualCalculator&) = delete;
    VirtualCalculator& operator=(const VirtualCalculator&) = delete;

    const std::string& TerminalPath() const;  // e.g. /dev/pts/7
    // The next `count` occasions of that kind after the next `spare`, which go right.
    void InjectFault(Fault fault, int count = 1, int spare = 0);

    // Paths are directory names below HOME joined by '/'; "" is HOME.
    std::vector<Entry> List(const std::string& dirPath) const;  // empty for a missing directory
    std::optional<std::string> Content(const std::string& dirPath, const std::string& name) const;
    // Adds or replaces (by name) an entry; raises std::invalid_argument for a missing directory.
    void Put(const std::string& dirPath, Entry entry);
    std::vector<std::string> CommandTextsReceived() const;  // every "E" text, in order
    std::string CommandLettersReceived() const;             // every command letter served, in order
    std::uint64_t BytesReceived() const;                    // every byte the PC sent
    std::string CurrentDirectory() const;                   // same form as the paths above
    void SetOnline(bool online);  // false: ignores everything, like a calculator not serving
    bool LineDropped() const;     // the terminal was closed by the LineDrop fault
    // Called on the server thread with each good frame the PC sends, before it is acknowledged:
    // the PC waits there, so a test can act at that point of an exchange (slow the clock to hold
    // a short window open, say). An empty function ends it.
    void OnFrameHeard(std::function<void(const std::string&)> heard);

    struct State;  // shared with the server thread

  private:
    std::shared_ptr<State> state_;
    class Server;
    std::unique_ptr<Server> server_;
};

}  // namespace sim
