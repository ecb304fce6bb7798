#pragma once
// Line access: the free routines through which everything reaches the wire.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/SerialPort.h"

namespace kalix {

// Byte strings may hold NUL bytes; reads fill the caller's string to its current length.
using ByteString = std::string;

// The open serial line. It owns the port, moves but never copies, and an empty handle means no
// port. The server holds it; the routines below and the transfers only borrow it.
using TPortHandle = platform::SerialPort;

// Time-outs of a read: it gives up after constant + perByte x n ms.
using TReadTimeouts = platform::ReadTimeouts;

inline constexpr char ConnectionError[] = "Connection error.\r\nPlease check your connections.";

// The one exception class of the link: it carries the text shown to the user (what()) and the
// same sentence without the "Error (...)" frame that RaiseError puts around it.
class Exception : public std::runtime_error {
  public:
    explicit Exception(const std::string& shown) : Exception(shown, shown, false) {}
    Exception(const std::string& shown, std::string plain, bool framed = true)
        : std::runtime_error(shown), plain_(std::move(plain)), framed_(framed) {}
    const std::string& Plain() const { return plain_; }
    // Whether what() frames the sentence as "Error (...)".
    bool Framed() const { return framed_; }

  private:
    std::string plain_;
    bool framed_;
};

// The exchange failed on the line: no acknowledgement, bad frames or blocks, a line that never
// fell quiet, a CAN. It reads as the connection error.
class ConnectionFailed : public Exception {
  public:
    ConnectionFailed() : Exception(ConnectionError) {}
};

// The device behind the line is gone (unplugged, hung up): retrying cannot help, the line must
// be closed and opened again. It reads as the connection error; the server says the line was
// lost in its status when it closes the line.
class LineLost : public ConnectionFailed {};

// A port that would not open, or no calculator answered on it; the text names the cause and
// what the user can do about it.
class PortOpenFailed : public Exception {
  public:
    enum class Cause { Other, NoSuchPort, AccessDenied, Busy, NotASerialLine, NoAnswer };
    PortOpenFailed(const std::string& text, Cause cause, std::string systemText = {})
        : Exception(text), cause_(cause), systemText_(std::move(systemText)) {}
    Cause WhatFailed() const { return cause_; }
    // The system's own words, where it gave some.
    const std::string& SystemText() const { return systemText_; }

  private:
    Cause cause_;
    std::string systemText_;
};

[[noreturn]] void RaiseConnectionError();
[[noreturn]] void RaiseError(const std::string& text);  // "Error (" + text + ")"
std::string ErrorText(const std::string& text);         // the text RaiseError raises

// Raises PortOpenFailed.
TPortHandle OpenPort(const std::string& name, int speed);
// Empties the handle; never raises.
void ClosePort(TPortHandle& handle);
void PurgeInput(TPortHandle& handle);
// The time-outs of the reads that bring none of their own.
void SetReadTimeouts(TPortHandle& handle, int constant, int perByte);
// Waits 150 ms, then reads up to buffer.size() bytes; the bytes behind those read become 0.
int ReadBytes(TPortHandle& handle, ByteString& buffer);
// The same within the given time-outs; the handle's own stay as they were.
int ReadBytes(TPortHandle& handle, ByteString& buffer, TReadTimeouts timeouts);
// Reads into buffer from `offset` to its end within the time-outs, without the pause: the rest
// of bytes already under way. Returns how many came; the buffer's other bytes stay as they are.
int ReadOn(TPortHandle& handle, ByteString& buffer, std::size_t offset, TReadTimeouts timeouts);
void WriteBytes(TPortHandle& handle, const ByteString& data);
// Drains the line until one pass brings nothing but NUL bytes, then sets the given time-outs.
// A line that never falls quiet ends in ConnectionError after kResyncMaxPasses passes.
void Resync(TPortHandle& handle, int constant, int perByte);
inline constexpr int kResyncMaxPasses = 20;

// One serial port of the machine, as the port lists show it.
struct TPortRecord {
    std::string path;         // "/dev/ttyUSB0", "COM3": what the line opens
    std::string description;  // the adapter's product or the system's friendly name; may be empty
    std::string position;     // where the adapter is plugged in (survives a replug); may be empty
};

// The machine's serial ports, without repeats.
std::vector<TPortRecord> ListCommPorts();

// The ports "Auto" tries, in its order: their paths sorted without regard to case, empty ones
// left out.
std::vector<std::string> PortsToProbe(const std::vector<TPortRecord>& ports);

}  // namespace kalix
