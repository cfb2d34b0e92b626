// Start-up: the four windows, the first page, the edits and the pictures.
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <algorithm>

#include "fixture.h"
#include "pagecontrol.h"
#include "radiogroup.h"
#include "windowframe.h"
#include <glarion/widgets/glarionarrowline.h>

namespace demotest {
namespace {

using StartUp = DemoTest;

TEST_F(StartUp, CreatesTheFourWindowsInOrderWithOnlyTheMainOneShown) {
    ASSERT_NE(demo::WaitForm, nullptr);
    ASSERT_NE(demo::AboutForm, nullptr);
    ASSERT_NE(demo::ShowBitmapForm, nullptr);
    // The main window owns the others, in the order they were made.
    std::vector<QObject*> dialogs;
    for (QObject* c : Main->children())
        if (c == demo::WaitForm || c == demo::AboutForm || c == demo::ShowBitmapForm) dialogs.push_back(c);
    EXPECT_EQ(dialogs, (std::vector<QObject*>{demo::WaitForm, demo::AboutForm, demo::ShowBitmapForm}));
    EXPECT_TRUE(Main->isVisible());
    EXPECT_FALSE(demo::WaitForm->isVisible());
    EXPECT_FALSE(demo::AboutForm->isVisible());
    EXPECT_FALSE(demo::ShowBitmapForm->isVisible());
    EXPECT_EQ(demo::Application()->Title(), "TGlarion Component Demonstration");
    EXPECT_EQ(Main->windowTitle(), "TGlarion Demonstration");
    EXPECT_EQ(demo::WaitForm->windowTitle(), "TGlarion");
    EXPECT_EQ(demo::WaitForm->Label1->text(), "Please Wait ...");
}

TEST_F(StartUp, ShowsTheArithmeticPageWithBothEditsHoldingOne) {
    EXPECT_EQ(Main->PageControl1->ActivePage(), Find("Arithmetic"));
    EXPECT_EQ(Find<QLineEdit>("Edit1")->text(), "1");
    EXPECT_EQ(Find<QLineEdit>("Edit2")->text(), "1");
    EXPECT_EQ(Find<QLabel>("Label1")->text(), "50");
    EXPECT_EQ(Find<QLabel>("Label3")->text(), "Order: 2");
    EXPECT_TRUE(Find("Label5")->isHidden());
    EXPECT_EQ(Find<demo::TRadioGroup>("RadioGroup1")->ItemIndex(), 0);
    EXPECT_TRUE(Find<QRadioButton>("RadioButton1")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>("RadioButton9")->isChecked());
}

TEST_F(StartUp, BothControlsHoldTheStoredPicturesAndTheBackupsCopyThem) {
    TReference one(":/picture1.bmp"), two(":/picture2.bmp");
    EXPECT_EQ(PictureOf(Left()), PictureOf(one.Control));
    EXPECT_EQ(PictureOf(Right()), PictureOf(two.Control));
    EXPECT_NE(PictureOf(one.Control), PictureOf(two.Control));
    EXPECT_EQ(Left().Width(), 240);
    EXPECT_EQ(Left().Height(), 180);
    ASSERT_NE(Main->Backup1(), nullptr);
    EXPECT_EQ(Main->Backup1()->Width(), 240);
    EXPECT_EQ(Main->Backup1()->Height(), 180);
    EXPECT_EQ(Main->Backup1()->PixelFormat(), platform::pf8bit);
}

TEST_F(StartUp, PlacesTheWaitWindowFromTheTwoWindowsSizesOnly) {
    // The main window's size when the wait window was made: the layout's
    // client area below the menu (the frame is counted once it is shown).
    const QSize main(510, 375 + Main->menuBar()->height());
    const QPoint expected((main.width() - demo::WaitForm->width()) / 2, (main.height() - demo::WaitForm->height()) / 2);
    EXPECT_EQ(demo::WaitForm->pos(), expected);
    EXPECT_EQ(demo::WaitForm->size(), QSize(176, 63));
    // Moving the main window later does not move the wait window.
    Main->move(Main->pos() + QPoint(40, 30));
    EXPECT_EQ(demo::WaitForm->pos(), expected);
}

// All nine tabs are on screen at once, on more than one row, without overlap.
TEST_F(StartUp, PageControlShowsEveryTabOnSeveralRows) {
    demo::TPageControl* pc = Main->PageControl1;
    const QStringList captions{"Arithmetic", "Logical",  "Alphablend",    "Morphological",         "Geometric",
                               "Filters",    "Gradient", "Magnification", "Color Space Conversion"};
    ASSERT_EQ(pc->TabCount(), captions.size());
    EXPECT_GT(pc->RowCount(), 1);
    for (int i = 0; i < pc->TabCount(); ++i) {
        demo::TTabButton* t = pc->Tab(i);
        EXPECT_EQ(t->text(), captions[i]);
        EXPECT_TRUE(t->isVisible());
        EXPECT_TRUE(pc->rect().contains(t->geometry())) << captions[i].toStdString();
        EXPECT_GE(t->width(), t->fontMetrics().horizontalAdvance(t->text())) << captions[i].toStdString();
        EXPECT_TRUE(t->testAttribute(Qt::WA_Hover));
        for (int k = 0; k < i; ++k) EXPECT_FALSE(t->geometry().intersects(pc->Tab(k)->geometry()));
    }
}

// A click on a tab shows its page, and its row moves next to the pages.
TEST_F(StartUp, ClickingATabShowsItsPageAndMovesItsRowDown) {
    demo::TPageControl* pc = Main->PageControl1;
    for (int i = pc->TabCount() - 1; i >= 0; --i) {
        pc->Tab(i)->click();
        EXPECT_EQ(pc->ActivePage(), pc->widget(i));
        EXPECT_TRUE(pc->widget(i)->isVisible());
        EXPECT_EQ(pc->RowOf(i), pc->RowCount() - 1) << i;
        EXPECT_EQ(pc->Tab(i)->geometry().bottom() + 1, pc->contentsMargins().top() - 2);
    }
}

// A tab under the mouse is painted in another colour than when it is not.
TEST_F(StartUp, TabsHighlightUnderTheMouse) {
    demo::TTabButton* tab = Main->PageControl1->Tab(1);
    ASSERT_FALSE(tab->isChecked());
    const QImage plain = tab->grab().toImage();
    tab->setAttribute(Qt::WA_UnderMouse, true);
    const QImage hot = tab->grab().toImage();
    tab->setAttribute(Qt::WA_UnderMouse, false);
    EXPECT_NE(plain, hot);
    EXPECT_EQ(tab->grab().toImage(), plain);
}

TEST_F(StartUp, LaysOutTheFrameAndMenu) {
    // The outer size is 518 x 421 with the frame the platform reports (the
    // offscreen one reports a thin frame); without one the client area is
    // 510 x 375 below the menu. Panel1 is 201 high, Panel2 97 wide, and the
    // page control fills the rest.
    const QMargins frame = demo::FrameMargins(Main);
    const QSize client = frame.isNull() ? QSize(510, 375)
                                        : QSize(518, 421).shrunkBy(frame) - QSize(0, Main->menuBar()->height());
    EXPECT_EQ(Main->centralWidget()->size(), client);
    EXPECT_EQ(Find("Panel1")->geometry(), QRect(0, 0, client.width(), 201));
    EXPECT_EQ(Find("Panel2")->geometry(), QRect(0, 201, 97, client.height() - 201));
    EXPECT_EQ(Main->PageControl1->geometry(), QRect(97, 201, client.width() - 97, client.height() - 201));
    EXPECT_EQ(Main->Glarion1->geometry(), QRect(10, 10, 240, 180));
    EXPECT_EQ(Main->Glarion2->geometry(), QRect(258, 10, 240, 180));
    // The controls take their host's bounds.
    EXPECT_EQ(Left().Left(), 10);
    EXPECT_EQ(Right().Left(), 258);
    EXPECT_EQ(Right().Width(), 240);
    const QList<QAction*> items = Main->File1->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], Main->About1);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2], Main->Exit1);
    EXPECT_EQ(Main->Exit1->text(), "E&xit");
    EXPECT_EQ(Main->Exit1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
}

// The arrow lines of both pads take their settings from the layout, and
// their bounds once their page is on screen.
TEST_F(StartUp, DirectionPadsDrawTheirCross) {
    Main->PageControl1->SetActivePage(Main->Filters);
    Main->PageControl1->SetActivePage(Main->Gradient);
    for (const char* name : {"Skarvo1", "Skarvo3"}) {
        auto* line = Find<GlarionArrowLine>(name)->control();
        EXPECT_EQ(line->LineSlant(), arrowline::lsVertical) << name;
        EXPECT_EQ(line->ArrowHead()->Style(), arrowline::ahsTopLeft) << name;
        EXPECT_TRUE(line->ArrowHead()->Filled()) << name;
        EXPECT_EQ(line->Brush()->Color(), platform::clBlack) << name;
        EXPECT_EQ(line->Left(), 44);
        EXPECT_EQ(line->Width(), 13);
        EXPECT_EQ(line->Height(), 49);
    }
    for (const char* name : {"Skarvo2", "Skarvo4"}) {
        auto* line = Find<GlarionArrowLine>(name)->control();
        EXPECT_EQ(line->LineSlant(), arrowline::lsHorizontal) << name;
        EXPECT_EQ(line->ArrowHead()->Style(), arrowline::ahsNone) << name;
        EXPECT_EQ(line->Width(), 53);
        EXPECT_EQ(line->Height(), 17);
    }
}

// The widgets named, in the order the focus chain visits them.
std::vector<std::string> FocusOrder(QWidget* From, const std::vector<std::string>& Among) {
    std::vector<std::string> order;
    QWidget* w = From;
    do {
        const std::string name = w->objectName().toStdString();
        if (std::find(Among.begin(), Among.end(), name) != Among.end()) order.push_back(name);
        w = w->nextInFocusChain();
    } while (w != From);
    return order;
}

TEST_F(StartUp, TabOrderFollowsTheLayout) {
    const std::vector<std::string> arithmetic{"PageControl1", "Button2",  "Button7",  "Button3",
                                              "Button4",      "Button5",  "Button6",  "Edit1",
                                              "Button15",     "Button16", "Button17", "Button1",
                                              "Button19",     "Button18"};
    EXPECT_EQ(FocusOrder(Main->PageControl1, arithmetic), arithmetic);
    // The pads run clockwise from the top.
    const std::vector<std::string> pad{"RadioButton1", "RadioButton5", "RadioButton3", "RadioButton6",
                                       "RadioButton2", "RadioButton7", "RadioButton4", "RadioButton8",
                                       "Button27"};
    EXPECT_EQ(FocusOrder(Main->RadioButton1, pad), pad);
}

}  // namespace
}  // namespace demotest
