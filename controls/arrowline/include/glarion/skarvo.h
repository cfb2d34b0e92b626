// TSkarvo: a graphic control that draws one straight line across its
// rectangle, with an optional triangular head at either end or both, and
// reports clicks on a narrow band around the line. TArrowHead holds the head
// settings.
//
// Coordinates are client pixels of the control. Screen geometry is rounded to
// the nearest integer with halves to even.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <glarion/platform/classes.h>
#include <glarion/platform/controls.h>
#include <glarion/platform/graphics.h>
#include <glarion/platform/types.h>

#pragma GCC visibility push(default)

namespace arrowline {

using platform::TNotifyEvent;
using platform::TObject;
using platform::TPoint;

// Where the line runs: corner to corner, from the top-left or from the
// bottom-left; across the middle row; down the middle column. The first
// named end is the start point.
enum TLineSlant : uint8_t { lsTopLeftToBottomRight, lsBottomLeftToTopRight, lsHorizontal, lsVertical };
// Which ends get a head: none; the start point (the left end, or the top of
// a vertical line); the end point; both.
enum TArrowHeadStyle : uint8_t { ahsNone, ahsTopLeft, ahsBottomRight, ahsBoth };

// Settings of the heads. Each writer does nothing when the value equals the
// stored one; otherwise it stores the value and calls Changed, except that a
// change of Filled while Style is ahsNone fires nothing (nothing is shown).
class TArrowHead : public platform::TPersistent {
public:
    // A filled triangle in the brush when true, two strokes of the pen (the
    // wings) when false; sets with SetFilled.
    bool Filled() const { return FFilled; }
    void SetFilled(bool Value);
    int32_t Length() const { return FLength; }  // tip to base, along the line
    void SetLength(int32_t Value);  // sets Length
    // Which ends have a head; sets with SetStyle.
    TArrowHeadStyle Style() const { return FStyle; }
    void SetStyle(TArrowHeadStyle Value);
    int32_t Width() const { return FWidth; }  // base; each wing lies Width div 2 off the line
    void SetWidth(int32_t Value);  // sets Width

    // Fired by Changed; the owning TSkarvo binds it to repaint.
    TNotifyEvent OnChange;

protected:
    // Fires OnChange with this object as Sender.
    virtual void Changed();

private:
    bool FFilled = false;
    int32_t FLength = 6;
    TArrowHeadStyle FStyle = ahsNone;
    int32_t FWidth = 4;
};

// One head: the first wing, the tip, the second wing.
using THeadPoints = std::array<TPoint, 3>;

// The arrow line control: the line and its heads drawn with its own pen and
// brush, and OnLineClick for clicks near the line.
class TSkarvo : public platform::TGraphicControl {
public:
    // 65 x 65, black one-pixel solid pen, black brush, lsTopLeftToBottomRight,
    // no heads.
    explicit TSkarvo(platform::TComponent* AOwner);
    ~TSkarvo() override;

    // Eight identification lines; writing is ignored.
    platform::TStrings* About() const { return FAbout.get(); }
    void SetAbout(const platform::TStrings*) {}

    // The owned settings objects. Writing copies the given settings into the
    // owned object (nil is ignored); the control never takes the object.
    TArrowHead* ArrowHead() const { return FArrowHead.get(); }
    void SetArrowHead(const TArrowHead* Value);
    platform::TBrush* Brush() const { return FBrush.get(); }
    void SetBrush(const platform::TBrush* Value);
    platform::TPen* Pen() const { return FPen.get(); }
    void SetPen(const platform::TPen* Value);

    // Where the line runs; sets with SetLineSlant, which repaints on a
    // change.
    TLineSlant LineSlant() const { return FLineSlant; }
    void SetLineSlant(TLineSlant Value);

    // Fired by a click inside the line's hit band, after OnClick.
    TNotifyEvent OnLineClick;

    // Change handler of the pen, brush and arrowhead: invalidates.
    void StyleChanged(TObject* Sender);

    // Start and end point of the line for the current slant and size.
    std::array<TPoint, 2> EndPoints() const;
    // The heads that Paint draws, in drawing order (the one at the start
    // point first).
    std::vector<THeadPoints> Heads() const;
    // The hit band: a hexagon for the diagonal slants, a rectangle otherwise.
    std::vector<TPoint> HitPolygon() const;

    // Fires OnClick, then, when OnLineClick is assigned and the cursor lies in
    // the hit band, LineClick.
    void Click() override;

protected:
    // Draws the line from the start point to the end point, then the heads.
    void Paint() override;
    // Fires OnLineClick with this control as Sender.
    virtual void LineClick();

private:
    std::unique_ptr<platform::TStringList> FAbout;
    std::unique_ptr<TArrowHead> FArrowHead;
    std::unique_ptr<platform::TBrush> FBrush;
    TLineSlant FLineSlant = lsTopLeftToBottomRight;
    std::unique_ptr<platform::TPen> FPen;
};

}  // namespace arrowline

#pragma GCC visibility pop
