#include "application.h"

#include <QFont>
#include <QFontDatabase>
#include <QMessageBox>
#include <QStyleFactory>
#include <QWidget>

#include <glarion/qt/guard.h>

namespace demo {

namespace {
TApplication* GApplication = nullptr;
}

TApplication* Application() { return GApplication; }

QString ExceptionMessage(std::exception_ptr E) {
    try {
        std::rethrow_exception(E);
    } catch (const std::exception& X) {
        return QString::fromUtf8(X.what());
    } catch (...) {
        return QStringLiteral("Unknown exception.");
    }
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    GApplication = this;
    // One style and one font everywhere, so that every desktop (and every
    // screenshot) shows the same pixels: the desktop's sans at 11 pixels.
    setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    font.setStretch(QFont::SemiCondensed);
    setFont(font);
    // The controls' own handlers (paint, clicks) report to the same box.
    qtbridge::SetControlExceptionHandler([this](std::exception_ptr E) { HandleException(E); });
}

TApplication::~TApplication() {
    qtbridge::SetControlExceptionHandler({});
    GApplication = nullptr;
}

void TApplication::HandleException(std::exception_ptr E) noexcept {
    const QString message = ExceptionMessage(E);
    if (FSink) {
        FSink(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, FTitle, message, QMessageBox::Ok, activeWindow());
    box.exec();
}

TApplication::TExceptionSink TApplication::SetExceptionSink(TExceptionSink Sink) {
    std::swap(FSink, Sink);
    return Sink;
}

int TApplication::Run() { return exec(); }

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

}  // namespace demo
