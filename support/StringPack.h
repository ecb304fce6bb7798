#pragma once
// Checks over byte strings, as the calculator's protocol uses them.
#include <cstdint>
#include <string_view>

// CRC-16/ARC: polynomial 0x8005 reflected, no final xor. Only the low 16 bits are meaningful.
std::uint32_t CrcArc16(std::uint32_t initial, std::string_view data);

// Sum of all bytes modulo 256; 0 for empty data.
std::uint8_t ByteSum(std::string_view data);
