// Window placement by outer edges. A window manager frames a window only
// after it is mapped, so the frame's size is unknown when a window is shown;
// placement that depends on it is done again once the frame is known.
#pragma once

#include <QMargins>
#include <functional>

class QWidget;

namespace demo {

// The frame around a top-level window, as far as the window system has told
// it (no margins before the window is framed, or without a window manager).
QMargins FrameMargins(const QWidget* Window);

// Runs Place now and again each time Window's frame changes, until the frame
// has stayed the same for a moment. Without a window manager no frame comes:
// after a second the watch ends and the first placement stands.
void PlaceWhenFramed(QWidget* Window, const std::function<void()>& Place);

}  // namespace demo
