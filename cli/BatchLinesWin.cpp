/*
 * Reads a batch character by character, so the length limit stops a line while it grows.
 */
#include <fstream>
#include <iostream>

#include "cli/BatchLines.h"
#include "cli/InterruptCatcher.h"

struct BatchLines::Impl {
    std::ifstream file;
    std::istream* in = nullptr;
};

BatchLines::BatchLines(const std::string& file) : impl_(std::make_unique<Impl>()) {
    if (file == "-") {
        impl_->in = &std::cin;
        return;
    }
    impl_->file.open(file, std::ios::binary);
    // A file that did not open leaves the pointer null; Next dereferences it, so Opened must be
    // asked first.
    if (impl_->file) impl_->in = &impl_->file;
}

BatchLines::~BatchLines() = default;

bool BatchLines::Opened() const {
    return impl_->in != nullptr;
}

BatchLines::Got BatchLines::Next(std::string& line) {
    line.clear();
    for (char c; impl_->in->get(c);) {
        if (c == '\n') return Got::Line;
        if (line.size() >= kMaxLine) return Got::TooLong;
        line += c;
    }
    // A last line without a line feed still comes back as Line; the call after it gives End.
    if (InterruptCatcher::Interrupted()) return Got::Interrupted;
    return line.empty() ? Got::End : Got::Line;
}
