/*
 * Builds one fixed directory tree as nested Entry values, from the innermost objects outwards.
 * Object wraps each body with its type through ObjectBytes, and Dir takes its children by value,
 * so the caller owns the whole result. Bodies are literals, repeated text, packed reals or
 * generated bytes.
 */
#include "sim/SeedHome.h"

#include <cstdint>

#include "sim/ObjectBytes.h"

namespace sim {
namespace {

// The type is stored twice, in the entry and in its bytes, so TypeOfBytes on the bytes gives the
// entry's own type.
Entry Object(std::string name, unsigned type, const std::string& body) {
    return Entry{std::move(name), false, type, ObjectBytes(type, body), {}};
}

Entry Dir(std::string name, std::vector<Entry> children) {
    return Entry{std::move(name), true, kDirectoryType, {}, std::move(children)};
}

// Machine code looks like noise; a fixed generator keeps it the same on every run.
std::string CodeBody(std::size_t n, std::uint32_t seed) {
    std::string body;
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned 32-bit arithmetic wraps, which the sequence relies on; the top byte is used
        // because the low bits of such a generator repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        body.push_back(static_cast<char>(seed >> 24));
    }
    return body;
}

// A real as the calculator keeps it: 12 digits of mantissa and a 3-digit exponent, packed BCD.
std::string RealBody(const char* digits, int exponent) {
    std::string bcd(8, '\0');
    std::string nibbles = digits;
    // Digits are left-aligned with the point after the first, so "48210" with exponent 4 becomes
    // 482100000000 and means 4.8210E4. Digits past the twelfth are cut.
    nibbles.resize(12, '0');
    // A negative exponent is stored as its complement to 1000: -3 becomes 997. Adding 1000 below
    // and dropping the leading 1 keeps zeros, so 4 gives "004".
    const unsigned e = static_cast<unsigned>(exponent < 0 ? 1000 + exponent : exponent);
    nibbles += std::to_string(1000 + e).substr(1);
    nibbles += '0';  // sign
    // The 16 nibbles are packed last first, low half of each byte before the high half. For
    // "48210" and 4, the first byte is 0x40 (exponent digit 4 over sign 0) and the last is 0x48.
    for (std::size_t i = 0; i < 16; ++i)
        bcd[i / 2] = static_cast<char>(bcd[i / 2] | ((nibbles[15 - i] - '0') << (i % 2 ? 4 : 0)));
    return bcd;
}

std::string Repeat(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += line;
    return out;
}

}  // namespace

Entry SeedHome() {
    const std::string boardRow = "r n b q k b n r\n";
    // A hex escape takes in every hex digit after it, so the space between \xAB and Board must
    // stay, or the B would join the escape.
    return Dir(
        "HOME",
        {
            Object("Hello", kProgramType, "\xAB \"Hello from the Kalix\" 1 DISP 2 WAIT \xBB"),
            Object("Notes", kStringType,
                   "Shopping: milk, bread, 9V battery.\nCall Ana about the survey data.\n"),
            Object("Xv", kRealType, RealBody("314159265359", 0)),
            Object("Tiny", kRealType, RealBody("1", 0)),
            Object("FastLib", kCodeType, CodeBody(3800, 17)),
            Dir("GAMES",
                {
                    Object("Tetris", kCodeType, CodeBody(2050, 99)),
                    Object("HiScore", kRealType, RealBody("48210", 4)),
                    Dir("CHESS",
                        {
                            Object("Board", kStringType, Repeat(boardRow, 8)),
                            Object("Move", kProgramType,
                                   "\xAB \x8D from to \xAB Board from GET to SWAP PUT 'Board' STO "
                                   "\xBB \xBB"),
                            Dir("Openings",
                                {
                                    Object("Sicilian", kStringType,
                                           "1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6"),
                                    Object("ruyLopez", kStringType,
                                           "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6"),
                                }),
                        }),
                }),
            Dir("MATH",
                {
                    Object("Solve", kProgramType, Repeat("\xAB x f 'x' 0 ROOT \xBB ", 12)),
                    Object("Pi100", kStringType,
                           "3.14159265358979323846264338327950288419716939937510"
                           "58209749445923078164062862089986280348253421170679"),
                    Object("Primes", kListType, "{ 2 3 5 7 11 13 17 19 23 29 31 37 41 43 47 }"),
                    Object("Mtx", kArrayType, CodeBody(9 * 8, 5)),
                }),
            Dir("EMPTY", {}),
        });
}

}  // namespace sim
