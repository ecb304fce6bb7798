#include "backup/ManifestShape.h"

#include <cstddef>
#include <nlohmann/json.hpp>

namespace kalix::backup {

namespace {

using nlohmann::json;

// What the tree takes for each kind of value, in bytes, allocation overheads included: the
// value itself, an object's map, an array's vector and the room it grows into, a key's map
// node, a string's buffer when it is too long to lie inside.
constexpr std::size_t kValueBytes = 16;
constexpr std::size_t kObjectBytes = 64;
constexpr std::size_t kArrayBytes = 40;
constexpr std::size_t kElementSlack = 32;  // a growing vector holds its old buffer and a new one
constexpr std::size_t kKeyBytes = 80;
constexpr std::size_t kStringBytes = 48;
constexpr std::size_t kInlineString = 15;

std::size_t OwnBuffer(std::size_t length) {
    return length > kInlineString ? length + 1 + kValueBytes : 0;
}

// Reckons the tree's bytes and the depth, and stops at the first bound passed.
class TShape final : public nlohmann::json_sax<json> {
  public:
    explicit TShape(std::size_t mostBytes) : mostBytes_(mostBytes) {}

    bool null() override { return Take(kValueBytes); }
    bool boolean(bool) override { return Take(kValueBytes); }
    bool number_integer(number_integer_t) override { return Take(kValueBytes); }
    bool number_unsigned(number_unsigned_t) override { return Take(kValueBytes); }
    bool number_float(number_float_t, const string_t&) override { return Take(kValueBytes); }
    bool string(string_t& s) override { return Take(kStringBytes + OwnBuffer(s.size())); }
    bool binary(binary_t& b) override { return Take(kStringBytes + b.size()); }
    bool key(string_t& k) override { return Take(kKeyBytes + OwnBuffer(k.size())); }
    bool start_object(std::size_t) override { return Open(kObjectBytes, false); }
    bool start_array(std::size_t) override { return Open(kArrayBytes, true); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;  // the tree's own parse words the error
    }

    std::optional<std::string> why;

  private:
    // Every value but a key's lies in its parent; in an array, with room to grow.
    bool Take(std::size_t bytes) {
        bytes_ += bytes + (inArray_ ? kElementSlack : 0);
        if (bytes_ <= mostBytes_) return true;
        why = "it would take more memory than a manifest of its size";
        return false;
    }
    bool Open(std::size_t bytes, bool array) {
        if (depth_ == kMaxManifestDepth) {
            why = "it nests deeper than " + std::to_string(kMaxManifestDepth) + " levels";
            return false;
        }
        if (!Take(bytes)) return false;
        arrays_[depth_++] = inArray_;
        inArray_ = array;
        return true;
    }
    bool Close() {
        inArray_ = arrays_[--depth_];
        return true;
    }

    std::size_t mostBytes_;
    std::size_t bytes_ = 0;
    int depth_ = 0;
    bool inArray_ = false;
    bool arrays_[kMaxManifestDepth] = {};  // whether each open value's parent is an array
};

}  // namespace

std::optional<std::string> WhyNotParsed(std::string_view text) {
    // A small document is never refused for its size.
    constexpr std::size_t kAlwaysBytes = 64 << 10;
    TShape shape(kAlwaysBytes + text.size() * kMaxTreeBytesPerTextByte);
    json::sax_parse(text.begin(), text.end(), &shape);
    return shape.why;
}

}  // namespace kalix::backup
