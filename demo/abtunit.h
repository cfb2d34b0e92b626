// AbtUnit: the About window, with the description of the component and two
// links. It has no code of its own beyond being centred when shown and
// keeping Enter and Esc in the memo.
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
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
};

extern TAboutForm* AboutForm;

}  // namespace demo
