#pragma once
// ImageList1: the window's 16 x 16 pictures, looked up by the indices the window uses.
#include <QIcon>

namespace ui {

enum TImageIndex {
    imClosedFolder = 0,
    imDocument = 1,
    imProgram = 3,
    imCable = 8,
    imOpenFolder = 11,
};
inline constexpr int kImageCount = 12;
inline constexpr int kImageSize = 16;

// An index without a picture of its own gives an empty icon.
QIcon ImageListIcon(int index);

}  // namespace ui
