#pragma once
// Output of one calculator among several: each whole line goes out with the calculator's label
// before it, so that the lines of calculators working side by side never mix within a line.
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

class LabelledStream : public std::ostream {
  public:
    // `lock` guards `target` for every stream that writes to it.
    LabelledStream(std::ostream& target, std::string prefix, std::mutex& lock);
    ~LabelledStream() override;  // a last line without its end goes out too

  private:
    class Buffer : public std::streambuf {
      public:
        Buffer(std::ostream& target, std::string prefix, std::mutex& lock)
            : target_(target), prefix_(std::move(prefix)), lock_(lock) {}
        void Finish();

      protected:
        int_type overflow(int_type c) override;

      private:
        void Emit();
        std::ostream& target_;
        std::string prefix_;
        std::mutex& lock_;
        std::string line_;
    };
    Buffer buffer_;
};
