#include "windowframe.h"

#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>

namespace demo {

namespace {
constexpr int kPollMilliseconds = 10;
constexpr int kMaxPolls = 50;  // half a second
}  // namespace

QMargins FrameMargins(const QWidget* Window) {
    const QWindow* handle = Window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void PlaceWhenFramed(QWidget* Window, const std::function<void()>& Place) {
    Place();
    if (!FrameMargins(Window).isNull()) return;
    auto* timer = new QTimer(Window);
    timer->setInterval(kPollMilliseconds);
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, Window, [Window, timer, polls, Place] {
        const bool framed = !FrameMargins(Window).isNull();
        if (framed) Place();
        if (framed || ++*polls >= kMaxPolls || !Window->isVisible()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

}  // namespace demo
