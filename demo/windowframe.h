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

// Runs Place now and, if Window has no frame yet, once more as soon as its
// frame is known. Without a window manager no frame comes: after a fraction
// of a second the wait ends and the first placement stands.
void PlaceWhenFramed(QWidget* Window, const std::function<void()>& Place);

}  // namespace demo
