// The colour-space page: arrow clicks step one component, and the other
// spaces follow through RGB.
#include <QToolButton>

#include "fixture.h"
#include "updown.h"

namespace demotest {
namespace {

// Plays arrow clicks on the colour-space page's up-downs and compares its edit texts with a table.
// Press performs a row's steps in order, and the test body reads the edits once the last click is
// done. The fixture makes the forms anew for a test, so a row starts from the start-up values and
// cannot lean on an earlier row. Rows that need white put kWhite before their own steps with Then.
struct TStep {
    const char* UpDown;
    demo::TUDBtnType Arrow;
    int Clicks;
};

struct TPanelCase {
    const char* Name;
    std::vector<TStep> Steps;
    // Edits left out of this list are not checked, and the texts must match to the last digit.
    std::vector<std::pair<const char*, const char*>> Expected;  // edit, text
};

void PrintTo(const TPanelCase& C, std::ostream* Os) { *Os << C.Name; }

class ColourPanel : public DemoTest, public testing::WithParamInterface<TPanelCase> {
protected:
    void Press(const TStep& S) {
        auto* upDown = Find<demo::TUpDown>(S.UpDown);
        QToolButton* arrow = S.Arrow == demo::btNext ? upDown->UpButton() : upDown->DownButton();
        // click() runs directly connected slots before it returns, so the edits can be read
        // straight after the loop.
        for (int i = 0; i < S.Clicks; ++i) arrow->click();
    }
};

TEST_P(ColourPanel, StepsAComponentAndRewritesTheOtherSpaces) {
    for (const TStep& s : GetParam().Steps) Press(s);
    for (const auto& [edit, text] : GetParam().Expected)
        EXPECT_EQ(Find<QLineEdit>(edit)->text().toStdString(), text) << edit;
    EXPECT_TRUE(Errors.empty());
}

const auto N = demo::btNext;
const auto P = demo::btPrev;

// All thirteen edits for black: K reads 255 and the other twelve read 0.
const std::vector<std::pair<const char*, const char*>> kStart{
    {"RGBREdit", "0"},  {"RGBGEdit", "0"},  {"RGBBEdit", "0"},  {"HSLHEdit", "0"},  {"HSLSEdit", "0"},
    {"HSLLEdit", "0"},  {"HSVHEdit", "0"},  {"HSVSEdit", "0"},  {"HSVVEdit", "0"},  {"CMYKCEdit", "0"},
    {"CMYKMEdit", "0"}, {"CMYKYEdit", "0"}, {"CMYKKEdit", "255"},
};
const std::vector<TStep> kWhite{{"UpDown1", N, 255}, {"UpDown2", N, 255}, {"UpDown3", N, 255}};

// First is a copy, so appending leaves kWhite unchanged for the other rows that use it.
std::vector<TStep> Then(std::vector<TStep> First, const std::vector<TStep>& More) {
    First.insert(First.end(), More.begin(), More.end());
    return First;
}

// The HSL lightness expected is half of the largest plus the smallest channel, over 256: red 1
// gives 0.5 / 256 = 0.001953125, white 255 / 256 = 0.99609375. A step of 0.01 up from white is
// held at 1; a step back gives 0.99, and 0.99 * 255 = 252.45 reads 252. Two clicks down and one up
// on red then go 252, 250, 251. In the CMYK row green is 255 - 200 = 55, while red would be 255 -
// 300 and reads 0.
const TPanelCase kPanelCases[] = {
    {"StartUp", {}, kStart},
    {"LowerArrowsAtMinDoNothing",
     {{"UpDown1", P, 1}, {"UpDown2", P, 1}, {"UpDown3", P, 1}, {"UpDown4", P, 1}, {"UpDown5", P, 1}, {"UpDown6", P, 1},
      {"UpDown7", P, 1}, {"UpDown8", P, 1}, {"UpDown9", P, 1}, {"UpDown10", P, 1}, {"UpDown11", P, 1},
      {"UpDown12", P, 1}, {"UpDown13", P, 1}},
     kStart},
    {"RedOnce",
     {{"UpDown1", N, 1}},
     {{"RGBREdit", "1"}, {"RGBGEdit", "0"}, {"RGBBEdit", "0"}, {"HSLHEdit", "0"}, {"HSLSEdit", "1"},
      {"HSLLEdit", "0.001953125"}, {"HSVHEdit", "0"}, {"HSVSEdit", "1"}, {"HSVVEdit", "0.00392156862745098"},
      {"CMYKCEdit", "0"}, {"CMYKMEdit", "1"}, {"CMYKYEdit", "1"}, {"CMYKKEdit", "254"}}},
    {"White", kWhite, {{"HSLHEdit", "0"}, {"HSLSEdit", "0"}, {"HSLLEdit", "0.99609375"}, {"CMYKKEdit", "0"}}},
    {"WhiteLightnessUpClampsAtOne",
     Then(kWhite, {{"UpDown6", N, 1}}),
     {{"HSLLEdit", "1"}, {"RGBREdit", "255"}, {"RGBGEdit", "255"}, {"RGBBEdit", "255"}}},
    {"LightnessOfOneSteppedUpStaysOne", Then(kWhite, {{"UpDown6", N, 2}}), {{"HSLLEdit", "1"}}},
    {"WhiteLightnessUpThenDown",
     Then(kWhite, {{"UpDown6", N, 1}, {"UpDown6", P, 1}}),
     {{"HSLLEdit", "0.99"}, {"RGBREdit", "252"}, {"RGBGEdit", "252"}, {"RGBBEdit", "252"}}},
    // Red's up-down sits at Max: its upper arrow stays dead although the
    // edit now reads 252, until one lower-arrow click.
    {"UpDownAtMaxIgnoresUpperArrow",
     Then(kWhite, {{"UpDown6", N, 1}, {"UpDown6", P, 1}, {"UpDown1", N, 1}}),
     {{"RGBREdit", "252"}}},
    {"OneLowerArrowReenablesIt",
     Then(kWhite, {{"UpDown6", N, 1}, {"UpDown6", P, 1}, {"UpDown1", P, 2}, {"UpDown1", N, 1}}),
     {{"RGBREdit", "251"}}},
    {"Pink",
     {{"UpDown1", N, 255}, {"UpDown2", N, 128}, {"UpDown3", N, 128}},
     {{"HSLHEdit", "0"}, {"HSLSEdit", "0.984496124031008"}, {"HSLLEdit", "0.748046875"}, {"HSVHEdit", "0"},
      {"HSVSEdit", "0.498039215686275"}, {"HSVVEdit", "1"}}},
    // K starts at 255 with its up-down at 0: 55 dead-value clicks up make
    // room for 55 steps down.
    {"CmykKeepsItsOwnEdits",
     {{"UpDown13", N, 55}, {"UpDown13", P, 55}, {"UpDown10", N, 100}},
     {{"CMYKCEdit", "100"}, {"CMYKMEdit", "0"}, {"CMYKYEdit", "0"}, {"CMYKKEdit", "200"}, {"RGBREdit", "0"},
      {"RGBGEdit", "55"}, {"RGBBEdit", "55"}}},
    {"HslHueStopsAtPosition359", {{"UpDown4", N, 400}}, {{"HSLHEdit", "359"}}},
    {"HslHueStepsDownFromThere", {{"UpDown4", N, 400}, {"UpDown4", P, 1}}, {{"HSLHEdit", "358"}}},
    {"HsvHueStopsAtPosition359", {{"UpDown7", N, 360}}, {{"HSVHEdit", "359"}}},
    {"HsvValueStepsByHundredths",
     {{"UpDown8", N, 1}, {"UpDown9", N, 50}},
     {{"HSVSEdit", "0.01"}, {"HSVVEdit", "0.5"}, {"HSVHEdit", "0"}}},
    // The step is held in extended precision and the sum stored as a
    // double: 0.01 stepped down leaves the difference of the two.
    {"HundredthSteppedDownLeavesARemainder",
     {{"UpDown8", N, 1}, {"UpDown8", P, 1}},
     {{"HSVSEdit", "2.08370105024558E-19"}}},
};
// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Examples, ColourPanel, testing::ValuesIn(kPanelCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace demotest
