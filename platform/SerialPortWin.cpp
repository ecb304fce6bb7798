// The serial line on the Win32 communications interface: a COM port opened for synchronous
// (non-overlapped) reads and writes, bounded by its COMMTIMEOUTS in the clock's time.
#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/Cancel.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"
#include "platform/WinCall.h"

namespace platform {
namespace {

// The driver's queues, sized for the largest frame a reply may bring.
constexpr DWORD kQueueBytes = 10000;
constexpr DWORD kWriteConstantMs = 100;
constexpr DWORD kWritePerByteMs = 10;

[[noreturn]] void Fail(const std::string& what, DWORD code) {
    throw SerialError(what + ": " + SystemMessage(code), static_cast<int>(code));
}

void Check(BOOL ok, const std::string& what) {
    if (!ok) Fail(what, ::GetLastError());
}

// "COM10" and above open only through the device namespace; "\\.\COM1" works for every port.
std::wstring DeviceName(const std::string& name) {
    if (name.rfind("\\\\", 0) == 0) return Widen(name);
    return L"\\\\.\\" + Widen(name);
}

// Raw 8N1 at the given speed with DTR and RTS held on, no handshake, no XON/XOFF, and a line
// error stopping every later read and write (flag word 0x5091).
void ApplyLineSettings(HANDLE h, int bitsPerSecond) {
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    // What the read leaves in the other members is kept; a port that cannot report them still
    // gets ours.
    static_cast<void>(::GetCommState(h, &dcb));
    dcb.BaudRate = static_cast<DWORD>(bitsPerSecond);
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = TRUE;
    dcb.fDummy2 = 0;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    Check(::SetCommState(h, &dcb), "Cannot apply the line settings");
}

// An open the system refused: a port held by another program is refused as access denied,
// since Windows opens a COM port for one program at a time.
OpenProblem OpenProblemOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return OpenProblem::NoSuchPort;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return OpenProblem::Busy;
        default:
            return OpenProblem::Other;
    }
}

// How long one cancellable ReadFile or WriteFile may go without looking at its stop token:
// longer than kCancelSlice, since each call also sets the port's time-outs.
constexpr std::chrono::milliseconds kCallSlice{20};

// Whole milliseconds of real time, rounded up, for a COMMTIMEOUTS member.
DWORD RealMs(std::chrono::nanoseconds real) {
    return static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(real).count());
}

// The driver waits in real time: the clock's time-outs become real ones, each a total for the
// whole call. A read of no time at all takes what has come so far (all zeros would mean "wait
// for ever"); a write always gets at least a millisecond, since none would mean no limit.
void ApplyTimeouts(HANDLE h, std::chrono::nanoseconds readReal,
                   std::chrono::nanoseconds writeReal) {
    COMMTIMEOUTS t{};
    static_cast<void>(::GetCommTimeouts(h, &t));
    const DWORD readMs = RealMs(readReal);
    t.ReadIntervalTimeout = readMs == 0 ? MAXDWORD : 0;
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = readMs;
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = std::max<DWORD>(1, RealMs(writeReal));
    Check(::SetCommTimeouts(h, &t), "Cannot set the line's time-outs");
}

// Runs a read or a write of n bytes against a deadline of the clock: in one call outside a
// CancelScope, else in calls of at most kCallSlice each, looking at the stop token between
// them. `step(done, real)` moves bytes from `done` on within that much real time and returns how
// many it moved.
template <class Step>
std::size_t BeforeDeadline(std::size_t n, Clock::time_point deadline, Step step) {
    if (!CurrentStopToken().stop_possible()) return step(0, Clock::RealUntil(deadline));
    std::size_t done = 0;
    do {
        ThrowIfCancelled();
        done +=
            step(done, std::min<std::chrono::nanoseconds>(Clock::RealUntil(deadline), kCallSlice));
    } while (done < n && Clock::now() < deadline);
    return done;
}

}  // namespace

SerialPort SerialPort::Open(const std::string& path, int bitsPerSecond) {
    if (bitsPerSecond <= 0)
        Fail("Unsupported line speed " + std::to_string(bitsPerSecond), ERROR_INVALID_PARAMETER);
    // No sharing: the port is ours alone while it is open.
    const HANDLE h = ::CreateFileW(DeviceName(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        throw SerialError("Cannot open " + path + ": " + SystemMessage(code),
                          static_cast<int>(code), OpenProblemOf(code));
    }
    SerialPort port(FromHandle(h), path, bitsPerSecond);
    try {
        ApplyLineSettings(h, bitsPerSecond);
        // Every read and write sets the time-outs again; a port that refuses them is no COM port.
        ApplyTimeouts(h, {}, {});
    } catch (const SerialError& e) {
        // Only a speed the port refuses is a parameter; anything else cannot be a COM port.
        const bool speed = static_cast<DWORD>(e.Code()) == ERROR_INVALID_PARAMETER;
        throw SerialError(e.what(), e.Code(),
                          speed ? OpenProblem::Other : OpenProblem::NotASerialLine);
    }
    // The queue sizes are only a wish to the driver; one that keeps its own is no failure.
    static_cast<void>(::SetupComm(h, kQueueBytes, kQueueBytes));
    return port;
}

void SerialPort::Close() {
    lost_ = false;
    if (fd_ < 0) return;
    Check(::CloseHandle(ToHandle(std::exchange(fd_, -1))), "Cannot close " + path_);
}

// What a USB adapter pulled out gives on its open handle.
bool SerialError::LineLost() const {
    const auto code = static_cast<DWORD>(code_);
    return code == ERROR_DEVICE_REMOVED || code == ERROR_GEN_FAILURE || code == ERROR_BAD_COMMAND ||
           code == ERROR_INVALID_HANDLE;
}

std::size_t SerialPort::ReadUnguarded(std::uint8_t* data, std::size_t n, ReadTimeouts timeouts) {
    if (n == 0) return 0;
    const HANDLE h = ToHandle(fd_);
    const auto deadline =
        Clock::now() +
        std::chrono::milliseconds(timeouts.constantMs + timeouts.perByteMs * static_cast<long>(n));
    // The time-outs go with each read, so that a read with its own leaves the port's in force.
    // A call returns when its bytes all came or its time ran out; a short read is no failure.
    return BeforeDeadline(n, deadline, [&](std::size_t done, std::chrono::nanoseconds real) {
        ApplyTimeouts(h, real, {});
        DWORD got = 0;
        Check(::ReadFile(h, data + done, static_cast<DWORD>(n - done), &got, nullptr),
              "Cannot read from " + path_);
        return static_cast<std::size_t>(got);
    });
}

void SerialPort::WriteUnguarded(const std::uint8_t* data, std::size_t n) {
    const HANDLE h = ToHandle(fd_);
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(kWriteConstantMs + kWritePerByteMs * n);
    // A write that ends in part within its time-out goes unnoticed.
    BeforeDeadline(n, deadline, [&](std::size_t done, std::chrono::nanoseconds real) {
        ApplyTimeouts(h, {}, real);
        DWORD written = 0;
        Check(::WriteFile(h, data + done, static_cast<DWORD>(n - done), &written, nullptr),
              "Cannot write to " + path_);
        return static_cast<std::size_t>(written);
    });
}

void SerialPort::PurgeInput() {
    // Only what has arrived is dropped; what we sent goes on. A refusal means the device is in
    // trouble (pulled out), which the caller must hear of like any failed call on the line.
    NotingLoss([&] {
        Check(::PurgeComm(ToHandle(fd_), PURGE_RXCLEAR), "Cannot discard the input of " + path_);
        return 0;
    });
}

}  // namespace platform
