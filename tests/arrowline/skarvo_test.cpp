/*
 * Checks a control that draws a line with optional arrow heads: its defaults, the computed points,
 * the painted pixels, the repaint requests and the click test. MakeLine builds the control for
 * most tests. PaintFixture gives pen and brush different colours and reads single pixels back from
 * a surface. HitFixture puts the control on a fake host that supplies the cursor position, and
 * logs the events in the order they fire. Region counts taken before and after a click show that
 * the hit test leaves nothing behind.
 */
#include <glarion/skarvo.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <glarion/platform/dib.h>

using namespace arrowline;
using platform::clBlack;
using platform::TPoint;

namespace {

// The caller owns the result and wraps it in a unique_ptr. Length, width and fill of the head keep
// their defaults (6, 4, not filled), on which the expected points below depend.
TSkarvo* MakeLine(int32_t W, int32_t H, TLineSlant Slant, TArrowHeadStyle Style) {
    auto* s = new TSkarvo(nullptr);
    s->SetBounds(0, 0, W, H);
    s->SetLineSlant(Slant);
    s->ArrowHead()->SetStyle(Style);
    return s;
}

// Writes each head as wing, tip, wing and a semicolon, so one string comparison covers the number
// of heads, their order and every point. No heads give an empty string.
std::string Str(const std::vector<THeadPoints>& Heads) {
    std::ostringstream r;
    for (const auto& h : Heads) {
        for (const auto& p : h) r << '(' << p.X << ',' << p.Y << ')';
        r << ';';
    }
    return r.str();
}

TEST(Skarvo, NewControlDefaults) {
    TSkarvo s(nullptr);
    EXPECT_EQ(s.Width(), 65);
    EXPECT_EQ(s.Height(), 65);
    EXPECT_EQ(s.LineSlant(), lsTopLeftToBottomRight);
    EXPECT_EQ(s.Pen()->Color(), clBlack);
    EXPECT_EQ(s.Pen()->Width(), 1);
    EXPECT_EQ(s.Pen()->Style(), platform::psSolid);
    EXPECT_EQ(s.Brush()->Color(), s.Pen()->Color());
    EXPECT_EQ(s.Brush()->Style(), platform::bsSolid);
    const TArrowHead& a = *s.ArrowHead();
    // The bool and the enum widen to int, so a single comparison covers all four settings and a
    // failure prints them together.
    EXPECT_EQ((std::vector<int>{a.Filled(), a.Length(), a.Style(), a.Width()}), (std::vector<int>{0, 6, ahsNone, 4}));

    // ASSERT rather than EXPECT, since the lines below index into the list and need all eight
    // entries.
    ASSERT_EQ(s.About()->Count(), 8);
    EXPECT_EQ(s.About()->Strings(0), "Component: TSkarvo");
    EXPECT_EQ(s.About()->Strings(1), "Version: 1.2");
    EXPECT_EQ(s.About()->Strings(3), "Address:");
    for (int i = 4; i < 7; ++i) EXPECT_EQ(s.About()->Strings(i).substr(0, 3), "   ") << i;
    const std::string before = s.About()->Text();
    platform::TStringList other;
    other.Add("replaced");
    // The setter must leave the control's text as it was, whatever list it is given.
    s.SetAbout(&other);
    EXPECT_EQ(s.About()->Text(), before);
}

TEST(SkarvoGeometry, EndPointsAndHeads) {
    struct Case {
        const char* Name;
        int32_t W, H;
        TLineSlant Slant;
        TArrowHeadStyle Style;
        int32_t HeadWidth;
        TPoint P1, P2;
        std::string Heads;
    };
    // End points lie on the last pixel, not past it: 49 high ends at y = 48, and 13 wide puts a
    // vertical line at x = 13 / 2 = 6. A head of length 6 and width 4 there has its wings at y = 6
    // and x = 6 ± 2. On a diagonal the offsets are (6 ± 2) × 0.707, about 5.66 and 2.83, expected
    // as 6 and 3 at the start. The falling line's end head has 5 and 2 instead, so the two heads
    // are not exact mirror images.
    const Case cases[] = {
        {"Skarvo1", 13, 49, lsVertical, ahsTopLeft, 4, {6, 0}, {6, 48}, "(8,6)(6,0)(4,6);"},
        {"horizontal both", 53, 17, lsHorizontal, ahsBoth, 4, {0, 8}, {52, 8}, "(6,6)(0,8)(6,10);(46,6)(52,8)(46,10);"},
        {"odd width as the even one below", 53, 17, lsHorizontal, ahsBoth, 5, {0, 8}, {52, 8},
         "(6,6)(0,8)(6,10);(46,6)(52,8)(46,10);"},
        {"falling diagonal", 65, 65, lsTopLeftToBottomRight, ahsBoth, 4, {0, 0}, {64, 64},
         "(6,3)(0,0)(3,6);(62,59)(64,64)(59,62);"},
        {"rising diagonal", 65, 65, lsBottomLeftToTopRight, ahsBoth, 4, {0, 64}, {64, 0},
         "(3,58)(0,64)(6,61);(58,3)(64,0)(61,6);"},
        {"end head only", 13, 49, lsVertical, ahsBottomRight, 4, {6, 0}, {6, 48}, "(8,42)(6,48)(4,42);"},
        {"no head", 13, 49, lsVertical, ahsNone, 4, {6, 0}, {6, 48}, ""},
        // One pixel wide: every slant is vertical, theta = -pi/2.
        {"one pixel, horizontal", 1, 20, lsHorizontal, ahsBoth, 4, {0, 10}, {0, 10},
         "(2,16)(0,10)(-2,16);(2,4)(0,10)(-2,4);"},
        {"one pixel, diagonal", 1, 20, lsTopLeftToBottomRight, ahsTopLeft, 4, {0, 0}, {0, 19}, "(2,6)(0,0)(-2,6);"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TSkarvo> s(MakeLine(c.W, c.H, c.Slant, c.Style));
        s->ArrowHead()->SetWidth(c.HeadWidth);
        const auto ends = s->EndPoints();
        EXPECT_EQ(ends[0], c.P1) << c.Name;
        EXPECT_EQ(ends[1], c.P2) << c.Name;
        EXPECT_EQ(Str(s->Heads()), c.Heads) << c.Name;
    }
}

// Pen red, brush blue, so each painted pixel tells who drew it.
struct PaintFixture : ::testing::Test {
    platform::TSurface Surface;
    // Surface pixels are 0xAARRGGBB; Clear has alpha 0 and marks a pixel that nobody painted.
    static constexpr uint32_t Pen = 0xFFFF0000u, Brush = 0xFF0000FFu, Clear = 0u;

    // PaintTo gives Surface the control's size, so one fixture can paint controls of different
    // sizes in turn.
    void Paint(TSkarvo& S) {
        S.Pen()->SetColor(platform::clRed);
        S.Brush()->SetColor(platform::clBlue);
        S.PaintTo(Surface);
    }
};

TEST_F(PaintFixture, FilledHeadOnAVerticalLine) {
    std::unique_ptr<TSkarvo> s(MakeLine(13, 49, lsVertical, ahsTopLeft));
    s->ArrowHead()->SetFilled(true);
    Paint(*s);
    ASSERT_EQ(Surface.Width, 13);
    ASSERT_EQ(Surface.Height, 49);
    struct Case {
        int X, Y;
        uint32_t Expected;
    };
    // The head narrows towards the tip: on row 4 its half width is 2 × 4 / 6 = 1.33, so it spans x
    // from 4.67 to 7.33 and (6, 4) is well inside. Brush colour there proves that the head is
    // painted after the line.
    const Case cases[] = {
        {6, 0, Pen},     // tip
        {8, 6, Pen},     // wing
        {4, 6, Pen},     // wing
        {6, 6, Pen},     // base edge
        {6, 4, Brush},   // inside the head, over the line
        {6, 20, Pen},    // the line
        {6, 47, Pen},    // last pixel of the line
        {6, 48, Clear},  // the end point is not drawn
        {0, 0, Clear},   // untouched: the parent shows through
        {9, 6, Clear},
    };
    for (const auto& c : cases) EXPECT_EQ(Surface.At(c.X, c.Y), c.Expected) << c.X << "," << c.Y;
}

TEST_F(PaintFixture, OpenAndFilledHeadsDifferInside) {
    // Tip (0, 8), wings (10, 3) and (10, 13); (7, 6) lies inside, off every edge.
    for (bool filled : {false, true}) {
        std::unique_ptr<TSkarvo> s(MakeLine(53, 17, lsHorizontal, ahsTopLeft));
        s->ArrowHead()->SetLength(10);
        s->ArrowHead()->SetWidth(10);
        s->ArrowHead()->SetFilled(filled);
        Paint(*s);
        EXPECT_EQ(Surface.At(10, 3), Pen) << filled;
        EXPECT_EQ(Surface.At(7, 6), filled ? Brush : Clear) << filled;
        // Pen colour in both runs, for different reasons: the filled head has its base edge here,
        // while under the open head the line itself passes through y = 8.
        EXPECT_EQ(Surface.At(10, 8), Pen) << filled;
    }
}

TEST_F(PaintFixture, HeadsFarLargerThanTheControlStayInside) {
    for (TLineSlant slant : {lsTopLeftToBottomRight, lsBottomLeftToTopRight, lsHorizontal, lsVertical})
        for (bool filled : {false, true}) {
            std::unique_ptr<TSkarvo> s(MakeLine(13, 49, slant, ahsBoth));
            // Extreme values on purpose: the point arithmetic must cope with both ends of the
            // int32_t range, and the drawing must be clipped to the 13 x 49 surface.
            s->ArrowHead()->SetLength(INT32_MAX);
            s->ArrowHead()->SetWidth(INT32_MIN);
            s->ArrowHead()->SetFilled(filled);
            Paint(*s);
            ASSERT_EQ(Surface.Pixels.size(), 13u * 49u);
            const TPoint tip = s->EndPoints()[0];
            // Pen or brush will do; what matters is that the start tip is still painted when the
            // rest of the head lies far outside.
            EXPECT_NE(Surface.At(tip.X, tip.Y), Clear) << int(slant) << " " << filled;
        }
}

// Runs all 36 combinations of size and slant. A zero width or height must give a surface without
// pixels, and painting on it must still be harmless.
TEST_F(PaintFixture, DegenerateSizesPaintWithinTheSurface) {
    for (int32_t w : {0, 1, 2})
        for (int32_t h : {0, 1, 2})
            for (TLineSlant slant : {lsTopLeftToBottomRight, lsBottomLeftToTopRight, lsHorizontal, lsVertical}) {
                std::unique_ptr<TSkarvo> s(MakeLine(w, h, slant, ahsBoth));
                s->ArrowHead()->SetFilled(true);
                Paint(*s);
                EXPECT_EQ(Surface.Pixels.size(), size_t(w) * size_t(h));
            }
}

TEST(SkarvoProperties, WritersInvalidateOnlyOnRealChanges) {
    TSkarvo s(nullptr);
    struct Case {
        const char* Name;
        std::function<void(TSkarvo&)> Write;
        int Invalidates;
    };
    platform::TPen blackPen;
    platform::TPen redPen;
    redPen.SetColor(platform::clRed);
    platform::TBrush blackBrush;
    blackBrush.SetColor(clBlack);
    // The rows share one control and run in order, each starting from what the row before left, so
    // they cannot be reordered or removed freely. "same style" expects 0 only because "style shows
    // it" has just set ahsBoth, and "filled with a head" needs the true stored while no head was
    // shown.
    const Case cases[] = {
        {"same slant", [](TSkarvo& k) { k.SetLineSlant(lsTopLeftToBottomRight); }, 0},
        {"new slant", [](TSkarvo& k) { k.SetLineSlant(lsVertical); }, 1},
        {"same length", [](TSkarvo& k) { k.ArrowHead()->SetLength(6); }, 0},
        {"new length", [](TSkarvo& k) { k.ArrowHead()->SetLength(9); }, 1},
        {"new width", [](TSkarvo& k) { k.ArrowHead()->SetWidth(7); }, 1},
        {"filled without a head", [](TSkarvo& k) { k.ArrowHead()->SetFilled(true); }, 0},
        {"style shows it", [](TSkarvo& k) { k.ArrowHead()->SetStyle(ahsBoth); }, 1},
        {"same style", [](TSkarvo& k) { k.ArrowHead()->SetStyle(ahsBoth); }, 0},
        {"filled with a head", [](TSkarvo& k) { k.ArrowHead()->SetFilled(false); }, 1},
        {"pen colour", [](TSkarvo& k) { k.Pen()->SetColor(platform::clGreen); }, 1},
        {"brush style", [](TSkarvo& k) { k.Brush()->SetStyle(platform::bsClear); }, 1},
        {"pen copied", [&](TSkarvo& k) { k.SetPen(&redPen); }, 1},
        {"same pen copied", [&](TSkarvo& k) { k.SetPen(&redPen); }, 0},
        {"brush copied", [&](TSkarvo& k) { k.SetBrush(&blackBrush); }, 1},
    };
    for (const auto& c : cases) {
        // Comparing differences keeps the repaint requests of earlier rows, and of the
        // construction, out of the count.
        const int before = s.InvalidateCount();
        c.Write(s);
        EXPECT_EQ(s.InvalidateCount() - before, c.Invalidates) << c.Name;
    }
    EXPECT_EQ(s.Pen()->Color(), platform::clRed);
    EXPECT_EQ(s.Brush()->Style(), platform::bsSolid);
    EXPECT_EQ(s.ArrowHead()->Length(), 9);
}

TEST(SkarvoProperties, FilledStoredWhileHiddenShowsWithTheStyle) {
    std::unique_ptr<TSkarvo> s(MakeLine(13, 49, lsVertical, ahsNone));
    int changes = 0;
    // OnChange holds one handler, so this assignment replaces any earlier one and the test counts
    // the head's notifications directly.
    s->ArrowHead()->OnChange = [&](platform::TObject* Sender) {
        EXPECT_EQ(Sender, s->ArrowHead());
        ++changes;
    };
    s->ArrowHead()->SetFilled(true);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(s->ArrowHead()->Filled());
    s->ArrowHead()->SetStyle(ahsTopLeft);
    EXPECT_EQ(changes, 1);
    platform::TSurface surface;
    s->PaintTo(surface);
    // Pen and brush are both black by default, so only the alpha byte is checked. Column 6 is also
    // covered by the line; column 5 is reached by the head alone.
    EXPECT_EQ(surface.At(6, 4) >> 24, 0xFFu);  // inside the filled head
    EXPECT_EQ(surface.At(5, 4) >> 24, 0xFFu);
}

TEST(SkarvoProperties, WritingAnArrowHeadCopiesItsSettings) {
    TSkarvo s(nullptr);
    // Remembered before the write, to prove later that the settings were copied into this object
    // and that it was not exchanged for the other one.
    TArrowHead* own = s.ArrowHead();
    {
        TArrowHead other;
        other.SetStyle(ahsBoth);
        other.SetFilled(true);
        other.SetLength(11);
        other.SetWidth(3);
        const int before = s.InvalidateCount();
        s.SetArrowHead(&other);
        // Only an increase is required: four settings are written, and how many repaint requests
        // that takes is left open.
        EXPECT_GT(s.InvalidateCount(), before);
    }  // the given object goes; the control keeps its own
    EXPECT_EQ(s.ArrowHead(), own);
    EXPECT_EQ((std::vector<int>{own->Filled(), own->Length(), own->Style(), own->Width()}),
              (std::vector<int>{1, 11, ahsBoth, 3}));
    const int before = s.InvalidateCount();
    own->SetLength(12);  // still wired to the control
    EXPECT_EQ(s.InvalidateCount(), before + 1);
}

// A host that reports a chosen cursor position and counts the questions.
struct FakeHost : platform::IControlHost {
    // In the control's own coordinates, so {-5, 20} lies left of its first column.
    TPoint Cursor;
    int CursorQueries = 0;
    void ControlInvalidated(platform::TControl*) override {}
    TPoint ControlCursorPos(const platform::TControl*) override {
        ++CursorQueries;
        return Cursor;
    }
};

struct HitFixture : ::testing::Test {
    FakeHost Host;
    std::vector<std::string> Log;

    // WithLineClick = false leaves OnLineClick empty, for tests that assign their own handler or
    // need none. The control points to Host and its handlers to the fixture, so it must not
    // outlive the test.
    std::unique_ptr<TSkarvo> Make(int32_t W, int32_t H, TLineSlant Slant, bool WithLineClick = true) {
        std::unique_ptr<TSkarvo> s(MakeLine(W, H, Slant, ahsNone));
        s->SetHost(&Host);
        s->OnClick = [this](platform::TObject*) { Log.push_back("click"); };
        if (WithLineClick) s->OnLineClick = [this](platform::TObject*) { Log.push_back("line"); };
        return s;
    }
};

TEST_F(HitFixture, BandAroundTheLine) {
    struct Case {
        int32_t W, H;
        TLineSlant Slant;
        TPoint Cursor;
        bool Inside;
    };
    // The band reaches 4 pixels to each side, with the far edge excluded: around x = 6 it holds 2
    // to 9, around y = 8 it holds 4 to 11. For diagonals the distance at right angles counts: 3
    // pixels below the line is 3 × 0.707 = 2.1 and inside, 6 pixels is 4.2 and outside.
    const Case cases[] = {
        {13, 49, lsVertical, {6, 20}, true},
        {13, 49, lsVertical, {2, 20}, true},    // first column of the band
        {13, 49, lsVertical, {10, 20}, false},  // right edge excluded
        {13, 49, lsVertical, {1, 20}, false},
        {53, 17, lsHorizontal, {30, 4}, true},
        {53, 17, lsHorizontal, {30, 12}, false},
        {53, 17, lsHorizontal, {30, 3}, false},
        {65, 65, lsTopLeftToBottomRight, {32, 32}, true},
        {65, 65, lsTopLeftToBottomRight, {32, 35}, true},
        {65, 65, lsTopLeftToBottomRight, {32, 38}, false},
        {65, 65, lsTopLeftToBottomRight, {50, 10}, false},
        {65, 65, lsBottomLeftToTopRight, {32, 32}, true},
        {65, 65, lsBottomLeftToTopRight, {32, 32 - 6}, false},
        {65, 65, lsBottomLeftToTopRight, {10, 10}, false},
        {13, 49, lsVertical, {-5, 20}, false},  // outside the control
    };
    for (const auto& c : cases) {
        auto s = Make(c.W, c.H, c.Slant);
        Host.Cursor = c.Cursor;
        Log.clear();
        s->Click();
        // OnClick fires on a miss too, and on a hit it comes before OnLineClick.
        const std::vector<std::string> expected =
            c.Inside ? std::vector<std::string>{"click", "line"} : std::vector<std::string>{"click"};
        EXPECT_EQ(Log, expected) << int(c.Slant) << " at " << c.Cursor.X << "," << c.Cursor.Y;
    }
}

TEST_F(HitFixture, RegionLivesOnlyDuringTheTest) {
    auto s = Make(13, 49, lsVertical, false);
    const int before = platform::LiveRegionCount();
    // Starts at -1 so that a handler that never ran fails the check below.
    int liveInHandler = -1;
    s->OnLineClick = [&](platform::TObject* Sender) {
        EXPECT_EQ(Sender, s.get());
        liveInHandler = platform::LiveRegionCount();
    };
    Host.Cursor = {6, 6};
    s->Click();
    // The region is still alive while the handler runs and gone once Click returns; the cursor is
    // asked for just once per click.
    EXPECT_EQ(liveInHandler, before + 1);
    EXPECT_EQ(platform::LiveRegionCount(), before);
    EXPECT_EQ(Host.CursorQueries, 1);
}

TEST_F(HitFixture, UnassignedLineClickBuildsNothing) {
    auto s = Make(13, 49, lsVertical, false);
    Host.Cursor = {6, 6};
    const int before = platform::LiveRegionCount();
    s->Click();
    EXPECT_EQ(Log, std::vector<std::string>{"click"});
    EXPECT_EQ(Host.CursorQueries, 0);  // no hit test ran
    EXPECT_EQ(platform::LiveRegionCount(), before);
}

TEST_F(HitFixture, RegionDeletedWhenTheHandlerThrows) {
    auto s = Make(13, 49, lsVertical, false);
    s->OnLineClick = [](platform::TObject*) { throw std::runtime_error("handler failed"); };
    Host.Cursor = {6, 6};
    const int before = platform::LiveRegionCount();
    // The exception must pass through Click to the caller, and the region must be released on that
    // path as well.
    EXPECT_THROW(s->Click(), std::runtime_error);
    EXPECT_EQ(platform::LiveRegionCount(), before);
}

TEST_F(HitFixture, UsesTheCursorAtClickTime) {
    auto s = Make(13, 49, lsVertical);
    Host.Cursor = {6, 6};
    s->MouseDown(platform::mbLeft, platform::ssLeft, 6, 6);
    // x = 12 is still within the 13 pixel wide control but beyond the band, which ends before 10.
    // Were the MouseDown point (6, 6) used instead, "line" would be logged too.
    Host.Cursor = {12, 6};  // moved off the band before the click is handled
    s->Click();
    EXPECT_EQ(Log, std::vector<std::string>{"click"});
}

}  // namespace
