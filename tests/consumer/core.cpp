// The Qt-free core alone: a picture made in memory, inverted, checked against
// the rule of Invert (every channel c becomes 255 - c); an arrow line drawn on
// a bitmap.
#include <cstdio>

#include <glarion/glarion.h>
#include <glarion/platform/graphics.h>
#include <glarion/skarvo.h>

int main() {
    platform::TBitmap picture;
    picture.SetSize(5, 4);  // a new bitmap is white
    glarion::TGlarion g(nullptr);
    g.SetBitmap(&picture);
    g.SetDirectAccess(true);
    g.SetPixels(1, 2, glarion::RGBPixel(200, 100, 7));
    g.Invert();
    g.SetDirectAccess(false);
    const glarion::TRGBPixel set = g.Pixels(1, 2), white = g.Pixels(3, 4);
    if (set.Red != 55 || set.Green != 155 || set.Blue != 248 || white.Red != 0 || white.Green != 0 || white.Blue != 0) {
        std::fprintf(stderr, "inverted pixels are %d,%d,%d and %d,%d,%d\n", set.Red, set.Green, set.Blue, white.Red,
                     white.Green, white.Blue);
        return 1;
    }
    arrowline::TSkarvo line(nullptr);
    line.SetWidth(40);
    line.SetHeight(20);
    std::printf("core: pixels as expected; arrow line %dx%d\n", line.Width(), line.Height());
    return 0;
}
