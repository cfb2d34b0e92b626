#include <glarion/qt/controlhost.h>

#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QtGlobal>

#include <glarion/qt/cursors.h>

namespace qtbridge {

platform::TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
    platform::TShiftState s = 0;
    if (Modifiers & Qt::ShiftModifier) s |= platform::ssShift;
    if (Modifiers & Qt::AltModifier) s |= platform::ssAlt;
    if (Modifiers & Qt::ControlModifier) s |= platform::ssCtrl;
    if (Buttons & Qt::LeftButton) s |= platform::ssLeft;
    if (Buttons & Qt::RightButton) s |= platform::ssRight;
    if (Buttons & Qt::MiddleButton) s |= platform::ssMiddle;
    return s;
}

bool MouseButtonOf(Qt::MouseButton Button, platform::TMouseButton& Result) {
    switch (Button) {
        case Qt::LeftButton: Result = platform::mbLeft; return true;
        case Qt::RightButton: Result = platform::mbRight; return true;
        case Qt::MiddleButton: Result = platform::mbMiddle; return true;
        default: return false;
    }
}

TControlHost::TControlHost(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

TControlHost::~TControlHost() { Detach(); }

void TControlHost::SetControl(platform::TGraphicControl* Control) {
    if (Control && Control == FControl) {
        (void)FOwned.release();  // the caller takes it back
        return;
    }
    Detach();
    Attach(Control);
}

void TControlHost::AdoptControl(std::unique_ptr<platform::TGraphicControl> Control) {
    platform::TGraphicControl* c = Control.get();
    Detach();
    FOwned = std::move(Control);
    Attach(c);
}

void TControlHost::Attach(platform::TGraphicControl* Control) {
    FControl = Control;
    if (!FControl) return;
    FControl->SetHost(this);
    if (testAttribute(Qt::WA_Resized) || testAttribute(Qt::WA_Moved)) {
        PushGeometryToControl();
    } else {
        FSyncing = true;
        setGeometry(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
        FSyncing = false;
    }
    ApplyControlState();
    updateGeometry();
    update();
}

void TControlHost::Detach() {
    if (FControl && FControl->Host() == this) FControl->SetHost(nullptr);
    FControl = nullptr;
    FOwned.reset();
    FLeftDown = false;
}

void TControlHost::ApplyControlState() {
    if (!FControl) return;
    setCursor(ScreenCursor(FControl->Cursor()));
    setToolTip(FControl->ShowHint() ? QString::fromStdString(FControl->Hint()) : QString());
    setEnabled(FControl->Enabled());
    if (parentWidget() && isHidden() == FControl->Visible()) setVisible(FControl->Visible());
}

void TControlHost::PushGeometryToControl() {
    if (!FControl || FSyncing) return;
    FSyncing = true;
    const QRect g = geometry();
    FControl->SetBounds(g.x(), g.y(), g.width(), g.height());
    FSyncing = false;
}

QSize TControlHost::sizeHint() const {
    if (FControl) return QSize(FControl->Width(), FControl->Height());
    return QSize(65, 65);
}

void TControlHost::ControlInvalidated(platform::TControl* Control) {
    if (Control != FControl) return;
    ApplyControlState();
    update();
}

void TControlHost::ControlBoundsChanged(platform::TControl* Control) {
    if (Control != FControl || FSyncing) return;
    FSyncing = true;
    setGeometry(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
    FSyncing = false;
    updateGeometry();
}

platform::TPoint TControlHost::ControlCursorPos(const platform::TControl* Control) {
    (void)Control;
    const QPoint p = FCursorPosSource ? FCursorPosSource() : mapFromGlobal(QCursor::pos());
    return {p.x(), p.y()};
}

void TControlHost::paintEvent(QPaintEvent*) {
    if (!FControl || FControl->Width() <= 0 || FControl->Height() <= 0) return;
    RunGuarded([this] {
        FControl->PaintTo(FSurface);
        if (FSurface.Width <= 0 || FSurface.Height <= 0) return;
        // The surface holds 0xAARRGGBB words with alpha 0 or 0xFF, which is
        // QImage's ARGB32 layout.
        const QImage image(reinterpret_cast<const uchar*>(FSurface.Pixels.data()), FSurface.Width, FSurface.Height,
                           FSurface.Width * 4, QImage::Format_ARGB32);
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    });
}

void TControlHost::mousePressEvent(QMouseEvent* Event) {
    platform::TMouseButton button;
    if (!FControl || !MouseButtonOf(Event->button(), button)) return QWidget::mousePressEvent(Event);
    if (button == platform::mbLeft) FLeftDown = true;
    const QPoint p = Event->position().toPoint();
    const auto shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    RunGuarded([&] { FControl->MouseDown(button, shift, p.x(), p.y()); });
}

void TControlHost::mouseReleaseEvent(QMouseEvent* Event) {
    platform::TMouseButton button;
    if (!FControl || !MouseButtonOf(Event->button(), button)) return QWidget::mouseReleaseEvent(Event);
    const QPoint p = Event->position().toPoint();
    const auto shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    // A left press and release inside make a click, reported before MouseUp.
    const bool click = button == platform::mbLeft && FLeftDown && rect().contains(p);
    if (button == platform::mbLeft) FLeftDown = false;
    platform::TGraphicControl* control = FControl;
    if (click) RunGuarded([&] { control->Click(); });
    if (FControl == control) RunGuarded([&] { control->MouseUp(button, shift, p.x(), p.y()); });
}

void TControlHost::mouseDoubleClickEvent(QMouseEvent* Event) {
    platform::TMouseButton button;
    if (!FControl || !MouseButtonOf(Event->button(), button)) return QWidget::mouseDoubleClickEvent(Event);
    // The second press of a double click: no click follows its release.
    const QPoint p = Event->position().toPoint();
    const auto shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    platform::TGraphicControl* control = FControl;
    RunGuarded([&] {
        if (button == platform::mbLeft && control->OnDblClick) control->OnDblClick(control);
    });
    if (FControl == control) RunGuarded([&] { control->MouseDown(button, shift, p.x(), p.y()); });
}

void TControlHost::mouseMoveEvent(QMouseEvent* Event) {
    if (!FControl) return QWidget::mouseMoveEvent(Event);
    const QPoint p = Event->position().toPoint();
    const auto shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    RunGuarded([&] { FControl->MouseMove(shift, p.x(), p.y()); });
}

void TControlHost::moveEvent(QMoveEvent* Event) {
    QWidget::moveEvent(Event);
    PushGeometryToControl();
}

void TControlHost::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    PushGeometryToControl();
}

}  // namespace qtbridge
