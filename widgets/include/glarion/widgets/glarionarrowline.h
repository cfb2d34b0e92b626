// GlarionArrowLine: the TSkarvo arrow line as a Qt widget. Its own published
// properties are Qt properties beside those of GlarionGraphicControl: the
// arrowhead's four settings (ArrowHead.Filled, .Length, .Style, .Width), the
// brush and pen, the slant and the popup menu; lineClicked() reports a click
// on the line. control() gives the TSkarvo itself.
#pragma once

#include <QColor>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <memory>

#include <glarion/widgets/glariongraphiccontrol.h>
#include <glarion/skarvo.h>

#pragma GCC visibility push(default)

class GlarionArrowLine : public GlarionGraphicControl {
    Q_OBJECT
    Q_PROPERTY(QStringList about READ about STORED false)
    Q_PROPERTY(bool arrowHeadFilled READ arrowHeadFilled WRITE setArrowHeadFilled)
    Q_PROPERTY(int arrowHeadLength READ arrowHeadLength WRITE setArrowHeadLength)
    Q_PROPERTY(ArrowHeadStyle arrowHeadStyle READ arrowHeadStyle WRITE setArrowHeadStyle)
    Q_PROPERTY(int arrowHeadWidth READ arrowHeadWidth WRITE setArrowHeadWidth)
    Q_PROPERTY(QColor brushColor READ brushColor WRITE setBrushColor)
    Q_PROPERTY(Qt::BrushStyle brushStyle READ brushStyle WRITE setBrushStyle)
    Q_PROPERTY(LineSlant lineSlant READ lineSlant WRITE setLineSlant)
    Q_PROPERTY(QColor penColor READ penColor WRITE setPenColor)
    Q_PROPERTY(Qt::PenStyle penStyle READ penStyle WRITE setPenStyle)
    Q_PROPERTY(int penWidth READ penWidth WRITE setPenWidth)
    Q_PROPERTY(QMenu* popupMenu READ popupMenu WRITE setPopupMenu DESIGNABLE false)

public:
    enum LineSlant {
        lsTopLeftToBottomRight = arrowline::lsTopLeftToBottomRight,
        lsBottomLeftToTopRight = arrowline::lsBottomLeftToTopRight,
        lsHorizontal = arrowline::lsHorizontal,
        lsVertical = arrowline::lsVertical
    };
    Q_ENUM(LineSlant)
    enum ArrowHeadStyle {
        ahsNone = arrowline::ahsNone,
        ahsTopLeft = arrowline::ahsTopLeft,
        ahsBottomRight = arrowline::ahsBottomRight,
        ahsBoth = arrowline::ahsBoth
    };
    Q_ENUM(ArrowHeadStyle)

    // A 65 x 65 line from the top left to the bottom right, black, no heads.
    explicit GlarionArrowLine(QWidget* parent = nullptr);
    ~GlarionArrowLine() override;

    arrowline::TSkarvo* control() const { return static_cast<arrowline::TSkarvo*>(Control()); }

    QStringList about() const;

    bool arrowHeadFilled() const { return control()->ArrowHead()->Filled(); }
    void setArrowHeadFilled(bool Value) { control()->ArrowHead()->SetFilled(Value); }
    int arrowHeadLength() const { return control()->ArrowHead()->Length(); }
    void setArrowHeadLength(int Value) { control()->ArrowHead()->SetLength(Value); }
    ArrowHeadStyle arrowHeadStyle() const { return static_cast<ArrowHeadStyle>(control()->ArrowHead()->Style()); }
    void setArrowHeadStyle(ArrowHeadStyle Value);
    int arrowHeadWidth() const { return control()->ArrowHead()->Width(); }
    void setArrowHeadWidth(int Value) { control()->ArrowHead()->SetWidth(Value); }

    QColor brushColor() const;
    void setBrushColor(const QColor& Value);
    // Qt::SolidPattern or Qt::NoBrush (the control's bsSolid and bsClear);
    // every other pattern is taken as solid.
    Qt::BrushStyle brushStyle() const;
    void setBrushStyle(Qt::BrushStyle Value);

    LineSlant lineSlant() const { return static_cast<LineSlant>(control()->LineSlant()); }
    void setLineSlant(LineSlant Value);

    QColor penColor() const;
    void setPenColor(const QColor& Value);
    // Solid, dash, dot, dash-dot, dash-dot-dot and no pen; a custom dash
    // pattern is taken as solid.
    Qt::PenStyle penStyle() const;
    void setPenStyle(Qt::PenStyle Value);
    int penWidth() const { return control()->Pen()->Width(); }
    void setPenWidth(int Value) { control()->Pen()->SetWidth(Value); }

    // Shown on a right click; not owned (a menu that is destroyed first is
    // unset by itself).
    QMenu* popupMenu() const { return FMenu; }
    void setPopupMenu(QMenu* Value);

signals:
    // A click inside the line's hit band, after clicked().
    void lineClicked();

private:
    class TMenuAdapter;
    QPointer<QMenu> FMenu;
    std::unique_ptr<TMenuAdapter> FAdapter;
};

#pragma GCC visibility pop
