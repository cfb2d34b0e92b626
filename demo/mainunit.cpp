/*
 * Drives the demonstration's main window, where buttons apply image operations to two pictures and
 * linked edits show one colour as RGB, HSL, HSV and CMYK. ConnectHandlers ties the widgets to
 * their handlers, and most picture commands pass through RunOnBoth, which shows the wait window
 * around the two calls. FormCreate keeps copies of both starting bitmaps for Button1Click to put
 * back. On the colour page an up-down steps the edit stored in its Tag, and then the change
 * handler of that colour space rewrites the other three. WaitForm, AboutForm and ShowBitmapForm
 * must exist before the commands that use them run.
 */
#include "mainunit.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "abtunit.h"
#include "application.h"
#include <glarion/platform/sysutils.h>
#include "showbmp.h"
#include "waitunit.h"
#include "windowframe.h"

namespace demo {

using glarion::TDirection;
using glarion::TGlarion;
using platform::FloatToStr;
using platform::IntToStr;
using platform::StrToFloat;
using platform::StrToInt;

// Set in the last step of the constructor, so code that runs during construction, such as
// FormCreate, cannot rely on it yet.
TMainForm* MainForm = nullptr;

namespace {

std::string TextOf(const QLineEdit* Edit) { return Edit->text().toStdString(); }
// Long texts show their beginning, as a fresh edit does.
void SetTextOf(QLineEdit* Edit, const std::string& Text) {
    Edit->setText(QString::fromStdString(Text));
    Edit->setCursorPosition(0);
}

// Nearest 32-bit integer, halves to the even neighbour; a value that does not
// fit (or is not a number) is an invalid floating-point operation.
int32_t RoundToInt32(double Value) {
    // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
    const double r = std::nearbyint(Value);
    // The range test is negated as a whole because a NaN fails both comparisons and so ends up in
    // the throw as well. The cast below would be undefined for such values.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw platform::EInvalidOp();
    return static_cast<int32_t>(r);
}

// The characters both edit fields accept: digits, the full stop, and the
// control characters NUL, Ctrl+C, Backspace, Ctrl+V and Ctrl+X.
bool Acceptable(char Key) {
    // The minus sign is not among them. Ctrl+V has to pass here for the edit to see the paste
    // command; the pasted text itself does not come through this test.
    return (Key >= '0' && Key <= '9') || Key == '.' || Key == 0 || Key == 3 || Key == 8 || Key == 22 || Key == 24;
}

// The edit an up-down steps, kept in its Tag.
QLineEdit* TaggedEdit(QObject* Sender) { return reinterpret_cast<QLineEdit*>(static_cast<TUpDown*>(Sender)->Tag()); }

// Keeps the low eight bits, so 256 would read as 0; StepInteger holds the stepped edits within
// 0..255. Text that is not an integer makes StrToInt raise EConvertError.
uint8_t ByteOf(const QLineEdit* Edit) { return static_cast<uint8_t>(StrToInt(TextOf(Edit))); }
double DoubleOf(const QLineEdit* Edit) { return StrToFloat(TextOf(Edit)); }

// One integer step of an up-down's edit, limited to 0..255.
void StepInteger(QLineEdit* Edit, TUDBtnType Button) {
    // Raises before anything is written if the text is not an integer, which leaves the edit as it
    // was.
    int32_t v = StrToInt(TextOf(Edit));
    if (Button == btNext) {
        v += 1;
        if (v > 255) v = 255;
    } else {
        v -= 1;
        if (v < 0) v = 0;
    }
    SetTextOf(Edit, IntToStr(v));
}

// One float step, limited to 0..Upper. The step is held in extended
// precision and the result stored as a double before the limit test.
void StepFloat(QLineEdit* Edit, TUDBtnType Button, long double Step, double Upper) {
    double v = DoubleOf(Edit);
    if (Button == btNext) {
        // With an Upper of 360, a step of 1 from 359.5 gives 360.5, which the next line cuts to
        // 360. Downwards, 0.005 less 0.01 is negative and becomes 0.
        v = static_cast<double>(v + Step);
        if (v > Upper) v = Upper;
    } else {
        v = static_cast<double>(v - Step);
        if (v < 0) v = 0;
    }
    SetTextOf(Edit, FloatToStr(v));
}

// The position of the checked button is cast straight to TDirection, so callers must list the
// buttons in the order of its enumerators.
TDirection PadDirection(const std::array<QRadioButton*, 8>& Buttons) {
    for (size_t i = 0; i < Buttons.size(); ++i)
        if (Buttons[i]->isChecked()) return static_cast<TDirection>(i);
    // Reached when no button of the pad is checked.
    return glarion::dirTop;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    // Creates every widget used below, so it has to come first.
    setupUi(this);
    // The colour panel's edits stay disabled (only the up-downs write them),
    // but their values must read well: disabled text in a dark grey (over
    // 6 : 1 against the disabled field's light grey).
    for (QLineEdit* e : {RGBREdit, RGBGEdit, RGBBEdit, HSLHEdit, HSLSEdit, HSLLEdit, HSVHEdit, HSVSEdit, HSVVEdit,
                         CMYKCEdit, CMYKMEdit, CMYKYEdit, CMYKKEdit}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(88, 88, 88));
        e->setPalette(p);
    }
    FitButtonCaptions();
    // Labels the layout marks as sized to their text.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->property("AutoSize").toBool()) l->adjustSize();
    PageControl1->UpdateTabs();
    PageControl1->SetActivePage(Arithmetic);
    // Connected after setupUi, so slider values set while the layout loads do not run the change
    // handlers; the labels beside the sliders keep their layout text until a slider moves.
    ConnectHandlers();
    // The client area below the menu as the layout gives it, until a window
    // manager's frame is known (showEvent).
    resize(510, 375 + menuBar()->sizeHint().height());
    // Needs the pictures that the layout has loaded, since it copies them.
    FormCreate(this);
    MainForm = this;
}

TMainForm::~TMainForm() {
    // Clears the global only if it still refers to this window, so destroying an older window does
    // not drop a newer one.
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::FitButtonCaptions() {
    // A caption keeps clear of its button's edges: a caption that would fill
    // its button gets a narrower cut of the font, and a smaller size if that
    // is not enough.
    constexpr int kClearance = 10;  // both sides together
    for (QPushButton* b : findChildren<QPushButton*>()) {
        QFont f = b->font();
        // Captures f by reference, so each call measures the font as narrowed or shrunk so far.
        const auto fits = [&] { return QFontMetrics(f).horizontalAdvance(b->text()) <= b->width() - kClearance; };
        // Starting from the application's SemiCondensed, 87, the steps are 81 and 75. The max
        // keeps other starting values from going below Condensed.
        for (int stretch = f.stretch(); !fits() && stretch > QFont::Condensed;) {
            stretch = std::max<int>(stretch - 6, QFont::Condensed);
            f.setStretch(stretch);
        }
        // Size 9 is the floor: from 11 the loop tries 10 and 9, then stops even if the caption is
        // still too wide. A font sized in points reports a pixel size of -1 and is left alone.
        for (int size = f.pixelSize(); !fits() && size > 9;) f.setPixelSize(--size);
        // Only a changed font is set, because a font set explicitly no longer follows the
        // inherited one in full.
        if (f != b->font()) b->setFont(f);
    }
}

void TMainForm::ConnectHandlers() {
    using THandler = void (TMainForm::*)(QObject*);
    // Hands the button to the handler as its Sender. With this window as the connection's context,
    // the connection ends when the window is destroyed.
    const auto bind = [this](QAbstractButton* Button, THandler Handler) {
        connect(Button, &QAbstractButton::clicked, this, Guarded([this, Button, Handler] { (this->*Handler)(Button); }));
    };
    bind(Button1, &TMainForm::Button1Click);
    bind(Button19, &TMainForm::About1Click);
    bind(Button18, &TMainForm::Exit1Click);
    connect(About1, &QAction::triggered, this, Guarded([this] { About1Click(About1); }));
    connect(Exit1, &QAction::triggered, this, Guarded([this] { Exit1Click(Exit1); }));

    bind(Button2, &TMainForm::Button2Click);
    bind(Button7, &TMainForm::Button7Click);
    bind(Button3, &TMainForm::Button3Click);
    bind(Button4, &TMainForm::Button4Click);
    bind(Button5, &TMainForm::Button5Click);
    bind(Button6, &TMainForm::Button6Click);
    bind(Button15, &TMainForm::Button15Click);
    bind(Button16, &TMainForm::Button16Click);
    bind(Button17, &TMainForm::Button17Click);
    bind(Button20, &TMainForm::Button20Click);
    bind(Button21, &TMainForm::Button21Click);
    bind(Button22, &TMainForm::Button22Click);
    bind(Button23, &TMainForm::Button23Click);
    bind(Button24, &TMainForm::Button24Click);
    bind(Button25, &TMainForm::Button25Click);
    // The filter sees each key before the edit does, which is what lets it refuse a character.
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);

    bind(Button26, &TMainForm::Button26Click);
    connect(TrackBar1, &QSlider::valueChanged, this, Guarded([this] { TrackBar1Change(TrackBar1); }));
    bind(Button11, &TMainForm::Button11Click);
    bind(Button12, &TMainForm::Button12Click);
    bind(Button13, &TMainForm::Button13Click);
    bind(Button14, &TMainForm::Button14Click);
    bind(Button8, &TMainForm::Button8Click);
    bind(Button9, &TMainForm::Button9Click);
    bind(Button10, &TMainForm::Button10Click);
    bind(Button27, &TMainForm::Button27Click);
    bind(Button28, &TMainForm::Button28Click);
    bind(Button29, &TMainForm::Button29Click);
    bind(Button30, &TMainForm::Button30Click);
    bind(Button31, &TMainForm::Button31Click);
    bind(Button32, &TMainForm::Button32Click);
    bind(Button33, &TMainForm::Button33Click);
    bind(Button34, &TMainForm::Button34Click);
    bind(Button35, &TMainForm::Button35Click);
    bind(Button36, &TMainForm::Button36Click);
    bind(Button37, &TMainForm::Button37Click);
    connect(TrackBar2, &QSlider::valueChanged, this, Guarded([this] { TrackBar2Change(TrackBar2); }));
    // The controls' click handlers run inside the control host's own guard.
    connect(Glarion1, &GlarionView::clicked, this, [this] { Glarion1Click(Glarion1); });
    connect(Glarion2, &GlarionView::clicked, this, [this] { Glarion2Click(Glarion2); });

    using TUpDownHandler = void (TMainForm::*)(QObject*, TUDBtnType);
    // The up-down arrives as Sender, and the handler finds the edit through its Tag. One handler
    // can therefore serve all up-downs that share a colour space, a step and a limit.
    const auto bindUpDown = [this](TUpDown* UpDown, TUpDownHandler Handler) {
        UpDown->OnClick = [this, Handler](TUpDown* Sender, TUDBtnType Button) { (this->*Handler)(Sender, Button); };
    };
    for (TUpDown* u : {UpDown1, UpDown2, UpDown3}) bindUpDown(u, &TMainForm::UpDown1Click);
    bindUpDown(UpDown4, &TMainForm::UpDown4Click);
    for (TUpDown* u : {UpDown5, UpDown6}) bindUpDown(u, &TMainForm::UpDown5Click);
    bindUpDown(UpDown7, &TMainForm::UpDown7Click);
    for (TUpDown* u : {UpDown8, UpDown9}) bindUpDown(u, &TMainForm::UpDown8Click);
    for (TUpDown* u : {UpDown10, UpDown11, UpDown12, UpDown13}) bindUpDown(u, &TMainForm::UpDown10Click);
}

void TMainForm::FormCreate(QObject*) {
    FBackup1 = std::make_unique<platform::TBitmap>();
    FBackup2 = std::make_unique<platform::TBitmap>();
    // Copied here, before any command can change the pictures; these are the bitmaps that
    // Button1Click puts back.
    FBackup1->Assign(Glarion1->component()->Bitmap());
    FBackup2->Assign(Glarion2->component()->Bitmap());
    // Derives HSL, HSV and CMYK from the RGB values in the layout, so that the four spaces agree
    // before the first step.
    RGBREditChange(RGBREdit);
    const std::array<std::pair<TUpDown*, QLineEdit*>, 13> tags{{
        {UpDown1, RGBREdit},   {UpDown2, RGBGEdit},   {UpDown3, RGBBEdit},   {UpDown4, HSLHEdit},   {UpDown5, HSLSEdit},
        {UpDown6, HSLLEdit},   {UpDown7, HSVHEdit},   {UpDown8, HSVSEdit},   {UpDown9, HSVVEdit},   {UpDown10, CMYKCEdit},
        {UpDown11, CMYKMEdit}, {UpDown12, CMYKYEdit}, {UpDown13, CMYKKEdit},
    }};
    // The Tag carries the edit's address as an integer, which TaggedEdit casts back. An up-down
    // added to the page needs an entry here, or its handler would have no edit to step.
    for (const auto& [upDown, edit] : tags) upDown->SetTag(reinterpret_cast<intptr_t>(edit));
}

bool TMainForm::eventFilter(QObject* Watched, QEvent* Event) {
    if ((Watched == Edit1 || Watched == Edit2) && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        // Tab moves the focus before any character reaches the field. Delete
        // types no character, although X11 reports the text "\x7f" for it.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Delete) return false;
        const QString text = key->text();
        // Keys without text, such as the arrows, go on to the edit untested.
        if (text.isEmpty()) return false;
        bool swallow = true;  // also when the filter raises
        Application()->Guard([&] {
            bool accepted = true;
            for (QChar c : text) {
                // Characters beyond ASCII become 0x7F, which Acceptable refuses. Plain truncation
                // to a byte could turn one into a digit: U+0131 would become 0x31, the character
                // '1'.
                char k = c.unicode() < 128 ? static_cast<char>(c.unicode()) : '\x7f';
                if (Watched == Edit1)
                    Edit1KeyPress(Watched, k);
                else
                    Edit2KeyPress(Watched, k);
                // The key handlers refuse a character by setting it to 0, and a single refusal
                // drops the whole key event. A NUL therefore counts as refused too, although
                // Acceptable lets it through.
                accepted = accepted && k != 0;
            }
            swallow = !accepted;
        });
        return swallow;
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TMainForm::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    if (Event->spontaneous()) return;  // restored, not shown by the program
    // The layout's outer size, 518 x 421, frame included; the system chooses
    // the place. Without a frame the client area stays as the layout gives it.
    PlaceWhenFramed(this, [this] {
        const QMargins frame = FrameMargins(this);
        // For example, a frame 4 pixels wide on the left and on the right leaves a client width of
        // 510, the width the constructor sets.
        if (!frame.isNull()) resize(QSize(518, 421).shrunkBy(frame));
    });
}

void TMainForm::closeEvent(QCloseEvent* Event) {
    QMainWindow::closeEvent(Event);
    // Closing the main window ends the program, whatever else is on screen.
    QCoreApplication::quit();
}

// Runs Op on the left picture and then on the right one. A lambda that reads an edit, a slider or
// a direction pad does so inside Op, hence once for each picture.
void TMainForm::RunOnBoth(const std::function<void(TGlarion&)>& Op) {
    // Op runs in the same call and keeps the handler busy, so the wait window has to be shown and
    // updated before it starts.
    WaitForm->Show();
    WaitForm->Update();
    Op(*Glarion1->component());
    Op(*Glarion2->component());
    WaitForm->hide();
}

// The value is rounded to 32 bits, then cut to its low 16 bits and read as signed: 40000 becomes
// 40000 - 65536 = -25536. Going through uint16_t makes that wrap explicit. A value outside 32 bits
// raises EInvalidOp instead.
int16_t TMainForm::Edit1Value() const {
    return static_cast<int16_t>(static_cast<uint16_t>(RoundToInt32(StrToFloat(TextOf(Edit1)))));
}

// Unlike Edit1Value this keeps the fraction: 2.5 multiplies by 2.5, while adding it would add 2.
float TMainForm::Edit1Factor() const { return static_cast<float>(StrToFloat(TextOf(Edit1))); }

// Only the low eight bits form the mask, so 300 acts as 300 - 256 = 44.
uint8_t TMainForm::Edit2Mask() const { return static_cast<uint8_t>(StrToInt(TextOf(Edit2))); }

// --- general commands ----------------------------------------------------------

void TMainForm::Button1Click(QObject*) {
    // get() only lends the pointer; the form goes on owning both backups.
    Glarion1->component()->SetBitmap(FBackup1.get());
    Glarion2->component()->SetBitmap(FBackup2.get());
}

void TMainForm::About1Click(QObject*) { AboutForm->ShowModal(); }

// Goes through closeEvent, so the command ends the program just as closing the window does.
void TMainForm::Exit1Click(QObject*) { close(); }

// --- Arithmetic ------------------------------------------------------------------

void TMainForm::Button2Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Invert(); });
}
void TMainForm::Button7Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Square(); });
}
void TMainForm::Button3Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Add(5); });
}
void TMainForm::Button4Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Add(-5); });
}
void TMainForm::Button5Click(QObject*) {
    // The reciprocal of the 0.9 used by Button6Click, so one undoes the other apart from rounding
    // and limits: 90 goes to 100, and 100 back to 90.
    RunOnBoth([](TGlarion& G) { G.Multiply(static_cast<float>(10.0 / 9.0)); });
}
void TMainForm::Button6Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Multiply(0.9f); });
}
void TMainForm::Button15Click(QObject*) {
    RunOnBoth([this](TGlarion& G) { G.Add(Edit1Value()); });
}
void TMainForm::Button16Click(QObject*) {
    RunOnBoth([this](TGlarion& G) { G.Subtract(Edit1Value(), false); });
}
void TMainForm::Button17Click(QObject*) {
    RunOnBoth([this](TGlarion& G) { G.Multiply(Edit1Factor()); });
}

void TMainForm::Edit1KeyPress(QObject*, char& Key) {
    if (!Acceptable(Key)) {
        Key = 0;
        return;
    }
    // The edit has not taken the key yet, so this is the text without it. The test concerns what
    // is already in the field, and a blank field takes any acceptable key. While the text does not
    // convert, further characters are refused, but Delete still works because eventFilter lets it
    // pass.
    const std::string text = TextOf(Edit1);
    if (platform::Trim(text).empty()) return;
    try {
        // The result is not needed; only whether the conversion raises matters.
        StrToFloat(text);
    } catch (const platform::EConvertError&) {
        Key = 0;
    }
}

// --- Logical ----------------------------------------------------------------------

void TMainForm::Button20Click(QObject*) {
    RunOnBoth([this](TGlarion& G) { G.LogicalAnd(Edit2Mask()); });
}
void TMainForm::Button21Click(QObject*) {
    RunOnBoth([this](TGlarion& G) { G.LogicalOr(Edit2Mask()); });
}
void TMainForm::Button22Click(QObject*) {
    RunOnBoth([this](TGlarion& G) { G.LogicalXor(Edit2Mask()); });
}
void TMainForm::Button23Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Invert(); });
}
void TMainForm::Button24Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.ShiftLeft(1); });
}
void TMainForm::Button25Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.ShiftRight(1); });
}

void TMainForm::Edit2KeyPress(QObject*, char& Key) {
    if (!Acceptable(Key)) {
        Key = 0;
        return;
    }
    // Tested with StrToInt rather than StrToFloat, because Edit2Mask reads this field as an
    // integer.
    const std::string text = TextOf(Edit2);
    if (platform::Trim(text).empty()) return;
    try {
        StrToInt(text);
    } catch (const platform::EConvertError&) {
        Key = 0;
    }
}

// --- Alphablend ------------------------------------------------------------------

void TMainForm::Button26Click(QObject*) {
    // Only the left picture changes, and no wait window is shown.
    const int op = RadioGroup1->ItemIndex();
    // The slider counts hundredths, so 50 gives an alpha of 0.5.
    const float alpha = static_cast<float>(TrackBar1->value() * 0.01);
    // aoOut alone gets half weight for the bitmap; the other operations use it in full.
    const float bitmapAlpha = op == glarion::aoOut ? 0.5f : 1.0f;
    // The radio button's index is cast to the operation, so the order of the buttons must follow
    // TAlphaBlendOp. The right picture serves only as the source.
    Glarion1->component()->AlphaBlend(Glarion2->component()->Bitmap(), static_cast<glarion::TAlphaBlendOp>(op), alpha,
                                    bitmapAlpha, false);
}

void TMainForm::TrackBar1Change(QObject*) { Label1->setText(QString::number(TrackBar1->value())); }

// --- Morphological and Geometric ----------------------------------------------

void TMainForm::Button11Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Erode(1); });
}
void TMainForm::Button12Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Dilate(1); });
}
void TMainForm::Button13Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Opening(1); });
}
void TMainForm::Button14Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Closing(1); });
}
void TMainForm::Button8Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Flip(glarion::fmHorizontal); });
}
void TMainForm::Button9Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Flip(glarion::fmVertical); });
}
void TMainForm::Button10Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Flip(glarion::fmBoth); });
}

// --- Filters and Gradient ------------------------------------------------------

TDirection TMainForm::FiltersDirection() const {
    // Listed in the order of TDirection, as PadDirection requires.
    return PadDirection({RadioButton1, RadioButton2, RadioButton3, RadioButton4, RadioButton5, RadioButton6,
                         RadioButton7, RadioButton8});
}

TDirection TMainForm::GradientDirection() const {
    // The Gradient pad has its own eight buttons, so its direction is chosen independently of the
    // Filters pad.
    return PadDirection({RadioButton9, RadioButton10, RadioButton11, RadioButton12, RadioButton13, RadioButton14,
                         RadioButton15, RadioButton16});
}

void TMainForm::Button27Click(QObject*) {
    RunOnBoth([this](TGlarion& G) { G.Emboss(FiltersDirection()); });
}
void TMainForm::Button28Click(QObject*) {
    RunOnBoth([this](TGlarion& G) { G.MotionBlur(FiltersDirection(), 1); });
}
void TMainForm::Button29Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Mosaic(1); });
}
void TMainForm::Button30Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Blur(); });
}
void TMainForm::Button31Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Median(); });
}
void TMainForm::Button32Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Smooth(true); });
}
void TMainForm::Button33Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Sobel(true); });
}
void TMainForm::Button34Click(QObject*) {
    RunOnBoth([](TGlarion& G) { G.Isotropic(true); });
}
void TMainForm::Button35Click(QObject*) {
    RunOnBoth([this](TGlarion& G) { G.Compass(GradientDirection()); });
}

// --- Magnification and the show-bitmap window ---------------------------------

void TMainForm::Button36Click(QObject*) {
    // The slider position is the zoom order, the same number that TrackBar2Change shows in Label3.
    RunOnBoth([this](TGlarion& G) { G.ZoomIn(TrackBar2->value()); });
}
void TMainForm::Button37Click(QObject*) {
    RunOnBoth([this](TGlarion& G) { G.ZoomOut(TrackBar2->value()); });
}

void TMainForm::TrackBar2Change(QObject*) {
    Label3->setText(QStringLiteral("Order: ") + QString::number(TrackBar2->value()));
    Label3->adjustSize();
    // The label appears from order 5 upwards and disappears again at 4 or below.
    Label5->setVisible(TrackBar2->value() > 4);
}

void TMainForm::ShowPicture(const TGlarion& Control) {
    // Taken from the control at the time of the click, so the window shows the picture with the
    // operations applied so far.
    const platform::TBitmap* picture = Control.Bitmap();
    // Leaves 10 pixels across and 70 down for what surrounds the picture: one of 100 x 80 gets an
    // outer size of 110 x 150. Size and picture are both set before ShowModal opens the window.
    ShowBitmapForm->SetOuterBounds(QRect(0, 0, picture->Width() + 10, picture->Height() + 70));
    ShowBitmapForm->SetPicture(*picture);
    ShowBitmapForm->ShowModal();
}

void TMainForm::Glarion1Click(QObject*) { ShowPicture(*Glarion1->component()); }
void TMainForm::Glarion2Click(QObject*) { ShowPicture(*Glarion2->component()); }

// --- Colour-space page ---------------------------------------------------------
//
// The colour lives in the thirteen edits. A change handler reads its own
// space, converts through RGB and rewrites the other three spaces, in the
// order RGB, HSL, HSV, CMYK.

namespace {

// The three RGB edits as one argument for WriteRGB. Callers fill it by position, so the order of
// the fields matters; the form owns the edits.
struct TColourEdits {
    QLineEdit* R;
    QLineEdit* G;
    QLineEdit* B;
};

void WriteRGB(const TColourEdits& E, glarion::TRGBPixel P) {
    // ByteOf reads these edits back with StrToInt, so what is written here must be a whole number.
    SetTextOf(E.R, FloatToStr(P.Red));
    SetTextOf(E.G, FloatToStr(P.Green));
    SetTextOf(E.B, FloatToStr(P.Blue));
}

// Pairs edits and values by position: A takes X, B takes Y and C takes Z.
void WriteThree(QLineEdit* A, QLineEdit* B, QLineEdit* C, double X, double Y, double Z) {
    SetTextOf(A, FloatToStr(X));
    SetTextOf(B, FloatToStr(Y));
    SetTextOf(C, FloatToStr(Z));
}

}  // namespace

// Called directly by FormCreate and UpDown1Click. ConnectHandlers attaches nothing to the text
// changes of the colour edits, so rewriting the other spaces does not set off their handlers in
// turn.
void TMainForm::RGBREditChange(QObject*) {
    const glarion::TRGBPixel rgb = glarion::RGBPixel(ByteOf(RGBREdit), ByteOf(RGBGEdit), ByteOf(RGBBEdit));
    const glarion::THSL hsl = glarion::RGBToHSL(rgb);
    const glarion::THSV hsv = glarion::RGBToHSV(rgb);
    const glarion::TCMYK cmyk = glarion::RGBToCMYK(rgb);
    WriteThree(HSLHEdit, HSLSEdit, HSLLEdit, hsl.H, hsl.S, hsl.L);
    WriteThree(HSVHEdit, HSVSEdit, HSVVEdit, hsv.H, hsv.S, hsv.V);
    SetTextOf(CMYKCEdit, FloatToStr(cmyk.C));
    SetTextOf(CMYKMEdit, FloatToStr(cmyk.M));
    SetTextOf(CMYKYEdit, FloatToStr(cmyk.Y));
    SetTextOf(CMYKKEdit, FloatToStr(cmyk.K));
}

void TMainForm::HSLHEditChange(QObject*) {
    const glarion::THSL hsl{DoubleOf(HSLHEdit), DoubleOf(HSLSEdit), DoubleOf(HSLLEdit)};
    // The HSL edits are left as they are, since a trip through RGB can lose detail. At saturation
    // 0, for instance, the colour is a grey that carries no hue, yet the hue edit keeps its number
    // for the next step.
    const glarion::TRGBPixel rgb = glarion::HSLToRGB(hsl);
    // Derived from the RGB pixel rather than from HSL directly, so HSV and CMYK describe the same
    // colour that the RGB edits show.
    const glarion::THSV hsv = glarion::RGBToHSV(rgb);
    const glarion::TCMYK cmyk = glarion::RGBToCMYK(rgb);
    WriteRGB({RGBREdit, RGBGEdit, RGBBEdit}, rgb);
    WriteThree(HSVHEdit, HSVSEdit, HSVVEdit, hsv.H, hsv.S, hsv.V);
    SetTextOf(CMYKCEdit, FloatToStr(cmyk.C));
    SetTextOf(CMYKMEdit, FloatToStr(cmyk.M));
    SetTextOf(CMYKYEdit, FloatToStr(cmyk.Y));
    SetTextOf(CMYKKEdit, FloatToStr(cmyk.K));
}

void TMainForm::HSVHEditChange(QObject*) {
    const glarion::THSV hsv{DoubleOf(HSVHEdit), DoubleOf(HSVSEdit), DoubleOf(HSVVEdit)};
    // As in HSLHEditChange, the source edits are not rewritten: a value of 0 is black whatever the
    // hue and saturation, and both numbers survive in their edits.
    const glarion::TRGBPixel rgb = glarion::HSVToRGB(hsv);
    const glarion::THSL hsl = glarion::RGBToHSL(rgb);
    const glarion::TCMYK cmyk = glarion::RGBToCMYK(rgb);
    WriteRGB({RGBREdit, RGBGEdit, RGBBEdit}, rgb);
    WriteThree(HSLHEdit, HSLSEdit, HSLLEdit, hsl.H, hsl.S, hsl.L);
    SetTextOf(CMYKCEdit, FloatToStr(cmyk.C));
    SetTextOf(CMYKMEdit, FloatToStr(cmyk.M));
    SetTextOf(CMYKYEdit, FloatToStr(cmyk.Y));
    SetTextOf(CMYKKEdit, FloatToStr(cmyk.K));
}

void TMainForm::CMYKCEditChange(QObject*) {
    // The four inks are whole numbers within 0..255, not percentages. Different ink mixtures can
    // give the same RGB colour, so these edits too keep what was stepped instead of being derived
    // again.
    const glarion::TCMYK cmyk{ByteOf(CMYKCEdit), ByteOf(CMYKMEdit), ByteOf(CMYKYEdit), ByteOf(CMYKKEdit)};
    const glarion::TRGBPixel rgb = glarion::CMYKToRGB(cmyk);
    const glarion::THSL hsl = glarion::RGBToHSL(rgb);
    const glarion::THSV hsv = glarion::RGBToHSV(rgb);
    WriteRGB({RGBREdit, RGBGEdit, RGBBEdit}, rgb);
    WriteThree(HSLHEdit, HSLSEdit, HSLLEdit, hsl.H, hsl.S, hsl.L);
    WriteThree(HSVHEdit, HSVSEdit, HSVVEdit, hsv.H, hsv.S, hsv.V);
}

void TMainForm::UpDown1Click(QObject* Sender, TUDBtnType Button) {
    // The step has to come first, because the change handler reads the new value back from the
    // edit.
    StepInteger(TaggedEdit(Sender), Button);
    RGBREditChange(Sender);
}

// Hue moves in whole degrees and stops at the ends instead of wrapping: a step up from 360 stays
// at 360.
void TMainForm::UpDown4Click(QObject* Sender, TUDBtnType Button) {
    StepFloat(TaggedEdit(Sender), Button, 1.0L, 360);
    HSLHEditChange(Sender);
}

// Saturation and lightness are fractions, moved by one hundredth within 0..1.
void TMainForm::UpDown5Click(QObject* Sender, TUDBtnType Button) {
    StepFloat(TaggedEdit(Sender), Button, 0.01L, 1);
    HSLHEditChange(Sender);
}

// Same step and limit as the HSL hue, but the conversion starts from the HSV edits.
void TMainForm::UpDown7Click(QObject* Sender, TUDBtnType Button) {
    StepFloat(TaggedEdit(Sender), Button, 1.0L, 360);
    HSVHEditChange(Sender);
}

// Saturation and value of HSV, again in hundredths up to 1.
void TMainForm::UpDown8Click(QObject* Sender, TUDBtnType Button) {
    StepFloat(TaggedEdit(Sender), Button, 0.01L, 1);
    HSVHEditChange(Sender);
}

void TMainForm::UpDown10Click(QObject* Sender, TUDBtnType Button) {
    // Integer steps as for RGB; the Tag decides which of the four inks changes, while the
    // conversion below reads all four.
    StepInteger(TaggedEdit(Sender), Button);
    CMYKCEditChange(Sender);
}

}  // namespace demo
