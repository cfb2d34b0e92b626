#include "showbmp.h"

#include <QKeyEvent>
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

void TShowBitmapForm::keyPressEvent(QKeyEvent* Event) {
    // No cancel button: Esc leaves the window open, against QDialog's habit;
    // "Close" and the close box close it.
    if (Event->key() == Qt::Key_Escape) return QWidget::keyPressEvent(Event);
    QDialog::keyPressEvent(Event);
}

void TShowBitmapForm::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    PlaceWhenFramed(this, [this] { ApplyOuterBounds(); });
}

}  // namespace demo
