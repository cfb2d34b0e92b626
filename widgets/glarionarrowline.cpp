/*
 * Puts the arrow line's settings, line click and popup menu into Qt's terms. Setters and getters
 * go straight to the pen, brush, arrowhead and slant of the control, so the widget keeps no copy
 * that could differ from it. The one thing held here is the menu, which the control reaches
 * through a small adapter object. That adapter must outlast the control's use of it, which decides
 * what the destructor does.
 */
#include <glarion/widgets/glarionarrowline.h>

#include <array>
#include <utility>

#include "conversions.h"

namespace {

using namespace widgets;

// Searched from either side by penStyle() and setPenStyle(), so a value may stand only once in
// each column. A style that is not listed falls back to solid in both directions.
constexpr std::array<std::pair<platform::TPenStyle, Qt::PenStyle>, 6> kPenStyles{{
    {platform::psSolid, Qt::SolidLine},
    {platform::psDash, Qt::DashLine},
    {platform::psDot, Qt::DotLine},
    {platform::psDashDot, Qt::DashDotLine},
    {platform::psDashDotDot, Qt::DashDotDotLine},
    {platform::psClear, Qt::NoPen},
}};

}  // namespace

// Shows a QMenu where the control asks for its popup menu.
class GlarionArrowLine::TMenuAdapter : public platform::TCustomPopupMenu {
public:
    explicit TMenuAdapter(GlarionArrowLine* Owner) : TCustomPopupMenu(nullptr), FOwner(Owner) {}
    void Popup(int32_t X, int32_t Y) override {
        // FMenu is a QPointer and turns null when the menu is destroyed, while the control still
        // holds the adapter; the request then does nothing. QMenu::popup takes global coordinates,
        // so X and Y have to be screen positions.
        if (FOwner->FMenu) FOwner->FMenu->popup(QPoint(X, Y));
    }

private:
    GlarionArrowLine* FOwner;
};

GlarionArrowLine::GlarionArrowLine(QWidget* parent)
    : GlarionGraphicControl(std::make_unique<arrowline::TSkarvo>(nullptr), parent),
      FAdapter(std::make_unique<TMenuAdapter>(this)) {
    control()->OnLineClick = [this](platform::TObject*) { emit lineClicked(); };
}

// The control belongs to the base class and so outlives FAdapter, a member of this class.
// Unsetting the menu first keeps the control from holding a pointer to a destroyed adapter.
GlarionArrowLine::~GlarionArrowLine() { control()->SetPopupMenu(nullptr); }

QStringList GlarionArrowLine::about() const { return ToQStringList(*control()->About()); }

void GlarionArrowLine::setArrowHeadStyle(ArrowHeadStyle Value) {
    // The cast keeps the meaning because the widget's enumerators are defined from the control's
    // own values.
    control()->ArrowHead()->SetStyle(static_cast<arrowline::TArrowHeadStyle>(Value));
}

QColor GlarionArrowLine::brushColor() const { return ToQColor(control()->Brush()->Color()); }

void GlarionArrowLine::setBrushColor(const QColor& Value) { control()->Brush()->SetColor(FromQColor(Value)); }

Qt::BrushStyle GlarionArrowLine::brushStyle() const {
    return control()->Brush()->Style() == platform::bsClear ? Qt::NoBrush : Qt::SolidPattern;
}

// Patterns are not kept: Qt::Dense4Pattern is stored as bsSolid and reads back as
// Qt::SolidPattern.
void GlarionArrowLine::setBrushStyle(Qt::BrushStyle Value) {
    control()->Brush()->SetStyle(Value == Qt::NoBrush ? platform::bsClear : platform::bsSolid);
}

void GlarionArrowLine::setLineSlant(LineSlant Value) { control()->SetLineSlant(static_cast<arrowline::TLineSlant>(Value)); }

QColor GlarionArrowLine::penColor() const { return ToQColor(control()->Pen()->Color()); }

void GlarionArrowLine::setPenColor(const QColor& Value) { control()->Pen()->SetColor(FromQColor(Value)); }

Qt::PenStyle GlarionArrowLine::penStyle() const {
    for (const auto& [mine, qt] : kPenStyles)
        if (mine == control()->Pen()->Style()) return qt;
    return Qt::SolidLine;
}

void GlarionArrowLine::setPenStyle(Qt::PenStyle Value) {
    // Stays psSolid when no pair matches, as with Qt::CustomDashLine.
    platform::TPenStyle style = platform::psSolid;
    for (const auto& [mine, qt] : kPenStyles)
        if (qt == Value) style = mine;
    control()->Pen()->SetStyle(style);
}

void GlarionArrowLine::setPopupMenu(QMenu* Value) {
    FMenu = Value;
    // The control is given the adapter, never the QMenu; a null Value takes the adapter away
    // again.
    control()->SetPopupMenu(Value ? FAdapter.get() : nullptr);
}
