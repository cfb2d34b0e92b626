// TLabel: a QLabel with the platform's label behaviour: a font with colour
// and style, a numbered cursor, a popup menu, and mouse handling in which a
// press captures the mouse, a left release inside clicks (Click before
// MouseUp) and every release reaches MouseUp. A right click opens the popup
// menu on its release, after MouseUp; the menu key opens it at once.
#pragma once

#include <QLabel>
#include <cstdint>
#include <string>

#include <glarion/platform/classes.h>
#include <glarion/platform/controls.h>
#include <glarion/platform/types.h>

#pragma GCC visibility push(default)

namespace qtbridge {

class TPopupMenu;

// Font style flags; a TFontStyles value holds any of them ORed together (0:
// plain).
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

// Colour and style of a label's text; fires OnChange on every real change.
class TFont : public platform::TPersistent {
public:
    // The text colour, black at first; sets with SetColor.
    platform::TColor Color() const { return FColor; }
    void SetColor(platform::TColor Value);
    // The style flags (TFontStyle), plain at first; sets with SetStyle.
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    // Takes Color and Style from Source when it is a TFont (anything else
    // is ignored), firing OnChange once if either differed.
    void Assign(const platform::TPersistent* Source) override;
    // Fired with the font as Sender after a change of Color or Style.
    platform::TNotifyEvent OnChange;

private:
    void Changed();
    platform::TColor FColor = platform::clBlack;
    TFontStyles FStyle = 0;
};

// A QLabel with the platform label's behaviour (see the file's
// description); the base of urllabel::TUrlLabel.
class TLabel : public QLabel, public platform::TObject {
public:
    // 65 x 17, auto-sizing, black plain text, default cursor, no menu.
    explicit TLabel(QWidget* parent = nullptr);
    ~TLabel() override;

    // The text as stored, byte for byte; shown as plain text, read as UTF-8
    // (a byte that is not UTF-8 shows as U+FFFD). Text set through
    // QLabel::setText becomes the caption too, and an auto-sizing label
    // takes its size when it next paints.
    std::string Caption() const;
    void SetCaption(const std::string& Value);

    // The label's own font. A change shows at once and resizes an
    // auto-sizing label.
    TFont* Font() { return &FFont; }
    const TFont* Font() const { return &FFont; }

    // The cursor's number in the screen's cursor list (SetScreenCursor),
    // crDefault at first; sets with SetCursor, which shows it at once.
    platform::TCursor Cursor() const { return FCursor; }
    void SetCursor(platform::TCursor Value);

    // Shown on a right click; not owned.
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value) { FPopupMenu = Value; }

    // When on, the label takes the size of its text whenever the text or font
    // changes and when it is first shown.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);

    // The hint, shown as the widget's tool tip; read back as UTF-8.
    std::string Hint() const { return toolTip().toStdString(); }
    void SetHint(const std::string& Value) { setToolTip(QString::fromStdString(Value)); }

    // Events, with the label as Sender: OnClick for a left press and
    // release inside the label; OnMouseDown and OnMouseUp for the left, right
    // and middle buttons, X and Y in the label's coordinates (a press
    // captures the mouse, so a release outside reaches OnMouseUp too).
    platform::TNotifyEvent OnClick;
    platform::TMouseEvent OnMouseDown;
    platform::TMouseEvent OnMouseUp;

protected:
    // Fire OnClick, OnMouseDown and OnMouseUp with the label as Sender.
    virtual void Click();
    virtual void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X, int32_t Y);

    // Qt's event handlers: the mouse as the file's description says, the
    // popup menu on a right-button release inside the label or on the menu
    // key, and text set through QLabel::setText sized when the label is
    // polished or painted.
    bool event(QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    void ApplyFont();
    void AdjustBounds();

    std::string FCaption;    // the bytes SetCaption was given
    QString FShownCaption;   // what they show as
    QString FSizedText;      // the text the label was last sized for
    TFont FFont;
    platform::TCursor FCursor = platform::crDefault;
    TPopupMenu* FPopupMenu = nullptr;
    bool FAutoSize = true;
    bool FLeftDown = false;
};

}  // namespace qtbridge

#pragma GCC visibility pop
