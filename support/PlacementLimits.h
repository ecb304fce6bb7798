#pragma once
// What a stored window placement may ask for, whichever window reads it: the settings come
// from a file or a registry key that anyone with the user's rights may have written, and a
// width of 99999999 or a font of 100000 pixels would make a window no screen shows (and
// gigabytes of memory for its surface). Plain arithmetic, shared by the Qt and Win32 windows.
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace placement {

// A settings file holds a dozen short lines; a larger one is no placement of ours.
inline constexpr long long kMaxSettingsBytes = 64 * 1024;

inline constexpr int kMinFontPixels = 6;
inline constexpr int kMaxFontPixels = 72;
inline constexpr int kMinWidth = 160;
inline constexpr int kMinHeight = 120;

// A font height in the platform's unit (negative: pixels), kept to a readable range with its
// sign; 0 (none stored) stays 0.
inline int ClampedFontHeight(int height) {
    if (height == 0) return 0;
    const int pixels =
        std::clamp(std::abs(height == INT_MIN ? INT_MAX : height), kMinFontPixels, kMaxFontPixels);
    return height < 0 ? -pixels : pixels;
}

struct Box {
    int left = 0, top = 0, width = 0, height = 0;
};

// A stored window box against the box around every screen's work area: no larger than that,
// no smaller than a usable window, and its corner near it (where exactly the window goes on a
// screen is the window's own rule).
inline Box ClampedToScreens(Box stored, const Box& screens) {
    // No screen known (none attached yet): a box some screen could still show.
    constexpr int kMostWithoutScreens = 8192;
    const Box area = screens.width > 0 && screens.height > 0
                         ? screens
                         : Box{0, 0, kMostWithoutScreens, kMostWithoutScreens};
    Box b = stored;
    b.width = std::clamp(b.width, kMinWidth, std::max(kMinWidth, area.width));
    b.height = std::clamp(b.height, kMinHeight, std::max(kMinHeight, area.height));
    b.left = std::clamp(b.left, area.left - b.width, area.left + area.width);
    b.top = std::clamp(b.top, area.top - b.height, area.top + area.height);
    return b;
}

}  // namespace placement
