#include "showbmp.h"

#include <QPixmap>

#include "application.h"
#include <glarion/qt/imagefile.h>
#include "windowframe.h"

namespace demo {

TShowBitmapForm* ShowBitmapForm = nullptr;

TShowBitmapForm::TShowBitmapForm(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    FOuterBounds = geometry();
    connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(Button1); }));
    ShowBitmapForm = this;
}

void TShowBitmapForm::SetOuterBounds(const QRect& Bounds) {
    FOuterBounds = Bounds;
    ApplyOuterBounds();
}

void TShowBitmapForm::ApplyOuterBounds() {
    // The client area is placed directly: QWidget::move would take the frame
    // from its own copy, which can lag behind the window system's.
    setGeometry(FOuterBounds - FrameMargins(this));
}

void TShowBitmapForm::SetPicture(const platform::TBitmap& Picture) {
    FPicture.Assign(&Picture);
    Image1->setPixmap(QPixmap::fromImage(qtbridge::ToQImage(FPicture)));
}

void TShowBitmapForm::ShowModal() { exec(); }

void TShowBitmapForm::Button1Click(QObject*) { close(); }

void TShowBitmapForm::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    PlaceWhenFramed(this, [this] { ApplyOuterBounds(); });
}

}  // namespace demo
