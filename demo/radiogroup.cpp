/*
 * Builds radio buttons from a list of captions and arranges them in columns. The buttons hold the
 * real selection, while FItemIndex remembers the last index set by code, so an index may be set
 * before the items exist. Items, column count and size each lead to LayOutButtons.
 */
#include "radiogroup.h"

#include <QRadioButton>

namespace demo {

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {}

void TRadioGroup::setItems(const QStringList& Items) {
    // Keep the checked item across a rebuild; before the first items exist,
    // the index set so far.
    const int index = FButtons.empty() ? FItemIndex : ItemIndex();
    for (QRadioButton* b : FButtons) delete b;
    FButtons.clear();
    for (int i = 0; i < Items.size(); ++i) {
        auto* b = new QRadioButton(Items[i], this);
        b->setObjectName(objectName() + QStringLiteral("Item%1").arg(i));
        b->show();
        FButtons.push_back(b);
    }
    // Must follow the loop, as the index is checked against the new buttons. An index of 1 set
    // beforehand checks the second item here; one past the end leaves none checked.
    setItemIndex(index);
    LayOutButtons();
}

void TRadioGroup::setColumns(int Value) {
    // At least one column, because LayOutButtons divides by this value.
    FColumns = Value < 1 ? 1 : Value;
    LayOutButtons();
}

int TRadioGroup::ItemIndex() const {
    for (size_t i = 0; i < FButtons.size(); ++i)
        if (FButtons[i]->isChecked()) return static_cast<int>(i);
    return -1;
}

void TRadioGroup::setItemIndex(int Value) {
    FItemIndex = Value;
    if (Value >= 0 && Value < ItemCount()) {
        FButtons[static_cast<size_t>(Value)]->setChecked(true);
        return;
    }
    // No item checked: auto-exclusive buttons must be released to uncheck.
    for (QRadioButton* b : FButtons) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

void TRadioGroup::resizeEvent(QResizeEvent* Event) {
    QGroupBox::resizeEvent(Event);
    LayOutButtons();
}

void TRadioGroup::LayOutButtons() {
    if (FButtons.empty()) return;
    const int n = ItemCount();
    // Rounded up: 7 items in 3 columns need 3 rows, so item 4 lands in column 1, row 1, and item 6
    // stands alone in column 2.
    const int rows = (n + FColumns - 1) / FColumns;
    const int top = fontMetrics().height() + 2;
    const int colWidth = (width() - 16) / FColumns;
    const int rowHeight = (height() - top - 4) / rows;
    for (int i = 0; i < n; ++i) {
        const int col = i / rows, row = i % rows;
        FButtons[size_t(i)]->setGeometry(8 + col * colWidth, top + row * rowHeight, colWidth, rowHeight);
    }
}

}  // namespace demo
