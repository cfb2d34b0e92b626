// Loads a picture with what it holds beside its pixels (alpha, palette,
// depth, metadata), brightens it with the component, checks one pixel
// against the rule of Add (every channel c becomes c + 40, limited to 255),
// and writes the result with the same side data: Add keeps every pixel in
// its place, so the alpha channel still fits, and whatever OUT's format
// cannot hold is told in a note rather than dropped in silence.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <glarion/glarion.h>
#include <glarion/imagefile.h>
#include <glarion/version.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
        return 2;
    }
    try {
        platform::TBitmap picture;
        imagefile::TImageInfo info;
        std::vector<std::string> notes;
        imagefile::LoadBitmapFromFile(argv[1], picture, info, notes);
        glarion::TGlarion g(nullptr);
        g.SetBitmap(&picture);

        // Row 0 of the work buffer is the bottom row of the picture.
        const int x = picture.Width() / 3, row = picture.Height() / 4;
        const glarion::TRGBPixel before = g.Pixels(row, x);
        g.Add(40);
        const glarion::TRGBPixel after = g.Pixels(row, x);
        auto brighter = [](int c) { return std::min(c + 40, 255); };
        if (after.Red != brighter(before.Red) || after.Green != brighter(before.Green) ||
            after.Blue != brighter(before.Blue)) {
            std::fprintf(stderr, "pixel (%d, %d) is %d,%d,%d\n", x, row, after.Red, after.Green, after.Blue);
            return 1;
        }
        imagefile::SaveBitmapToFile(argv[2], *g.Bitmap(), info, notes);
        for (const std::string& note : notes) std::fprintf(stderr, "note: %s\n", note.c_str());
        std::printf("glarion %s: %dx%d, pixel (%d, %d) as expected%s\n", GLARION_VERSION_STRING, picture.Width(),
                    picture.Height(), x, row, info.Alpha.empty() ? "" : ", alpha kept");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
