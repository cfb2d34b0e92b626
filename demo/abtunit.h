// AbtUnit: the About window, with the description of the component and two
// links. It has no code of its own beyond being centred when shown.
#pragma once

#include <QDialog>

#include "ui_abtunit.h"

namespace demo {

class TAboutForm : public QDialog, public Ui::TAboutForm {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);

    void ShowModal();

protected:
    void showEvent(QShowEvent* Event) override;
};

extern TAboutForm* AboutForm;

}  // namespace demo
