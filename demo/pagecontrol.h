// A page control whose tabs wrap onto as many rows as they need, so that
// every tab is visible at once: rows of tab buttons over a stack of pages.
// The tabs highlight under the mouse. As on a multi-line tab control, each
// row is stretched to the full width and the row holding the active tab
// moves next to the page.
//
// Pages are added like those of a QStackedWidget (a .ui file does that);
// each page's windowTitle is its tab's caption. Call UpdateTabs once the
// pages are in place.
#pragma once

#include <QAbstractButton>
#include <QStackedWidget>
#include <vector>

namespace demo {

class TPageControl;

class TTabButton : public QAbstractButton {
    Q_OBJECT
public:
    TTabButton(TPageControl* Owner, QWidget* Page);
    QWidget* Page() const { return FPage; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TPageControl* FOwner;
    QWidget* FPage;
};

class TPageControl : public QStackedWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);

    // Builds one tab per page, in page order, from the pages' titles.
    void UpdateTabs();

    QWidget* ActivePage() const { return currentWidget(); }
    void SetActivePage(QWidget* Page);
    int TabCount() const { return static_cast<int>(FTabs.size()); }
    TTabButton* Tab(int Index) const { return FTabs[static_cast<size_t>(Index)]; }
    // Number of tab rows at the present width.
    int RowCount() const { return static_cast<int>(FRows.size()); }
    int RowOf(int TabIndex) const;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    friend class TTabButton;
    void LayOutTabs();
    int TabHeight() const;

    std::vector<TTabButton*> FTabs;
    std::vector<std::vector<int>> FRows;  // tab indices per row, top row first
};

}  // namespace demo
