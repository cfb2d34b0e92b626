/*
 * Shows a picture that comes as a QImage, a QPixmap or a file path. Pixmaps pass through the image
 * functions, and images are converted to a platform bitmap and given to the component. A path is
 * loaded straight into such a bitmap, and a failed load goes to PictureFailed(). Calls that may
 * throw run inside RunGuarded().
 */
#include <glarion/widgets/glarionview.h>

#include <memory>

#include <glarion/qt/guard.h>
#include <glarion/qt/imagefile.h>

#include "conversions.h"

GlarionView::GlarionView(QWidget* parent) : GlarionGraphicControl(std::make_unique<glarion::TGlarion>(nullptr), parent) {}

QStringList GlarionView::about() const { return widgets::ToQStringList(*component()->About()); }

QImage GlarionView::image() const {
    const platform::TBitmap* bitmap = component()->Bitmap();
    // An empty bitmap gives a null QImage, and so a null pixmap from bitmap().
    return bitmap->Empty() ? QImage() : qtbridge::ToQImage(*bitmap);
}

void GlarionView::setImage(const QImage& Value) {
    qtbridge::RunGuarded([&] {
        // A null image clears the picture; the return below leaves only the lambda.
        if (Value.isNull()) {
            component()->SetBitmap(nullptr);
            update();
            return;
        }
        platform::TBitmap picture;
        qtbridge::FromQImage(Value, picture);
        component()->SetBitmap(&picture);
    });
}

QPixmap GlarionView::bitmap() const { return QPixmap::fromImage(image()); }

void GlarionView::setBitmap(const QPixmap& Value) { setImage(Value.toImage()); }

void GlarionView::setPicture(const QString& Path) {
    // Stored before loading, so the path is kept even when the load fails.
    FPicture = Path;
    if (Path.isEmpty()) return setImage(QImage());
    platform::TBitmap picture;
    // Only the load is covered here: an exception from SetBitmap() goes to RunGuarded() and does
    // not lead to pictureError().
    try {
        qtbridge::LoadPicture(Path.toStdString(), picture);
    } catch (...) {
        return PictureFailed(std::current_exception());
    }
    qtbridge::RunGuarded([&] { component()->SetBitmap(&picture); });
    update();
}

void GlarionView::PictureFailed(std::exception_ptr Error) {
    // While a form is designed the view shows what the path gives: nothing
    // yet. At run time the picture stays, and the program hears of it.
    if (designing()) setImage(QImage());
    else qtbridge::RunGuarded([&] { std::rethrow_exception(Error); });
    emit pictureError(qtbridge::ExceptionMessage(Error));
}
