/*
 * Collects what is written to the stream and sends it on as labelled whole lines. No put area is
 * set, so each character reaches overflow, which fills line_ until a line break makes Emit write
 * it under the shared lock.
 */
#include "cli/LabelledStream.h"

// The base is built before buffer_ exists, so it starts without a buffer and gets it in the body.
LabelledStream::LabelledStream(std::ostream& target, std::string prefix, std::mutex& lock)
    : std::ostream(nullptr), buffer_(target, std::move(prefix), lock) {
    rdbuf(&buffer_);
}

LabelledStream::~LabelledStream() {
    buffer_.Finish();
}

LabelledStream::Buffer::int_type LabelledStream::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    // A line redrawn in place (\r) is a terminal's business: here only its last state counts.
    if (ch == '\r') {
        // "10%\r20%\n" goes out as "20%" alone.
        line_.clear();
    } else if (ch == '\n') {
        Emit();
    } else {
        line_.push_back(ch);
    }
    return c;
}

void LabelledStream::Buffer::Finish() {
    if (!line_.empty()) Emit();
}

void LabelledStream::Buffer::Emit() {
    {
        const std::lock_guard hold(lock_);
        target_ << prefix_ << line_ << '\n' << std::flush;
    }
    line_.clear();
}
