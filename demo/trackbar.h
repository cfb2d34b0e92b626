// A track bar: a slider whose channel starts a few pixels inside its bounds,
// leaving room for a label that ends at its left edge.
#pragma once

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace demo {

class TTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TTrackBar(QWidget* parent = nullptr) : QSlider(Qt::Horizontal, parent) {}

    // Where the channel is drawn, in the track bar's coordinates.
    QRect GrooveRect() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    }

protected:
    void initStyleOption(QStyleOptionSlider* Option) const override {
        QSlider::initStyleOption(Option);
        Option->rect.adjust(kInset, 0, -kInset, 0);
    }

private:
    static constexpr int kInset = 9;
};

}  // namespace demo
