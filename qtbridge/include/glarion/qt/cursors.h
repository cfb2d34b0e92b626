// The screen's numbered cursor list: controls name their cursor by number;
// the standard numbers (0 and below) map to Qt's shapes, positive numbers are
// registered by the program.
#pragma once

#include <QCursor>

#include <glarion/platform/controls.h>

#pragma GCC visibility push(default)

namespace qtbridge {

// Registers Cursor under Index, replacing what the number held.
void SetScreenCursor(platform::TCursor Index, const QCursor& Cursor);
// The cursor of Index: a registered one, else the standard shape, else the
// arrow.
QCursor ScreenCursor(platform::TCursor Index);
// Whether the program registered a cursor under Index.
bool ScreenCursorRegistered(platform::TCursor Index);

// A standard number as a Qt shape (the arrow for others), and back (crDefault
// for a shape no standard number has).
Qt::CursorShape CursorShapeOf(platform::TCursor Index);
platform::TCursor CursorOf(Qt::CursorShape Shape);

// Standard cursor numbers beside crDefault and crDrag.
constexpr platform::TCursor crNone = -1;
constexpr platform::TCursor crArrow = -2;
constexpr platform::TCursor crCross = -3;
constexpr platform::TCursor crIBeam = -4;
constexpr platform::TCursor crSizeNESW = -6;
constexpr platform::TCursor crSizeNS = -7;
constexpr platform::TCursor crSizeNWSE = -8;
constexpr platform::TCursor crSizeWE = -9;
constexpr platform::TCursor crUpArrow = -10;
constexpr platform::TCursor crHourGlass = -11;
constexpr platform::TCursor crNoDrop = platform::crNoDrop;
constexpr platform::TCursor crHSplit = -14;
constexpr platform::TCursor crVSplit = -15;
constexpr platform::TCursor crNo = -18;
constexpr platform::TCursor crAppStart = -19;
constexpr platform::TCursor crHelp = -20;
constexpr platform::TCursor crHandPoint = -21;
constexpr platform::TCursor crSizeAll = -22;

}  // namespace qtbridge

#pragma GCC visibility pop
