// Captions and controls that must not touch, and values that must read well,
// in the style and font the program uses.
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionButton>
#include <cmath>

#include "fixture.h"
#include "trackbar.h"

namespace demotest {
namespace {

using Layout = DemoTest;

// Relative luminance and contrast ratio of two colours (WCAG 2).
double Luminance(QColor C) {
    const auto channel = [](double V) { return V <= 0.03928 ? V / 12.92 : std::pow((V + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(C.redF()) + 0.7152 * channel(C.greenF()) + 0.0722 * channel(C.blueF());
}
double Contrast(QColor A, QColor B) {
    const double a = Luminance(A), b = Luminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The frame's top line, found in the drawn pixels, runs above the pad's top
// button, and the title's text keeps clear of it.
TEST_F(Layout, DirectionPadTopButtonsSitInsideTheFrameBelowTheTitle) {
    Main->PageControl1->SetActivePage(Main->Filters);
    for (const char* name : {"GroupBox2", "GroupBox3"}) {
        auto* box = Find<QGroupBox>(name);
        const QImage image = box->grab().toImage();
        // Down a column right of the title, the first row that differs from
        // the background is the frame's top line.
        const int column = box->width() - 8;
        const QColor background = image.pixelColor(column, 0);
        int line = -1;
        for (int y = 1; y < image.height() && line < 0; ++y) {
            const QColor c = image.pixelColor(column, y);
            if (std::abs(c.lightness() - background.lightness()) > 24) line = y;
        }
        // The top button of the pad is the one placed highest.
        QRadioButton* top = nullptr;
        for (QRadioButton* b : box->findChildren<QRadioButton*>())
            if (!top || b->y() < top->y()) top = b;
        ASSERT_NE(top, nullptr);
        QStyleOptionButton option;
        option.initFrom(top);
        const QRect indicator =
            top->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, top).translated(top->pos());
        QStyleOptionGroupBox boxOption;
        boxOption.initFrom(box);
        boxOption.text = box->title();
        boxOption.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect title =
            box->style()->subControlRect(QStyle::CC_GroupBox, &boxOption, QStyle::SC_GroupBoxLabel, box);
        const QRect text = box->fontMetrics().tightBoundingRect(box->title()).translated(
            title.left(), title.top() + (title.height() + box->fontMetrics().ascent() - box->fontMetrics().descent()) / 2);
        ASSERT_GE(line, 0) << name;
        EXPECT_GE(indicator.top(), line + 3) << name;
        EXPECT_GE(indicator.top(), text.bottom() + 2) << name;
    }
}

TEST_F(Layout, LongestOrderCaptionClearsTheTrackBarChannel) {
    Main->TrackBar2->setValue(10);
    const QLabel* label = Main->Label3;
    ASSERT_EQ(label->text(), "Order: 10");
    const int textRight = label->x() + label->fontMetrics().horizontalAdvance(label->text());
    const QRect groove = Main->TrackBar2->GrooveRect().translated(Main->TrackBar2->pos());
    EXPECT_GE(groove.left() - textRight, 3);
}

TEST_F(Layout, EveryButtonCaptionClearsItsEdges) {
    for (QPushButton* b : Main->findChildren<QPushButton*>()) {
        const int text = b->fontMetrics().horizontalAdvance(b->text());
        EXPECT_GE(b->width() - text, 10) << b->objectName().toStdString() << " " << b->text().toStdString();
    }
}

// The colour panel's edits stay disabled, and the grabbed text stands out
// from its field by at least 4.5 : 1.
TEST_F(Layout, DisabledColourValuesAreReadable) {
    Main->PageControl1->SetActivePage(Main->ColorSpace);
    QLineEdit* edit = Main->CMYKKEdit;
    ASSERT_EQ(edit->text(), "255");
    EXPECT_FALSE(edit->isEnabled());
    const QImage image = edit->grab().toImage();
    const QColor field = image.pixelColor(image.width() - 4, image.height() / 2);
    QColor darkest = field;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 2; x < image.width() / 2; ++x)  // the text, left-aligned
            if (Luminance(image.pixelColor(x, y)) < Luminance(darkest) && y > 2 && y < image.height() - 3)
                darkest = image.pixelColor(x, y);
    EXPECT_GE(Contrast(darkest, field), 4.5) << darkest.name().toStdString() << " on " << field.name().toStdString();
}

}  // namespace
}  // namespace demotest
