/*
 * Finds a picture's width and height without decoding its pixels: first from the mapped header
 * bytes, then, if those declare nothing, by asking QImageReader. On false, Width and Height keep
 * their values.
 */
#include <QFile>
#include <QImageReader>

#include <glarion/qt/imagefile.h>

#include "imagefile_checks.h"
#include "imagefile_io.h"

namespace qtbridge {

bool ReadDeclaredSize(const std::string& Path, int64_t& Width, int64_t& Height) {
    try {
        int64_t size = 0;
        const detail::TFd fd = detail::OpenForReading(Path, size);
        {
            const detail::TMapping view(fd.Get(), size_t(size));
            const detail::TDeclared declared = detail::ReadDeclaredSize(view.Data(), view.Size());
            if (declared.Known) {
                Width = declared.Width;
                Height = declared.Height;
                return true;
            }
        }
        // Mapping did not move the descriptor's offset, so Qt reads from the first byte.
        // DontCloseHandle leaves closing to fd.
        QFile file;
        if (!file.open(fd.Get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return false;
        detail::TMessageCapture capture;
        const QSize declared = QImageReader(&file).size();
        if (!declared.isValid()) return false;
        Width = declared.width();
        Height = declared.height();
        return true;
    } catch (const EImageFile&) {
        return false;
    }
}

}  // namespace qtbridge
