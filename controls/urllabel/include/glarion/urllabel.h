// TUrlLabel: a label that behaves like a hyperlink. Blue underlined text, the
// hand cursor (screen cursor 5), ActiveColor while the left button is held on
// it; a click opens URL (or, when URL is blank, the caption) with the
// desktop's default handler, and the one-item menu "Copy" puts the caption on
// the clipboard.
#pragma once

#include <QCursor>
#include <memory>
#include <string>

#include <glarion/platform/types.h>
#include <glarion/qt/label.h>
#include <glarion/qt/menus.h>

#pragma GCC visibility push(default)

namespace urllabel {

// Number of the hand cursor in the screen's cursor list.
constexpr platform::TCursor crHand = 5;

// The pointing hand: 32 x 32, one bit per pixel, drawn in the top-left
// 17 x 22 pixels, hot spot at the fingertip (5, 0).
QCursor HandCursor();

// The hyperlink label (see the top of this header).
class TUrlLabel : public qtbridge::TLabel {
public:
    // Blue underlined text, the hand cursor (registered as crHand), purple as
    // ActiveColor, an empty URL and the "Copy" menu.
    explicit TUrlLabel(QWidget* parent = nullptr);
    ~TUrlLabel() override;

    // The target; empty in a new label. Stored as given, blanks included.
    const std::string& URL() const { return FURL; }
    void SetURL(const std::string& Value) { FURL = Value; }

    // Shown while the left button is down; takes effect at the next press.
    platform::TColor ActiveColor() const { return FActiveColor; }
    void SetActiveColor(platform::TColor Value) { FActiveColor = Value; }

    // The label's own menu ("Copy"), also its PopupMenu.
    qtbridge::TPopupMenu* Menu() const { return FMenu.get(); }

protected:
    // Fires OnClick, then opens URL, or the caption when URL is blank, with
    // the desktop's default handler; nothing is opened when both are blank.
    void Click() override;
    // The left button shows ActiveColor while it is down; MouseUp brings
    // back the colour the text had before.
    void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X, int32_t Y) override;

private:
    void CopyItemClick(platform::TObject* Sender);

    std::string FURL;
    platform::TColor FNormalColor = platform::clBlack;
    platform::TColor FActiveColor = platform::clPurple;
    std::unique_ptr<qtbridge::TPopupMenu> FMenu;
    qtbridge::TMenuItem* FCopyItem = nullptr;
};

}  // namespace urllabel

#pragma GCC visibility pop
