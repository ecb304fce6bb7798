/*
 * Gives the rest of the link its access to a serial port and turns the platform's errors into the
 * link's own exceptions. OpenPort hands out a handle that the caller owns, and the other line
 * routines borrow it; no state is kept here, and the default read time-outs live in the handle.
 * Calls on the port pass through OnOpenLine, which raises on an empty handle, and Guarded, which
 * translates failures. An exchange typically starts with Resync, so that stale bytes are not taken
 * for the answer, then writes and reads.
 */
#include "link/Line.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "link/Timing.h"
#include "platform/Clock.h"
#include "platform/PortHolder.h"
#include "platform/SerialPortDetails.h"

namespace kalix {

namespace {

using timing::kReadPause;
constexpr TReadTimeouts kDrainTimeouts{timing::kDrainTimeout, 0};

// Every failure of the line reaches the callers as the one connection error.
template <class Call>
auto Guarded(Call call) {
    try {
        return call();
    } catch (const platform::SerialError& e) {
        // LineLost is also a ConnectionFailed, so handlers of the general failure still catch it,
        // while others can tell the two apart.
        if (e.LineLost()) throw LineLost();
        RaiseConnectionError();
    }
}

template <class Call>
auto OnOpenLine(TPortHandle& handle, Call call) {
    if (!handle) RaiseConnectionError();
    return Guarded([&] { return call(handle); });
}

// Every read pays the pause first, whatever it asks for; the bytes behind those read become 0.
template <class Read>
int PauseAndRead(TPortHandle& handle, ByteString& buffer, Read read) {
    platform::Sleep(kReadPause);
    const std::size_t got = OnOpenLine(handle, [&](TPortHandle& port) {
        return read(port, reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size());
    });
    // Callers may thus look at the buffer without the count: SendFramed takes a '\0' answer as
    // silence. With 3 of 10 bytes read, bytes 3 to 9 become 0.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(got), buffer.end(), '\0');
    return static_cast<int>(got);
}

}  // namespace

void RaiseConnectionError() {
    throw ConnectionFailed();
}

std::string ErrorText(const std::string& text) {
    return "Error (" + text + ")";
}

void RaiseError(const std::string& text) {
    throw Exception(ErrorText(text), text);
}

TPortHandle OpenPort(const std::string& name, int speed) {
    try {
        return platform::SerialPort::Open(name, speed);
    } catch (const platform::SerialError& e) {
        using Cause = PortOpenFailed::Cause;
        switch (e.Problem()) {
            case platform::OpenProblem::NoSuchPort:
                throw PortOpenFailed("There is no port " + name, Cause::NoSuchPort, e.what());
            case platform::OpenProblem::AccessDenied:
                throw PortOpenFailed("You may not use " + name +
                                         ": join the dialout group (sudo usermod -aG dialout "
                                         "$USER), then log in again.",
                                     Cause::AccessDenied, e.what());
            // The holder is looked up only now, after the open has failed; an empty result falls
            // back to "another program".
            case platform::OpenProblem::Busy: {
                const std::string holders = platform::PortHolders(name);
                throw PortOpenFailed(
                    name + " is busy: " + (holders.empty() ? "another program" : holders) +
                        " holds it",
                    Cause::Busy, e.what());
            }
            case platform::OpenProblem::NotASerialLine:
                throw PortOpenFailed(name + " is not a serial line", Cause::NotASerialLine,
                                     e.what());
            // Leaves the switch for the throw below, which shows the system's own words.
            case platform::OpenProblem::Other:
                break;
        }
        throw PortOpenFailed(e.what(), Cause::Other, e.what());
    }
}

void ClosePort(TPortHandle& handle) {
    try {
        handle.Close();
    } catch (const platform::SerialError&) {
        // closing never raises; the handle is empty all the same
    }
}

void PurgeInput(TPortHandle& handle) {
    // An empty handle is passed over here, while the reads, writes and time-outs raise on one.
    if (handle) OnOpenLine(handle, [](TPortHandle& port) { port.PurgeInput(); });
}

void SetReadTimeouts(TPortHandle& handle, int constant, int perByte) {
    OnOpenLine(handle, [&](TPortHandle& port) { port.SetReadTimeouts({constant, perByte}); });
}

int ReadBytes(TPortHandle& handle, ByteString& buffer) {
    return PauseAndRead(handle, buffer, [](TPortHandle& port, std::uint8_t* data, std::size_t n) {
        return port.Read(data, n);
    });
}

int ReadBytes(TPortHandle& handle, ByteString& buffer, TReadTimeouts timeouts) {
    return PauseAndRead(handle, buffer,
                        [timeouts](TPortHandle& port, std::uint8_t* data, std::size_t n) {
                            return port.Read(data, n, timeouts);
                        });
}

int ReadOn(TPortHandle& handle, ByteString& buffer, std::size_t offset, TReadTimeouts timeouts) {
    // A full buffer returns 0 before the handle is even looked at.
    if (offset >= buffer.size()) return 0;
    return static_cast<int>(OnOpenLine(handle, [&](TPortHandle& port) {
        return port.Read(reinterpret_cast<std::uint8_t*>(buffer.data()) + offset,
                         buffer.size() - offset, timeouts);
    }));
}

void WriteBytes(TPortHandle& handle, const ByteString& data) {
    OnOpenLine(handle, [&](TPortHandle& port) {
        port.Write(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    });
}

void Resync(TPortHandle& handle, int constant, int perByte) {
    if (!handle) RaiseConnectionError();
    // Reads fill the unread tail with zeros, so a buffer equal to this one means that nothing
    // came, or NUL bytes alone.
    const ByteString quiet(10, '\0');
    for (int pass = 0;; ++pass) {
        // Passes 0 to 19 may drain; the twentieth that still hears something leads to the error
        // here.
        if (pass == kResyncMaxPasses) RaiseConnectionError();
        ByteString buffer = quiet;
        // The purge drops what has piled up, so the read after it tells whether more is still
        // arriving.
        PurgeInput(handle);
        ReadBytes(handle, buffer, kDrainTimeouts);
        if (buffer == quiet) break;
    }
    // The drain brought its own time-outs, so the handle's are set just once, for the reads that
    // follow.
    SetReadTimeouts(handle, constant, perByte);
}

std::vector<TPortRecord> ListCommPorts() {
    std::vector<TPortRecord> ports;
    for (const platform::SerialPortDetails& d : platform::DescribeSerialPorts())
        ports.push_back({d.port, d.description, d.position});
    return ports;
}

std::vector<std::string> PortsToProbe(const std::vector<TPortRecord>& ports) {
    std::vector<std::string> paths;
    for (const TPortRecord& port : ports)
        if (!port.path.empty()) paths.push_back(port.path);
    const auto lowered = [](std::string s) {
        // The unsigned char parameter matters: tolower is undefined for negative values other than
        // EOF.
        std::ranges::transform(s, s.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    // Paths that differ only in case keep their listed order. Digits compare as text, so
    // /dev/ttyUSB10 is tried before /dev/ttyUSB2.
    std::ranges::stable_sort(
        paths, [&](const std::string& a, const std::string& b) { return lowered(a) < lowered(b); });
    return paths;
}

}  // namespace kalix
