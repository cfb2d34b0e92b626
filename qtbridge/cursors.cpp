#include <glarion/qt/cursors.h>

#include <map>

namespace qtbridge {

namespace {

std::map<platform::TCursor, QCursor>& Registry() {
    static std::map<platform::TCursor, QCursor> cursors;
    return cursors;
}

Qt::CursorShape StandardShape(platform::TCursor Index) {
    switch (Index) {
        case crNone: return Qt::BlankCursor;
        case crCross: return Qt::CrossCursor;
        case crIBeam: return Qt::IBeamCursor;
        case crSizeNESW: return Qt::SizeBDiagCursor;
        case crSizeNS: return Qt::SizeVerCursor;
        case crSizeNWSE: return Qt::SizeFDiagCursor;
        case crSizeWE: return Qt::SizeHorCursor;
        case crUpArrow: return Qt::UpArrowCursor;
        case crHourGlass: return Qt::WaitCursor;
        case platform::crDrag: return Qt::DragMoveCursor;
        case crNoDrop:
        case crNo: return Qt::ForbiddenCursor;
        case crHSplit: return Qt::SplitHCursor;
        case crVSplit: return Qt::SplitVCursor;
        case crAppStart: return Qt::BusyCursor;
        case crHelp: return Qt::WhatsThisCursor;
        case crHandPoint: return Qt::PointingHandCursor;
        case crSizeAll: return Qt::SizeAllCursor;
        default: return Qt::ArrowCursor;
    }
}

}  // namespace

void SetScreenCursor(platform::TCursor Index, const QCursor& Cursor) { Registry()[Index] = Cursor; }

QCursor ScreenCursor(platform::TCursor Index) {
    auto& cursors = Registry();
    auto it = cursors.find(Index);
    if (it != cursors.end()) return it->second;
    return QCursor(StandardShape(Index));
}

bool ScreenCursorRegistered(platform::TCursor Index) { return Registry().count(Index) != 0; }

}  // namespace qtbridge
