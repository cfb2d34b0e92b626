/*
 * Wraps a row of tab buttons over a page stack onto several rows. UpdateTabs makes one button per
 * page; a click or an arrow key ends in SetActivePage, which switches the page, checks its button
 * and calls LayOutTabs. That method splits the buttons into FRows, places them and reserves their
 * height as the top contents margin, from which paintEvent derives the frame. A tab's index
 * doubles as its page's index, so UpdateTabs must run again after pages are added, removed or
 * reordered.
 */
#include "pagecontrol.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionTab>
#include <QStyleOptionTabWidgetFrame>
#include <algorithm>

namespace demo {

namespace {
constexpr int kTabPadding = 6;   // pixels left and right of a caption
constexpr int kFrame = 2;        // border around the pages
}  // namespace

// Auto-exclusion works among buttons of one parent, so the tabs must be children of the page
// control for checking one to uncheck the others. The caption is copied from the page here; a
// later change of its title needs another UpdateTabs.
TTabButton::TTabButton(TPageControl* Owner, QWidget* Page) : QAbstractButton(Owner), FOwner(Owner), FPage(Page) {
    setText(Page->windowTitle());
    setCheckable(true);
    setAutoExclusive(true);
    setFocusPolicy(Qt::NoFocus);  // the page control takes the focus for its tabs
    setAttribute(Qt::WA_Hover);   // hot tracking
    setObjectName(Page->objectName() + QStringLiteral("Tab"));
}

QSize TTabButton::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text()) + 2 * kTabPadding, FOwner->TabHeight()};
}

void TTabButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionTab opt;
    opt.initFrom(this);
    opt.shape = QTabBar::RoundedNorth;
    opt.position = QStyleOptionTab::Middle;
    opt.selectedPosition = QStyleOptionTab::NotAdjacent;
    if (isChecked()) opt.state |= QStyle::State_Selected;
    // The tab itself takes no focus, so the mark comes from the page control, whose focus handlers
    // repaint the tabs.
    if (isChecked() && FOwner->hasFocus()) opt.state |= QStyle::State_HasFocus;
    style()->drawControl(QStyle::CE_TabBarTabShape, &opt, &p, this);
    // The caption: the highlight colour under the mouse, as hot-tracking tabs do.
    const bool hot = underMouse() && isEnabled();
    p.setPen(palette().color(hot ? QPalette::Highlight : QPalette::WindowText));
    QRect r = rect();
    if (!isChecked()) r.translate(0, 1);
    p.drawText(r, Qt::AlignCenter, text());
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect f;
        f.initFrom(this);
        f.rect = rect().adjusted(3, 3, -3, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &f, &p, this);
    }
}

TPageControl::TPageControl(QWidget* parent) : QStackedWidget(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::TabFocus);
}

int TPageControl::TabHeight() const { return fontMetrics().height() + 8; }

// Deletes the old buttons outright, so it must not run from a tab's own clicked signal. The new
// ones are plain children, not added with addWidget, so count() still counts pages alone.
void TPageControl::UpdateTabs() {
    for (TTabButton* t : FTabs) delete t;
    FTabs.clear();
    for (int i = 0; i < count(); ++i) {
        auto* tab = new TTabButton(this, widget(i));
        tab->setChecked(widget(i) == currentWidget());
        connect(tab, &QAbstractButton::clicked, this, [this, tab] { SetActivePage(tab->Page()); });
        tab->show();
        FTabs.push_back(tab);
    }
    LayOutTabs();
}

// A widget that is not a page is ignored. Change pages through this method: setCurrentIndex alone
// moves neither the checked tab nor the rows.
void TPageControl::SetActivePage(QWidget* Page) {
    const int index = indexOf(Page);
    if (index < 0) return;
    setCurrentIndex(index);
    for (TTabButton* t : FTabs) t->setChecked(t->Page() == Page);
    LayOutTabs();
}

int TPageControl::RowOf(int TabIndex) const {
    for (size_t r = 0; r < FRows.size(); ++r)
        if (std::find(FRows[r].begin(), FRows[r].end(), TabIndex) != FRows[r].end()) return static_cast<int>(r);
    return -1;
}

void TPageControl::LayOutTabs() {
    const int width = std::max(1, this->width() - 2 * kFrame + 4);
    // Fill rows from the first tab on, each as far as it goes.
    std::vector<std::vector<int>> rows;
    int used = 0;
    for (int i = 0; i < TabCount(); ++i) {
        const int w = FTabs[size_t(i)]->sizeHint().width();
        // At width 200, tabs of 80, 70, 60 and 90 give the rows 0, 1 and 2, 3, since 150 + 60 is
        // too wide. A tab wider than the control still gets a row of its own.
        if (rows.empty() || (used + w > width && !rows.back().empty())) {
            rows.emplace_back();
            used = 0;
        }
        rows.back().push_back(i);
        used += w;
    }
    // The first row lies next to the pages; the row of the active tab is
    // rotated into that place, the others keep their cyclic order above it.
    const int active = currentIndex();
    size_t activeRow = 0;
    for (size_t r = 0; r < rows.size(); ++r)
        if (std::find(rows[r].begin(), rows[r].end(), active) != rows[r].end()) activeRow = r;
    // With three rows and row 1 active, the rotation gives 1, 2, 0 and the reversal 0, 2, 1 from
    // the top, so the active row ends up lowest.
    std::rotate(rows.begin(), rows.begin() + static_cast<ptrdiff_t>(activeRow), rows.end());
    std::reverse(rows.begin(), rows.end());
    FRows = rows;

    const int h = TabHeight();
    const int rowsHeight = h * static_cast<int>(FRows.size());
    for (size_t r = 0; r < FRows.size(); ++r) {
        const auto& row = FRows[r];
        int natural = 0;
        for (int i : row) natural += FTabs[size_t(i)]->sizeHint().width();
        // Stretch every row but a lone short one to the full width.
        const bool stretch = FRows.size() > 1;
        const int extra = stretch ? width - natural : 0;
        int x = kFrame - 2;
        for (size_t k = 0; k < row.size(); ++k) {
            TTabButton* tab = FTabs[size_t(row[k])];
            int w = tab->sizeHint().width();
            if (extra > 0) {
                const int n = static_cast<int>(row.size());
                // The remainder goes one pixel each to the first tabs: 11 spare pixels over 3 tabs
                // add 4, 4 and 3, and the row ends exactly at the right edge.
                w += extra / n + (static_cast<int>(k) < extra % n ? 1 : 0);
            }
            tab->setGeometry(x, static_cast<int>(r) * h, w, h);
            x += w;
        }
    }
    setContentsMargins(kFrame, rowsHeight + kFrame, kFrame, kFrame);
    update();
}

void TPageControl::resizeEvent(QResizeEvent* Event) {
    QStackedWidget::resizeEvent(Event);
    LayOutTabs();
}

void TPageControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionTabWidgetFrame opt;
    opt.initFrom(this);
    opt.shape = QTabBar::RoundedNorth;
    // The 2 matches kFrame, so the frame begins where the tab rows end: two rows of 24 give a
    // margin of 50 and a frame from y = 48.
    opt.rect = QRect(0, contentsMargins().top() - 2, width(), height() - contentsMargins().top() + 2);
    style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
}

void TPageControl::keyPressEvent(QKeyEvent* Event) {
    int step = 0;
    if (Event->key() == Qt::Key_Left || Event->key() == Qt::Key_Up) step = -1;
    if (Event->key() == Qt::Key_Right || Event->key() == Qt::Key_Down) step = 1;
    if (step == 0 || count() == 0) {
        QStackedWidget::keyPressEvent(Event);
        return;
    }
    const int next = currentIndex() + step;
    // The arrow keys stop at the first and last page and do not wrap round.
    if (next >= 0 && next < count()) SetActivePage(widget(next));
}

void TPageControl::focusInEvent(QFocusEvent* Event) {
    QStackedWidget::focusInEvent(Event);
    for (TTabButton* t : FTabs) t->update();
}

void TPageControl::focusOutEvent(QFocusEvent* Event) {
    QStackedWidget::focusOutEvent(Event);
    for (TTabButton* t : FTabs) t->update();
}

}  // namespace demo
