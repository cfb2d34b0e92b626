// A track bar: a slider whose channel starts a few pixels inside its bounds,
// leaving room for a label that ends at its left edge.
#pragma once

#include <QSlider>
#include <QStyleOptionSlider>

namespace demo {

class TTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TTrackBar(QWidget* parent = nullptr) : QSlider(Qt::Horizontal, parent) {}

protected:
    void initStyleOption(QStyleOptionSlider* Option) const override {
        QSlider::initStyleOption(Option);
        Option->rect.adjust(kInset, 0, -kInset, 0);
    }

private:
    static constexpr int kInset = 6;
};

}  // namespace demo
