// Dragging objects out of the list to Explorer.
#include "winui/MainWindow.h"

namespace winui {

void MainWindow::BeginDragOut() {}

}  // namespace winui
