/*
 * Translates between the platform's cursor numbers and Qt's cursors. A registry filled by
 * SetScreenCursor is asked first and the fixed table of standard shapes second, so registering a
 * standard number replaces its look for ScreenCursor but not for CursorShapeOf.
 */
#include <glarion/qt/cursors.h>

#include <map>

namespace qtbridge {

namespace {

// Built on first use, so a cursor can be registered even from another file's static initialiser.
std::map<platform::TCursor, QCursor>& Registry() {
    static std::map<platform::TCursor, QCursor> cursors;
    return cursors;
}

// The standard numbers and their shapes; the first number of a shape is the
// one a shape maps back to.
struct TShapeEntry {
    platform::TCursor Index;
    Qt::CursorShape Shape;
};
constexpr TShapeEntry kShapes[] = {
    {platform::crDefault, Qt::ArrowCursor},
    {crArrow, Qt::ArrowCursor},
    {crNone, Qt::BlankCursor},
    {crCross, Qt::CrossCursor},
    {crIBeam, Qt::IBeamCursor},
    {crSizeNESW, Qt::SizeBDiagCursor},
    {crSizeNS, Qt::SizeVerCursor},
    {crSizeNWSE, Qt::SizeFDiagCursor},
    {crSizeWE, Qt::SizeHorCursor},
    {crUpArrow, Qt::UpArrowCursor},
    {crHourGlass, Qt::WaitCursor},
    {platform::crDrag, Qt::DragMoveCursor},
    {crNo, Qt::ForbiddenCursor},
    {crNoDrop, Qt::ForbiddenCursor},
    {crHSplit, Qt::SplitHCursor},
    {crVSplit, Qt::SplitVCursor},
    {crAppStart, Qt::BusyCursor},
    {crHelp, Qt::WhatsThisCursor},
    {crHandPoint, Qt::PointingHandCursor},
    {crSizeAll, Qt::SizeAllCursor},
};

}  // namespace

void SetScreenCursor(platform::TCursor Index, const QCursor& Cursor) { Registry()[Index] = Cursor; }

QCursor ScreenCursor(platform::TCursor Index) {
    auto& cursors = Registry();
    auto it = cursors.find(Index);
    if (it != cursors.end()) return it->second;
    return QCursor(CursorShapeOf(Index));
}

Qt::CursorShape CursorShapeOf(platform::TCursor Index) {
    for (const auto& e : kShapes)
        if (e.Index == Index) return e.Shape;
    // Numbers neither registered nor in the table show as the arrow.
    return Qt::ArrowCursor;
}

// The first match wins, so the order of kShapes matters: ForbiddenCursor gives crNo rather than
// crNoDrop, and ArrowCursor gives crDefault.
platform::TCursor CursorOf(Qt::CursorShape Shape) {
    for (const auto& e : kShapes)
        if (e.Shape == Shape) return e.Index;
    return platform::crDefault;
}

bool ScreenCursorRegistered(platform::TCursor Index) { return Registry().count(Index) != 0; }

}  // namespace qtbridge
