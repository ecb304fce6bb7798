#include "backup/ManifestShape.h"

#include <cstddef>
#include <nlohmann/json.hpp>

namespace kalix::backup {

namespace {

using nlohmann::json;

// Counts the values and the depth, and stops at the first bound passed.
class TShape final : public nlohmann::json_sax<json> {
  public:
    explicit TShape(std::size_t mostValues) : mostValues_(mostValues) {}

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t&) override { return Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool key(string_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(); }
    bool start_array(std::size_t) override { return Open(); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;  // the tree's own parse words the error
    }

    std::optional<std::string> why;

  private:
    bool Value() {
        if (++values_ <= mostValues_) return true;
        why = "it holds more values than its size allows";
        return false;
    }
    bool Open() {
        if (++depth_ > kMaxManifestDepth) {
            why = "it nests deeper than " + std::to_string(kMaxManifestDepth) + " levels";
            return false;
        }
        return Value();
    }
    bool Close() {
        --depth_;
        return true;
    }

    std::size_t mostValues_;
    std::size_t values_ = 0;
    int depth_ = 0;
};

}  // namespace

std::optional<std::string> WhyNotParsed(std::string_view text) {
    TShape shape(16 + text.size() / kMinManifestBytesPerValue);
    json::sax_parse(text.begin(), text.end(), &shape);
    return shape.why;
}

}  // namespace kalix::backup
