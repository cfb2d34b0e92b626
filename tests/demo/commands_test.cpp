// The image commands: each changes the pictures exactly as the component's
// operation does on copies of the stored pictures, behind the wait window.
#include "fixture.h"

namespace demotest {
namespace {

using glarion::TGlarion;

// Presses the demonstration's command buttons and compares both pictures, byte for byte, with
// references on which the same operation was called directly. A table row fills the edits, adjusts
// page settings, names the button and carries the reference operation. Two tables feed the one
// Commands test body. A separate series checks that results add up across commands until a reload,
// and the Failures table checks that refused edit texts raise one message and leave the pictures
// as they were.
struct TCommandCase {
    const char* Name;
    const char* Button;
    const char* Edit1;  // nullptr: left as it is
    const char* Edit2;
    std::function<void(TGlarion&)> Expected;
    bool RightToo;  // false: only the left picture changes, and no wait window
    std::function<void(demo::TMainForm&)> Setup = {};  // page settings
};

// GoogleTest finds this overload through the namespace of its argument and prints the name when a
// row fails, so it has to stay in the same namespace as the struct.
void PrintTo(const TCommandCase& C, std::ostream* Os) { *Os << C.Name; }

class Commands : public DemoTest, public testing::WithParamInterface<TCommandCase> {};

TEST_P(Commands, ChangeThePicturesAsTheOperationDoes) {
    const TCommandCase& c = GetParam();
    // A null pointer leaves the text the window started with, which is 1 in both edits; rows
    // without a text rely on that.
    if (c.Edit1) SetEdit("Edit1", c.Edit1);
    if (c.Edit2) SetEdit("Edit2", c.Edit2);
    if (c.Setup) c.Setup(*Main);
    TReference one(":/picture1.bmp"), two(":/picture2.bmp");
    c.Expected(one.Control);
    // When the right picture is not meant to change, its reference stays as loaded, so the
    // comparison below proves that the command left it alone.
    if (c.RightToo) c.Expected(two.Control);

    // Whether the wait window is up when each picture is repainted.
    std::vector<bool> waitShown;
    // Connected after the edits and page settings are in place, so that only repaints caused by
    // the click are recorded.
    for (GlarionView* host : {Main->Glarion1, Main->Glarion2})
        QObject::connect(host, &GlarionView::invalidated, [&] { waitShown.push_back(demo::WaitForm->isVisible()); });
    Click(c.Button);

    // The message is streamed only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(PictureOf(Left()), PictureOf(one.Control));
    EXPECT_EQ(PictureOf(Right()), PictureOf(two.Control));
    // Expects {true, true} when both pictures change and {false} when only the left one does. The
    // length counts as well: a picture repainted twice, or not at all, fails the row.
    EXPECT_EQ(waitShown, std::vector<bool>(c.RightToo ? 2 : 1, c.RightToo));
    EXPECT_FALSE(demo::WaitForm->isVisible());
}

const TCommandCase kPointCommands[] = {
    {"Negative", "Button2", nullptr, nullptr, [](TGlarion& G) { G.Invert(); }, true},
    {"Square", "Button7", nullptr, nullptr, [](TGlarion& G) { G.Square(); }, true},
    {"Brighten", "Button3", nullptr, nullptr, [](TGlarion& G) { G.Add(5); }, true},
    {"Darken", "Button4", nullptr, nullptr, [](TGlarion& G) { G.Add(-5); }, true},
    {"ContrastUp", "Button5", nullptr, nullptr, [](TGlarion& G) { G.Multiply(1.1111112f); }, true},
    {"ContrastDown", "Button6", nullptr, nullptr, [](TGlarion& G) { G.Multiply(0.9f); }, true},
    {"AddOne", "Button15", nullptr, nullptr, [](TGlarion& G) { G.Add(1); }, true},
    {"AddHalfDown", "Button15", "2.5", nullptr, [](TGlarion& G) { G.Add(2); }, true},
    {"AddHalfUp", "Button15", "3.5", nullptr, [](TGlarion& G) { G.Add(4); }, true},
    {"AddLow16Bits", "Button15", "65536", nullptr, [](TGlarion& G) { G.Add(0); }, true},
    {"AddWrapsNegative", "Button15", "65535", nullptr, [](TGlarion& G) { G.Add(-1); }, true},
    {"AddBlanksAround", "Button15", " 40 ", nullptr, [](TGlarion& G) { G.Add(40); }, true},
    {"Subtract", "Button16", "7", nullptr, [](TGlarion& G) { G.Subtract(7, false); }, true},
    {"Multiply", "Button17", "1.75", nullptr, [](TGlarion& G) { G.Multiply(1.75f); }, true},
    {"MultiplySingle", "Button17", "0.3", nullptr, [](TGlarion& G) { G.Multiply(0.3f); }, true},
    {"And", "Button20", nullptr, "240", [](TGlarion& G) { G.LogicalAnd(240); }, true},
    {"AndLow8Bits", "Button20", nullptr, "256", [](TGlarion& G) { G.LogicalAnd(0); }, true},
    {"Or", "Button21", nullptr, "15", [](TGlarion& G) { G.LogicalOr(15); }, true},
    {"Xor", "Button22", nullptr, "255", [](TGlarion& G) { G.LogicalXor(255); }, true},
    {"Not", "Button23", nullptr, nullptr, [](TGlarion& G) { G.Invert(); }, true},
    {"ShiftLeftByOne", "Button24", nullptr, "3", [](TGlarion& G) { G.ShiftLeft(1); }, true},
    {"ShiftRightByOne", "Button25", "4", nullptr, [](TGlarion& G) { G.ShiftRight(1); }, true},
};
// This table and the effects table run the same test body; the differing first argument keeps
// their test names apart.
INSTANTIATE_TEST_SUITE_P(PointOperations, Commands, testing::ValuesIn(kPointCommands),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Blend composes the stored right picture into the left one.
std::function<void(TGlarion&)> BlendExpected(glarion::TAlphaBlendOp Op, float Alpha, float BitmapAlpha) {
    // Captures by value, because the returned function is called long after the arguments of
    // BlendExpected are gone.
    return [=](TGlarion& G) {
        // Loaded when the function runs rather than when the table is built, since the table is
        // set up before main creates the application. It must also outlive the blend, which reads
        // its bitmap through a pointer.
        TReference two(":/picture2.bmp");
        G.AlphaBlend(two.Control.Bitmap(), Op, Alpha, BitmapAlpha, false);
    };
}

// Rows without a setup run with the page's start-up settings: the first blend item at 50 percent,
// zoom order 2 and the top direction on both pads.
const TCommandCase kEffectCommands[] = {
    {"BlendDefaults", "Button26", nullptr, nullptr, BlendExpected(glarion::aoOver, 0.5f, 1.0f), false},
    {"BlendOutAt37", "Button26", nullptr, nullptr, BlendExpected(glarion::aoOut, 0.37f, 0.5f), false,
     [](demo::TMainForm& F) {
         F.RadioGroup1->setItemIndex(2);
         // The track bar counts percent, so 37 must arrive as an alpha of 0.37.
         F.TrackBar1->setValue(37);
     }},
    {"BlendPlusAt100", "Button26", nullptr, nullptr, BlendExpected(glarion::aoPlus, 1.0f, 1.0f), false,
     [](demo::TMainForm& F) {
         F.RadioGroup1->setItemIndex(5);
         F.TrackBar1->setValue(100);
     }},
    {"Erode", "Button11", nullptr, nullptr, [](TGlarion& G) { G.Erode(1); }, true},
    {"Dilate", "Button12", nullptr, nullptr, [](TGlarion& G) { G.Dilate(1); }, true},
    {"Open", "Button13", nullptr, nullptr, [](TGlarion& G) { G.Opening(1); }, true},
    {"Close", "Button14", nullptr, nullptr, [](TGlarion& G) { G.Closing(1); }, true},
    {"FlipHorizontal", "Button8", nullptr, nullptr, [](TGlarion& G) { G.Flip(glarion::fmHorizontal); }, true},
    {"FlipVertical", "Button9", nullptr, nullptr, [](TGlarion& G) { G.Flip(glarion::fmVertical); }, true},
    {"FlipBothways", "Button10", nullptr, nullptr, [](TGlarion& G) { G.Flip(glarion::fmBoth); }, true},
    {"EmbossTop", "Button27", nullptr, nullptr, [](TGlarion& G) { G.Emboss(glarion::dirTop); }, true},
    // The Filters pad decides; the Gradient pad's choice does not matter.
    {"EmbossBottomLeft", "Button27", nullptr, nullptr, [](TGlarion& G) { G.Emboss(glarion::dirBottomLeft); }, true,
     [](demo::TMainForm& F) {
         // Clockwise from the top the Filters pad runs 1, 5, 3, 6, 2, 7, 4, 8, which makes
         // RadioButton7 the sixth direction, bottom left.
         F.RadioButton7->setChecked(true);
         F.RadioButton10->setChecked(true);
     }},
    {"MotionBlurRight", "Button28", nullptr, nullptr, [](TGlarion& G) { G.MotionBlur(glarion::dirRight, 1); }, true,
     [](demo::TMainForm& F) { F.RadioButton3->setChecked(true); }},
    {"Mosaic", "Button29", nullptr, nullptr, [](TGlarion& G) { G.Mosaic(1); }, true},
    {"Blur", "Button30", nullptr, nullptr, [](TGlarion& G) { G.Blur(); }, true},
    {"Median", "Button31", nullptr, nullptr, [](TGlarion& G) { G.Median(); }, true},
    {"Smooth", "Button32", nullptr, nullptr, [](TGlarion& G) { G.Smooth(true); }, true},
    {"Sobel", "Button33", nullptr, nullptr, [](TGlarion& G) { G.Sobel(true); }, true},
    {"Isotropic", "Button34", nullptr, nullptr, [](TGlarion& G) { G.Isotropic(true); }, true},
    {"CompassTop", "Button35", nullptr, nullptr, [](TGlarion& G) { G.Compass(glarion::dirTop); }, true},
    {"CompassBottomRight", "Button35", nullptr, nullptr, [](TGlarion& G) { G.Compass(glarion::dirBottomRight); },
     true,
     [](demo::TMainForm& F) {
         // The reverse of the emboss row: here the Gradient pad decides, and RadioButton2 on the
         // Filters pad is set to show that it has no effect.
         F.RadioButton14->setChecked(true);
         F.RadioButton2->setChecked(true);
     }},
    {"ZoomInOrder2", "Button36", nullptr, nullptr, [](TGlarion& G) { G.ZoomIn(2); }, true},
    {"ZoomInOrder3", "Button36", nullptr, nullptr, [](TGlarion& G) { G.ZoomIn(3); }, true,
     [](demo::TMainForm& F) { F.TrackBar2->setValue(3); }},
    {"ZoomOutOrder2", "Button37", nullptr, nullptr, [](TGlarion& G) { G.ZoomOut(2); }, true},
    {"ZoomOutOrder4", "Button37", nullptr, nullptr, [](TGlarion& G) { G.ZoomOut(4); }, true,
     [](demo::TMainForm& F) { F.TrackBar2->setValue(4); }},
};
INSTANTIATE_TEST_SUITE_P(Effects, Commands, testing::ValuesIn(kEffectCommands),
                         [](const auto& Info) { return std::string(Info.param.Name); });

using CommandSeries = DemoTest;

TEST_F(CommandSeries, ResultsPileUpUntilReloadRestoresBothPictures) {
    TReference one(":/picture1.bmp"), two(":/picture2.bmp");
    const auto first = PictureOf(one.Control), second = PictureOf(two.Control);
    Click("Button3");
    Click("Button3");
    // One Add(10) stands for two clicks of 5, because clamping at 255 ends alike: 252 becomes 255
    // either way.
    one.Control.Add(10);
    EXPECT_EQ(PictureOf(Left()), PictureOf(one.Control));
    Click("Button4");
    // The reference has to repeat this step and cannot fold it into a net Add(5): 253 is clamped
    // to 255 and then drops to 250, whereas Add(5) alone would leave 255.
    one.Control.Add(-5);
    EXPECT_EQ(PictureOf(Left()), PictureOf(one.Control));
    Click("Button23");
    // Shows that the right picture really differs from the stored one, as the check after the
    // reload would otherwise prove nothing.
    EXPECT_NE(PictureOf(Right()), second);

    // Zoom changes the size; a blend adds to the left picture.
    Click("Button36");
    Click("Button26");
    // The stored width of 240 doubled by zoom order 2; the blend keeps the size.
    EXPECT_EQ(Left().Bitmap()->Width(), 480);

    Click("Button1");
    // PictureOf puts the size in front of the pixels, so this also proves that the zoom was
    // undone.
    EXPECT_EQ(PictureOf(Left()), first);
    EXPECT_EQ(PictureOf(Right()), second);
    EXPECT_FALSE(demo::WaitForm->isVisible());
    EXPECT_TRUE(Errors.empty());
}

struct TFailureCase {
    const char* Name;
    const char* Button;
    const char* Edit;
    const char* Text;
    const char* Message;
};

void PrintTo(const TFailureCase& C, std::ostream* Os) { *Os << C.Name; }

class Failures : public DemoTest, public testing::WithParamInterface<TFailureCase> {};

// A refused argument is reported under the application's title before any
// picture changes, and the wait window stays up.
TEST_P(Failures, ReportTheMessageAndLeaveBothPicturesAlone) {
    const TFailureCase& c = GetParam();
    SetEdit(c.Edit, c.Text);
    // Taken before the click, so that any change made ahead of the refusal would show.
    const auto left = PictureOf(Left()), right = PictureOf(Right());
    Click(c.Button);
    // Compares the whole list, so a second message would fail the row too.
    EXPECT_EQ(Errors, std::vector<std::string>{c.Message});
    EXPECT_EQ(PictureOf(Left()), left);
    EXPECT_EQ(PictureOf(Right()), right);
    EXPECT_TRUE(demo::WaitForm->isVisible());
    EXPECT_FALSE(Left().DirectAccess());
    // The next command that succeeds hides it again.
    Click("Button2");
    // Button2 needs no number, so the refused text still in the edit does not stop it.
    EXPECT_FALSE(demo::WaitForm->isVisible());
}

// Edit1 is read as a floating point number and Edit2 as an integer, hence 1.5 is refused only in
// Edit2. 3000000000 is a valid number but lies above 2147483647, so it fails later, in the
// conversion to an integer, and brings a different message.
const TFailureCase kFailures[] = {
    {"AddTwoStops", "Button15", "Edit1", "1..", "'1..' is not a valid floating point value"},
    {"SubtractEmpty", "Button16", "Edit1", "", "'' is not a valid floating point value"},
    {"MultiplyLetters", "Button17", "Edit1", "x", "'x' is not a valid floating point value"},
    {"AddTooLarge", "Button15", "Edit1", "3000000000", "Invalid floating point operation."},
    {"AndFraction", "Button20", "Edit2", "1.5", "'1.5' is not a valid integer value"},
    {"OrEmpty", "Button21", "Edit2", "", "'' is not a valid integer value"},
    {"XorTooLarge", "Button22", "Edit2", "99999999999", "'99999999999' is not a valid integer value"},
};
INSTANTIATE_TEST_SUITE_P(RefusedArguments, Failures, testing::ValuesIn(kFailures),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace demotest
