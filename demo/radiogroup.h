// A radio group: a framed box with a caption and one radio button per item,
// laid out in columns (items run down the first column, then the next).
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QRadioButton;

namespace demo {

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    void setItems(const QStringList& Items);
    void setColumns(int Value);
    int Columns() const { return FColumns; }
    // The checked item, or -1 when none is.
    int ItemIndex() const;
    void setItemIndex(int Value);
    int ItemCount() const { return static_cast<int>(FButtons.size()); }
    QRadioButton* Button(int Index) const { return FButtons[static_cast<size_t>(Index)]; }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void LayOutButtons();

    std::vector<QRadioButton*> FButtons;
    int FColumns = 1;
    int FItemIndex = -1;
};

}  // namespace demo
