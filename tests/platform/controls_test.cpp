#include <glarion/platform/controls.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace platform;

namespace {

TRect BoundsOf(const TControl& C) { return Rect(C.Left(), C.Top(), C.Left() + C.Width(), C.Top() + C.Height()); }

struct Placed {
    TAlign Align;
    TRect Before;
    TRect After;
};

// Each row: controls in list order, laid out in a 100 x 80 client area at
// (2, 3).
TEST(AlignControls, FillsTheClientAreaEdgeByEdge) {
    const TRect client = Rect(2, 3, 102, 83);
    const std::vector<std::vector<Placed>> cases = {
        // Top keeps its height, takes the width; client takes the rest.
        {{alTop, Rect(50, 50, 60, 70), Rect(2, 3, 102, 23)}, {alClient, Rect(0, 0, 5, 5), Rect(2, 23, 102, 83)}},
        // Two tops stack in order of their Top, not of the list.
        {{alTop, Rect(0, 40, 10, 50), Rect(2, 13, 102, 23)}, {alTop, Rect(0, 10, 10, 20), Rect(2, 3, 102, 13)}},
        // Bottom, then left and right share the height that is left.
        {{alRight, Rect(0, 0, 7, 5), Rect(95, 3, 102, 73)},
         {alBottom, Rect(0, 0, 5, 10), Rect(2, 73, 102, 83)},
         {alLeft, Rect(0, 0, 9, 5), Rect(2, 3, 11, 73)},
         {alClient, Rect(0, 0, 1, 1), Rect(11, 3, 95, 73)}},
        // alNone is left where it is.
        {{alNone, Rect(5, 6, 15, 16), Rect(5, 6, 15, 16)}, {alClient, Rect(0, 0, 1, 1), Rect(2, 3, 102, 83)}},
        // Edges taller than the client area overlap and leave the client
        // control empty.
        {{alTop, Rect(0, 0, 1, 60), Rect(2, 3, 102, 63)},
         {alBottom, Rect(0, 0, 1, 30), Rect(2, 53, 102, 83)},
         {alClient, Rect(0, 0, 1, 1), Rect(2, 63, 102, 63)}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::unique_ptr<TControl>> owned;
        std::vector<TControl*> controls;
        for (const auto& p : cases[i]) {
            owned.push_back(std::make_unique<TControl>(nullptr));
            owned.back()->SetBounds(p.Before.Left, p.Before.Top, p.Before.Width(), p.Before.Height());
            owned.back()->SetAlign(p.Align);
            controls.push_back(owned.back().get());
        }
        AlignControls(controls, client);
        for (size_t k = 0; k < controls.size(); ++k) EXPECT_EQ(BoundsOf(*controls[k]), cases[i][k].After) << i << "/" << k;
    }
}

TEST(AlignControls, HiddenControlsTakeNoRoom) {
    TControl top(nullptr), client(nullptr);
    top.SetBounds(0, 0, 10, 20);
    top.SetAlign(alTop);
    top.SetVisible(false);
    client.SetAlign(alClient);
    AlignControls({&top, &client}, Rect(0, 0, 50, 50));
    EXPECT_EQ(BoundsOf(top), Rect(0, 0, 10, 20));
    EXPECT_EQ(BoundsOf(client), Rect(0, 0, 50, 50));
}

TEST(ControlProperties, InheritedDefaultsAndHintOwnership) {
    TControl c(nullptr);
    EXPECT_EQ(c.Align(), alNone);
    EXPECT_EQ(c.DragCursor(), crDrag);
    EXPECT_EQ(c.DragCursor(), -12);
    EXPECT_EQ(c.DragMode(), dmManual);
    EXPECT_TRUE(c.ParentShowHint());
    EXPECT_EQ(c.PopupMenu(), nullptr);
    // Giving the control a ShowHint of its own ends taking the parent's.
    c.SetShowHint(false);
    EXPECT_FALSE(c.ParentShowHint());
    c.SetParentShowHint(true);
    EXPECT_TRUE(c.ParentShowHint());
}

TEST(ControlDragging, OnlyAControlWithOnDragOverAccepts) {
    TControl target(nullptr), source(nullptr);
    bool accept = true;
    target.DragOver(&source, 1, 2, dsDragEnter, accept);
    EXPECT_FALSE(accept);

    std::vector<int> seen;
    target.OnDragOver = [&](TObject* Sender, TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
        EXPECT_EQ(Sender, &target);
        EXPECT_EQ(Source, &source);
        EXPECT_TRUE(Accept);
        seen = {X, Y, State};
        Accept = X < 5;  // the handler decides
    };
    target.DragOver(&source, 3, 4, dsDragMove, accept);
    EXPECT_TRUE(accept);
    EXPECT_EQ(seen, (std::vector<int>{3, 4, dsDragMove}));
    target.DragOver(&source, 7, 4, dsDragMove, accept);
    EXPECT_FALSE(accept);
}

}  // namespace
