/*
 * Hosts a TGlarion control in a Qt widget, loads its bitmap from a path and turns its repaint
 * requests into a signal.
 */
#include "glarionhost.h"

#include <memory>

#include <glarion/qt/imagefile.h>

namespace demo {

TGlarionHost::TGlarionHost(QWidget* parent) : TControlHost(parent) {
    auto control = std::make_unique<glarion::TGlarion>(nullptr);
    // Taken before the move, which leaves the unique_ptr empty.
    FGlarion = control.get();
    AdoptControl(std::move(control));
}

void TGlarionHost::setPicture(const QString& Path) {
    qtbridge::LoadBitmapFromFile(Path.toStdString(), *FGlarion->Bitmap());
}

void TGlarionHost::ControlInvalidated(platform::TControl* Control) {
    TControlHost::ControlInvalidated(Control);
    emit invalidated();
}

}  // namespace demo
