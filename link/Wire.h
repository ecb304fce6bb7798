#pragma once
// The calculator's vocabulary on the wire, shared by the link and the virtual calculator so
// that the two sides cannot drift apart.
#include <array>

namespace kalix {

// Control bytes of frames and block transfers.
enum : char {
    SOH = 0x01,  // a 128-byte block follows
    STX = 0x02,  // a kBlockSize block follows
    EOT = 0x04,  // end of the file
    ACK = 0x06,
    NAK = 0x15,
    CAN = 0x18,
};

// The data bytes of the two blocks, STX's and SOH's.
inline constexpr int kBlockSize = 1024;
inline constexpr int kShortBlockSize = 128;

// Start signals of a receiver, one per block check.
inline constexpr char kStartSum = NAK;
inline constexpr char kStartCrc = 'C';
inline constexpr char kStartNibbleCrc = 'D';

// The command letters of the calculator's XModem server (what each carries: link/Commands.h).
inline constexpr char cmdVersion = 'V';
inline constexpr char cmdList = 'L';
inline constexpr char cmdMemory = 'M';
inline constexpr char cmdExecute = 'E';
inline constexpr char cmdGet = 'G';
inline constexpr char cmdPut = 'P';
inline constexpr std::array kCommandLetters = {cmdVersion, cmdList, cmdMemory,
                                               cmdExecute, cmdGet,  cmdPut};

// Type codes of listing records that the PC tells apart.
inline constexpr unsigned kDirectoryType = 0x2A96;
inline constexpr unsigned kProgramType = 0x2D9D;
inline constexpr unsigned kCodeType = 0x2DCC;
inline constexpr unsigned kStringType = 0x2A2C;
inline constexpr unsigned kRealType = 0x2A4E;
inline constexpr unsigned kListType = 0x2A74;
inline constexpr unsigned kArrayType = 0x29E8;

// What a listing record's type code says the entry is.
enum class TypeKind { Directory, Program, Code, String, Real, List, Array, Other };
constexpr TypeKind KindOfType(unsigned typeCode) {
    switch (typeCode) {
        case kDirectoryType:
            return TypeKind::Directory;
        case kProgramType:
            return TypeKind::Program;
        case kCodeType:
            return TypeKind::Code;
        case kStringType:
            return TypeKind::String;
        case kRealType:
            return TypeKind::Real;
        case kListType:
            return TypeKind::List;
        case kArrayType:
            return TypeKind::Array;
        default:
            return TypeKind::Other;
    }
}

// The line speeds the calculator offers, fastest first; the first is the default.
enum class LineSpeed { Bps9600 = 9600, Bps4800 = 4800, Bps2400 = 2400, Bps1200 = 1200 };
inline constexpr std::array kLineSpeeds = {LineSpeed::Bps9600, LineSpeed::Bps4800,
                                           LineSpeed::Bps2400, LineSpeed::Bps1200};
constexpr int BitsPerSecond(LineSpeed speed) {
    return static_cast<int>(speed);
}

}  // namespace kalix
