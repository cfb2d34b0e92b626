// A widget that shows one platform graphic control: it paints the control's
// surface (the parent shows through where the control draws nothing),
// forwards the mouse to the control, repaints on Invalidate and keeps the
// control's bounds and its own geometry in step. A right click opens the
// control's popup menu on its release, after MouseUp; the menu key at once.
//
// A host made in code, or promoted from a QWidget in a .ui file (class
// qtbridge::TControlHost, header <glarion/qt/controlhost.h>), shows the
// control attached to it, here after setupUi:
//   ui->Line->AdoptControl(std::make_unique<arrowline::TSkarvo>(nullptr));
//   auto* line = ui->Line->ControlAs<arrowline::TSkarvo>();
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include <glarion/platform/controls.h>
#include <glarion/platform/graphics.h>
#include <glarion/qt/guard.h>

#pragma GCC visibility push(default)

namespace qtbridge {

// The widget that shows one graphic control (see the file's description).
class TControlHost : public QWidget, public platform::IControlHost {
    Q_OBJECT
public:
    // A host without a control. It tracks the mouse, so moves without a
    // button pressed reach the control too.
    explicit TControlHost(QWidget* parent = nullptr);
    ~TControlHost() override;

    // Attaches Control without taking ownership: the control must outlive
    // the host or be detached first (SetControl(nullptr)). Nil detaches.
    // Passing the control the host owns hands ownership back to the caller.
    // When the widget's geometry was set before (as a .ui file does), the
    // control takes the widget's position and size; otherwise the widget
    // takes the control's.
    void SetControl(platform::TGraphicControl* Control);
    // The same, but the host owns the control and deletes it on detach or
    // destruction. The control must have no platform owner.
    void AdoptControl(std::unique_ptr<platform::TGraphicControl> Control);
    // The attached control; nil when none is.
    platform::TGraphicControl* Control() const { return FControl; }
    // The attached control as a T; nil when none is attached or it is no T.
    template <class T>
    T* ControlAs() const {
        return dynamic_cast<T*>(FControl);
    }

    // The control's size; 65 x 65 without a control.
    QSize sizeHint() const override;

    // Tests replace where the cursor is: Source returns the position in the
    // widget's coordinates. An empty function restores QCursor::pos().
    void SetCursorPosSource(std::function<QPoint()> Source) { FCursorPosSource = std::move(Source); }

    // IControlHost. The control's cursor, hint, enabled state and visibility
    // are taken over on attach and on every Invalidate; setting the widget's
    // cursor (a standard shape), enabling or disabling it, showing or hiding
    // it sets the control's.
    void ControlInvalidated(platform::TControl* Control) override;
    void ControlBoundsChanged(platform::TControl* Control) override;
    void ControlAlignChanged(platform::TControl* Control) override;
    platform::TPoint ControlCursorPos(const platform::TControl* Control) override;

    // Whether the hint shows as a tool tip: the control's ShowHint, or with
    // ParentShowHint the "showHint" property of the nearest ancestor that
    // has one (true when none has).
    bool EffectiveShowHint() const;

    // Lays out the aligned controls among Parent's direct children (hosts
    // that a layout of Parent manages excepted) in Parent's contents
    // rectangle. Runs by itself whenever Parent is resized or an aligned
    // control changes.
    static void AlignChildren(QWidget* Parent);

    // Dragging (a left press on a control with dmAutomatic starts one): the
    // control under the cursor is asked DragOver on every move, the cursor
    // is the source's DragCursor where the drop is accepted and crNoDrop
    // elsewhere, releasing drops on an accepting control, and the source
    // hears DoEndDrag. Escape cancels.
    bool Dragging() const { return FDrag.Active; }
    // Ends a running drag; Drop drops on the current target if it accepts.
    void EndDrag(bool Drop);

protected:
    // Qt's event handlers: paint the control's surface; hand presses,
    // releases (a click before MouseUp), double clicks (OnDblClick, then a
    // press) and moves to the control, or run a drag; give moves and resizes
    // to the control's bounds; open the popup menu for the menu key; carry
    // the widget's enabled state, visibility and cursor to the control; and,
    // while dragging, cancel the drag on Escape.
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Attach(platform::TGraphicControl* Control);
    void Detach();
    void ApplyControlState();
    void PushGeometryToControl();
    void Realign();
    void BeginDrag(const QPoint& GlobalPos);
    void DragTo(const QPoint& GlobalPos);

    struct TDrag {
        bool Active = false;
        QPointer<TControlHost> Target;
        bool Accepted = false;
        QPoint TargetPos;
    };
    TDrag FDrag;

    platform::TGraphicControl* FControl = nullptr;
    std::unique_ptr<platform::TGraphicControl> FOwned;
    std::function<QPoint()> FCursorPosSource;
    platform::TSurface FSurface;
    bool FLeftDown = false;
    bool FSyncing = false;
    bool FApplying = false;
};

// Mouse buttons and modifiers of a Qt event in the platform's terms.
// MouseButtonOf returns false, leaving Result as it was, for a button other
// than the left, right and middle ones.
platform::TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons);
bool MouseButtonOf(Qt::MouseButton Button, platform::TMouseButton& Result);

}  // namespace qtbridge

#pragma GCC visibility pop
