#include <glarion/platform/controls.h>

namespace platform {

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth < 0 ? 0 : AWidth;
    FHeight = AHeight < 0 ? 0 : AHeight;
    if (FHost) FHost->ControlBoundsChanged(this);
    Invalidate();
}

void TControl::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    Invalidate();
}

void TControl::Invalidate() {
    ++FInvalidateCount;
    if (FHost) FHost->ControlInvalidated(this);
}

TPoint TControl::CursorPos() const { return FHost ? FHost->ControlCursorPos(this) : TPoint{}; }

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TGraphicControl::PaintTo(TSurface& Surface) {
    Surface.Width = Width();
    Surface.Height = Height();
    Surface.Pixels.assign(static_cast<size_t>(Width()) * static_cast<size_t>(Height()), 0u);
    FCanvas.SetSurface(&Surface);
    struct Detach {
        TCanvas& C;
        ~Detach() { C.SetSurface(nullptr); }
    } detach{FCanvas};
    Paint();
}

}  // namespace platform
