// The hidden viewer behind Ctrl+M in the list and the About box's gesture.
#include "winui/MainWindow.h"

namespace winui {

void MainWindow::ShowViewer() {}

}  // namespace winui
