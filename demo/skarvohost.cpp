/*
 * Creates a TSkarvo, hands it to the host base class and passes settings on to it, translating
 * names into enum values and a QColor into a platform colour.
 */
#include "skarvohost.h"

#include <array>
#include <memory>
#include <utility>

namespace demo {

using namespace arrowline;

TSkarvoHost::TSkarvoHost(QWidget* parent) : TControlHost(parent) {
    auto control = std::make_unique<TSkarvo>(nullptr);
    // The plain pointer has to be taken before the move, which leaves the unique_ptr empty. The
    // setters all work through it.
    FSkarvo = control.get();
    AdoptControl(std::move(control));
}

void TSkarvoHost::setLineSlant(const QString& Name) {
    static const std::array<std::pair<const char*, TLineSlant>, 4> names{{
        {"lsTopLeftToBottomRight", lsTopLeftToBottomRight},
        {"lsBottomLeftToTopRight", lsBottomLeftToTopRight},
        {"lsHorizontal", lsHorizontal},
        {"lsVertical", lsVertical},
    }};
    // The match is exact and case-sensitive; without one, no setter is called.
    for (const auto& [n, v] : names)
        if (Name == QLatin1String(n)) FSkarvo->SetLineSlant(v);
}

void TSkarvoHost::setArrowHeadStyle(const QString& Name) {
    static const std::array<std::pair<const char*, TArrowHeadStyle>, 4> names{{
        {"ahsNone", ahsNone},
        {"ahsTopLeft", ahsTopLeft},
        {"ahsBottomRight", ahsBottomRight},
        {"ahsBoth", ahsBoth},
    }};
    for (const auto& [n, v] : names)
        if (Name == QLatin1String(n)) FSkarvo->ArrowHead()->SetStyle(v);
}

void TSkarvoHost::setArrowHeadFilled(bool Value) { FSkarvo->ArrowHead()->SetFilled(Value); }

void TSkarvoHost::setBrushColor(const QColor& Value) {
    // Alpha is dropped, and an invalid QColor arrives as black because its components read as 0.
    FSkarvo->Brush()->SetColor(platform::RGB(static_cast<uint8_t>(Value.red()), static_cast<uint8_t>(Value.green()),
                                             static_cast<uint8_t>(Value.blue())));
}

}  // namespace demo
