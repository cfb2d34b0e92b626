// Platform values in Qt's terms and back, for the widgets.
#pragma once

#include <QColor>
#include <QStringList>
#include <Qt>

#include <glarion/platform/classes.h>
#include <glarion/platform/controls.h>
#include <glarion/platform/types.h>

namespace widgets {

// Only the red, green and blue channels are passed on, so the QColor always comes out fully
// opaque.
inline QColor ToQColor(platform::TColor C) {
    return QColor(platform::GetRValue(C), platform::GetGValue(C), platform::GetBValue(C));
}

// The alpha is dropped: a half-transparent red becomes plain red. An invalid QColor reads as 0 in
// all three channels and so gives black.
inline platform::TColor FromQColor(const QColor& C) {
    return platform::RGB(static_cast<uint8_t>(C.red()), static_cast<uint8_t>(C.green()), static_cast<uint8_t>(C.blue()));
}

// A value outside the three cases leaves the switch and gives Qt::NoButton.
inline Qt::MouseButton ButtonOf(platform::TMouseButton Button) {
    switch (Button) {
        case platform::mbLeft: return Qt::LeftButton;
        case platform::mbRight: return Qt::RightButton;
        case platform::mbMiddle: return Qt::MiddleButton;
    }
    return Qt::NoButton;
}

// Shift is a set of bits that holds keys and mouse buttons together; this picks out the keys and
// ButtonsOf the buttons. With ssShift and ssLeft set, the result is Qt::ShiftModifier here and
// Qt::LeftButton there.
inline Qt::KeyboardModifiers ModifiersOf(platform::TShiftState Shift) {
    Qt::KeyboardModifiers m;
    if (Shift & platform::ssShift) m |= Qt::ShiftModifier;
    if (Shift & platform::ssAlt) m |= Qt::AltModifier;
    if (Shift & platform::ssCtrl) m |= Qt::ControlModifier;
    return m;
}

inline Qt::MouseButtons ButtonsOf(platform::TShiftState Shift) {
    Qt::MouseButtons b;
    if (Shift & platform::ssLeft) b |= Qt::LeftButton;
    if (Shift & platform::ssRight) b |= Qt::RightButton;
    if (Shift & platform::ssMiddle) b |= Qt::MiddleButton;
    return b;
}

// Each line is read as UTF-8 and keeps its place.
inline QStringList ToQStringList(const platform::TStrings& Lines) {
    QStringList list;
    for (int i = 0; i < Lines.Count(); ++i) list << QString::fromStdString(Lines.Strings(i));
    return list;
}

}  // namespace widgets
