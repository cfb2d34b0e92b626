#include <glarion/qt/label.h>

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>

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

std::string TLabel::Caption() const {
    // Text set through QLabel::setText since is the caption now.
    return text() == FShownCaption ? FCaption : text().toStdString();
}

void TLabel::SetCaption(const std::string& Value) {
    FCaption = Value;
    setText(QString::fromStdString(Value));
    FShownCaption = text();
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
    FSizedText = text();
    if (FAutoSize && !FSizedText.isEmpty()) resize(sizeHint());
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

void TLabel::paintEvent(QPaintEvent* Event) {
    // QLabel::setText is not virtual: text set through it is noticed when it
    // is painted, and sized right after, outside the paint.
    if (text() != FSizedText) QMetaObject::invokeMethod(this, [this] { AdjustBounds(); }, Qt::QueuedConnection);
    QLabel::paintEvent(Event);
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
    const QPointer<TLabel> alive(this);
    if (click) RunGuarded([&] { Click(); });
    if (alive) RunGuarded([&] { MouseUp(button, shift, p.x(), p.y()); });
    // A right click opens the menu once it is released, after MouseUp.
    if (alive && button == platform::mbRight && FPopupMenu && rect().contains(p))
        RunGuarded([&] { FPopupMenu->Popup(Event->globalPosition().toPoint()); });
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
    // The window system may ask for the menu on the press, whose popup would
    // take the release; the release opens it instead (mouseReleaseEvent).
    if (Event->reason() != QContextMenuEvent::Mouse) RunGuarded([&] { FPopupMenu->Popup(Event->globalPos()); });
    Event->accept();
}

}  // namespace qtbridge
