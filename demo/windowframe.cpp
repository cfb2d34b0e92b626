#include "windowframe.h"

#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <memory>

namespace demo {

namespace {
constexpr int kPollMilliseconds = 10;
constexpr int kMaxPolls = 100;    // one second at most
constexpr int kStablePolls = 5;   // the frame is settled once unchanged this long

struct TFrameWatch {
    QMargins Placed;  // the margins of the last placement
    int Polls = 0;
    int Stable = 0;
};
}  // namespace

QMargins FrameMargins(const QWidget* Window) {
    const QWindow* handle = Window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void PlaceWhenFramed(QWidget* Window, const std::function<void()>& Place) {
    Place();
    // A window manager may report a provisional frame before the final one,
    // so placement follows each change until the frame has settled.
    auto* timer = new QTimer(Window);
    timer->setInterval(kPollMilliseconds);
    auto watch = std::make_shared<TFrameWatch>();
    watch->Placed = FrameMargins(Window);
    QObject::connect(timer, &QTimer::timeout, Window, [Window, timer, watch, Place] {
        const QMargins frame = FrameMargins(Window);
        if (frame != watch->Placed) {
            watch->Placed = frame;
            watch->Stable = 0;
            Place();
        } else if (!frame.isNull()) {
            ++watch->Stable;
        }
        if (watch->Stable >= kStablePolls || ++watch->Polls >= kMaxPolls || !Window->isVisible()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

}  // namespace demo
