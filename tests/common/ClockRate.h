#pragma once
// A test's own pace of the protocol's clock within its process. A test slows the clock to hold
// a short window of an exchange open however loaded the machine is: every wait of both ends,
// also one under way, follows the rate. The rate found is set again at the end.
#include "platform/Clock.h"

class TClockRate {
  public:
    TClockRate() = default;  // keeps the rate until Set
    explicit TClockRate(double rate) { Set(rate); }
    ~TClockRate() { Restore(); }
    TClockRate(const TClockRate&) = delete;
    TClockRate& operator=(const TClockRate&) = delete;

    static void Set(double rate) { platform::Clock::SetRate(rate); }
    void Restore() const { platform::Clock::SetRate(found_); }

  private:
    const double found_ = platform::Clock::Rate();
};
