// The application object of the demonstration: its title, the windows it
// creates, and the default exception handler.
//
// Debian's Qt is built without exception support, so no exception may pass
// through a Qt frame: every handler runs inside Guard, which shows an escaped
// exception's message in an error box under the application's title, after
// which the program goes on. notify() catches what a handler let slip as a
// last net.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace demo {

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& Value) { FTitle = Value; }

    // Runs Fn; an exception that escapes it is shown and swallowed.
    template <class F>
    void Guard(F&& Fn) noexcept {
        try {
            std::forward<F>(Fn)();
        } catch (...) {
            HandleException(std::current_exception());
        }
    }

    // Shows the message of E in an error box (or hands it to the sink).
    void HandleException(std::exception_ptr E) noexcept;

    // The narrowest error box that leaves room for the whole of Title in a
    // window manager's title bar.
    static int MinimumBoxWidth(const QString& Title);

    // Tests replace the error box: the sink receives each message instead.
    // An empty sink restores the box. Returns the previous sink.
    using TExceptionSink = std::function<void(const QString& Message)>;
    TExceptionSink SetExceptionSink(TExceptionSink Sink);

    // Runs the message loop until the main window closes.
    int Run();

    // Also where Enter presses the focused button of any window.
    bool notify(QObject* Receiver, QEvent* Event) override;

private:
    QString FTitle;
    TExceptionSink FSink;
};

// The one application object (nullptr before it is made).
TApplication* Application();

// Wraps a handler for a Qt connection so that it runs inside the guard.
template <class F>
auto Guarded(F Fn) {
    return [Fn = std::move(Fn)](auto&&...) { Application()->Guard(Fn); };
}

}  // namespace demo
