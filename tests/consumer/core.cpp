// The Qt-free core alone: a picture made in memory, inverted, checked against
// the rule of Invert (every channel c becomes 255 - c); the same done through
// the operation table, as a program that lists the operations would; an
// arrow line drawn on a bitmap.
#include <cstdio>

#include <glarion/glarion.h>
#include <glarion/operations.h>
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
    // Invert again, found by its token among the listed operations.
    const glarion::TOperation* invert = nullptr;
    for (const glarion::TOperation& op : glarion::Operations())
        if (glarion::TokenName(op) == "invert") invert = &op;
    if (!invert || !invert->Arguments.empty()) {
        std::fprintf(stderr, "the operation table lists no invert without arguments\n");
        return 1;
    }
    invert->Call(g, glarion::ParseArguments(*invert, {}));
    if (!(g.Pixels(1, 2) == glarion::RGBPixel(200, 100, 7))) {
        std::fprintf(stderr, "invert through the table did not restore the pixel\n");
        return 1;
    }
    arrowline::TSkarvo line(nullptr);
    line.SetWidth(40);
    line.SetHeight(20);
    std::printf("core: pixels as expected; %zu operations; arrow line %dx%d\n", glarion::Operations().size(),
                line.Width(), line.Height());
    return 0;
}
