/*
 * Drives TUrlLabel with simulated mouse events and checks what follows: its colours, its hand
 * cursor, its menu, the clipboard and the target it opens. LinkFixture supplies a label of known
 * size together with a UrlCatcher, whose Opened list holds the targets that were opened. The tests
 * press and release at fixed points, so what counts as inside or outside depends on that size.
 */
#include <glarion/urllabel.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QBitmap>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <string>

#include <glarion/qt/cursors.h>
#include <glarion/qt/desktop.h>
#include "urlcatcher.h"

using urllabel::TUrlLabel;
using namespace platform;

namespace {

// In a QBitmap a set bit is drawn black, so a dark pixel counts as set, both in the picture and in
// the mask, where it means opaque.
bool Bit(const QImage& Mono, int X, int Y) { return qGray(Mono.pixel(X, Y)) < 128; }

TEST(UrlLabel, NewLabelLooksLikeALink) {
    TUrlLabel label;
    EXPECT_EQ(label.Font()->Color(), clBlue);
    EXPECT_EQ(label.Font()->Style(), qtbridge::fsUnderline);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(label.font().underline());
    EXPECT_EQ(label.ActiveColor(), clPurple);
    EXPECT_EQ(label.URL(), "");
    EXPECT_EQ(label.Cursor(), 5);
    EXPECT_EQ(label.cursor().hotSpot(), QPoint(5, 0));
    ASSERT_EQ(label.PopupMenu(), label.Menu());
    ASSERT_EQ(label.Menu()->Count(), 1);
    EXPECT_EQ(label.Menu()->Items(0)->Caption(), "Copy");
}

TEST(UrlLabel, HandCursorPicture) {
    TUrlLabel label;  // registers the cursor
    const QCursor hand = qtbridge::ScreenCursor(urllabel::crHand);
    EXPECT_EQ(hand.hotSpot(), QPoint(5, 0));
    const QImage bits = hand.bitmap().toImage(), mask = hand.mask().toImage();
    ASSERT_EQ(bits.size(), QSize(32, 32));
    ASSERT_EQ(mask.size(), QSize(32, 32));
    // The hot spot is an opaque black contour pixel; just below it the finger
    // is white; beside the fingertip the cell is transparent.
    EXPECT_TRUE(Bit(mask, 5, 0) && Bit(bits, 5, 0));
    EXPECT_TRUE(Bit(mask, 5, 1) && !Bit(bits, 5, 1));
    EXPECT_FALSE(Bit(mask, 2, 0));
    int outside = 0, black = 0, white = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (!Bit(mask, x, y)) continue;
            // The hand may fill 17 columns and 22 rows of the 32 x 32 cursor; an opaque cell
            // beyond them counts as outside.
            if (x >= 17 || y >= 22) ++outside;
            (Bit(bits, x, y) ? black : white)++;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(black, 40);
    EXPECT_GT(white, 100);
}

TEST(UrlLabel, EveryLabelRegistersTheCursorAgain) {
    TUrlLabel first;
    // Overwrites the shared entry while the first label lives, so the hand can come back only
    // through the second label's constructor.
    qtbridge::SetScreenCursor(urllabel::crHand, QCursor(Qt::CrossCursor));
    TUrlLabel second;
    EXPECT_EQ(qtbridge::ScreenCursor(urllabel::crHand).hotSpot(), QPoint(5, 0));
    EXPECT_EQ(second.cursor().hotSpot(), QPoint(5, 0));
}

// A shown label 100 x 20 and a catcher for the test scheme.
struct LinkFixture : ::testing::Test {
    UrlCatcher Catcher;
    TUrlLabel Label;
    int Clicks = 0;

    LinkFixture() {
        // With automatic sizing on, a caption could change the width, and x = 5 and x = 150 would
        // no longer be sure to lie inside and outside.
        Label.SetAutoSize(false);
        Label.resize(100, 20);
        Label.OnClick = [this](TObject*) { ++Clicks; };
    }
};

// Blanks decide only which text is used: a URL of blanks alone gives way to the caption, but a URL
// with blanks around it is passed on with them. When both are blank nothing opens, yet OnClick
// still runs.
TEST_F(LinkFixture, ClickOpensTheUrlOrElseTheCaption) {
    struct Case {
        const char* Name;
        std::string URL, Caption;
        std::vector<std::string> Opened;
    };
    // The strings must go through byte for byte, valid UTF-8 or not. In the literals a character
    // that is no hex digit has to follow each \x escape, since the escape takes in all the hex
    // digits that come after it.
    const Case cases[] = {
        {"empty URL", "", "glariontest:caption", {"glariontest:caption"}},
        {"blank URL", " \t ", "glariontest:caption", {"glariontest:caption"}},
        {"URL", "glariontest:page", "glariontest:caption", {"glariontest:page"}},
        {"URL with blanks around it", "  glariontest:page \t", "glariontest:caption", {"  glariontest:page \t"}},
        {"bare file name", "readme.txt", "glariontest:caption", {"readme.txt"}},
        {"caption with blanks around it", "", " readme.txt ", {" readme.txt "}},
        {"caption that is not UTF-8", "", "caf\xe9 \xff\xfe.txt", {"caf\xe9 \xff\xfe.txt"}},
        {"URL that is not UTF-8", "glariontest:\xc3(", "glariontest:caption", {"glariontest:\xc3("}},
        {"all blank", " ", "  ", {}},
    };
    for (const auto& c : cases) {
        Catcher.Opened.clear();
        Clicks = 0;
        Label.SetURL(c.URL);
        Label.SetCaption(c.Caption);
        QTest::mouseClick(&Label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_EQ(Catcher.Opened, c.Opened) << c.Name;
        EXPECT_EQ(Clicks, 1) << c.Name;
        EXPECT_EQ(Label.URL(), c.URL) << c.Name;  // stored as given
    }
}

TEST_F(LinkFixture, ActiveColourWhileTheLeftButtonIsDown) {
    Label.SetURL("glariontest:page");
    QTest::mousePress(&Label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(Label.Font()->Color(), clPurple);
    EXPECT_EQ(Label.palette().color(QPalette::WindowText), QColor(0x80, 0, 0x80));
    QTest::mouseRelease(&Label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(Label.Font()->Color(), clBlue);
    EXPECT_EQ(Catcher.Opened, std::vector<std::string>{"glariontest:page"});

    Label.SetActiveColor(clRed);  // takes effect at the next press
    QTest::mousePress(&Label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(Label.Font()->Color(), clRed);
    QTest::mouseRelease(&Label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(Label.Font()->Color(), clBlue);
}

TEST_F(LinkFixture, ReleaseOutsideRestoresAndOpensNothing) {
    Label.SetURL("glariontest:page");
    QTest::mousePress(&Label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The label is 100 wide, so x = 150 is outside; the event is still sent to the label, as Qt
    // does for the widget that took the press.
    QTest::mouseRelease(&Label, Qt::LeftButton, Qt::NoModifier, QPoint(150, 5));
    EXPECT_EQ(Label.Font()->Color(), clBlue);
    EXPECT_TRUE(Catcher.Opened.empty());
    EXPECT_EQ(Clicks, 0);
}

TEST_F(LinkFixture, RightButtonChangesNothing) {
    Label.SetURL("glariontest:page");
    QTest::mousePress(&Label, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(Label.Font()->Color(), clBlue);
    QTest::mouseRelease(&Label, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(Label.Font()->Color(), clBlue);
    EXPECT_TRUE(Catcher.Opened.empty());
}

TEST_F(LinkFixture, ReleaseWithoutAPressSetsBlack) {
    QTest::mouseRelease(&Label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A new label's font is blue, so black here shows that a release does not simply go back to
    // the starting colour.
    EXPECT_EQ(Label.Font()->Color(), clBlack);
    EXPECT_TRUE(Catcher.Opened.empty());
}

TEST_F(LinkFixture, CopyPutsTheCaptionOnTheClipboard) {
    // Single and double ampersands, which menus and labels often treat as shortcut marks, must
    // arrive unchanged.
    Label.SetCaption("Tom & Jerry && Co");
    Label.SetURL("glariontest:not-copied");
    // Puts a known text there first, so that the later match can come only from the Copy action.
    qtbridge::SetClipboardText("before");
    QMenu* menu = Label.Menu()->Menu();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Copy");
    menu->actions()[0]->trigger();
    EXPECT_EQ(qtbridge::ClipboardText(), "Tom & Jerry && Co");
    EXPECT_TRUE(Catcher.Opened.empty());
}

// The right button's press and release reach OnMouseDown and OnMouseUp, and
// the menu opens after the release, although the window system asks for it
// on the press (X11 does).
TEST_F(LinkFixture, RightClickShowsTheMenuAfterTheRelease) {
    Label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Label));
    QMenu* menu = Label.Menu()->Menu();
    std::vector<std::string> order;
    Label.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) { order.push_back("down"); };
    Label.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
        // Records the menu's state at the moment of the release, which a check after the event
        // would miss.
        order.push_back(menu->isVisible() ? "up with the menu open" : "up");
    };
    QTest::mousePress(&Label, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    // Sent by hand between press and release; it must be accepted without opening the menu yet, or
    // OnMouseUp would find the menu open.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), Label.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&Label, &event);
    EXPECT_TRUE(event.isAccepted());
    EXPECT_FALSE(menu->isVisible());
    QTest::mouseRelease(&Label, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(order, (std::vector<std::string>{"down", "up"}));
    EXPECT_TRUE(menu->isVisible());
    // Closed first, as the next isVisible check would otherwise pass on the menu left open.
    menu->close();
    // The menu key opens it at once.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), Label.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&Label, &key);
    EXPECT_TRUE(menu->isVisible());
    menu->close();
}

}  // namespace
