/*
 * Queues platform::CheckSynchronize on the application object's thread at each wake-up, if there
 * is an application.
 */
#include "ui/Synchronize.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "platform/Thread.h"

namespace ui {

void InstallSynchronizeWakeUp() {
    // The static's initializer runs once, so repeated calls install nothing more.
    static const bool installed = [] {
        platform::SetSynchronizeWakeUp([] {
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [] { platform::CheckSynchronize(); }, Qt::QueuedConnection);
        });
        return true;
    }();
    (void)installed;
}

}  // namespace ui
