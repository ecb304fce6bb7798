#pragma once
// The render runs at the highest priority the system grants the calling thread. Where it grants
// none (an ordinary user on Linux may only lower a priority), the render runs at the priority it
// has: refusing to render there would make the viewer unusable.

class TRenderPriority {
  public:
    TRenderPriority();   // raises, as far as allowed
    ~TRenderPriority();  // back to what it was
    TRenderPriority(const TRenderPriority&) = delete;
    TRenderPriority& operator=(const TRenderPriority&) = delete;

    bool Raised() const { return raised_; }

  private:
    bool raised_ = false;
    int previous_ = 0;
};
