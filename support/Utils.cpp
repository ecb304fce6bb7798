/*
 * Holds a table-driven CRC and a text replacement that builds its result in a new string.
 */
#include "support/Utils.h"

#include <array>

namespace {

using CrcTable = std::array<std::array<std::uint32_t, 16>, 16>;

CrcTable InitCRCTable() {
    CrcTable t{};
    // The largest entry is 15 * 0x1081 = 0xF78F, so the CRC stays within 16 bits.
    for (unsigned i = 0; i < 16; ++i)
        for (unsigned j = 0; j < 16; ++j) t[i][j] = (i ^ j) * 0x1081u;
    return t;
}

const CrcTable kCrcTable = InitCRCTable();

}  // namespace

std::uint32_t NibbleCRC(std::string_view s) {
    std::uint32_t crc = 0;
    for (unsigned char b : s) {
        crc = (crc >> 4) ^ kCrcTable[crc & 15][b & 15];
        crc = (crc >> 4) ^ kCrcTable[crc & 15][b >> 4];
    }
    return crc;
}

std::string ReplaceAll(std::string s, std::string_view oldText, std::string_view newText) {
    if (oldText.empty()) return s;
    std::string result;
    std::size_t from = 0;
    // Matches do not overlap: "aa" replaced by "b" in "aaa" gives "ba".
    for (std::size_t p; (p = s.find(oldText, from)) != std::string::npos;
         from = p + oldText.size()) {
        result.append(s, from, p - from);
        result.append(newText);
    }
    result.append(s, from);
    return result;
}
