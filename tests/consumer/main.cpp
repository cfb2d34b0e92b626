// Loads a picture through the Qt part, brightens it with the component, checks
// one pixel against the rule of Add (every channel c becomes c + 40, limited
// to 255), and writes the result.
#include <algorithm>
#include <cstdio>
#include <exception>

#include <QImage>

#include <glarion/glarion.h>
#include <glarion/qt/imagefile.h>
#include <glarion/version.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
        return 2;
    }
    try {
        // Image files need no QGuiApplication: Qt's image reader and writer
        // work without one, format plugins included.
        platform::TBitmap picture;
        qtbridge::LoadBitmapFromFile(argv[1], picture);
        glarion::TGlarion g(nullptr);
        g.SetBitmap(&picture);
        g.Add(40);

        // The same pixel read by Qt alone. Row 0 of the work buffer is the
        // bottom row of the picture.
        const QImage original(argv[1]);
        const int x = original.width() / 3, y = original.height() / 4;
        const QRgb before = original.pixel(x, y);
        const glarion::TRGBPixel after = g.Pixels(original.height() - 1 - y, x);
        auto brighter = [](int c) { return std::min(c + 40, 255); };
        if (after.Red != brighter(qRed(before)) || after.Green != brighter(qGreen(before)) ||
            after.Blue != brighter(qBlue(before))) {
            std::fprintf(stderr, "pixel (%d, %d) is %d,%d,%d\n", x, y, after.Red, after.Green, after.Blue);
            return 1;
        }
        qtbridge::SaveBitmapToFile(argv[2], *g.Bitmap());
        std::printf("glarion %s: %dx%d, pixel (%d, %d) as expected\n", GLARION_VERSION_STRING, original.width(),
                    original.height(), x, y);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
