#include <glarion/qt/controlhost.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QTest>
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

    void Click() override {
        Log.push_back("click");
        if (ThrowOnClick) throw Exception("boom");
        TGraphicControl::Click();
    }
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
    void Paint() override {
        ++Paints;
        Canvas().Brush().SetColor(Color);
        Canvas().FillRect(Rect(2, 2, 6, 6));
    }
};

// A green parent with the host at (3, 4).
struct HostFixture : ::testing::Test {
    QWidget Parent;
    TControlHost* Host = new TControlHost(&Parent);
    TProbe Probe;

    HostFixture() {
        Parent.resize(40, 30);
        Parent.setAutoFillBackground(true);
        QPalette pal = Parent.palette();
        pal.setColor(QPalette::Window, Qt::green);
        Parent.setPalette(pal);
        Probe.SetBounds(3, 4, 10, 8);
        Host->SetControl(&Probe);
    }
    ~HostFixture() override { Host->SetControl(nullptr); }
};

TEST_F(HostFixture, PaintsWhereTheControlDrewAndShowsTheParentElsewhere) {
    EXPECT_EQ(Host->geometry(), QRect(3, 4, 10, 8));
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
    QCoreApplication::processEvents();
    const int before = Probe.Paints;
    Probe.Color = clBlue;
    Probe.Invalidate();
    QTRY_VERIFY_WITH_TIMEOUT(Probe.Paints > before, 2000);
    EXPECT_EQ(Parent.grab().toImage().pixel(3 + 3, 4 + 3) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(HostFixture, BoundsAndGeometryFollowEachOther) {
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
    EXPECT_TRUE(Host->isHidden());
    EXPECT_EQ(Host->cursor().shape(), Qt::PointingHandCursor);
    Probe.SetVisible(true);
    EXPECT_FALSE(Host->isHidden());
}

TEST(ControlHostAttach, LaidOutWidgetGivesItsGeometryToTheControl) {
    QWidget parent;
    TControlHost host(&parent);
    host.setGeometry(44, 32, 13, 49);  // as a form layout does
    TProbe probe;                       // 10 x 8 at (0, 0)
    host.SetControl(&probe);
    EXPECT_EQ((std::vector<int>{probe.Left(), probe.Top(), probe.Width(), probe.Height()}),
              (std::vector<int>{44, 32, 13, 49}));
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
        EXPECT_EQ(host.size(), QSize(10, 8));
        EXPECT_NE(host.ControlAs<TProbe>(), nullptr);
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);

    // Handing an owned control back as a plain attachment keeps it alive.
    deleted = false;
    auto* tracked = new TTracked(&deleted);
    {
        TControlHost host;
        host.AdoptControl(std::unique_ptr<TGraphicControl>(tracked));
        host.SetControl(tracked);
        EXPECT_EQ(host.Control(), tracked);
        host.SetControl(nullptr);
    }
    EXPECT_FALSE(deleted);
    delete tracked;
}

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
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 3), Host->mapToGlobal(QPointF(2, 3)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(Host, &move);
    EXPECT_EQ(Probe.Log, std::vector<std::string>{"move 2,3"});
}

TEST_F(HostFixture, ReleaseWithoutPressIsNoClick) {
    QTest::mouseRelease(Host, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    EXPECT_EQ(Probe.Log, std::vector<std::string>{"up 0 2,2"});
}

TEST_F(HostFixture, HandlerExceptionsStayOutOfTheEventLoop) {
    std::string caught;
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
    Host->SetCursorPosSource([] { return QPoint(6, -2); });
    EXPECT_EQ(Probe.CursorPos(), (TPoint{6, -2}));
    Host->SetCursorPosSource({});
    Parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Parent));
    QCursor::setPos(Host->mapToGlobal(QPoint(5, 1)));
    if (Host->mapFromGlobal(QCursor::pos()) != QPoint(5, 1)) GTEST_SKIP() << "platform cannot move the cursor";
    EXPECT_EQ(Probe.CursorPos(), (TPoint{5, 1}));
}

}  // namespace
