/*
 * Both arrow buttons pass their clicks to ArrowClicked, which does the range check, and each
 * resize splits the widget's height between them.
 */
#include "updown.h"

#include <QToolButton>

#include "application.h"

namespace demo {

TUpDown::TUpDown(QWidget* parent) : QWidget(parent), FUp(new QToolButton(this)), FDown(new QToolButton(this)) {
    FUp->setArrowType(Qt::UpArrow);
    FDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {FUp, FDown}) {
        b->setFocusPolicy(Qt::NoFocus);
        // A held arrow keeps clicking: after 400 ms, then every 50 ms.
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(400);
        b->setAutoRepeatInterval(50);
        b->setIconSize(QSize(7, 7));
    }
    FUp->setObjectName(QStringLiteral("Up"));
    FDown->setObjectName(QStringLiteral("Down"));
    connect(FUp, &QToolButton::clicked, this, Guarded([this] { ArrowClicked(btNext); }));
    connect(FDown, &QToolButton::clicked, this, Guarded([this] { ArrowClicked(btPrev); }));
}

void TUpDown::ArrowClicked(TUDBtnType Button) {
    const int next = Button == btNext ? FPosition + 1 : FPosition - 1;
    if (next < FMin || next > FMax) return;
    FPosition = next;
    // The new position is already stored, so a handler can read it from Sender.
    if (OnClick) OnClick(this, Button);
}

void TUpDown::resizeEvent(QResizeEvent*) {
    const int upper = height() / 2;
    FUp->setGeometry(0, 0, width(), upper);
    // The lower button takes the odd pixel: height 17 gives 8 and 9.
    FDown->setGeometry(0, upper, width(), height() - upper);
}

}  // namespace demo
