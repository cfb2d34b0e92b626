#include "waitunit.h"

#include <QCoreApplication>

#include "mainunit.h"

namespace demo {

TWaitForm* WaitForm = nullptr;

TWaitForm::TWaitForm(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    // A dialog-style frame: a caption and a close box, no minimise or
    // maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    FormCreate(this);
    WaitForm = this;
}

TWaitForm::~TWaitForm() {
    if (WaitForm == this) WaitForm = nullptr;
}

void TWaitForm::FormCreate(QObject*) {
    // Only the two windows' sizes enter, not where the main window is.
    move((MainForm->width() - width()) / 2, (MainForm->height() - height()) / 2);
}

void TWaitForm::Show() {
    show();
    raise();
}

void TWaitForm::Update() {
    // Let the window system map the window; user input waits until the
    // command has finished.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    repaint();
}

}  // namespace demo
