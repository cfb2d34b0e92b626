/*
 * Runs TControlHost, the QWidget that carries a platform control, against a probe control that
 * records what reaches it. Bounds, visibility, cursor, hint and alignment are changed on one side
 * and read on the other, painting is checked by pixels grabbed from the parent widget, and mouse,
 * menu and drag input is sent to the host as Qt events and compared with the log. The parent
 * widget owns the hosts created with new, while most controls belong to the tests, so a control
 * has to be detached with SetControl(nullptr) before it goes away.
 */
#include <glarion/qt/controlhost.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QTest>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <glarion/glarion.h>
#include <glarion/platform/controls.h>
#include <glarion/platform/sysutils.h>
#include <glarion/qt/cursors.h>

using namespace platform;
using qtbridge::TControlHost;

namespace {

// Fills the rectangle (2, 2)-(6, 6) with its colour and logs what the mouse
// does to it.
class TProbe : public TGraphicControl {
public:
    TProbe() : TGraphicControl(nullptr) { SetBounds(0, 0, 10, 8); }
    TColor Color = clRed;
    int Paints = 0;
    std::vector<std::string> Log;
    bool ThrowOnClick = false;

    // Logged before the throw, so a failing click still shows in the log. The base call is left
    // for clicks that succeed.
    void Click() override {
        Log.push_back("click");
        if (ThrowOnClick) throw Exception("boom");
        TGraphicControl::Click();
    }
    // The three mouse overrides log and do not call the base class. Buttons appear as numbers, 0
    // for left and 1 for right, and positions are relative to the control.
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override {
        Log.push_back("down " + std::to_string(Button) + " " + std::to_string(X) + "," + std::to_string(Y) +
                      ((Shift & ssShift) ? " shift" : ""));
    }
    void MouseMove(TShiftState, int32_t X, int32_t Y) override {
        Log.push_back("move " + std::to_string(X) + "," + std::to_string(Y));
    }
    void MouseUp(TMouseButton Button, TShiftState, int32_t X, int32_t Y) override {
        Log.push_back("up " + std::to_string(Button) + " " + std::to_string(X) + "," + std::to_string(Y));
    }

protected:
    // Leaves everything outside the square undrawn, which lets the tests see whether the parent
    // shows through there. The right and bottom edges are excluded, so columns and rows 2 to 5 are
    // filled.
    void Paint() override {
        ++Paints;
        Canvas().Brush().SetColor(Color);
        Canvas().FillRect(Rect(2, 2, 6, 6));
    }
};

// A green parent with the host at (3, 4).
struct HostFixture : ::testing::Test {
    QWidget Parent;
    // Owned by Parent through Qt's parent-child rule, so it is not deleted here. It outlives
    // Probe, because members are destroyed in reverse order and Parent goes last.
    TControlHost* Host = new TControlHost(&Parent);
    TProbe Probe;

    HostFixture() {
        Parent.resize(40, 30);
        Parent.setAutoFillBackground(true);
        QPalette pal = Parent.palette();
        pal.setColor(QPalette::Window, Qt::green);
        Parent.setPalette(pal);
        // Set before attaching: a host that has no geometry of its own yet takes over the
        // control's bounds.
        Probe.SetBounds(3, 4, 10, 8);
        Host->SetControl(&Probe);
    }
    // Probe is destroyed before Parent deletes the host, so the host must let go of it here.
    ~HostFixture() override { Host->SetControl(nullptr); }
};

TEST_F(HostFixture, PaintsWhereTheControlDrewAndShowsTheParentElsewhere) {
    EXPECT_EQ(Host->geometry(), QRect(3, 4, 10, 8));
    // Renders the parent and its children into an image without the window being shown. Pixels are
    // in the parent's coordinates, hence the 3 and 4 added to the probe's own positions below.
    const QImage shot = Parent.grab().toImage();
    struct Case {
        int X, Y;
        QRgb Expected;
    };
    const Case cases[] = {
        {3 + 2, 4 + 2, qRgb(255, 0, 0)},  // first pixel of the fill
        {3 + 5, 4 + 5, qRgb(255, 0, 0)},  // last pixel of the fill
        {3 + 6, 4 + 5, qRgb(0, 255, 0)},  // right edge excluded: parent
        {3 + 0, 4 + 0, qRgb(0, 255, 0)},  // inside the host, nothing drawn
        {1, 1, qRgb(0, 255, 0)},          // outside the host
    };
    for (const auto& c : cases)
        EXPECT_EQ(shot.pixel(c.X, c.Y) & 0xFFFFFF, c.Expected & 0xFFFFFF) << c.X << "," << c.Y;
}

TEST_F(HostFixture, ShowsAGlarionPicture) {
    glarion::TGlarion picture(nullptr);
    picture.SetBounds(20, 10, 6, 5);
    TBitmap bitmap;
    bitmap.SetSize(6, 5);
    bitmap.Canvas().Brush().SetColor(clBlue);
    bitmap.Canvas().FillRect(Rect(0, 0, 6, 5));
    picture.SetBitmap(&bitmap);
    auto* host = new TControlHost(&Parent);
    host->SetControl(&picture);
    const QImage shot = Parent.grab().toImage();
    // The picture is a local and dies at the end of this test, while the host lives on with
    // Parent.
    host->SetControl(nullptr);
    EXPECT_EQ(shot.pixel(20, 10) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shot.pixel(24, 13) & 0xFFFFFF, 0x0000FFu);
    // The control leaves its last column and row to the parent.
    EXPECT_EQ(shot.pixel(25, 13) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(shot.pixel(24, 14) & 0xFFFFFF, 0x00FF00u);
}

TEST_F(HostFixture, InvalidateRepaintsWithTheNewLook) {
    Parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Parent));
    // Lets the first paints finish, so that they are part of the count taken next and cannot pass
    // for the repaint under test.
    QCoreApplication::processEvents();
    const int before = Probe.Paints;
    Probe.Color = clBlue;
    Probe.Invalidate();
    // Invalidate merely requests a paint, which arrives later through the event loop, so this
    // polls for up to two seconds.
    QTRY_VERIFY_WITH_TIMEOUT(Probe.Paints > before, 2000);
    EXPECT_EQ(Parent.grab().toImage().pixel(3 + 3, 4 + 3) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(HostFixture, BoundsAndGeometryFollowEachOther) {
    // In this direction the host follows at once, even while hidden.
    Probe.SetBounds(7, 9, 20, 5);
    EXPECT_EQ(Host->geometry(), QRect(7, 9, 20, 5));
    EXPECT_EQ(Host->sizeHint(), QSize(20, 5));
    // Qt delivers the move and resize of a hidden widget only when shown.
    Parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Parent));
    Host->setGeometry(1, 2, 12, 13);
    EXPECT_EQ((std::vector<int>{Probe.Left(), Probe.Top(), Probe.Width(), Probe.Height()}),
              (std::vector<int>{1, 2, 12, 13}));
}

TEST_F(HostFixture, VisibilityAndCursorFollowTheControl) {
    Parent.show();
    Probe.SetCursor(qtbridge::crHandPoint);
    Probe.SetVisible(false);  // invalidates
    // isHidden tells whether the widget itself was hidden, whatever the state of its parent.
    EXPECT_TRUE(Host->isHidden());
    EXPECT_EQ(Host->cursor().shape(), Qt::PointingHandCursor);
    Probe.SetVisible(true);
    EXPECT_FALSE(Host->isHidden());
}

// The reverse of the fixture's case: the host was given a geometry before attaching, so that wins
// and the control's 10 x 8 is overwritten.
TEST(ControlHostAttach, LaidOutWidgetGivesItsGeometryToTheControl) {
    QWidget parent;
    TControlHost host(&parent);
    host.setGeometry(44, 32, 13, 49);  // as a form layout does
    TProbe probe;                       // 10 x 8 at (0, 0)
    host.SetControl(&probe);
    EXPECT_EQ((std::vector<int>{probe.Left(), probe.Top(), probe.Width(), probe.Height()}),
              (std::vector<int>{44, 32, 13, 49}));
    // Needed before the end of the scope, since probe is declared after host and is destroyed
    // first. Detaching also clears the control's pointer to its host.
    host.SetControl(nullptr);
    EXPECT_EQ(probe.Host(), nullptr);
}

TEST(ControlHostAttach, OwningHostDeletesItsControl) {
    struct TTracked : TProbe {
        bool* Deleted;
        explicit TTracked(bool* D) : Deleted(D) {}
        ~TTracked() override { *Deleted = true; }
    };
    bool deleted = false;
    {
        TControlHost host;
        host.AdoptControl(std::make_unique<TTracked>(&deleted));
        // No geometry was set on this host, so it takes the control's size.
        EXPECT_EQ(host.size(), QSize(10, 8));
        EXPECT_NE(host.ControlAs<TProbe>(), nullptr);
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);

    // Handing an owned control back as a plain attachment keeps it alive.
    deleted = false;
    // A raw pointer, because ownership moves twice: into the host with AdoptControl, then back to
    // the test with SetControl.
    auto* tracked = new TTracked(&deleted);
    {
        TControlHost host;
        host.AdoptControl(std::unique_ptr<TGraphicControl>(tracked));
        // The same control again, now unowned: the host must give up ownership without deleting
        // it, or the lines after this would use a dead object.
        host.SetControl(tracked);
        EXPECT_EQ(host.Control(), tracked);
        host.SetControl(nullptr);
    }
    EXPECT_FALSE(deleted);
    // The host no longer owns it, so the test has to delete it.
    delete tracked;
}

// A click is reported between down and up, and just for a left button released inside the control.
// The probe is 10 x 8, so a release at x = 30 is outside: it still arrives as an up, with its
// position unclamped, but makes no click.
TEST_F(HostFixture, ForwardsTheMouse) {
    struct Case {
        const char* Name;
        Qt::MouseButton Button;
        QPoint Press, Release;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {"left inside", Qt::LeftButton, {1, 2}, {4, 5}, {"down 0 1,2", "click", "up 0 4,5"}},
        {"left released outside", Qt::LeftButton, {1, 2}, {30, 5}, {"down 0 1,2", "up 0 30,5"}},
        {"right inside", Qt::RightButton, {1, 2}, {1, 2}, {"down 1 1,2", "up 1 1,2"}},
    };
    for (const auto& c : cases) {
        Probe.Log.clear();
        QTest::mousePress(Host, c.Button, Qt::NoModifier, c.Press);
        QTest::mouseRelease(Host, c.Button, Qt::NoModifier, c.Release);
        EXPECT_EQ(Probe.Log, c.Expected) << c.Name;
    }
    Probe.Log.clear();
    QTest::mousePress(Host, Qt::LeftButton, Qt::ShiftModifier, QPoint(1, 1));
    EXPECT_EQ(Probe.Log, std::vector<std::string>{"down 0 1,1 shift"});
    Probe.Log.clear();
    // Built by hand to have a move with no button held; sendEvent delivers it before returning, so
    // the log can be read straight away.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 3), Host->mapToGlobal(QPointF(2, 3)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(Host, &move);
    EXPECT_EQ(Probe.Log, std::vector<std::string>{"move 2,3"});
}

// Being released inside is not enough for a click; the host must have seen the press as well.
TEST_F(HostFixture, ReleaseWithoutPressIsNoClick) {
    QTest::mouseRelease(Host, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(Probe.Log, std::vector<std::string>{"up 0 2,2"});
}

TEST_F(HostFixture, HandlerExceptionsStayOutOfTheEventLoop) {
    std::string caught;
    // The handler gets an exception_ptr, and rethrowing it is the way to reach the message. The
    // previous handler is put back afterwards, because this one refers to the local string caught.
    auto previous = qtbridge::SetControlExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            caught = x.what();
        }
    });
    Probe.ThrowOnClick = true;
    QTest::mouseClick(Host, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    qtbridge::SetControlExceptionHandler(previous);
    EXPECT_EQ(caught, "boom");
    // MouseUp still follows the failed click.
    EXPECT_EQ(Probe.Log.back(), "up 0 3,3");
}

TEST_F(HostFixture, CursorPosInClientCoordinates) {
    // Replaces the real pointer position with a fixed one. The negative y shows that positions
    // outside the control come through unchanged.
    Host->SetCursorPosSource([] { return QPoint(6, -2); });
    EXPECT_EQ(Probe.CursorPos(), (TPoint{6, -2}));
    // An empty function brings back the real cursor, which the rest of the test moves.
    Host->SetCursorPosSource({});
    Parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Parent));
    QCursor::setPos(Host->mapToGlobal(QPoint(5, 1)));
    // Some window systems do not let a program move the pointer; the check would then fail for
    // reasons that have nothing to do with the host.
    if (Host->mapFromGlobal(QCursor::pos()) != QPoint(5, 1)) GTEST_SKIP() << "platform cannot move the cursor";
    EXPECT_EQ(Probe.CursorPos(), (TPoint{5, 1}));
}

// Logs where it was asked to pop up into its control's log.
class TMenuProbe : public TCustomPopupMenu {
public:
    // Keeps a reference to the log, which must outlive the menu. Writing into the probe's own log
    // is what makes the order of popup and mouse events visible.
    explicit TMenuProbe(std::vector<std::string>& Log) : TCustomPopupMenu(nullptr), FLog(Log) {}
    void Popup(int32_t X, int32_t Y) override { FLog.push_back("popup " + std::to_string(X) + "," + std::to_string(Y)); }

private:
    std::vector<std::string>& FLog;
};

// A right click reports its press and its release, and only then opens the
// menu, although the window system asks for it on the press (X11 does).
TEST_F(HostFixture, RightClickOpensThePopupMenuAfterTheRelease) {
    // Sends the request as the window system would and returns whether the host accepted it; an
    // ignored one goes on to the parent widget.
    const auto contextMenu = [this](QContextMenuEvent::Reason Reason, QPoint P) {
        QContextMenuEvent e(Reason, P, Host->mapToGlobal(P));
        QCoreApplication::sendEvent(Host, &e);
        return e.isAccepted();
    };
    // Popup is given screen coordinates, so the expected text has to be converted from the host's.
    const auto at = [this](QPoint P) {
        const QPoint g = Host->mapToGlobal(P);
        return std::to_string(g.x()) + "," + std::to_string(g.y());
    };
    QTest::mousePress(Host, Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_FALSE(contextMenu(QContextMenuEvent::Mouse, {2, 2}));  // no menu: the parent may offer one
    QTest::mouseRelease(Host, Qt::RightButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(Probe.Log, (std::vector<std::string>{"down 1 2,2", "up 1 2,2"}));

    TMenuProbe menu(Probe.Log);
    Probe.SetPopupMenu(&menu);
    struct Case {
        const char* Name;
        QPoint Release;
        std::vector<std::string> Expected;
    };
    // The request is accepted in both cases, but a release outside the control cancels the menu.
    const Case cases[] = {
        {"inside", {4, 5}, {"down 1 4,5", "up 1 4,5", "popup " + at({4, 5})}},
        {"released outside", {30, 5}, {"down 1 4,5", "up 1 30,5"}},
    };
    for (const auto& c : cases) {
        Probe.Log.clear();
        QTest::mousePress(Host, Qt::RightButton, Qt::NoModifier, QPoint(4, 5));
        EXPECT_TRUE(contextMenu(QContextMenuEvent::Mouse, {4, 5})) << c.Name;
        QTest::mouseRelease(Host, Qt::RightButton, Qt::NoModifier, c.Release);
        EXPECT_EQ(Probe.Log, c.Expected) << c.Name;
    }
    // The menu key opens it at once.
    Probe.Log.clear();
    // No mouse button is involved, so there is no release to wait for.
    EXPECT_TRUE(contextMenu(QContextMenuEvent::Keyboard, {3, 3}));
    EXPECT_EQ(Probe.Log, std::vector<std::string>{"popup " + at({3, 3})});
    // The menu is a local; the probe outlives it and must not keep the pointer.
    Probe.SetPopupMenu(nullptr);
}

TEST_F(HostFixture, ShowHintComesFromTheNearestAncestorThatHasOne) {
    Probe.SetHint("a hint");
    Probe.Invalidate();
    EXPECT_EQ(Host->toolTip(), "a hint");  // ParentShowHint, no ancestor says otherwise
    Parent.setProperty("showHint", false);
    // Setting a property on the parent does not reach the host by itself, so the control is
    // invalidated to have the hint worked out again. The setters further down need no such help.
    Probe.Invalidate();
    EXPECT_EQ(Host->toolTip(), "");
    Probe.SetShowHint(true);  // its own from now on
    EXPECT_FALSE(Probe.ParentShowHint());
    EXPECT_EQ(Host->toolTip(), "a hint");
    Probe.SetParentShowHint(true);
    // Back to the parent's value, which is still false, so the tip disappears although the hint
    // text is unchanged.
    EXPECT_EQ(Host->toolTip(), "");
}

TEST_F(HostFixture, AlignedControlsFollowTheirParent) {
    Parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Parent));
    TProbe right;
    auto* rightHost = new TControlHost(&Parent);
    rightHost->SetControl(&right);
    right.SetAlign(alRight);  // 10 wide, the whole height
    // The parent is 40 wide, so a control 10 wide starts at 30 and leaves 30 columns for the
    // client control.
    EXPECT_EQ(rightHost->geometry(), QRect(30, 0, 10, 30));
    Probe.SetAlign(alClient);
    EXPECT_EQ(Host->geometry(), QRect(0, 0, 30, 30));
    Parent.resize(60, 45);
    // The edge control keeps its width of 10 and moves to 60 - 10 = 50; the client control grows
    // to fill the 50 columns before it.
    EXPECT_EQ(rightHost->geometry(), QRect(50, 0, 10, 45));
    EXPECT_EQ((std::vector<int>{Probe.Left(), Probe.Top(), Probe.Width(), Probe.Height()}),
              (std::vector<int>{0, 0, 50, 45}));
    // A wider edge control gives the client control less room at once.
    right.SetWidth(25);
    // 60 - 25 = 35 columns are left.
    EXPECT_EQ(Host->geometry(), QRect(0, 0, 35, 45));
    Probe.SetAlign(alNone);  // keeps the bounds it has
    Parent.resize(70, 45);
    EXPECT_EQ(Host->geometry(), QRect(0, 0, 35, 45));
    // The control right is a local, so its host, which stays with Parent, must release it first.
    rightHost->SetControl(nullptr);
}

// A second probe at (20, 4) that takes drops left of its column 5.
struct DragFixture : HostFixture {
    TProbe Target;
    TControlHost* TargetHost = new TControlHost(&Parent);
    std::vector<std::string> Events;

    DragFixture() {
        Target.SetBounds(20, 4, 10, 8);
        TargetHost->SetControl(&Target);
        // Accepts by source and by column, so a test can move between accepted and refused places
        // inside one target. The logged states are 0 for entering, 1 for leaving and 2 for moving.
        Target.OnDragOver = [this](TObject*, TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
            Accept = Source == &Probe && X < 5;
            Events.push_back("over " + std::to_string(State) + " " + std::to_string(X) + "," + std::to_string(Y));
        };
        Target.OnDragDrop = [this](TObject* Sender, TObject* Source, int32_t X, int32_t Y) {
            EXPECT_EQ(Sender, &Target);
            EXPECT_EQ(Source, &Probe);
            Events.push_back("drop " + std::to_string(X) + "," + std::to_string(Y));
        };
        // Tells the accepting target, some other object and no target apart; a drag that ends
        // without a drop reports nil and 0,0.
        Probe.OnEndDrag = [this](TObject* Sender, TObject* To, int32_t X, int32_t Y) {
            EXPECT_EQ(Sender, &Probe);
            Events.push_back(std::string("end ") + (To == &Target ? "target " : To ? "other " : "nil ") +
                             std::to_string(X) + "," + std::to_string(Y));
        };
        // In this mode a left press on the probe starts a drag by itself. The drag cursor is one
        // that differs from the forbidden cursor, so that acceptance can be read from the shape.
        Probe.SetDragMode(dmAutomatic);
        Probe.SetDragCursor(qtbridge::crHandPoint);
        Parent.show();
        (void)QTest::qWaitForWindowExposed(&Parent);
    }
    // Target is destroyed before the base fixture's Parent deletes its host, so it is detached
    // here.
    ~DragFixture() override { TargetHost->SetControl(nullptr); }

    // Moves the grabbed mouse to P in the parent's coordinates.
    void MoveTo(QPoint P, QEvent::Type Type = QEvent::MouseMove) {
        // Events go to the source's host even when the point lies over the target, as they do
        // while a pressed button grabs the mouse. The host therefore has to find the control under
        // the pointer from the global position.
        const QPoint global = Parent.mapToGlobal(P);
        // A release lists no button as held any more, while a move still lists the left one.
        QMouseEvent e(Type, QPointF(Host->mapFromGlobal(global)), QPointF(global), Qt::LeftButton,
                      Type == QEvent::MouseMove ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Host, &e);
    }
    // The shape during a drag is set as the application-wide override cursor; the arrow stands for
    // none being set.
    Qt::CursorShape DragCursorShape() const {
        return QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor;
    }
};

TEST_F(DragFixture, AutomaticDragDropsOnAnAcceptingTarget) {
    QTest::mousePress(Host, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    ASSERT_TRUE(Host->Dragging());
    EXPECT_TRUE(Probe.Log.empty());  // the press started the drag: no MouseDown
    EXPECT_EQ(DragCursorShape(), Qt::ForbiddenCursor);  // over the source, which takes nothing
    // Target sits at (20, 4), so this is its (2, 2). The first event over it is reported as
    // entering, with no move besides.
    MoveTo({22, 6});
    EXPECT_EQ(DragCursorShape(), Qt::PointingHandCursor);
    MoveTo({27, 6});  // column 7 of the target: refused
    EXPECT_EQ(DragCursorShape(), Qt::ForbiddenCursor);
    MoveTo({23, 7});
    MoveTo({23, 7}, QEvent::MouseButtonRelease);
    EXPECT_FALSE(Host->Dragging());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The release asks the target once more at the drop point, which is why the last over appears
    // twice. Then comes the drop, and the source's end is last; no leaving is reported after a
    // drop.
    EXPECT_EQ(Events, (std::vector<std::string>{"over 0 2,2", "over 2 7,2", "over 2 3,3", "over 2 3,3",
                                                "drop 3,3", "end target 3,3"}));
    EXPECT_TRUE(Probe.Log.empty());  // no click either
}

TEST_F(DragFixture, RefusedDropAndEscapeEndWithoutATarget) {
    QTest::mousePress(Host, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    MoveTo({28, 6});
    MoveTo({28, 6}, QEvent::MouseButtonRelease);
    // The target refuses column 8 again on release, so it is told the drag leaves, and the source
    // gets an end without a target.
    EXPECT_EQ(Events, (std::vector<std::string>{"over 0 8,2", "over 2 8,2", "over 1 8,2", "end nil 0,0"}));

    Events.clear();
    QTest::mousePress(Host, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    MoveTo({22, 6});
    // Sent to the parent and not to the host, so the drag has to notice keys addressed to other
    // widgets.
    QTest::keyClick(&Parent, Qt::Key_Escape);
    EXPECT_FALSE(Host->Dragging());
    // Must stop the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(Events.empty());
    EXPECT_EQ(Events.back(), "end nil 0,0");
    // The target had accepted (2, 2) before Escape, so a drop there would mean the cancelled drag
    // was completed.
    EXPECT_EQ(std::count(Events.begin(), Events.end(), "drop 2,2"), 0);

    // dmManual: a press is a press again.
    Probe.SetDragMode(dmManual);
    QTest::mouseClick(Host, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_FALSE(Host->Dragging());
    // The two drags logged nothing on the probe, so the first entry belongs to this click.
    EXPECT_EQ(Probe.Log.front(), "down 0 1,1");
}

}  // namespace
