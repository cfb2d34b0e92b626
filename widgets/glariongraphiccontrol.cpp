/*
 * Joins a platform control to a Qt widget. The constructor hands the control to the host base
 * class and then sets its event handlers, each of which turns the platform arguments into Qt ones
 * and emits a signal. Drag events also need the other party's widget, which is looked up through
 * that control's host. Settings travel the other way, from the setters to the control, and a
 * repaint request from the control comes back through ControlInvalidated().
 */
#include <glarion/widgets/glariongraphiccontrol.h>

#include <QMetaMethod>

#include <glarion/qt/cursors.h>

#include "conversions.h"

namespace {

using namespace widgets;

// The widget that shows a control taking part in a drag.
QWidget* WidgetOf(platform::TObject* Object) {
    // Gives null for a null Object, for one that is not a control and for a control whose host is
    // not a QWidget, so slots must be ready for a null source or target.
    auto* control = dynamic_cast<platform::TControl*>(Object);
    return control ? dynamic_cast<QWidget*>(control->Host()) : nullptr;
}

}  // namespace

GlarionGraphicControl::GlarionGraphicControl(std::unique_ptr<platform::TGraphicControl> Control, QWidget* parent)
    : TControlHost(parent) {
    // The raw pointer is taken before the move, since Control is empty once AdoptControl() has it.
    platform::TGraphicControl* c = Control.get();
    AdoptControl(std::move(Control));
    c->OnClick = [this](platform::TObject*) { emit clicked(); };
    c->OnDblClick = [this](platform::TObject*) { emit doubleClicked(); };
    c->OnMouseDown = [this](platform::TObject*, platform::TMouseButton B, platform::TShiftState S, int32_t X,
                            int32_t Y) { emit mouseDown(ButtonOf(B), ModifiersOf(S), QPoint(X, Y)); };
    c->OnMouseUp = [this](platform::TObject*, platform::TMouseButton B, platform::TShiftState S, int32_t X,
                          int32_t Y) { emit mouseUp(ButtonOf(B), ModifiersOf(S), QPoint(X, Y)); };
    c->OnMouseMove = [this](platform::TObject*, platform::TShiftState S, int32_t X, int32_t Y) {
        emit mouseMove(ButtonsOf(S), ModifiersOf(S), QPoint(X, Y));
    };
    c->OnDragOver = [this](platform::TObject*, platform::TObject* Source, int32_t X, int32_t Y,
                           platform::TDragState State, bool& Accept) {
        // Only a widget that listens can take a drop, as only a control with
        // a handler can.
        Accept = isSignalConnected(QMetaMethod::fromSignal(&GlarionGraphicControl::dragOver));
        // Accept is already true here, so a slot that leaves it alone accepts the drop. The slot
        // writes through a pointer to the caller's variable, which is why it has to run before
        // emit returns.
        if (Accept) emit dragOver(WidgetOf(Source), QPoint(X, Y), static_cast<DragState>(State), &Accept);
    };
    c->OnDragDrop = [this](platform::TObject*, platform::TObject* Source, int32_t X, int32_t Y) {
        emit dragDrop(WidgetOf(Source), QPoint(X, Y));
    };
    // When the drag ended on nothing, Target is null and WidgetOf() passes that on as a null
    // widget.
    c->OnEndDrag = [this](platform::TObject*, platform::TObject* Target, int32_t X, int32_t Y) {
        emit endDrag(WidgetOf(Target), QPoint(X, Y));
    };
    connect(this, &QObject::objectNameChanged, this, [this](const QString& Name) {
        // The constructor's parameter hides the method Control(), hence this->. The test skips a
        // name change that comes while the widget has no control.
        if (this->Control()) this->Control()->SetName(Name.toStdString());
    });
}

Qt::CursorShape GlarionGraphicControl::dragCursor() const { return qtbridge::CursorShapeOf(Control()->DragCursor()); }

void GlarionGraphicControl::setDragCursor(Qt::CursorShape Value) { Control()->SetDragCursor(qtbridge::CursorOf(Value)); }

void GlarionGraphicControl::setHint(const QString& Value) {
    Control()->SetHint(Value.toStdString());
    Control()->Invalidate();  // the tool tip follows
}

void GlarionGraphicControl::setDesigning(bool Value) {
    // Writing the value it already has asks for no repaint.
    if (Value == Control()->Designing()) return;
    Control()->SetDesigning(Value);
    Control()->Invalidate();
}

void GlarionGraphicControl::ControlInvalidated(platform::TControl* Control) {
    // The host does its part first, so slots of invalidated() run after it.
    TControlHost::ControlInvalidated(Control);
    emit invalidated();
}
