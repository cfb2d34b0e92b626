#include <glarion/qt/label.h>

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPalette>

#include <glarion/qt/controlhost.h>
#include <glarion/qt/cursors.h>
#include <glarion/qt/guard.h>
#include <glarion/qt/menus.h>

namespace qtbridge {

void TFont::Changed() {
    if (OnChange) OnChange(this);
}

void TFont::SetColor(platform::TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TFont::SetStyle(TFontStyles Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TFont::Assign(const platform::TPersistent* Source) {
    auto* src = dynamic_cast<const TFont*>(Source);
    if (!src || src == this || (src->FColor == FColor && src->FStyle == FStyle)) return;
    FColor = src->FColor;
    FStyle = src->FStyle;
    Changed();
}

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    resize(65, 17);
    FFont.OnChange = [this](platform::TObject*) { ApplyFont(); };
    ApplyFont();
}

TLabel::~TLabel() = default;

std::string TLabel::Caption() const { return text().toStdString(); }

void TLabel::SetCaption(const std::string& Value) {
    setText(QString::fromStdString(Value));
    AdjustBounds();
}

void TLabel::SetCursor(platform::TCursor Value) {
    FCursor = Value;
    setCursor(ScreenCursor(Value));
}

void TLabel::SetAutoSize(bool Value) {
    if (Value == FAutoSize) return;
    FAutoSize = Value;
    AdjustBounds();
}

void TLabel::AdjustBounds() {
    if (FAutoSize && !text().isEmpty()) resize(sizeHint());
}

void TLabel::ApplyFont() {
    QPalette pal = palette();
    const platform::TColor c = FFont.Color();
    pal.setColor(QPalette::WindowText, QColor(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)));
    setPalette(pal);
    QFont f = font();
    f.setBold(FFont.Style() & fsBold);
    f.setItalic(FFont.Style() & fsItalic);
    f.setUnderline(FFont.Style() & fsUnderline);
    f.setStrikeOut(FFont.Style() & fsStrikeOut);
    setFont(f);
    AdjustBounds();
}

bool TLabel::event(QEvent* Event) {
    // Text set by a form layout (setText) is sized when the label is first
    // polished.
    if (Event->type() == QEvent::Polish) AdjustBounds();
    return QLabel::event(Event);
}

void TLabel::Click() {
    if (OnClick) OnClick(this);
}

void TLabel::MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TLabel::MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

// Qt grabs the mouse for the widget a button went down on, so the release
// arrives here even outside the label.
void TLabel::mousePressEvent(QMouseEvent* Event) {
    platform::TMouseButton button;
    if (!MouseButtonOf(Event->button(), button)) return QLabel::mousePressEvent(Event);
    if (button == platform::mbLeft) FLeftDown = true;
    const QPoint p = Event->position().toPoint();
    const auto shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    RunGuarded([&] { MouseDown(button, shift, p.x(), p.y()); });
}

void TLabel::mouseReleaseEvent(QMouseEvent* Event) {
    platform::TMouseButton button;
    if (!MouseButtonOf(Event->button(), button)) return QLabel::mouseReleaseEvent(Event);
    const QPoint p = Event->position().toPoint();
    const auto shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    const bool click = button == platform::mbLeft && FLeftDown && rect().contains(p);
    if (button == platform::mbLeft) FLeftDown = false;
    if (click) RunGuarded([&] { Click(); });
    RunGuarded([&] { MouseUp(button, shift, p.x(), p.y()); });
}

void TLabel::mouseDoubleClickEvent(QMouseEvent* Event) {
    // The second press of a double click is a press; its release clicks no
    // second time.
    platform::TMouseButton button;
    if (!MouseButtonOf(Event->button(), button)) return QLabel::mouseDoubleClickEvent(Event);
    const QPoint p = Event->position().toPoint();
    const auto shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    RunGuarded([&] { MouseDown(button, shift, p.x(), p.y()); });
}

void TLabel::contextMenuEvent(QContextMenuEvent* Event) {
    if (!FPopupMenu) return QLabel::contextMenuEvent(Event);
    FPopupMenu->Popup(Event->globalPos());
    Event->accept();
}

}  // namespace qtbridge
