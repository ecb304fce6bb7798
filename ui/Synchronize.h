#pragma once
// Lets transfer threads' synchronized calls wake the Qt event loop, which then serves them on
// the main thread. Safe to call more than once.
namespace ui {
void InstallSynchronizeWakeUp();
}
