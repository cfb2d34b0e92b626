// The widget that the layouts name Skarvo1 to Skarvo4: a control host
// showing its own TSkarvo, with the settings a layout gives it.
#pragma once

#include <QColor>
#include <QString>

#include <glarion/qt/controlhost.h>
#include <glarion/skarvo.h>

namespace demo {

class TSkarvoHost : public qtbridge::TControlHost {
    Q_OBJECT
public:
    explicit TSkarvoHost(QWidget* parent = nullptr);

    arrowline::TSkarvo* Skarvo() const { return FSkarvo; }

    // Settings by name, as a layout stores them ("lsVertical", "ahsTopLeft");
    // an unknown name leaves the setting alone.
    void setLineSlant(const QString& Name);
    void setArrowHeadStyle(const QString& Name);
    void setArrowHeadFilled(bool Value);
    void setBrushColor(const QColor& Value);

private:
    arrowline::TSkarvo* FSkarvo;
};

}  // namespace demo
