// The canvas walks only the visible part of a line; these tests hold it to a
// plain step-by-step Bresenham walk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include <glarion/platform/graphics.h>

using namespace platform;

namespace {

// The plain walk: every step from the start, the end point excluded, the pen
// square around each point, the dash pattern advanced per step.
void ReferenceLine(TSurface& S, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, int32_t Width,
                   const std::vector<int>& Pattern, int64_t& Phase, uint32_t Argb) {
    int total = 0;
    for (int p : Pattern) total += p;
    // Even entries of the pattern are drawn and odd ones are gaps. With {18, 6}, phase 44 is
    // position 20 of 24, which is past the 18 and so in the gap. The empty pattern has to return
    // first, since its total of 0 cannot divide.
    auto on = [&](int64_t ph) {
        if (Pattern.empty()) return true;
        int pos = static_cast<int>(ph % total);
        for (size_t k = 0; k < Pattern.size(); ++k) {
            if (pos < Pattern[k]) return k % 2 == 0;
            pos -= Pattern[k];
        }
        return true;
    };
    // The division truncates toward zero, so an even width leans right and down: width 1 covers
    // 0..0, width 2 covers 0..1 and width 3 covers -1..1.
    const int32_t lo = -(Width - 1) / 2, hi = Width / 2;
    // Widened before subtracting, because the distance between two 32-bit coordinates may not fit
    // in 32 bits. dy is kept negative, as the error term below expects.
    int64_t dx = std::abs(int64_t{X1} - X0), dy = -std::abs(int64_t{Y1} - Y0);
    int32_t sx = X0 < X1 ? 1 : -1, sy = Y0 < Y1 ? 1 : -1;
    int64_t err = dx + dy;
    int32_t x = X0, y = Y0;
    // Stops on reaching the end point without drawing it, so a line whose ends coincide draws
    // nothing.
    while (!(x == X1 && y == Y1)) {
        if (on(Phase))
            for (int32_t oy = lo; oy <= hi; ++oy)
                for (int32_t ox = lo; ox <= hi; ++ox)
                    if (S.Contains(x + ox, y + oy)) S.At(x + ox, y + oy) = Argb;
        // Counts steps outside the surface and in gaps too; the caller keeps the phase and can
        // carry it into the next line.
        ++Phase;
        // Taken once, before err changes, so that both tests judge the same error and a diagonal
        // step can move x and y together.
        int64_t e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
    }
}

TSurface Blank(int32_t W, int32_t H) {
    TSurface s;
    s.Width = W;
    s.Height = H;
    s.Pixels.assign(static_cast<size_t>(W) * H, 0u);
    return s;
}

// Each pen draws 18 * 16 start points times as many end points, 82944 lines. All mismatches are
// counted but only the first five are printed.
TEST(CanvasLines, EveryShortLineMatchesThePlainWalk) {
    struct Pen {
        int32_t Width;
        TPenStyle Style;
        std::vector<int> Pattern;
    };
    const Pen pens[] = {{1, psSolid, {}}, {3, psSolid, {}}, {2, psDashDot, {9, 6, 3, 6}}};
    TSurface got = Blank(10, 8), want = Blank(10, 8);
    // The canvas keeps drawing into this surface, so the loop clears the pixels in place between
    // lines.
    TCanvas canvas(&got);
    int mismatches = 0;
    for (const auto& pen : pens) {
        canvas.Pen().SetWidth(pen.Width);
        canvas.Pen().SetStyle(pen.Style);
        // End points around and across the 10 x 8 surface, every direction.
        for (int32_t x0 = -4; x0 <= 13; ++x0)
            for (int32_t y0 = -4; y0 <= 11; ++y0)
                for (int32_t x1 = -4; x1 <= 13; ++x1)
                    for (int32_t y1 = -4; y1 <= 11; ++y1) {
                        std::fill(got.Pixels.begin(), got.Pixels.end(), 0u);
                        std::fill(want.Pixels.begin(), want.Pixels.end(), 0u);
                        canvas.MoveTo(x0, y0);
                        canvas.LineTo(x1, y1);
                        // Starts at 0 for each line: after MoveTo the canvas is expected to begin
                        // its pattern afresh.
                        int64_t phase = 0;
                        ReferenceLine(want, x0, y0, x1, y1, pen.Width, pen.Pattern, phase, 0xFF000000u);
                        if (got.Pixels != want.Pixels && ++mismatches <= 5)
                            ADD_FAILURE() << "width " << pen.Width << " (" << x0 << "," << y0 << ")-(" << x1 << ","
                                          << y1 << ")";
                    }
    }
    EXPECT_EQ(mismatches, 0);
}

// Skipping the invisible steps must still advance the dashes. The first case reaches column 0
// after 300001 steps, which is position 1 of the 24-step pattern and not position 0.
TEST(CanvasLines, FarEndsDrawTheSameVisiblePixels) {
    struct Case {
        int32_t X0, Y0, X1, Y1;
    };
    const Case cases[] = {
        {-300001, 2, 8, 5},        // long shallow line coming in from the left
        {5, 3, 400003, -200001},   // leaving to the top right
        {7, -250000, 2, 250000},   // steep, crossing the surface
        {-100000, -99990, 9, 7},   // near-diagonal
    };
    for (const auto& c : cases) {
        TSurface got = Blank(12, 9), want = Blank(12, 9);
        TCanvas canvas(&got);
        canvas.Pen().SetStyle(psDash);
        canvas.MoveTo(c.X0, c.Y0);
        canvas.LineTo(c.X1, c.Y1);
        int64_t phase = 0;
        ReferenceLine(want, c.X0, c.Y0, c.X1, c.Y1, 1, {18, 6}, phase, 0xFF000000u);
        EXPECT_EQ(got.Pixels, want.Pixels) << c.X0 << "," << c.Y0 << " - " << c.X1 << "," << c.Y1;
    }
}

TEST(CanvasLines, DashPatternRunsOnAroundAPolygon) {
    const std::vector<TPoint> points{{-40, 1}, {9, 1}, {9, 6}, {-3, 6}};
    TSurface got = Blank(10, 8), want = Blank(10, 8);
    TCanvas canvas(&got);
    canvas.Pen().SetStyle(psDashDotDot);
    // No fill, since the reference draws just the outline.
    canvas.Brush().SetStyle(bsClear);
    canvas.Polygon(points);
    // Declared outside the loop so that the pattern runs on round the corners: the first side
    // takes 49 steps, so the second begins at position 1 of 24. The modulo below closes the
    // polygon from the last point to the first.
    int64_t phase = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const TPoint& a = points[i];
        const TPoint& b = points[(i + 1) % points.size()];
        ReferenceLine(want, a.X, a.Y, b.X, b.Y, 1, {9, 3, 3, 3, 3, 3}, phase, 0xFF000000u);
    }
    EXPECT_EQ(got.Pixels, want.Pixels);
}

// ReferenceLine would be far too slow here, so the expected picture is written out: x and y start
// equal and step together, which leaves the diagonal.
TEST(CanvasLines, EndsAtTheLimitsOfTheCoordinateRange) {
    TSurface got = Blank(6, 6);
    TCanvas canvas(&got);
    // Through (2, 2): a walk of 2^32 steps of which six are visible.
    canvas.MoveTo(INT32_MIN + 4, INT32_MIN + 4);
    canvas.LineTo(INT32_MAX, INT32_MAX);
    for (int32_t i = 0; i < 6; ++i)
        for (int32_t j = 0; j < 6; ++j) EXPECT_EQ(got.At(i, j), i == j ? 0xFF000000u : 0u) << i << "," << j;
}

}  // namespace
