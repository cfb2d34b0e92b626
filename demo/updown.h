// An up-down control: two small arrow buttons, one above the other. It keeps
// a position of its own between Min and Max that each arrow click moves by
// one, without wrapping; OnClick fires only when a click moves the position.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

class QToolButton;

namespace demo {

enum TUDBtnType : uint8_t { btNext, btPrev };

class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Position() const { return FPosition; }
    void setMin(int Value) { FMin = Value; }
    void setMax(int Value) { FMax = Value; }
    void setPosition(int Value) { FPosition = Value; }

    // A value of the owner's choosing; the colour panel keeps the address
    // of the edit an up-down steps.
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }

    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }

    // What an arrow click does: moves the position and fires OnClick if it
    // can move.
    void ArrowClicked(TUDBtnType Button);

    std::function<void(TUpDown* Sender, TUDBtnType Button)> OnClick;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    QToolButton* FUp;
    QToolButton* FDown;
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    intptr_t FTag = 0;
};

}  // namespace demo
