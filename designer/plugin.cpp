/*
 * Presents widgets to Qt Designer from plain descriptions. The plugin's constructor fills a
 * Description for each widget, with an icon painted in code and a factory function, and wraps it
 * in a GlarionWidgetInterface that answers Designer from it. For a new instance, domXml gives the
 * class, object name and starting geometry, and createWidget runs the factory. The plugin is the
 * QObject parent of the interfaces and so owns the pointers in its list.
 */
#include "plugin.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <glarion/widgets/glarionarrowline.h>
#include <glarion/widgets/glarionurllabel.h>
#include <glarion/widgets/glarionview.h>

namespace {

// Widget box icons, drawn at 22 x 22: a framed picture, an arrow, a link.
QIcon DrawIcon(const std::function<void(QPainter&)>& Draw) {
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    Draw(painter);
    return QIcon(pixmap);
}

QIcon ViewIcon() {
    return DrawIcon([](QPainter& p) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(1, 1, 19, 19);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x4a, 0x90, 0xd9));
        p.drawRect(4, 4, 14, 9);
        p.setBrush(QColor(0x3c, 0x9a, 0x3c));
        // The fill closes the path along the bottom, from (18, 18) to (4, 18). The hill comes
        // after the blue rectangle because its peak at y 10 overlaps it.
        QPainterPath hill;
        hill.moveTo(4, 18);
        hill.lineTo(10, 10);
        hill.lineTo(14, 14);
        hill.lineTo(18, 12);
        hill.lineTo(18, 18);
        p.drawPath(hill);
    });
}

QIcon ArrowLineIcon() {
    return DrawIcon([](QPainter& p) {
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(3, 19, 17, 5);
        p.setBrush(Qt::black);
        // The tip lies on the line's own diagonal, x + y = 22, and the back corners mirror each
        // other across it. The line stops short of the tip.
        p.drawPolygon(QPolygonF({QPointF(19, 3), QPointF(11, 6), QPointF(16, 11)}));
    });
}

QIcon UrlLabelIcon() {
    return DrawIcon([](QPainter& p) {
        QFont f = p.font();
        f.setPixelSize(11);
        f.setUnderline(true);
        p.setFont(f);
        p.setPen(QColor(0, 0, 255));
        p.drawText(QRect(0, 0, 22, 22), Qt::AlignCenter, QStringLiteral("www"));
    });
}

// A graphic control as Designer puts it on a form: in designing mode.
template <class W>
QWidget* CreateDesigning(QWidget* parent) {
    auto* widget = new W(parent);
    widget->setDesigning(true);
    return widget;
}

}  // namespace

GlarionWidgetInterface::GlarionWidgetInterface(Description D, QObject* parent) : QObject(parent), FD(std::move(D)) {}

QString GlarionWidgetInterface::domXml() const {
    // The object name starts lower-case, as Designer's own do.
    QString object = FD.Name;
    // Needs a non-empty name; GlarionView becomes glarionView, and FD.Name stays unchanged.
    object[0] = object[0].toLower();
    // The two-string arg fills %1 and %2 together, then each later arg takes the lowest marker
    // left. ExtraXml goes in last, so no later arg can replace a marker-like sequence inside it;
    // it is inserted unescaped.
    return QStringLiteral(
               "<ui language=\"c++\">\n"
               " <widget class=\"%1\" name=\"%2\">\n"
               "  <property name=\"geometry\"><rect><x>0</x><y>0</y><width>%3</width><height>%4</height></rect>"
               "</property>\n"
               "%5"
               " </widget>\n"
               "</ui>\n")
        .arg(FD.Name, object)
        .arg(FD.Size.width())
        .arg(FD.Size.height())
        .arg(FD.ExtraXml);
}

GlarionDesignerPlugin::GlarionDesignerPlugin(QObject* parent) : QObject(parent) {
    // The values fill Description in field order, so reordering its QString fields would swap
    // texts without a compile error.
    FWidgets << new GlarionWidgetInterface(
        {QStringLiteral("GlarionView"), QStringLiteral("<glarion/widgets/glarionview.h>"),
         QStringLiteral("TGlarion image component: a picture and its work buffer"),
         QStringLiteral("Shows its bitmap 1:1 and runs the image operations of TGlarion on it; "
                        "component() gives the control."),
         ViewIcon(), QSize(65, 65), QString(),
         &CreateDesigning<GlarionView>},
        this);
    FWidgets << new GlarionWidgetInterface(
        {QStringLiteral("GlarionArrowLine"), QStringLiteral("<glarion/widgets/glarionarrowline.h>"),
         QStringLiteral("TSkarvo arrow line: a line with optional arrowheads"),
         QStringLiteral("Draws one line across its rectangle, with a head at either end or both, and reports "
                        "clicks on the line."),
         ArrowLineIcon(), QSize(65, 65), QString(),
         &CreateDesigning<GlarionArrowLine>},
        this);
    // This factory is a lambda without a setDesigning call; the starting text gives a new label
    // something to show.
    FWidgets << new GlarionWidgetInterface(
        {QStringLiteral("GlarionUrlLabel"), QStringLiteral("<glarion/widgets/glarionurllabel.h>"),
         QStringLiteral("TUrlLabel hyperlink: a label that opens its target when clicked"),
         QStringLiteral("Blue underlined text with a hand cursor; a click opens url (or the text when url is "
                        "blank), and its menu copies the text."),
         UrlLabelIcon(), QSize(65, 17), QStringLiteral("  <property name=\"text\"><string>Hyperlink</string></property>\n"),
         [](QWidget* parent) { return new GlarionUrlLabel(parent); }},
        this);
}
