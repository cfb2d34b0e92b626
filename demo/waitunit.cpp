#include "waitunit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>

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
    // The window manager maps and exposes a new window in its own time, and
    // what is painted before that is lost. Wait until the window is exposed
    // (a fraction of a second at most), then paint it and hand the pixels to
    // the window system. User input waits until the command has finished.
    constexpr int kMaxWaitMilliseconds = 300;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const QWindow* handle = windowHandle();
        if ((handle && handle->isExposed()) || waited.elapsed() >= kMaxWaitMilliseconds) break;
        QThread::msleep(2);
    }
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace demo
