// The image commands: each changes the pictures exactly as the component's
// operation does on copies of the stored pictures, behind the wait window.
#include "fixture.h"

namespace demotest {
namespace {

using glarion::TGlarion;

struct TCommandCase {
    const char* Name;
    const char* Button;
    const char* Edit1;  // nullptr: left as it is
    const char* Edit2;
    std::function<void(TGlarion&)> Expected;
    bool RightToo;  // false: only the left picture changes, and no wait window
};

void PrintTo(const TCommandCase& C, std::ostream* Os) { *Os << C.Name; }

class Commands : public DemoTest, public testing::WithParamInterface<TCommandCase> {};

TEST_P(Commands, ChangeThePicturesAsTheOperationDoes) {
    const TCommandCase& c = GetParam();
    if (c.Edit1) SetEdit("Edit1", c.Edit1);
    if (c.Edit2) SetEdit("Edit2", c.Edit2);
    TReference one(":/picture1.bmp"), two(":/picture2.bmp");
    c.Expected(one.Control);
    if (c.RightToo) c.Expected(two.Control);

    // Whether the wait window is up when each picture is repainted.
    std::vector<bool> waitShown;
    for (demo::TGlarionHost* host : {Main->Glarion1, Main->Glarion2})
        QObject::connect(host, &demo::TGlarionHost::invalidated, [&] { waitShown.push_back(demo::WaitForm->isVisible()); });
    Click(c.Button);

    EXPECT_TRUE(Errors.empty()) << Errors.front();
    EXPECT_EQ(PictureOf(Left()), PictureOf(one.Control));
    EXPECT_EQ(PictureOf(Right()), PictureOf(two.Control));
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
INSTANTIATE_TEST_SUITE_P(PointOperations, Commands, testing::ValuesIn(kPointCommands),
                         [](const auto& Info) { return std::string(Info.param.Name); });

using CommandSeries = DemoTest;

TEST_F(CommandSeries, ResultsPileUpUntilReloadRestoresBothPictures) {
    TReference one(":/picture1.bmp"), two(":/picture2.bmp");
    const auto first = PictureOf(one.Control), second = PictureOf(two.Control);
    Click("Button3");
    Click("Button3");
    one.Control.Add(10);
    EXPECT_EQ(PictureOf(Left()), PictureOf(one.Control));
    Click("Button4");
    one.Control.Add(-5);
    EXPECT_EQ(PictureOf(Left()), PictureOf(one.Control));
    Click("Button23");
    EXPECT_NE(PictureOf(Right()), second);

    Click("Button1");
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
    const auto left = PictureOf(Left()), right = PictureOf(Right());
    Click(c.Button);
    EXPECT_EQ(Errors, std::vector<std::string>{c.Message});
    EXPECT_EQ(PictureOf(Left()), left);
    EXPECT_EQ(PictureOf(Right()), right);
    EXPECT_TRUE(demo::WaitForm->isVisible());
    EXPECT_FALSE(Left().DirectAccess());
    // The next command that succeeds hides it again.
    Click("Button2");
    EXPECT_FALSE(demo::WaitForm->isVisible());
}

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
