#pragma once
// Line access: the free routines through which everything reaches the wire.
#include <stdexcept>
#include <string>

#include "platform/SerialPort.h"

namespace kalix {

// Byte strings may hold NUL bytes; reads fill the caller's string to its current length.
using ByteString = std::string;

// Handle of an open serial port; nullptr means no port.
using TPortHandle = platform::SerialPort*;

inline constexpr char ConnectionError[] = "Connection error.\r\nPlease check your connections.";

// The one exception class of the link: it carries the text shown to the user.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void RaiseConnectionError();
[[noreturn]] void RaiseError(const std::string& text);  // "Error (" + text + ")"

TPortHandle OpenPort(const std::string& name, int speed);
void ClosePort(TPortHandle handle);
void PurgeInput(TPortHandle handle);
void SetReadTimeouts(TPortHandle handle, int constant, int perByte);
// Waits 150 ms, then reads up to buffer.size() bytes; the bytes behind those read become 0.
int ReadBytes(TPortHandle handle, ByteString& buffer);
void WriteBytes(TPortHandle handle, const ByteString& data);
// Drains the line until one pass brings nothing but NUL bytes, then sets the given time-outs.
// A line that never falls quiet ends in ConnectionError after kResyncMaxPasses passes.
void Resync(TPortHandle handle, int constant, int perByte);
inline constexpr int kResyncMaxPasses = 20;

// The machine's serial ports joined by line feeds, no trailing separator, no repeats.
std::string ListCommPorts();

}  // namespace kalix
