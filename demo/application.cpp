#include "application.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <qdrawutil.h>
#include <QWidget>

#include <glarion/qt/guard.h>

namespace demo {

namespace {
TApplication* GApplication = nullptr;

// Fusion with group boxes drawn as the layouts expect them: an etched frame
// whose top line runs through the middle of the title (Fusion would put the
// title above a frame that starts a full title lower), so a control placed
// 16 pixels down sits well inside the frame.
class TDemoStyle : public QProxyStyle {
    static constexpr int kTitleIndent = 6;

public:
    TDemoStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override {
        if (Hint == SH_GroupBox_TextLabelVerticalAlignment) return Qt::AlignVCenter;
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }

    // The title starts a little way in from the frame's left line.
    QRect subControlRect(ComplexControl Control, const QStyleOptionComplex* Option, SubControl Part,
                         const QWidget* Widget) const override {
        QRect r = QProxyStyle::subControlRect(Control, Option, Part, Widget);
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(Option);
        if (Control == CC_GroupBox && box && (Part == SC_GroupBoxLabel || Part == SC_GroupBoxCheckBox) &&
            !(box->textAlignment & (Qt::AlignRight | Qt::AlignHCenter)))
            r.translate(kTitleIndent, 0);
        return r;
    }

    void drawComplexControl(ComplexControl Control, const QStyleOptionComplex* Option, QPainter* Painter,
                            const QWidget* Widget) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(Option);
        if (Control != CC_GroupBox || !box || !(box->subControls & SC_GroupBoxFrame) ||
            (box->features & QStyleOptionFrame::Flat)) {
            QProxyStyle::drawComplexControl(Control, Option, Painter, Widget);
            return;
        }
        QRect title = subControlRect(CC_GroupBox, box, SC_GroupBoxLabel, Widget);
        if (box->subControls & SC_GroupBoxCheckBox)
            title = title.united(subControlRect(CC_GroupBox, box, SC_GroupBoxCheckBox, Widget));
        QRect frame = box->rect;
        if (!title.isEmpty()) frame.setTop(title.center().y());
        Painter->save();
        // The line stops short of the title on both sides.
        if (!box->text.isEmpty() || (box->subControls & SC_GroupBoxCheckBox))
            Painter->setClipRegion(QRegion(box->rect).subtracted(title.adjusted(-2, 0, 2, 0)));
        qDrawShadeRect(Painter, frame, box->palette, true, 1, 0);
        Painter->restore();
        QStyleOptionGroupBox rest(*box);
        rest.subControls &= ~SC_GroupBoxFrame;
        QProxyStyle::drawComplexControl(Control, &rest, Painter, Widget);
    }
};

// Enter (or the keypad's Enter) presses the focused button, as Space does,
// in every window of the program. True when the key was taken.
bool EnterPressesTheFocusedButton(QObject* Receiver, const QKeyEvent* Key) {
    auto* button = qobject_cast<QPushButton*>(Receiver);
    const bool enter = Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter;
    if (!button || !enter || (Key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    if (!Key->isAutoRepeat() && button->isEnabled()) button->click();
    return true;
}

// Room a window manager takes beside the title: the window's icon and its
// buttons, with a generous allowance for themes with larger ones.
constexpr int kTitleBarExtras = 128;
}  // namespace

TApplication* Application() { return GApplication; }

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
    const QString message = qtbridge::ExceptionMessage(E);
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
        if (Event->type() == QEvent::KeyPress &&
            EnterPressesTheFocusedButton(Receiver, static_cast<const QKeyEvent*>(Event)))
            return true;
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

}  // namespace demo
