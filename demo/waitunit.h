// WaitUnit: the small "Please Wait ..." window shown while a command works.
#pragma once

#include <QDialog>

#include "ui_waitunit.h"

namespace demo {

class TWaitForm : public QDialog, public Ui::TWaitForm {
    Q_OBJECT
public:
    explicit TWaitForm(QWidget* parent = nullptr);
    ~TWaitForm() override;

    void FormCreate(QObject* Sender);
    // Shows the window (not modally) in front of the others.
    void Show();
    // Paints the window at once, before the caller's work blocks the loop.
    void Update();
};

extern TWaitForm* WaitForm;

}  // namespace demo
