// Controls of the platform layer: a graphic control draws on a canvas while it
// is painted and learns of the mouse through its host. A host (a GUI widget,
// or a test) shows the control, repaints it on Invalidate and answers where
// the cursor is.
#pragma once

#include <functional>
#include <vector>

#include <glarion/platform/classes.h>
#include <glarion/platform/graphics.h>
#include <glarion/platform/types.h>

#pragma GCC visibility push(default)

namespace platform {

class TControl;

// The mouse button that a press or a release concerns.
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// The keys and mouse buttons that can be held down during a mouse event, a
// bit each.
enum TShiftStateFlag : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
// The keys and buttons held down: TShiftStateFlag bits or-ed together.
using TShiftState = uint8_t;

// Handlers of a mouse press or release (TMouseEvent) and of a move
// (TMouseMoveEvent): Sender is the control, X, Y are in its client
// coordinates.
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;

// A cursor by its number in the screen's cursor list: 0 and below are
// standard shapes, positive numbers cursors the program registers. crDefault
// is the host's usual cursor; crDrag shows over a target that accepts a drop (the
// default DragCursor), crNoDrop over anything that does not.
using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;

// Where a control sits in its parent: alNone keeps its bounds; the others
// are laid out by the parent (see AlignControls).
enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

// How a drag of a control starts: with dmManual the host starts none; with
// dmAutomatic a left press starts one at once, and is not reported as a press.
enum TDragMode : uint8_t { dmManual, dmAutomatic };
// What a DragOver call reports: dsDragEnter, the cursor came over the
// target; dsDragMove, it moved over it; dsDragLeave, it left it, or the drag
// ended over it without a drop.
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

// Sender is the control under the cursor, Source the dragged one; X, Y in
// Sender's client coordinates. Accept comes in True.
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y)>;
// Sender is the dragged control; Target the control that took the drop, nil
// when none did (X, Y are then 0).
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int32_t X, int32_t Y)>;

// A menu that a control shows on a right click; the GUI layer provides it.
class TCustomPopupMenu : public TComponent {
public:
    // A menu that AOwner, when not nil, owns.
    using TComponent::TComponent;
    // Shows the menu at a screen position and returns at once.
    virtual void Popup(int32_t X, int32_t Y) = 0;
};

// What a control needs of whatever shows it: a GUI widget, or a test's stand-in.
// A control holds its host without owning it (TControl::SetHost).
class IControlHost {
public:
    virtual ~IControlHost() = default;
    // The control asks to be repainted.
    virtual void ControlInvalidated(TControl* Control) = 0;
    // The control moved or changed size.
    virtual void ControlBoundsChanged(TControl* Control) { (void)Control; }
    // The control's Align changed: the parent lays its controls out again.
    virtual void ControlAlignChanged(TControl* Control) { (void)Control; }
    // The cursor position in the control's client coordinates.
    virtual TPoint ControlCursorPos(const TControl* Control) = 0;
};

// The base of the controls: bounds in the parent's client coordinates,
// visibility, cursor, hint, alignment, dragging, a popup menu and the mouse
// events. A control works, and can be painted, without a host; a host shows
// it, forwards the mouse to it and repaints it on Invalidate.
class TControl : public TComponent {
public:
    // A control at (0, 0), 0 x 0, visible and enabled, without a host; AOwner,
    // when not nil, owns it.
    explicit TControl(TComponent* AOwner) : TComponent(AOwner) {}

    // Position and size in the parent's client coordinates. Every setter goes
    // through SetBounds, which keeps a negative size as 0 and, when anything
    // changed, tells the host (ControlBoundsChanged) and invalidates.
    int32_t Left() const { return FLeft; }
    int32_t Top() const { return FTop; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);

    // Whether the control shows (on at first); a change invalidates, and the
    // host shows or hides it.
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    // Whether the control takes mouse input (on at first): the host of a
    // disabled control passes it none. SetEnabled, SetCursor and SetHint only
    // store the value; the host takes it over at the next Invalidate.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    // The cursor shown while the mouse is over the control (crDefault at first).
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value) { FCursor = Value; }
    // The text the host shows as the control's tool tip while ShowHint, or
    // the parent's with ParentShowHint, is on (empty at first).
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    // Whether the host shows Hint while ParentShowHint is off (off at first).
    bool ShowHint() const { return FShowHint; }
    // Setting ShowHint makes it the control's own: ParentShowHint goes off.
    void SetShowHint(bool Value);
    // While on (as at first), the host takes ShowHint from the parent.
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool Value);

    // How the parent lays the control out (alNone at first); a change tells
    // the host (ControlAlignChanged), which lays the parent's controls out again.
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    // The cursor shown while this control is dragged over a target that
    // accepts it (crDrag at first).
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor Value) { FDragCursor = Value; }
    // How a drag of this control starts (dmManual at first).
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode Value) { FDragMode = Value; }

    // Shown by the host on a right click; not owned. A menu that is
    // destroyed first must be unset.
    TCustomPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TCustomPopupMenu* Value) { FPopupMenu = Value; }

    // The host that shows the control, nil at first; not owned. A host sets
    // itself when a control is attached to it and nil when it is detached.
    IControlHost* Host() const { return FHost; }
    void SetHost(IControlHost* Value) { FHost = Value; }

    // Asks the host for a repaint; does nothing without a host.
    void Invalidate();
    // Number of Invalidate calls so far (a host-independent trace for tests).
    int InvalidateCount() const { return FInvalidateCount; }

    // The cursor position in client coordinates, as the host reports it;
    // (0, 0) without a host.
    TPoint CursorPos() const;

    // Mouse input, forwarded by the host. A press and release inside the
    // control make a click: the host calls MouseDown, Click, MouseUp.
    virtual void Click();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);

    // Dragging, driven by the host. DragOver asks a target whether it takes
    // Source: only a control with OnDragOver can (Accept starts True, the
    // handler may refuse). DragDrop drops Source on the target; DoEndDrag
    // tells the source where the drag ended.
    virtual void DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept);
    virtual void DragDrop(TObject* Source, int32_t X, int32_t Y);
    virtual void DoEndDrag(TObject* Target, int32_t X, int32_t Y);

    TNotifyEvent OnClick;         // called by Click
    TNotifyEvent OnDblClick;      // called by the host on the second left press of a double click, before MouseDown
    TMouseEvent OnMouseDown;      // called by MouseDown
    TMouseEvent OnMouseUp;        // called by MouseUp
    TMouseMoveEvent OnMouseMove;  // called by MouseMove
    TDragOverEvent OnDragOver;    // called by DragOver; a control without it refuses every drop
    TDragDropEvent OnDragDrop;    // called by DragDrop
    TEndDragEvent OnEndDrag;      // called by DoEndDrag

private:
    int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TAlign FAlign = alNone;
    TCursor FDragCursor = crDrag;
    TDragMode FDragMode = dmManual;
    TCustomPopupMenu* FPopupMenu = nullptr;
    TCursor FCursor = crDefault;
    std::string FHint;
    IControlHost* FHost = nullptr;
    int FInvalidateCount = 0;
};

// Lays out the aligned controls of one parent in Client, the parent's client
// rectangle, as a form does: alTop controls from the top down (in order of
// their Top, ties in list order), then alBottom from the bottom up, alLeft
// from the left and alRight from the right in what remains, each keeping its
// height (top, bottom) or width (left, right); alClient controls fill what is
// left. Controls with alNone and invisible ones keep their bounds.
void AlignControls(const std::vector<TControl*>& Controls, TRect Client);

// A control without a window of its own: it draws on a canvas that is valid
// while PaintTo runs, onto a surface the size of the control that starts
// transparent, so the parent shows through where nothing is drawn.
class TGraphicControl : public TControl {
public:
    // A control as TControl makes it, with a canvas that has no surface yet.
    explicit TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

    // The canvas Paint draws on; it has a surface only while PaintTo runs.
    TCanvas& Canvas() { return FCanvas; }

    // Paints the control into Surface, resized to the control's size and
    // cleared to transparent first.
    void PaintTo(TSurface& Surface);

protected:
    // Draws the control on Canvas; called by PaintTo. Draws nothing here:
    // each control overrides it.
    virtual void Paint() {}

private:
    TCanvas FCanvas;
};

}  // namespace platform

#pragma GCC visibility pop
