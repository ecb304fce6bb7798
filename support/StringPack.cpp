/*
 * Computes a CRC bit by bit and a plain byte sum.
 */
#include "support/StringPack.h"

// Passing an earlier result as `initial` continues the CRC over the next piece of data.
std::uint32_t CrcArc16(std::uint32_t initial, std::string_view data) {
    std::uint32_t crc = initial & 0xFFFF;
    for (unsigned char b : data) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

std::uint8_t ByteSum(std::string_view data) {
    unsigned sum = 0;
    for (unsigned char b : data) sum += b;
    return static_cast<std::uint8_t>(sum);
}
