/*
 * Draws a line with optional arrowheads across the control and tests clicks against a band around
 * that line. EndPoints, Heads and HitPolygon keep no cached geometry: each call works from the
 * current size and slant, so painting and hit testing follow the same properties. Heads passes the
 * chosen ends to HeadAt, which builds each triangle in a rotated frame and rounds it back to
 * pixels. Changes to the pen, brush or head settings arrive through their OnChange handlers at
 * StyleChanged, which invalidates the control.
 */
#include <glarion/skarvo.h>

#include <cmath>
#include <limits>

#include <glarion/platform/dib.h>

namespace arrowline {


// --- arrowhead ----------------------------------------------------------------

void TArrowHead::Changed() {
    if (OnChange) OnChange(this);
}

void TArrowHead::SetFilled(bool Value) {
    if (Value == FFilled) return;
    FFilled = Value;
    // With no head shown the new value is stored silently; a later SetStyle fires Changed, and the
    // repaint then picks it up.
    if (FStyle != ahsNone) Changed();
}

void TArrowHead::SetLength(int32_t Value) {
    if (Value == FLength) return;
    FLength = Value;
    Changed();
}

void TArrowHead::SetStyle(TArrowHeadStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TArrowHead::SetWidth(int32_t Value) {
    if (Value == FWidth) return;
    FWidth = Value;
    Changed();
}

// --- geometry -----------------------------------------------------------------

namespace {

// Nearest integer, halves to even, saturated to the 32-bit range.
int32_t Nearest(double Z) {
    constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    // The negated comparison also catches NaN, which therefore yields the minimum. Both range
    // checks must precede the cast, since converting an out-of-range double to an integer is
    // undefined.
    if (!(Z > lo)) return std::numeric_limits<int32_t>::min();
    if (!(Z < hi)) return std::numeric_limits<int32_t>::max();
    double f = std::floor(Z);
    const double d = Z - f;
    // Floor plus the parity test settles ties: 2.5 stays at 2, 3.5 goes to 4, and -2.5 has floor
    // -3, which is odd, so it becomes -2.
    if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0.0)) f += 1.0;
    return static_cast<int32_t>(f);
}

// The wings of the head at Tip with sign Sigma (+1 at the start, -1 at the
// end): rotate the tip into the line's frame (where the line is horizontal),
// step Length along the line toward the other end and Width div 2 to either
// side, and rotate back.
THeadPoints HeadAt(TPoint Tip, int Sigma, double C, double S, const TArrowHead& Head) {
    const double x = Tip.X, y = Tip.Y;
    const int32_t u = Nearest(x * C - y * S);
    const int32_t v = Nearest(x * S + y * C);
    // Summed in double, so a tip or Length near the 32-bit limits cannot overflow; Nearest
    // saturates the result.
    const double a = double(u) + double(Sigma) * double(Head.Length());
    // The integer division drops an odd pixel: widths 4 and 5 both put the wings 2 off the line.
    const int64_t h = Head.Width() / 2;
    auto wing = [&](int64_t b64) {
        const double b = double(b64);
        return TPoint{Nearest(a * C + b * S), Nearest(-a * S + b * C)};
    };
    // Example: tip (0, 0) on a 45-degree descending line, Sigma +1, Length 6, Width 4. Then a is 6
    // and b is -2 or 2, the wings come out near (5.66, 2.83) and (2.83, 5.66), and they round to
    // (6, 3) and (3, 6).
    return {wing(int64_t{v} - h), Tip, wing(int64_t{v} + h)};
}

}  // namespace

// --- control ------------------------------------------------------------------

TSkarvo::TSkarvo(platform::TComponent* AOwner) : TGraphicControl(AOwner) {
    FAbout = std::make_unique<platform::TStringList>();
    FAbout->Add("Component: TSkarvo");
    FAbout->Add("Version: 1.2");
    FAbout->Add("Author: The Glarion project");
    FAbout->Add("Address:");
    FAbout->Add("   The Glarion project");
    FAbout->Add("   Image components and demonstrations");
    FAbout->Add("   https://glarion.example");
    FAbout->Add("E-mail: glarion@glarion.example");

    SetWidth(65);
    SetHeight(65);

    FPen = std::make_unique<platform::TPen>();
    FPen->OnChange = [this](TObject* Sender) { StyleChanged(Sender); };

    FBrush = std::make_unique<platform::TBrush>();
    // Set before OnChange is bound, so this initial colour does not reach StyleChanged.
    FBrush->SetColor(FPen->Color());
    FBrush->OnChange = [this](TObject* Sender) { StyleChanged(Sender); };

    SetLineSlant(lsTopLeftToBottomRight);

    FArrowHead = std::make_unique<TArrowHead>();
    FArrowHead->OnChange = [this](TObject* Sender) { StyleChanged(Sender); };
}

// Releases the owned objects in this explicit order, while the control they point back to through
// their handlers still exists.
TSkarvo::~TSkarvo() {
    FAbout.reset();
    FArrowHead.reset();
    FBrush.reset();
    FPen.reset();
}

// Each differing setting fires its own change, so one call can invalidate several times. Filled is
// compared under the old Style, but if that was ahsNone, the later SetStyle reports a newly shown
// head.
void TSkarvo::SetArrowHead(const TArrowHead* Value) {
    if (!Value || Value == FArrowHead.get()) return;
    // Through the writers, so the usual change rules apply.
    FArrowHead->SetFilled(Value->Filled());
    FArrowHead->SetLength(Value->Length());
    FArrowHead->SetStyle(Value->Style());
    FArrowHead->SetWidth(Value->Width());
}

void TSkarvo::SetBrush(const platform::TBrush* Value) {
    if (Value) FBrush->Assign(Value);
}

void TSkarvo::SetPen(const platform::TPen* Value) {
    if (Value) FPen->Assign(Value);
}

void TSkarvo::SetLineSlant(TLineSlant Value) {
    if (Value == FLineSlant) return;
    FLineSlant = Value;
    Invalidate();
}

void TSkarvo::StyleChanged(TObject*) { Invalidate(); }

// The far coordinates are w - 1 and h - 1, the last pixels inside the control: at 65 x 65 the
// horizontal line runs from (0, 32) to (64, 32).
std::array<TPoint, 2> TSkarvo::EndPoints() const {
    const int32_t w = Width(), h = Height();
    switch (FLineSlant) {
        case lsBottomLeftToTopRight: return {TPoint{0, h - 1}, TPoint{w - 1, 0}};
        case lsHorizontal: return {TPoint{0, h / 2}, TPoint{w - 1, h / 2}};
        case lsVertical: return {TPoint{w / 2, 0}, TPoint{w / 2, h - 1}};
        case lsTopLeftToBottomRight:
        default: return {TPoint{0, 0}, TPoint{w - 1, h - 1}};
    }
}

std::vector<THeadPoints> TSkarvo::Heads() const {
    std::vector<THeadPoints> heads;
    const TArrowHeadStyle style = FArrowHead->Style();
    if (style == ahsNone) return heads;
    const auto [p1, p2] = EndPoints();
    // The direction angle; a vertical line takes -pi/2 without a division.
    const double theta = p1.X == p2.X ? -1.5707963267948966
                                      : std::atan(double(int64_t{p2.Y} - p1.Y) / double(int64_t{p1.X} - p2.X));
    // The reversed X difference suits Y growing downward: a square top-left to bottom-right line
    // gives -1, so theta is -pi/4, and HeadAt's along-line coordinate grows from start to end. For
    // the vertical slant, -pi/2 keeps that direction; +pi/2 would turn the heads outward.
    const double c = std::cos(theta), s = std::sin(theta);
    if (style == ahsTopLeft || style == ahsBoth) heads.push_back(HeadAt(p1, +1, c, s, *FArrowHead));
    if (style == ahsBottomRight || style == ahsBoth) heads.push_back(HeadAt(p2, -1, c, s, *FArrowHead));
    return heads;
}

// The band ignores pen width and head size. At 65 x 65 the horizontal one spans rows 28 to 36, and
// the descending diagonal has its long edges from (4, 0) to (64, 60) and from (0, 4) to (60, 64).
std::vector<TPoint> TSkarvo::HitPolygon() const {
    const int32_t w = Width(), h = Height(), hw = w / 2, hh = h / 2;
    switch (FLineSlant) {
        case lsBottomLeftToTopRight:
            return {{0, h - 5}, {0, h - 1}, {4, h - 1}, {w - 1, 4}, {w - 1, 0}, {w - 5, 0}};
        case lsHorizontal: return {{0, hh - 4}, {0, hh + 4}, {w - 1, hh + 4}, {w - 1, hh - 4}};
        case lsVertical: return {{hw - 4, 0}, {hw + 4, 0}, {hw + 4, h - 1}, {hw - 4, h - 1}};
        case lsTopLeftToBottomRight:
        default: return {{0, 4}, {0, 0}, {4, 0}, {w - 1, h - 5}, {w - 1, h - 1}, {w - 5, h - 1}};
    }
}

void TSkarvo::Paint() {
    platform::TCanvas& canvas = Canvas();
    canvas.Pen().Assign(FPen.get());
    canvas.Brush().Assign(FBrush.get());
    const auto [p1, p2] = EndPoints();
    canvas.MoveTo(p1.X, p1.Y);
    canvas.LineTo(p2.X, p2.Y);
    for (const THeadPoints& head : Heads()) {
        if (FArrowHead->Filled()) {
            canvas.Polygon({head[0], head[1], head[2]});
        } else {
            // The line or the previous head left the drawing position elsewhere, so move first;
            // the strokes then go wing, tip, wing, leaving the base open.
            canvas.MoveTo(head[0].X, head[0].Y);
            canvas.LineTo(head[1].X, head[1].Y);
            canvas.LineTo(head[2].X, head[2].Y);
        }
    }
}

void TSkarvo::Click() {
    // The inherited click runs first, so the handler check and the polygon below use whatever
    // state OnClick left behind.
    TGraphicControl::Click();
    if (!OnLineClick) return;
    const std::vector<TPoint> polygon = HitPolygon();
    platform::HRGN region =
        platform::CreatePolygonRgn(polygon.data(), static_cast<int>(polygon.size()), platform::ALTERNATE);
    // A region that cannot be made counts as a click outside the band.
    if (!region) return;
    // Frees the region on every exit, including an exception thrown from the LineClick handler.
    struct RegionGuard {
        platform::HRGN R;
        ~RegionGuard() { platform::DeleteObject(R); }
    } guard{region};
    const TPoint cursor = CursorPos();
    if (platform::PtInRegion(region, cursor.X, cursor.Y)) LineClick();
}

void TSkarvo::LineClick() {
    if (OnLineClick) OnLineClick(this);
}

}  // namespace arrowline
