/*
 * Makes a label behave like a link: it has blue underlined text, a hand cursor, another colour
 * while the left button is held, and a popup menu for copying. A click opens FURL, or the caption
 * when FURL is blank, whereas the menu item copies the caption in either case. The hand is built
 * from a character grid and registered under crHand by the constructor before the label selects
 * it.
 */
#include <glarion/urllabel.h>

#include <QBitmap>
#include <QImage>

#include <glarion/platform/sysutils.h>
#include <glarion/qt/cursors.h>
#include <glarion/qt/desktop.h>

namespace urllabel {

namespace {

// '#' black, '.' white, ' ' transparent; the rest of the 32 x 32 cell is
// transparent.
constexpr int kHandWidth = 17;
constexpr const char* kHand[] = {
    "     ##          ",
    "    #..#         ",
    "    #..#         ",
    "    #..#         ",
    "    #..#         ",
    "    #..###       ",
    "    #..#..###    ",
    "    #..#..#..##  ",
    " ## #..#..#..#.# ",
    "#..##..#..#..#..#",
    "#...#...........#",
    " #..............#",
    "  #.............#",
    "  #.............#",
    "   #............#",
    "   #...........# ",
    "    #..........# ",
    "    #..........# ",
    "     #........#  ",
    "     #........#  ",
    "     #........#  ",
    "     ##########  ",
};
// Ties the grid to the literal row count of the loop in HandCursor, so adding or dropping a row
// fails to compile.
static_assert(sizeof(kHand) / sizeof(kHand[0]) == 22);

}  // namespace

QCursor HandCursor() {
    // QCursor from two masks: bitmap 1 and mask 1 is black, bitmap 0 and
    // mask 1 white, mask 0 transparent.
    QImage bits(32, 32, QImage::Format_MonoLSB), mask(32, 32, QImage::Format_MonoLSB);
    // Index 1 is color1 (black, a set bit) in QBitmap's terms.
    const QVector<QRgb> table{qRgb(255, 255, 255), qRgb(0, 0, 0)};
    bits.setColorTable(table);
    mask.setColorTable(table);
    bits.fill(0);
    mask.fill(0);
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < kHandWidth; ++x) {
            const char c = kHand[y][x];
            if (c == ' ') continue;
            mask.setPixel(x, y, 1);
            if (c == '#') bits.setPixel(x, y, 1);
        }
    // The hot spot is column 5 of row 0, the left one of the two black pixels at the fingertip.
    return QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask), 5, 0);
}

TUrlLabel::TUrlLabel(QWidget* parent) : TLabel(parent) {
    qtbridge::SetScreenCursor(crHand, HandCursor());
    SetCursor(crHand);
    FActiveColor = platform::clPurple;
    Font()->SetColor(platform::clBlue);
    Font()->SetStyle(qtbridge::fsUnderline);
    FMenu = std::make_unique<qtbridge::TPopupMenu>(nullptr);
    // FMenu owns the item and FCopyItem only points to it, so it must not be deleted separately.
    FCopyItem = new qtbridge::TMenuItem(FMenu.get());
    FCopyItem->SetCaption("Copy");
    FCopyItem->OnClick = [this](platform::TObject* Sender) { CopyItemClick(Sender); };
    FMenu->Add(FCopyItem);
    SetPopupMenu(FMenu.get());
}

TUrlLabel::~TUrlLabel() {
    // Detached first, so that the label does not hold a pointer to a menu that is already gone.
    SetPopupMenu(nullptr);
    FMenu.reset();  // frees the Copy item with it
}

void TUrlLabel::Click() {
    TLabel::Click();
    // Trim only decides whether FURL counts as blank.
    const std::string target = platform::Trim(FURL).empty() ? Caption() : FURL;
    if (platform::Trim(target).empty()) return;
    // Untrimmed, as stored; whether the desktop can open it is not examined.
    qtbridge::ShellOpen(target);
}

void TUrlLabel::MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == platform::mbLeft) {
        // Taken at each press, so a font colour set between two clicks is the one MouseUp brings
        // back.
        FNormalColor = Font()->Color();
        Font()->SetColor(FActiveColor);
    }
    TLabel::MouseDown(Button, Shift, X, Y);
}

void TUrlLabel::MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int32_t X, int32_t Y) {
    if (Button == platform::mbLeft) Font()->SetColor(FNormalColor);
    TLabel::MouseUp(Button, Shift, X, Y);
}

void TUrlLabel::CopyItemClick(platform::TObject*) { qtbridge::SetClipboardText(Caption()); }

}  // namespace urllabel
