#pragma once
// SHA-256 (FIPS 180-4), incremental, for the backup's manifest.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TSha256 {
  public:
    TSha256();
    void Update(std::string_view data);
    // The digest of everything given; the object is spent afterwards.
    std::array<std::uint8_t, 32> Finish();

  private:
    void Block(const std::uint8_t* p);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0;
};

// 64 lower-case hex digits.
std::string Sha256Hex(std::string_view data);
std::string ToHex(const std::array<std::uint8_t, 32>& digest);
