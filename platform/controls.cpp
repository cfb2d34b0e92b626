/*
 * Holds a control's state, forwards its input to optional handlers, lays out aligned controls and
 * paints a graphic control into a pixel surface. The setters return early when nothing changes;
 * otherwise they store the value and tell the host, if there is one. AlignControls places controls
 * through SetBounds, so its moves reach the host the same way.
 */
#include <glarion/platform/controls.h>

#include <algorithm>

namespace platform {

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    FLeft = ALeft;
    FTop = ATop;
    // Negative sizes are stored as 0, which PaintTo relies on when it turns the size into a pixel
    // count.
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

void TControl::SetShowHint(bool Value) {
    // Cleared before the comparison, so setting even the current value ends the parent setting.
    FParentShowHint = false;
    if (Value == FShowHint) return;
    FShowHint = Value;
    Invalidate();
}

void TControl::SetParentShowHint(bool Value) {
    if (Value == FParentShowHint) return;
    FParentShowHint = Value;
    Invalidate();
}

void TControl::SetAlign(TAlign Value) {
    if (Value == FAlign) return;
    FAlign = Value;
    if (FHost) FHost->ControlAlignChanged(this);
}

void TControl::Invalidate() {
    // Counts every request, with or without a host.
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

void TControl::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
    // Without a handler the drag is refused; with one, Accept starts true and the handler may
    // clear it.
    Accept = static_cast<bool>(OnDragOver);
    if (Accept) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int32_t X, int32_t Y) {
    if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoEndDrag(TObject* Target, int32_t X, int32_t Y) {
    if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

// Client is a copy that shrinks as edges are taken. In a 100 by 80 area at 0,0, an alTop control
// 20 high leaves top 20 and height 60, so an alLeft control then gets height 60. Null and hidden
// controls take no space.
void AlignControls(const std::vector<TControl*>& Controls, TRect Client) {
    // One pass per alignment, in the order a form applies them; within one
    // the controls nearest their edge go first.
    auto pass = [&](TAlign Which, auto Before) {
        std::vector<TControl*> list;
        for (TControl* c : Controls)
            if (c && c->Visible() && c->Align() == Which) list.push_back(c);
        // Stable, so controls at equal positions keep their order in Controls.
        std::stable_sort(list.begin(), list.end(), Before);
        for (TControl* c : list) {
            // Once the edges have used up more than the area, the remainder is negative and counts
            // as 0.
            const int32_t w = std::max(Client.Width(), 0), h = std::max(Client.Height(), 0);
            switch (Which) {
                case alTop:
                    c->SetBounds(Client.Left, Client.Top, w, c->Height());
                    Client.Top += c->Height();
                    break;
                case alBottom:
                    c->SetBounds(Client.Left, Client.Bottom - c->Height(), w, c->Height());
                    Client.Bottom -= c->Height();
                    break;
                case alLeft:
                    c->SetBounds(Client.Left, Client.Top, c->Width(), h);
                    Client.Left += c->Width();
                    break;
                case alRight:
                    c->SetBounds(Client.Right - c->Width(), Client.Top, c->Width(), h);
                    Client.Right -= c->Width();
                    break;
                // Client is not reduced here, so several alClient controls get the same rectangle
                // and overlap.
                case alClient: c->SetBounds(Client.Left, Client.Top, w, h); break;
                case alNone: break;
            }
        }
    };
    pass(alTop, [](TControl* a, TControl* b) { return a->Top() < b->Top(); });
    pass(alBottom, [](TControl* a, TControl* b) { return a->Top() + a->Height() > b->Top() + b->Height(); });
    pass(alLeft, [](TControl* a, TControl* b) { return a->Left() < b->Left(); });
    pass(alRight, [](TControl* a, TControl* b) { return a->Left() + a->Width() > b->Left() + b->Width(); });
    pass(alClient, [](TControl*, TControl*) { return false; });
}

void TGraphicControl::PaintTo(TSurface& Surface) {
    Surface.Width = Width();
    Surface.Height = Height();
    // Every pixel starts at zero; the factors are widened first so the product cannot overflow 32
    // bits.
    Surface.Pixels.assign(static_cast<size_t>(Width()) * static_cast<size_t>(Height()), 0u);
    FCanvas.SetSurface(&Surface);
    // Detaches the canvas on leaving, even when Paint throws, so it keeps no pointer to the
    // caller's surface.
    struct Detach {
        TCanvas& C;
        ~Detach() { C.SetSurface(nullptr); }
    } detach{FCanvas};
    Paint();
}

}  // namespace platform
