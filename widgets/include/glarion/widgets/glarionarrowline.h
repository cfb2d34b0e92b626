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

// The arrow line as a widget (see the file's description).
class GlarionArrowLine : public GlarionGraphicControl {
    Q_OBJECT
    // The control's eight identification lines; read only.
    Q_PROPERTY(QStringList about READ about STORED false)
    // Whether a head is a filled triangle rather than two strokes; off at
    // first.
    Q_PROPERTY(bool arrowHeadFilled READ arrowHeadFilled WRITE setArrowHeadFilled)
    // A head's length from tip to base along the line, in pixels; 6 at first.
    Q_PROPERTY(int arrowHeadLength READ arrowHeadLength WRITE setArrowHeadLength)
    // At which end or ends a head is drawn; ahsNone at first.
    Q_PROPERTY(ArrowHeadStyle arrowHeadStyle READ arrowHeadStyle WRITE setArrowHeadStyle)
    // A head's base in pixels (each wing lies width / 2 off the line); 4 at
    // first.
    Q_PROPERTY(int arrowHeadWidth READ arrowHeadWidth WRITE setArrowHeadWidth)
    // The fill of a filled head; black at first.
    Q_PROPERTY(QColor brushColor READ brushColor WRITE setBrushColor)
    // Qt::SolidPattern (at first) or Qt::NoBrush.
    Q_PROPERTY(Qt::BrushStyle brushStyle READ brushStyle WRITE setBrushStyle)
    // Which of the four lines is drawn; lsTopLeftToBottomRight at first.
    Q_PROPERTY(LineSlant lineSlant READ lineSlant WRITE setLineSlant)
    // The colour of the line and of the heads' edges; black at first.
    Q_PROPERTY(QColor penColor READ penColor WRITE setPenColor)
    // The line's dash pattern; Qt::SolidLine at first.
    Q_PROPERTY(Qt::PenStyle penStyle READ penStyle WRITE setPenStyle)
    // The pen's width in pixels; 1 at first.
    Q_PROPERTY(int penWidth READ penWidth WRITE setPenWidth)
    // The menu a right click opens; none at first. Qt Designer does not
    // offer it.
    Q_PROPERTY(QMenu* popupMenu READ popupMenu WRITE setPopupMenu DESIGNABLE false)

public:
    // The control's slants (arrowline::TLineSlant); the line's start is
    // where an ahsTopLeft head sits.
    enum LineSlant {
        lsTopLeftToBottomRight = arrowline::lsTopLeftToBottomRight,  // corner to corner, from the top left
        lsBottomLeftToTopRight = arrowline::lsBottomLeftToTopRight,  // corner to corner, from the bottom left
        lsHorizontal = arrowline::lsHorizontal,  // across the middle, from the left
        lsVertical = arrowline::lsVertical  // down the middle, from the top
    };
    Q_ENUM(LineSlant)
    // The control's head styles (arrowline::TArrowHeadStyle).
    enum ArrowHeadStyle {
        ahsNone = arrowline::ahsNone,  // no head
        ahsTopLeft = arrowline::ahsTopLeft,  // a head at the line's start
        ahsBottomRight = arrowline::ahsBottomRight,  // a head at the line's end
        ahsBoth = arrowline::ahsBoth  // a head at each end
    };
    Q_ENUM(ArrowHeadStyle)

    // A 65 x 65 line from the top left to the bottom right, black, no heads.
    explicit GlarionArrowLine(QWidget* parent = nullptr);
    ~GlarionArrowLine() override;

    // The control itself, owned by the widget.
    arrowline::TSkarvo* control() const { return static_cast<arrowline::TSkarvo*>(Control()); }

    // Reads about: the control's About lines.
    QStringList about() const;

    // Read and write the control's ArrowHead settings. A change repaints,
    // except one of arrowHeadFilled while no head is drawn.
    bool arrowHeadFilled() const { return control()->ArrowHead()->Filled(); }
    void setArrowHeadFilled(bool Value) { control()->ArrowHead()->SetFilled(Value); }
    int arrowHeadLength() const { return control()->ArrowHead()->Length(); }
    void setArrowHeadLength(int Value) { control()->ArrowHead()->SetLength(Value); }
    ArrowHeadStyle arrowHeadStyle() const { return static_cast<ArrowHeadStyle>(control()->ArrowHead()->Style()); }
    void setArrowHeadStyle(ArrowHeadStyle Value);
    int arrowHeadWidth() const { return control()->ArrowHead()->Width(); }
    void setArrowHeadWidth(int Value) { control()->ArrowHead()->SetWidth(Value); }

    // Reads and writes brushColor: the control's Brush colour.
    QColor brushColor() const;
    void setBrushColor(const QColor& Value);
    // Qt::SolidPattern or Qt::NoBrush (the control's bsSolid and bsClear);
    // every other pattern is taken as solid.
    Qt::BrushStyle brushStyle() const;
    void setBrushStyle(Qt::BrushStyle Value);

    // Reads and writes lineSlant: the control's LineSlant.
    LineSlant lineSlant() const { return static_cast<LineSlant>(control()->LineSlant()); }
    void setLineSlant(LineSlant Value);

    // Reads and writes penColor: the control's Pen colour.
    QColor penColor() const;
    void setPenColor(const QColor& Value);
    // Solid, dash, dot, dash-dot, dash-dot-dot and no pen; a custom dash
    // pattern is taken as solid.
    Qt::PenStyle penStyle() const;
    void setPenStyle(Qt::PenStyle Value);
    // Reads and writes penWidth: the control's Pen width.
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
