#pragma once
// Notes whether the mouse button that holds a drag is let go while something else has the
// pointer (a modal progress dialog), so the drag is not started after it.
#include <QEvent>
#include <QMouseEvent>
#include <QObject>

class TButtonReleaseWatch : public QObject {
  public:
    explicit TButtonReleaseWatch(QObject* application) : application_(application) {
        application_->installEventFilter(this);
    }
    ~TButtonReleaseWatch() override { application_->removeEventFilter(this); }
    bool Released() const { return released_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!(mouse->buttons() & (Qt::LeftButton | Qt::RightButton))) released_ = true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QObject* application_;
    bool released_ = false;
};
