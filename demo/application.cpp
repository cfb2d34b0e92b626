#include "application.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QProxyStyle>
#include <QSpacerItem>
#include <QStyleFactory>
#include <QWidget>

#include <glarion/qt/guard.h>

namespace demo {

namespace {
TApplication* GApplication = nullptr;

// Fusion with group-box titles drawn on the frame line, as the layouts
// expect: the frame starts half a title below the box's top edge, so a
// control placed 16 pixels down sits inside it.
class TDemoStyle : public QProxyStyle {
public:
    TDemoStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override {
        if (Hint == SH_GroupBox_TextLabelVerticalAlignment) return Qt::AlignVCenter;
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
};

// Room a window manager takes beside the title: the window's icon and its
// buttons, with a generous allowance for themes with larger ones.
constexpr int kTitleBarExtras = 128;
}  // namespace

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
    setStyle(new TDemoStyle);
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
    // A short message makes a narrow box, whose title the window manager
    // would cut; the box is made wide enough for the whole title in a bold
    // title-bar font.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(MinimumBoxWidth(FTitle), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}

int TApplication::MinimumBoxWidth(const QString& Title) {
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPixelSize(13);
    titleFont.setStretch(QFont::Unstretched);
    return QFontMetrics(titleFont).horizontalAdvance(Title) + kTitleBarExtras;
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
