// The serial line on the Win32 communications interface: a COM port opened for synchronous
// (non-overlapped) reads and writes, bounded by its COMMTIMEOUTS.
#include <utility>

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

void ApplyTimeouts(HANDLE h, DWORD constantMs, DWORD perByteMs) {
    COMMTIMEOUTS t{};
    static_cast<void>(::GetCommTimeouts(h, &t));
    // No time at all means "what has come so far"; all zeros would mean "wait for ever".
    t.ReadIntervalTimeout = constantMs == 0 && perByteMs == 0 ? MAXDWORD : 0;
    t.ReadTotalTimeoutMultiplier = perByteMs;
    t.ReadTotalTimeoutConstant = constantMs;
    t.WriteTotalTimeoutMultiplier = kWritePerByteMs;
    t.WriteTotalTimeoutConstant = kWriteConstantMs;
    Check(::SetCommTimeouts(h, &t), "Cannot set the line's time-outs");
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
        // The reads set all time-outs again each time; this bounds the writes that come first.
        ApplyTimeouts(h, 0, 0);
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
    // The time-outs go with each read, so that a read with its own leaves the port's in force.
    ApplyTimeouts(h, static_cast<DWORD>(timeouts.constantMs),
                  static_cast<DWORD>(timeouts.perByteMs));
    DWORD got = 0;
    // Returns when all n bytes came or the total time-out ran out; a short read is no failure.
    Check(::ReadFile(h, data, static_cast<DWORD>(n), &got, nullptr), "Cannot read from " + path_);
    return got;
}

void SerialPort::WriteUnguarded(const std::uint8_t* data, std::size_t n) {
    DWORD written = 0;
    // A write that ends in part within its time-out goes unnoticed.
    Check(::WriteFile(ToHandle(fd_), data, static_cast<DWORD>(n), &written, nullptr),
          "Cannot write to " + path_);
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
