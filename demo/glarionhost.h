// The widget that the main window's layout names Glarion1 and Glarion2: a
// control host showing its own TGlarion. The layout's "picture" setting is
// the resource path of the stored picture, loaded into the control's bitmap
// while the layout loads, whose change notification reads the work buffer.
#pragma once

#include <QString>

#include <glarion/glarion.h>
#include <glarion/qt/controlhost.h>

namespace demo {

class TGlarionHost : public qtbridge::TControlHost {
    Q_OBJECT
public:
    explicit TGlarionHost(QWidget* parent = nullptr);

    glarion::TGlarion* Glarion() const { return FGlarion; }
    void setPicture(const QString& Path);

    void ControlInvalidated(platform::TControl* Control) override;

signals:
    // The control asked to be repainted (an operation left direct access).
    void invalidated();

private:
    glarion::TGlarion* FGlarion;
};

}  // namespace demo
