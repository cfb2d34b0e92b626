/*
 * Gives the URL label Qt signals and QColor properties. Unlike the graphic control widgets, this
 * class derives from the label itself, so it sets the event handlers and calls the accessors on
 * its own object. Colours are converted on each read and write and not stored here. Font style
 * also flows from the widget to the label, by way of changeEvent().
 */
#include <glarion/widgets/glarionurllabel.h>

#include <QEvent>

#include "conversions.h"

using namespace widgets;

GlarionUrlLabel::GlarionUrlLabel(QWidget* parent) : TUrlLabel(parent) {
    OnClick = [this](platform::TObject*) { emit clicked(); };
    OnMouseDown = [this](platform::TObject*, platform::TMouseButton B, platform::TShiftState S, int32_t X, int32_t Y) {
        emit mouseDown(ButtonOf(B), ModifiersOf(S), QPoint(X, Y));
    };
    OnMouseUp = [this](platform::TObject*, platform::TMouseButton B, platform::TShiftState S, int32_t X, int32_t Y) {
        emit mouseUp(ButtonOf(B), ModifiersOf(S), QPoint(X, Y));
    };
}

QColor GlarionUrlLabel::activeColor() const { return ToQColor(ActiveColor()); }

void GlarionUrlLabel::setActiveColor(const QColor& Value) { SetActiveColor(FromQColor(Value)); }

QColor GlarionUrlLabel::fontColor() const { return ToQColor(Font()->Color()); }

void GlarionUrlLabel::setFontColor(const QColor& Value) { Font()->SetColor(FromQColor(Value)); }

void GlarionUrlLabel::changeEvent(QEvent* Event) {
    // The base class handles the event first; what follows only adds to it for a font change.
    TUrlLabel::changeEvent(Event);
    // A font set on the widget brings its style to the label's font, whose
    // change applies it again unchanged.
    if (Event->type() == QEvent::FontChange) {
        const QFont f = font();
        // Built from nothing, so a style the widget's font lacks is also cleared on the label: a
        // bold, underlined font gives fsBold and fsUnderline and removes an earlier fsItalic.
        qtbridge::TFontStyles style = 0;
        if (f.bold()) style |= qtbridge::fsBold;
        if (f.italic()) style |= qtbridge::fsItalic;
        if (f.underline()) style |= qtbridge::fsUnderline;
        if (f.strikeOut()) style |= qtbridge::fsStrikeOut;
        Font()->SetStyle(style);
    }
}
