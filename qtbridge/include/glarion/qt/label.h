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

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

// Colour and style of a label's text; fires OnChange on every real change.
class TFont : public platform::TPersistent {
public:
    platform::TColor Color() const { return FColor; }
    void SetColor(platform::TColor Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    void Assign(const platform::TPersistent* Source) override;
    platform::TNotifyEvent OnChange;

private:
    void Changed();
    platform::TColor FColor = platform::clBlack;
    TFontStyles FStyle = 0;
};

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

    TFont* Font() { return &FFont; }
    const TFont* Font() const { return &FFont; }

    platform::TCursor Cursor() const { return FCursor; }
    void SetCursor(platform::TCursor Value);

    // Shown on a right click; not owned.
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value) { FPopupMenu = Value; }

    // When on, the label takes the size of its text whenever the text or font
    // changes and when it is first shown.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);

    std::string Hint() const { return toolTip().toStdString(); }
    void SetHint(const std::string& Value) { setToolTip(QString::fromStdString(Value)); }

    platform::TNotifyEvent OnClick;
    platform::TMouseEvent OnMouseDown;
    platform::TMouseEvent OnMouseUp;

protected:
    // Fire OnClick, OnMouseDown and OnMouseUp with the label as Sender.
    virtual void Click();
    virtual void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X, int32_t Y);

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
