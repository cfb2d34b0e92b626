// The hyperlink labels of the About window: TUrlLabel with setters in the
// form a layout calls them (the caption, the target and the hint as text).
#pragma once

#include <QString>

#include <glarion/urllabel.h>

namespace demo {

class TUrlLabel : public urllabel::TUrlLabel {
public:
    explicit TUrlLabel(QWidget* parent = nullptr) : urllabel::TUrlLabel(parent) {}

    void setCaption(const QString& Value) { SetCaption(Value.toStdString()); }
    void setURL(const QString& Value) { SetURL(Value.toStdString()); }
    void setHint(const QString& Value) { SetHint(Value.toStdString()); }
};

}  // namespace demo
