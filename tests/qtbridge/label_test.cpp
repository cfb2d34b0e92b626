#include <glarion/qt/label.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <string>
#include <vector>

#include <glarion/qt/cursors.h>
#include <glarion/qt/desktop.h>
#include <glarion/qt/menus.h>
#include "urlcatcher.h"

using namespace qtbridge;

namespace {

// Logs the platform calls the label makes.
class TLoggingLabel : public TLabel {
public:
    std::vector<std::string> Log;
    TLoggingLabel() {
        resize(40, 20);
        SetAutoSize(false);
    }

protected:
    void Click() override {
        Log.push_back("click");
        TLabel::Click();
    }
    void MouseDown(platform::TMouseButton B, platform::TShiftState S, int32_t X, int32_t Y) override {
        Log.push_back("down " + std::to_string(B));
        TLabel::MouseDown(B, S, X, Y);
    }
    void MouseUp(platform::TMouseButton B, platform::TShiftState S, int32_t X, int32_t Y) override {
        Log.push_back("up " + std::to_string(B) + " " + std::to_string(X) + "," + std::to_string(Y));
        TLabel::MouseUp(B, S, X, Y);
    }
};

TEST(Label, MouseGivesClickBeforeMouseUpOnlyForALeftReleaseInside) {
    struct Case {
        const char* Name;
        Qt::MouseButton Button;
        bool Press;
        QPoint Release;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {"left inside", Qt::LeftButton, true, {5, 5}, {"down 0", "click", "up 0 5,5"}},
        {"left released outside", Qt::LeftButton, true, {60, 5}, {"down 0", "up 0 60,5"}},
        {"right inside", Qt::RightButton, true, {5, 5}, {"down 1", "up 1 5,5"}},
        {"release without a press", Qt::LeftButton, false, {5, 5}, {"up 0 5,5"}},
    };
    for (const auto& c : cases) {
        TLoggingLabel label;
        if (c.Press) QTest::mousePress(&label, c.Button, Qt::NoModifier, QPoint(3, 3));
        QTest::mouseRelease(&label, c.Button, Qt::NoModifier, c.Release);
        EXPECT_EQ(label.Log, c.Expected) << c.Name;
    }
}

TEST(Label, EventsNameTheLabelAsSender) {
    TLabel label;
    label.resize(40, 20);
    std::vector<std::string> events;
    label.OnClick = [&](platform::TObject* s) { events.push_back(s == &label ? "click" : "?"); };
    label.OnMouseDown = [&](platform::TObject* s, platform::TMouseButton, platform::TShiftState, int32_t X, int32_t) {
        events.push_back(s == &label ? "down " + std::to_string(X) : "?");
    };
    label.OnMouseUp = [&](platform::TObject* s, platform::TMouseButton, platform::TShiftState, int32_t, int32_t) {
        events.push_back(s == &label ? "up" : "?");
    };
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(7, 3));
    EXPECT_EQ(events, (std::vector<std::string>{"down 7", "click", "up"}));
}

TEST(Label, FontColourAndStyleReachTheWidget) {
    TLabel label;
    EXPECT_EQ(label.Font()->Color(), platform::clBlack);
    label.Font()->SetColor(platform::clBlue);
    label.Font()->SetStyle(fsUnderline | fsBold);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(label.font().underline());
    EXPECT_TRUE(label.font().bold());
    EXPECT_FALSE(label.font().italic());
    label.Font()->SetStyle(0);
    EXPECT_FALSE(label.font().underline());
}

TEST(Label, CaptionIsPlainTextAndAutoSizes) {
    TLabel label;
    EXPECT_EQ(label.size(), QSize(65, 17));
    label.SetCaption("a & <b>bold</b>");
    EXPECT_EQ(label.Caption(), "a & <b>bold</b>");
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.size(), label.sizeHint());
    label.SetAutoSize(false);
    label.resize(10, 10);
    label.SetCaption("longer text that would not fit");
    EXPECT_EQ(label.size(), QSize(10, 10));
}

TEST(Label, PopupMenuItemsClickThroughQtActions) {
    TPopupMenu menu(nullptr);
    auto* first = new TMenuItem(&menu);
    auto* second = new TMenuItem(&menu);
    first->SetCaption("First");
    second->SetCaption("Second");
    menu.Add(first);
    menu.Add(second);
    std::vector<std::string> clicked;
    first->OnClick = [&](platform::TObject* s) { clicked.push_back(s == first ? "first" : "?"); };
    second->OnClick = [&](platform::TObject*) { clicked.push_back("second"); };
    QMenu* q = menu.Menu();
    ASSERT_EQ(q->actions().size(), 2);
    EXPECT_EQ(q->actions()[1]->text(), "Second");
    q->actions()[1]->trigger();
    q->actions()[0]->trigger();
    EXPECT_EQ(clicked, (std::vector<std::string>{"second", "first"}));

    delete first;  // an item freed by itself leaves the menu
    ASSERT_EQ(menu.Count(), 1);
    EXPECT_EQ(menu.Items(0), second);
}

TEST(Cursors, NumberedRegistry) {
    EXPECT_EQ(ScreenCursor(platform::crDefault).shape(), Qt::ArrowCursor);
    EXPECT_EQ(ScreenCursor(crHandPoint).shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(ScreenCursorRegistered(42));
    EXPECT_EQ(ScreenCursor(42).shape(), Qt::ArrowCursor);
    SetScreenCursor(42, QCursor(Qt::CrossCursor));
    SetScreenCursor(42, QCursor(Qt::IBeamCursor));  // replaces
    EXPECT_TRUE(ScreenCursorRegistered(42));
    EXPECT_EQ(ScreenCursor(42).shape(), Qt::IBeamCursor);

    TLabel label;
    label.SetCursor(42);
    EXPECT_EQ(label.Cursor(), 42);
    EXPECT_EQ(label.cursor().shape(), Qt::IBeamCursor);
}

TEST(Desktop, ClipboardHoldsPlainText) {
    SetClipboardText("one & two");
    EXPECT_EQ(ClipboardText(), "one & two");
    SetClipboardText("");
    EXPECT_EQ(ClipboardText(), "");
}

TEST(Desktop, ShellOpenHandsTheTargetToTheDesktop) {
    UrlCatcher catcher({"glariontest", "http"});
    EXPECT_TRUE(ShellOpen("glariontest:page"));
    EXPECT_TRUE(ShellOpen("  glariontest:spaced  "));
    EXPECT_TRUE(ShellOpen("www.glarion.example"));
    EXPECT_EQ(catcher.Opened, (QStringList{"glariontest:page", "glariontest:spaced", "http://www.glarion.example"}));
}

}  // namespace
