// Start-up: the four windows, the first page, the edits and the pictures.
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

#include "fixture.h"
#include "pagecontrol.h"
#include "radiogroup.h"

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
    const QPoint expected((Main->width() - demo::WaitForm->width()) / 2,
                          (Main->height() - demo::WaitForm->height()) / 2);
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

}  // namespace
}  // namespace demotest
