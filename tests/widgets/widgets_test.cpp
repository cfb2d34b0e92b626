/*
 * Checks that Qt widgets and the components behind them stay in step: properties written by name
 * arrive in the component, and its events come back as signals. The tests write through the widget
 * and read from component() or control(), or the other way round, so both sides must agree;
 * GlarionUrlLabel is asked directly. Tests of painting, dragging and alignment show a real window
 * and wait until it is exposed. The last test repeats the checks on controls set up by a compiled
 * form.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <vector>

#include <glarion/qt/cursors.h>
#include <glarion/qt/guard.h>
#include <glarion/widgets/glarionarrowline.h>
#include <glarion/widgets/glarionurllabel.h>
#include <glarion/widgets/glarionview.h>

#include "ui_form.h"

namespace {

struct Default {
    const char* Name;
    QVariant Value;
};

// Every property is declared by the class (not only inherited from Qt) and
// reads its default.
void ExpectDefaults(const QObject& Object, const std::vector<Default>& Defaults) {
    const QMetaObject* meta = Object.metaObject();
    for (const auto& d : Defaults) {
        // indexOfProperty gives -1 for an unknown name. The ASSERT then leaves this helper only,
        // so the remaining defaults are skipped while the calling test goes on.
        const int index = meta->indexOfProperty(d.Name);
        ASSERT_GE(index, 0) << meta->className() << "." << d.Name;
        const QMetaProperty p = meta->property(index);
        const QVariant v = p.read(&Object);
        // Enumerations are compared as numbers, since the two QVariants may hold different types.
        // QPixmap has no equality operator, so for pixmaps only being null or not is compared.
        if (p.isEnumType())
            EXPECT_EQ(v.toInt(), d.Value.toInt()) << meta->className() << "." << d.Name;
        else if (d.Value.metaType() == QMetaType::fromType<QPixmap>())
            EXPECT_EQ(v.value<QPixmap>().isNull(), d.Value.value<QPixmap>().isNull()) << d.Name;
        else
            EXPECT_EQ(v, d.Value) << meta->className() << "." << d.Name;
    }
}

TEST(Widgets, EveryPublishedPropertyWithItsDefault) {
    const std::vector<Default> shared = {
        {"align", GlarionGraphicControl::alNone},
        {"dragCursor", int(Qt::DragMoveCursor)},
        {"dragMode", GlarionGraphicControl::dmManual},
        {"hint", QString()},
        {"parentShowHint", true},
        {"showHint", false},
        {"tag", qlonglong(0)},
        {"enabled", true},
    };
    GlarionView view;
    ExpectDefaults(view, shared);
    ExpectDefaults(view, {{"bitmap", QVariant::fromValue(QPixmap())}, {"picture", QString()}});
    EXPECT_EQ(view.size(), QSize(65, 65));
    const QStringList about = view.property("about").toStringList();
    ASSERT_EQ(about.size(), 4);
    EXPECT_EQ(about[0], "Component: TGlarion");
    EXPECT_EQ(about[1], "Version: 2.0");

    GlarionArrowLine line;
    ExpectDefaults(line, shared);
    ExpectDefaults(line, {
                             {"arrowHeadFilled", false},
                             {"arrowHeadLength", 6},
                             {"arrowHeadStyle", GlarionArrowLine::ahsNone},
                             {"arrowHeadWidth", 4},
                             {"brushColor", QColor(Qt::black)},
                             {"brushStyle", int(Qt::SolidPattern)},
                             {"lineSlant", GlarionArrowLine::lsTopLeftToBottomRight},
                             {"penColor", QColor(Qt::black)},
                             {"penStyle", int(Qt::SolidLine)},
                             {"penWidth", 1},
                             {"popupMenu", QVariant::fromValue<QMenu*>(nullptr)},
                         });
    EXPECT_EQ(line.size(), QSize(65, 65));
    // value(0) yields an empty string for an empty list, so a missing text fails the comparison
    // instead of stopping the run.
    EXPECT_EQ(line.property("about").toStringList().value(0), "Component: TSkarvo");
    EXPECT_EQ(line.property("about").toStringList().size(), 8);

    GlarionUrlLabel link;
    ExpectDefaults(link, {
                             {"activeColor", QColor(0x80, 0x00, 0x80)},
                             {"autoSize", true},
                             {"fontColor", QColor(0x00, 0x00, 0xFF)},
                             {"hint", QString()},
                             {"text", QString()},
                             {"url", QString()},
                         });
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.cursor().shape(), Qt::BitmapCursor);  // the hand, screen cursor 5
}

// keyToValue returns -1 for a name it does not know, so a renamed key fails here just as a changed
// number does. Equal numbers let a plain cast carry a value between the widget's enumeration and
// the component's.
TEST(Widgets, TheComponentsEnumerationsByName) {
    struct Case {
        QMetaEnum Enum;
        const char* Key;
        int Value;
    };
    const Case cases[] = {
        {QMetaEnum::fromType<GlarionView::FlipMode>(), "fmHorizontal", glarion::fmHorizontal},
        {QMetaEnum::fromType<GlarionView::FlipMode>(), "fmBoth", glarion::fmBoth},
        {QMetaEnum::fromType<GlarionView::Direction>(), "dirTopLeft", glarion::dirTopLeft},
        {QMetaEnum::fromType<GlarionView::Direction>(), "dirBottomRight", glarion::dirBottomRight},
        {QMetaEnum::fromType<GlarionView::AlphaBlendOp>(), "aoPlus", glarion::aoPlus},
        {QMetaEnum::fromType<GlarionArrowLine::ArrowHeadStyle>(), "ahsBottomRight", arrowline::ahsBottomRight},
        {QMetaEnum::fromType<GlarionArrowLine::LineSlant>(), "lsBottomLeftToTopRight", arrowline::lsBottomLeftToTopRight},
        {QMetaEnum::fromType<GlarionGraphicControl::Align>(), "alClient", platform::alClient},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Enum.keyToValue(c.Key), c.Value) << c.Key;
    EXPECT_EQ(QMetaEnum::fromType<GlarionView::Direction>().keyCount(), 8);
}

TEST(Widgets, PropertiesWrittenByNameReachTheControls) {
    GlarionArrowLine line;
    arrowline::TSkarvo& c = *line.control();
    struct Case {
        const char* Name;
        QVariant Value;
        // Reads the component directly, so a property that merely remembers its value would not
        // pass.
        std::function<bool()> Reached;
    };
    // The cases run in order on one line, so earlier values stay set while later ones are written.
    // The last one expects a side effect too: setting showHint also turns ParentShowHint off.
    const Case cases[] = {
        {"lineSlant", GlarionArrowLine::lsVertical, [&] { return c.LineSlant() == arrowline::lsVertical; }},
        {"arrowHeadStyle", GlarionArrowLine::ahsBoth, [&] { return c.ArrowHead()->Style() == arrowline::ahsBoth; }},
        {"arrowHeadFilled", true, [&] { return c.ArrowHead()->Filled(); }},
        {"arrowHeadLength", 9, [&] { return c.ArrowHead()->Length() == 9; }},
        {"brushColor", QColor(10, 20, 30), [&] { return c.Brush()->Color() == platform::RGB(10, 20, 30); }},
        {"brushStyle", int(Qt::NoBrush), [&] { return c.Brush()->Style() == platform::bsClear; }},
        {"penStyle", int(Qt::DashDotLine), [&] { return c.Pen()->Style() == platform::psDashDot; }},
        {"penWidth", 3, [&] { return c.Pen()->Width() == 3; }},
        {"align", GlarionGraphicControl::alBottom, [&] { return c.Align() == platform::alBottom; }},
        {"dragCursor", int(Qt::PointingHandCursor), [&] { return c.DragCursor() == qtbridge::crHandPoint; }},
        {"dragMode", GlarionGraphicControl::dmAutomatic, [&] { return c.DragMode() == platform::dmAutomatic; }},
        {"tag", qlonglong(-7), [&] { return c.Tag() == -7; }},
        {"showHint", true, [&] { return c.ShowHint() && !c.ParentShowHint(); }},
    };
    for (const auto& k : cases) {
        // setProperty returns false when the class declares no such property, which catches a
        // misspelt name that would otherwise just become a dynamic property.
        EXPECT_TRUE(line.setProperty(k.Name, k.Value)) << k.Name;
        EXPECT_TRUE(k.Reached()) << k.Name;
        EXPECT_EQ(line.property(k.Name).toInt(), k.Value.toInt()) << k.Name;
        // Writing the same value again changes nothing.
        const int after = c.InvalidateCount();
        line.setProperty(k.Name, k.Value);
        EXPECT_EQ(c.InvalidateCount(), after) << k.Name;
    }

    // The widget's own state is the control's.
    line.setObjectName("Skarvo1");
    line.setCursor(Qt::CrossCursor);
    line.setEnabled(false);
    EXPECT_EQ(c.Name(), "Skarvo1");
    EXPECT_EQ(c.Cursor(), qtbridge::crCross);
    EXPECT_FALSE(c.Enabled());
    // The parent is never shown, so line can be made visible without a window appearing. isHidden
    // reads the widget's own flag, where isVisible would stay false under a hidden parent.
    QWidget parent;
    line.setParent(&parent);
    line.hide();
    EXPECT_FALSE(c.Visible());
    c.SetVisible(true);
    EXPECT_FALSE(line.isHidden());
    // parent is declared later and so destroyed before line, and a QWidget deletes its children;
    // still attached, line would be deleted although it lives on the stack.
    line.setParent(nullptr);
}

TEST(Widgets, TheBitmapRoundTripsExactlyAndObeysDirectAccess) {
    QImage picture(7, 5, QImage::Format_RGB32);
    // The fixed seed repeats the same picture on every run, and the OR below makes each pixel
    // opaque.
    QRandomGenerator random(17);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, random.generate() | 0xFF000000u);
    GlarionView view;
    view.setBitmap(QPixmap::fromImage(picture));
    glarion::TGlarion& g = *view.component();
    EXPECT_EQ(g.Bitmap()->Width(), 7);
    EXPECT_EQ(view.bitmap().toImage().convertToFormat(QImage::Format_RGB32), picture);
    // The work buffer holds the picture bottom-up.
    const QRgb topLeft = picture.pixel(0, 0);
    // Pixels takes the row first: the top row of a picture 5 high is row 5 - 1 - 0 = 4 of the
    // buffer.
    EXPECT_EQ(g.Pixels(4, 0), glarion::RGBPixel(qRed(topLeft), qGreen(topLeft), qBlue(topLeft)));

    // Operations run on the component and show through the property.
    g.Invert();
    // Inverting turns each colour byte b into 255 - b, the same as ~b; the mask keeps the alpha
    // byte out of the comparison.
    EXPECT_EQ(view.image().pixel(0, 0) & 0xFFFFFF, ~topLeft & 0xFFFFFF);

    g.SetDirectAccess(true);
    view.setBitmap(QPixmap(3, 3));
    EXPECT_EQ(g.Bitmap()->Width(), 7);  // ignored, as the component's Bitmap is
    // Turned off again, or the empty bitmap below would be ignored as well.
    g.SetDirectAccess(false);

    view.setBitmap(QPixmap());
    EXPECT_TRUE(g.Bitmap()->Empty());
    EXPECT_TRUE(view.bitmap().isNull());

}

// Counts the paint events a widget receives.
struct TPaintCounter : QObject {
    // The counter is its own event filter. Qt drops a filter when its object is destroyed, so a
    // counter may end before the widget it watches.
    explicit TPaintCounter(QWidget* W) { W->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* E) override {
        if (E->type() == QEvent::Paint) ++Count;
        // Returning false passes the event on, so the widget still paints.
        return false;
    }
    int Count = 0;
};

// The picture path: a palette file keeps its 8 bits, every change repaints,
// and a path that does not load is reported by the signal, at run time also
// to the exception handler with the picture kept, while designing quietly
// with the view emptied (Designer sets the path at every keystroke).
TEST(Widgets, PicturePathRepaintsAndReportsWhatDoesNotLoad) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage indexed(4, 3, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(200, 10, 10)});
    // Every pixel uses entry 1, the red one, so the check of Pixels(0, 0) does not depend on which
    // row comes first.
    indexed.fill(1);
    const QString file = dir.filePath("picture.bmp");
    ASSERT_TRUE(indexed.save(file));
    std::vector<QString> handled;
    // The handler is not tied to one view, and its lambda refers to handled; the earlier one is
    // kept so that it can be put back at the end.
    auto previous = qtbridge::SetControlExceptionHandler(
        [&](std::exception_ptr E) { handled.push_back(qtbridge::ExceptionMessage(E)); });

    for (bool designing : {false, true}) {
        QWidget parent;
        auto* view = new GlarionView(&parent);
        view->setDesigning(designing);
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        glarion::TGlarion& g = *view->component();
        QSignalSpy errors(view, &GlarionView::pictureError);
        handled.clear();
        TPaintCounter paints(view);

        view->setPicture(file);
        EXPECT_EQ(g.Bitmap()->PixelFormat(), platform::pf8bit);
        EXPECT_EQ(g.Pixels(0, 0), glarion::RGBPixel(200, 10, 10));
        // Repaints come through the event loop; qWaitFor keeps it running until one arrives or two
        // seconds have passed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return paints.Count > 0; }, 2000)) << "no repaint, designing " << designing;

        const QString missing = dir.filePath("missing.bmp");
        view->setPicture(missing);
        EXPECT_EQ(view->picture(), missing);
        ASSERT_EQ(errors.count(), 1);
        const QString message = errors[0][0].toString();
        EXPECT_TRUE(message.startsWith(missing + ":")) << message.toStdString();
        // At run time the picture loaded before must still be there, so Empty() is false; while
        // designing it must be true. The flag itself is therefore the expected value.
        EXPECT_EQ(g.Bitmap()->Empty(), designing);
        EXPECT_EQ(handled, designing ? std::vector<QString>{} : std::vector<QString>{message});

        // Loads a picture again, since while designing the failed path left the view empty and
        // there would be nothing to clear.
        view->setPicture(file);
        paints.Count = 0;
        view->setPicture(QString());
        EXPECT_TRUE(g.Bitmap()->Empty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return paints.Count > 0; }, 2000)) << "no repaint, designing " << designing;
        // Still the one error from the missing file: an empty path clears the view and is no
        // failure.
        EXPECT_EQ(errors.count(), 1);
    }
    qtbridge::SetControlExceptionHandler(previous);
}

TEST(Widgets, DesigningShowsTheDashedFrameOfAnEmptyComponent) {
    GlarionView view;
    // Dark pixels of column 0 in the first 20 rows, and whether the middle
    // is dark.
    const auto look = [&] {
        // grab draws the widget into a pixmap, so no window has to be shown.
        const QImage shot = view.grab().toImage();
        int dark = 0;
        for (int y = 0; y < 20; ++y) dark += qGray(shot.pixel(0, y)) < 100;
        // The view keeps its default size of 65 x 65, so (30, 30) is well away from a frame at the
        // edge.
        return std::pair{dark, qGray(shot.pixel(30, 30)) < 100};
    };
    EXPECT_EQ(look(), std::pair(0, false));
    view.setDesigning(true);
    EXPECT_TRUE(view.component()->Designing());
    // A dashed frame: some of the column is drawn, not all of it.
    const auto [dark, middle] = look();
    EXPECT_GT(dark, 0);
    EXPECT_LT(dark, 20);
    EXPECT_FALSE(middle);
    // A picture hides the frame.
    QPixmap white(65, 65);
    white.fill(Qt::white);
    view.setBitmap(white);
    EXPECT_EQ(look(), std::pair(0, false));
}

TEST(Widgets, EventsAreSignals) {
    QWidget parent;
    parent.resize(200, 100);
    auto* view = new GlarionView(&parent);
    view->setGeometry(0, 0, 40, 40);
    auto* other = new GlarionView(&parent);
    other->setGeometry(100, 0, 40, 40);
    auto* line = new GlarionArrowLine(&parent);
    line->setGeometry(50, 0, 20, 40);
    line->setLineSlant(GlarionArrowLine::lsVertical);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    QSignalSpy clicked(view, &GlarionGraphicControl::clicked), down(view, &GlarionGraphicControl::mouseDown),
        up(view, &GlarionGraphicControl::mouseUp);
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 6));
    EXPECT_EQ(clicked.count(), 1);
    ASSERT_EQ(down.count(), 1);
    EXPECT_EQ(down[0][0].value<Qt::MouseButton>(), Qt::LeftButton);
    EXPECT_EQ(down[0][1].value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
    EXPECT_EQ(down[0][2].toPoint(), QPoint(5, 6));
    EXPECT_EQ(up.count(), 1);

    // lineClicked only on the line's band, after clicked.
    std::vector<QString> order;
    QObject::connect(line, &GlarionGraphicControl::clicked, [&] { order.push_back("clicked"); });
    QObject::connect(line, &GlarionArrowLine::lineClicked, [&] { order.push_back("line"); });
    for (QPoint at : {QPoint(10, 20), QPoint(1, 20)}) {
        // QTest sends the click without moving the real pointer, so the line is given the cursor
        // position here. The lambda copies at, because the loop variable ends while the source is
        // still set.
        line->SetCursorPosSource([at] { return at; });
        QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, at);
    }
    // The line is vertical in a widget 20 wide, so x = 10 is on it and x = 1 is off; the second
    // click gives no lineClicked.
    EXPECT_EQ(order, (std::vector<QString>{"clicked", "line", "clicked"}));

    // A drag from view to other: other listens and takes it; view hears
    // where it ended.
    view->setDragMode(GlarionGraphicControl::dmAutomatic);
    std::vector<int> states;
    QObject::connect(other, &GlarionGraphicControl::dragOver,
                     [&](QWidget* source, const QPoint&, GlarionGraphicControl::DragState state, bool* accept) {
                         EXPECT_EQ(source, view);
                         // accept arrives already true, so a listener that leaves it alone takes
                         // the drag.
                         EXPECT_TRUE(*accept);
                         states.push_back(state);
                     });
    QSignalSpy dropped(other, &GlarionGraphicControl::dragDrop), ended(view, &GlarionGraphicControl::endDrag);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    const QPoint global = other->mapToGlobal(QPoint(7, 8));
    // Both events go to view, which holds the mouse after the press, with the point over other
    // turned into view's coordinates. The buttons argument is the state after the event: left
    // still held during the move, none on release.
    for (QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(view->mapFromGlobal(global)), QPointF(global), Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    }
    EXPECT_EQ(states, (std::vector<int>{GlarionGraphicControl::dsDragEnter, GlarionGraphicControl::dsDragMove}));
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped[0][0].value<QWidget*>(), view);
    EXPECT_EQ(dropped[0][1].toPoint(), QPoint(7, 8));
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][0].value<QWidget*>(), other);

    // The arrow line's popup menu opens on a right click, once released.
    QMenu menu;
    menu.addAction("Item");
    line->setPopupMenu(&menu);
    QTest::mouseClick(line, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

TEST(Widgets, UrlLabelPropertiesAndSignals) {
    GlarionUrlLabel link;
    link.setProperty("text", "Home & away");
    EXPECT_EQ(link.Caption(), "Home & away");
    EXPECT_EQ(link.size(), link.sizeHint());  // auto-sized
    link.setProperty("url", "  x  ");
    EXPECT_EQ(link.URL(), "  x  ");
    link.setProperty("activeColor", QColor(1, 2, 3));
    EXPECT_EQ(link.ActiveColor(), platform::RGB(1, 2, 3));
    link.setProperty("fontColor", QColor(0, 128, 0));
    EXPECT_EQ(link.Font()->Color(), platform::RGB(0, 128, 0));
    // Goes in through the Qt font instead of a property; the exact match with fsBold shows that
    // the underline was removed as well.
    QFont bold = link.font();
    bold.setBold(true);
    bold.setUnderline(false);
    link.setFont(bold);
    EXPECT_EQ(link.Font()->Style(), qtbridge::fsBold);

    // A blank target opens nothing; the signals come all the same.
    link.setUrl("");
    link.setText("");
    QSignalSpy clicked(&link, &GlarionUrlLabel::clicked), down(&link, &GlarionUrlLabel::mouseDown);
    QTest::mouseClick(&link, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(down.count(), 1);
}

// The expected values mirror the form that uic compiled, so a change in that form has to be
// repeated here. They cover numbers, enumerations, a colour and text.
TEST(Widgets, AFormCompiledByUicSetsTheControls) {
    QWidget form;
    Ui::Form ui;
    ui.setupUi(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(ui.Picture->component()->DragMode(), platform::dmAutomatic);
    EXPECT_EQ(ui.Picture->component()->Hint(), "the picture");
    EXPECT_EQ(ui.Picture->component()->Width(), 40);
    arrowline::TSkarvo& line = *ui.Line->control();
    EXPECT_EQ(line.LineSlant(), arrowline::lsVertical);
    EXPECT_EQ(line.ArrowHead()->Style(), arrowline::ahsTopLeft);
    EXPECT_TRUE(line.ArrowHead()->Filled());
    EXPECT_EQ(line.Pen()->Color(), platform::clRed);
    // Aligned to the right edge of the 200 x 120 form, the whole height.
    EXPECT_EQ(ui.Line->geometry(), QRect(187, 0, 13, 120));
    // The blanks around the URL must survive the form as well, since the label stores it as given.
    EXPECT_EQ(ui.Link->URL(), " https://glarion.example/ ");
    EXPECT_EQ(ui.Link->Caption(), "Home page");
}

}  // namespace
