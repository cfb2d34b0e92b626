/*
 * Runs callbacks so that their exceptions are caught before they unwind through Qt's event
 * delivery, and passes them to one replaceable handler or, without one, to the log.
 */
#include <glarion/qt/guard.h>

#include <QtGlobal>

namespace qtbridge {

namespace {

TExceptionHandler& Handler() {
    static TExceptionHandler handler;
    return handler;
}

void DefaultHandler(std::exception_ptr Error) { qWarning("%s", qUtf8Printable(ExceptionMessage(Error))); }

}  // namespace

// Error must not be null, as rethrowing a null pointer is undefined.
QString ExceptionMessage(std::exception_ptr Error) {
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& E) {
        return QString::fromUtf8(E.what());
    } catch (...) {
        return QStringLiteral("Unknown exception.");
    }
}

// Returns the previous handler so the caller can restore it; an empty one brings back logging.
TExceptionHandler SetControlExceptionHandler(TExceptionHandler NewHandler) {
    TExceptionHandler previous = std::move(Handler());
    Handler() = std::move(NewHandler);
    return previous;
}

void RunGuarded(const std::function<void()>& Fn) {
    try {
        Fn();
    } catch (...) {
        auto error = std::current_exception();
        if (!Handler()) return DefaultHandler(error);
        try {
            Handler()(error);
        } catch (...) {
            // Logs the handler's own exception, not the first.
            DefaultHandler(std::current_exception());
        }
    }
}

}  // namespace qtbridge
