// ShowBmp: the window that shows a picture whole, unscaled from its top-left
// corner; shown modally by a click on either picture.
#pragma once

#include <QDialog>
#include <QRect>

#include <glarion/platform/graphics.h>
#include "ui_showbmp.h"

namespace demo {

class TShowBitmapForm : public QDialog, public Ui::TShowBitmapForm {
    Q_OBJECT
public:
    explicit TShowBitmapForm(QWidget* parent = nullptr);

    // Places the window by its outer edges (frame included), in screen
    // coordinates. The frame's size is known only once the window is on
    // screen, so the bounds are applied again when it is shown.
    void SetOuterBounds(const QRect& Bounds);
    // Image1 shows a copy of Picture, which later changes of Picture leave
    // alone.
    void SetPicture(const platform::TBitmap& Picture);
    const platform::TBitmap& Picture() const { return FPicture; }

    void ShowModal();
    void Button1Click(QObject* Sender);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void ApplyOuterBounds();

    QRect FOuterBounds;
    platform::TBitmap FPicture;
};

extern TShowBitmapForm* ShowBitmapForm;

}  // namespace demo
