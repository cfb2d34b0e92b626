// The show-bitmap, About and error windows, and the page settings that need
// no picture operation.
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>

#include "fixture.h"
#include "radiogroup.h"

namespace demotest {
namespace {

using Windows = DemoTest;

// Delivers a left click to the middle of W through sendEvent, without the window system or the
// real pointer. Both calls are synchronous, so the handlers for press and release have run by the
// time this returns.
void ClickWidget(QWidget* W) {
    const QPointF at(W->width() / 2.0, W->height() / 2.0);
    const QPointF global = W->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The two button arguments differ on purpose: the first is the button that changed, the second
    // the buttons still held after the event. A press therefore lists the left button twice, a
    // release only as the one let go.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &press);
    QApplication::sendEvent(W, &release);
}

TEST_F(Windows, ClickOnAPictureShowsACopyOfItWholeAtTheTopLeft) {
    QRect outer;
    QSize shown;
    WithModal([&] { ClickWidget(Main->Glarion2); },
              [&](QWidget* Modal) {
                  EXPECT_EQ(Modal, demo::ShowBitmapForm);
                  outer = Modal->frameGeometry();
                  shown = demo::ShowBitmapForm->Image1->pixmap().size();
              });
    // The expected outer size is the picture's plus 10 x 70: 240 + 10 = 250 wide and 180 + 70 =
    // 250 high.
    EXPECT_EQ(outer, QRect(0, 0, 250, 250));
    EXPECT_EQ(shown, QSize(240, 180));
    EXPECT_EQ(demo::ShowBitmapForm->windowTitle(), "Show Bitmap");
    // The window keeps a copy: a later command does not change it.
    glarion::TGlarion copy(nullptr);
    // PictureOf reads a glarion control, so the window's picture is first put into a spare one
    // that can be compared with the right-hand control.
    copy.SetBitmap(&demo::ShowBitmapForm->Picture());
    const auto before = PictureOf(copy);
    EXPECT_EQ(before, PictureOf(Right()));
    Click("Button2");
    // The picture is fetched from the window a second time. Without this the check would compare
    // the spare control with itself and miss a window that shares its picture with the main form.
    copy.SetBitmap(&demo::ShowBitmapForm->Picture());
    EXPECT_EQ(PictureOf(copy), before);
    // Shows that the command really altered the right-hand picture; if it had done nothing, the
    // unchanged copy would prove nothing.
    EXPECT_NE(PictureOf(Right()), before);
    EXPECT_FALSE(demo::ShowBitmapForm->isVisible());
}

// The window follows the picture's size, not the control's.
TEST_F(Windows, ShowBitmapWindowFollowsAZoomedPicture) {
    // Zooms the 240 x 180 picture to 480 x 360, so picture and control now differ in size. The
    // outer size expected below is 480 + 10 = 490 by 360 + 70 = 430.
    Click("Button36");
    ASSERT_TRUE(Errors.empty());
    ASSERT_EQ(Left().Bitmap()->Width(), 480);
    QRect outer;
    QSize shown;
    WithModal([&] { ClickWidget(Main->Glarion1); },
              [&](QWidget* Modal) {
                  outer = Modal->frameGeometry();
                  shown = demo::ShowBitmapForm->Image1->pixmap().size();
              });
    EXPECT_EQ(outer, QRect(0, 0, 490, 430));
    EXPECT_EQ(shown, QSize(480, 360));
    EXPECT_EQ(Main->Glarion1->size(), QSize(240, 180));
}

TEST_F(Windows, CloseButtonClosesTheShowBitmapWindow) {
    bool closedByButton = false;
    WithModal([&] { ClickWidget(Main->Glarion1); },
              [&](QWidget*) {
                  demo::ShowBitmapForm->Button1->click();
                  // Read right after the click, while the callback still runs, so that the closing
                  // is credited to the button and not to whatever ends the modal window later.
                  closedByButton = !demo::ShowBitmapForm->isVisible();
              });
    EXPECT_TRUE(closedByButton);
}

TEST_F(Windows, AboutOpensCentredWithOkFocusedAndEscapeCloses) {
    // The same window is reached by a button and by a menu action; each pass must find it centred
    // and focused afresh. The name doubles as the label of a failure.
    for (const char* command : {"Button19", "About1"}) {
        QRect frame;
        QWidget* focused = nullptr;
        bool closedByEscape = false;
        WithModal(
            [&] {
                if (std::string(command) == "About1")
                    Main->About1->trigger();
                else
                    Click(command);
            },
            [&](QWidget* Modal) {
                EXPECT_EQ(Modal, demo::AboutForm);
                frame = Modal->frameGeometry();
                focused = Modal->focusWidget();
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                // The key goes to the widget with the focus, as one from the keyboard would,
                // rather than straight to the window.
                QApplication::sendEvent(focused, &esc);
                closedByEscape = !Modal->isVisible();
            });
        const QRect screen = demo::AboutForm->screen()->geometry();
        // One pixel of slack, because QRect::center() halves in whole numbers and the frame's and
        // the screen's halves may round differently.
        EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1) << command;
        EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1) << command;
        EXPECT_EQ(focused, demo::AboutForm->OKButton) << command;
        EXPECT_TRUE(closedByEscape) << command;
        // Moved elsewhere, it is centred again at the next showing.
        demo::AboutForm->move(3, 4);
    }
    EXPECT_EQ(demo::AboutForm->windowTitle(), "About TGlarion");
    // size() leaves out the frame, unlike the frameGeometry() used for the centring above.
    EXPECT_EQ(demo::AboutForm->size(), QSize(616, 344));
    EXPECT_TRUE(demo::AboutForm->OKButton->isDefault());
    EXPECT_TRUE(demo::AboutForm->Memo1->isReadOnly());
    EXPECT_TRUE(demo::AboutForm->Memo1->toPlainText().contains("TGlarion"));
    EXPECT_TRUE(demo::AboutForm->Memo1->toPlainText().contains("2.0"));
}

TEST_F(Windows, AboutClosesWithEnterAndHoldsTwoLinks) {
    bool closed = false;
    WithModal([&] { Click("Button19"); },
              [&](QWidget* Modal) {
                  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                  QApplication::sendEvent(Modal->focusWidget(), &enter);
                  closed = !Modal->isVisible();
              });
    EXPECT_TRUE(closed);
    const struct {
        urllabel::TUrlLabel* Label;
        const char* Caption;
        const char* URL;
    } links[] = {{demo::AboutForm->UrlLabel1, "Click here to order TGlarion online", "https://glarion.example/order"},
                 {demo::AboutForm->UrlLabel2, "Click here to visit TGlarion homepage", "https://glarion.example/"}};
    for (const auto& l : links) {
        // The hint is compared with the same string as the URL: pointing at a link is expected to
        // tell where it leads.
        EXPECT_EQ(l.Label->Caption(), l.Caption);
        EXPECT_EQ(l.Label->URL(), l.URL);
        EXPECT_EQ(l.Label->Hint(), l.URL);
    }
}

// Without a sink, an escaped exception shows a box under the application's
// title, and the program goes on.
TEST_F(Windows, ErrorBoxCarriesTheApplicationTitleAndMessage) {
    // An empty sink makes the error open a modal box. The sink set again further down gathers
    // messages in Errors instead.
    demo::Application()->SetExceptionSink({});
    SetEdit("Edit1", "1..");
    QString title, text;
    int width = 0;
    WithModal([&] { Click("Button15"); },
              [&](QWidget* Modal) {
                  auto* box = qobject_cast<QMessageBox*>(Modal);
                  // Inside a lambda ASSERT leaves only the lambda. Title and text then stay empty
                  // and the width 0, so the checks after the modal window fail as well.
                  ASSERT_NE(box, nullptr);
                  title = box->windowTitle();
                  text = box->text();
                  width = box->width();
              });
    EXPECT_EQ(title, "TGlarion Component Demonstration");
    // Wide enough for the whole title beside a title bar's icon and buttons.
    EXPECT_GE(width, demo::TApplication::MinimumBoxWidth(title));
    // Tests the lower bound itself; otherwise a MinimumBoxWidth that returned next to nothing
    // would let any box pass the check above.
    EXPECT_GE(demo::TApplication::MinimumBoxWidth(title), QFontMetrics(QApplication::font()).horizontalAdvance(title) + 100);
    EXPECT_EQ(text, "'1..' is not a valid floating point value");
    SetEdit("Edit1", "2");
    TReference one(":/picture1.bmp");
    // The reference gets a single Add(2) on a fresh picture. A match therefore shows both that the
    // command works after the error and that the failed attempt left the picture as it was.
    one.Control.Add(2);
    // Put back before the next click, so that an unexpected error is recorded rather than opening
    // a box that waits for an answer.
    demo::Application()->SetExceptionSink([this](const QString& M) { Errors.push_back(M.toStdString()); });
    Click("Button15");
    EXPECT_EQ(PictureOf(Left()), PictureOf(one.Control));
}

TEST_F(Windows, ExitClosesTheMainWindow) {
    Click("Button18");
    EXPECT_FALSE(Main->isVisible());
    // Shown again first; the window is already hidden by the button, so the menu action could not
    // otherwise be seen to do anything.
    Main->show();
    Main->Exit1->trigger();
    EXPECT_FALSE(Main->isVisible());
}

// The operators run down the first column, then the second; a click on one
// selects it.
TEST_F(Windows, RadioGroupRunsItsItemsDownTwoColumns) {
    // Button positions are compared below, and a page that was never shown may not have been laid
    // out yet.
    Main->PageControl1->SetActivePage(Main->AlphaBlend);
    demo::TRadioGroup* group = Main->RadioGroup1;
    ASSERT_EQ(group->ItemCount(), 6);
    const QStringList items{"OVER", "IN", "OUT", "ATOP", "XOR", "PLUS"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(group->Button(i)->text(), items[i]);
        // Button 0 or 3 heads the column and i % 3 is the row. For i = 4 (XOR) this expects the x
        // of button 3 and the y of button 1.
        EXPECT_EQ(group->Button(i)->x(), group->Button(i < 3 ? 0 : 3)->x());
        EXPECT_EQ(group->Button(i)->y(), group->Button(i % 3)->y());
    }
    // The loop would also pass with all buttons stacked on one spot; these two checks keep the
    // columns and the rows apart.
    EXPECT_GT(group->Button(3)->x(), group->Button(0)->x());
    EXPECT_GT(group->Button(1)->y(), group->Button(0)->y());
    group->Button(4)->click();
    EXPECT_EQ(group->ItemIndex(), 4);
}

TEST_F(Windows, TrackBarsSetTheirLabels) {
    auto* alpha = Find<QSlider>("TrackBar1");
    alpha->setValue(37);
    EXPECT_EQ(Find<QLabel>("Label1")->text(), "37");
    auto* order = Find<QSlider>("TrackBar2");
    auto* warning = Find<QLabel>("Label5");
    const struct {
        int Position;
        const char* Caption;
        bool Warning;
    } steps[] = {{5, "Order: 5", true}, {4, "Order: 4", false}, {10, "Order: 10", true}, {2, "Order: 2", false}};
    // The steps cross the limit between 4 and 5 in both directions, so the warning has to
    // disappear again as well as appear.
    for (const auto& s : steps) {
        order->setValue(s.Position);
        EXPECT_EQ(Find<QLabel>("Label3")->text(), s.Caption);
        // isHidden() tells the label's own state. isVisible() would also be false when merely the
        // page around it is not showing.
        EXPECT_EQ(!warning->isHidden(), s.Warning) << s.Position;
    }
}

// The first checked button of a pad gives the direction; none gives dirTop.
TEST_F(Windows, DirectionPadsReadTheirFirstCheckedButton) {
    const glarion::TDirection order[] = {glarion::dirTop,         glarion::dirBottom,      glarion::dirRight,
                                         glarion::dirLeft,        glarion::dirTopRight,    glarion::dirBottomRight,
                                         glarion::dirBottomLeft,  glarion::dirTopLeft};
    // The two pads are walked in opposite directions, so a method reading the wrong pad is caught.
    // For i = 2, RadioButton3 gives order[2], dirRight, while RadioButton14 is the sixth button of
    // the second pad and gives order[5], dirBottomRight.
    for (int i = 0; i < 8; ++i) {
        Find<QRadioButton>(("RadioButton" + std::to_string(1 + i)).c_str())->setChecked(true);
        Find<QRadioButton>(("RadioButton" + std::to_string(16 - i)).c_str())->setChecked(true);
        EXPECT_EQ(Main->FiltersDirection(), order[i]);
        EXPECT_EQ(Main->GradientDirection(), order[7 - i]);
    }
    auto* last = Find<QRadioButton>("RadioButton8");
    // The loop ends with RadioButton8 checked, and an exclusive radio button cannot be unchecked
    // by itself. Leaving exclusivity makes the state with no button checked reachable.
    last->setAutoExclusive(false);
    last->setChecked(false);
    EXPECT_EQ(Main->FiltersDirection(), glarion::dirTop);
    // Two checked at once (possible only outside exclusivity): the first wins.
    auto* left = Find<QRadioButton>("RadioButton4");
    // Taken out of exclusivity too, so that checking one does not clear the other. RadioButton4
    // stands for dirLeft and RadioButton8 for dirTopLeft; the earlier one must win although the
    // later was checked last.
    left->setAutoExclusive(false);
    left->setChecked(true);
    last->setChecked(true);
    EXPECT_EQ(Main->FiltersDirection(), glarion::dirLeft);
}

}  // namespace
}  // namespace demotest
