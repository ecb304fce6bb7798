// The error of PC files, worded alike on every system: the step that failed and the system's
// own words for why.
#include "platform/Files.h"

namespace platform {
namespace {

const char* StepName(FileError::Step step) {
    switch (step) {
        case FileError::Step::Open:
            return "open";
        case FileError::Step::Read:
            return "read";
        case FileError::Step::Write:
            return "write";
        case FileError::Step::Replace:
            return "replace";
    }
    return "use";
}

}  // namespace

FileError::FileError(Step step, int code) : FileError(step, code, SystemErrorWords(code)) {}

FileError::FileError(Step step, int code, std::string reason)
    : std::runtime_error(std::string("Cannot ") + StepName(step) + " the file: " + reason),
      step_(step),
      code_(code),
      reason_(std::move(reason)) {}

}  // namespace platform
