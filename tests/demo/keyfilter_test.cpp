// The key filters of Edit1 and Edit2: which typed characters reach the field.
#include <QKeyEvent>

#include "fixture.h"

namespace demotest {
namespace {

// Sends one key press to Edit1 or Edit2 and checks the text that results. Before is put in with
// setText, which does not pass through the key handling, so a row can start from text that could
// not be typed. The press carries both a key code and a character, because the expected result may
// depend on either.
struct TKeyCase {
    const char* Name;
    const char* Edit;
    const char* Before;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    const char* Typed;  // the character the key produces
    bool SelectAll;
    const char* After;
};

void PrintTo(const TKeyCase& C, std::ostream* Os) { *Os << C.Name; }

class KeyFilters : public DemoTest, public testing::WithParamInterface<TKeyCase> {};

TEST_P(KeyFilters, LetThroughOnlyWhatTheFieldAccepts) {
    const TKeyCase& c = GetParam();
    QLineEdit* edit = Find<QLineEdit>(c.Edit);
    // setText also drops the selection and puts the cursor at the end, which is why accepted
    // characters append.
    edit->setText(QString::fromLatin1(c.Before));
    if (c.SelectAll) edit->selectAll();
    QKeyEvent press(QEvent::KeyPress, c.Key, c.Modifiers, QString::fromLatin1(c.Typed));
    // Delivered before the call returns, so the text can be read at once.
    QApplication::sendEvent(edit, &press);
    EXPECT_EQ(edit->text().toStdString(), c.After);
    EXPECT_TRUE(Errors.empty());
}

const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

// Text that is no valid number locks its field: in Edit1 1.. swallows digits, Backspace and
// Ctrl+X, and only Delete gets through. Edit2 accepts a first full stop, but 1. is no integer, so
// the next digit is swallowed. In Edit1 1. still counts as valid and Backspace works. Ctrl+X
// arrives as the control character 0x18.
const TKeyCase kKeys[] = {
    {"DigitAppends", "Edit1", "1", Qt::Key_5, kNone, "5", false, "15"},
    {"FullStopAppends", "Edit1", "1", Qt::Key_Period, kNone, ".", false, "1."},
    {"MinusSwallowed", "Edit1", "1", Qt::Key_Minus, kNone, "-", false, "1"},
    {"MinusSwallowedWhenEmpty", "Edit1", "", Qt::Key_Minus, kNone, "-", false, ""},
    {"LetterSwallowed", "Edit1", "1", Qt::Key_E, kNone, "e", false, "1"},
    {"SpaceSwallowed", "Edit2", "1", Qt::Key_Space, kNone, " ", false, "1"},
    {"BlankTextAcceptsDigit", "Edit1", "  ", Qt::Key_7, kNone, "7", false, "  7"},
    {"BackspaceDeletes", "Edit1", "1.", Qt::Key_Backspace, kNone, "\b", false, "1"},
    {"CtrlXCuts", "Edit1", "12", Qt::Key_X, kCtrl, "\x18", true, ""},
    {"InvalidTextSwallowsDigit", "Edit1", "1..", Qt::Key_5, kNone, "5", false, "1.."},
    {"InvalidTextSwallowsBackspace", "Edit1", "1..", Qt::Key_Backspace, kNone, "\b", false, "1.."},
    {"InvalidTextSwallowsCtrlX", "Edit1", "1..", Qt::Key_X, kCtrl, "\x18", true, "1.."},
    // Delete types no character, though X11 gives it the text DEL.
    {"DeleteRepairsInvalidText", "Edit1", "1..", Qt::Key_Delete, kNone, "\x7f", true, ""},
    {"DeleteRepairsInvalidMask", "Edit2", "1.", Qt::Key_Delete, kNone, "\x7f", true, ""},
    {"MaskTakesFirstFullStop", "Edit2", "1", Qt::Key_Period, kNone, ".", false, "1."},
    {"MaskWithFullStopSwallows", "Edit2", "1.", Qt::Key_3, kNone, "3", false, "1."},
    {"MaskBackspaceDeletes", "Edit2", "12", Qt::Key_Backspace, kNone, "\b", false, "1"},
};
INSTANTIATE_TEST_SUITE_P(Typing, KeyFilters, testing::ValuesIn(kKeys),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace demotest
