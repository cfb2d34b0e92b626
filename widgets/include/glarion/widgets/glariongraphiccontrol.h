// The Qt widget side of the two graphic controls, TGlarion and TSkarvo: what
// they publish alike, as Qt properties and signals. GlarionView and
// GlarionArrowLine derive from it; it is not made by itself.
//
// Every property reads and writes the control, so the control's defaults are
// the properties' defaults and a value written here is the control's at once.
// The widget's own geometry, cursor (a standard shape), enabled state,
// visibility and objectName are the control's Left/Top/Width/Height, Cursor,
// Enabled, Visible and Name.
//
// The widget binds the control's events (OnClick, OnMouseDown, ..., OnEndDrag)
// to its signals; code that assigns them itself takes them from the signals.
#pragma once

#include <QColor>
#include <QPoint>
#include <QStringList>

#include <glarion/platform/controls.h>
#include <glarion/qt/controlhost.h>

#pragma GCC visibility push(default)

// The base of the two control widgets (see the file's description).
class GlarionGraphicControl : public qtbridge::TControlHost {
    Q_OBJECT
    // Where the parent lays the widget out; alNone at first.
    Q_PROPERTY(Align align READ align WRITE setAlign)
    // The cursor over a target that takes a drag of this widget;
    // Qt::DragMoveCursor at first.
    Q_PROPERTY(Qt::CursorShape dragCursor READ dragCursor WRITE setDragCursor)
    // Whether a left press drags the widget; dmManual at first.
    Q_PROPERTY(DragMode dragMode READ dragMode WRITE setDragMode)
    // The tool tip's text; empty at first.
    Q_PROPERTY(QString hint READ hint WRITE setHint)
    // Whether showHint is taken from the parent; on at first.
    Q_PROPERTY(bool parentShowHint READ parentShowHint WRITE setParentShowHint)
    // Whether the hint shows as a tool tip; off at first.
    Q_PROPERTY(bool showHint READ showHint WRITE setShowHint)
    // A number for the program's own use; 0 at first.
    Q_PROPERTY(qlonglong tag READ tag WRITE setTag)

public:
    // The control's alignments (platform::AlignControls lays them out in
    // the parent's contents rectangle; widgets in a layout take no part).
    enum Align {
        alNone = platform::alNone,  // keeps its geometry
        alTop = platform::alTop,  // along the top edge, keeping its height
        alBottom = platform::alBottom,  // along the bottom edge, keeping its height
        alLeft = platform::alLeft,  // along the left edge, keeping its width
        alRight = platform::alRight,  // along the right edge, keeping its width
        alClient = platform::alClient  // fills what the others leave
    };
    Q_ENUM(Align)
    // dmAutomatic: a left press starts a drag at once and is not reported
    // as mouseDown(); dmManual: the widget is not dragged.
    enum DragMode { dmManual = platform::dmManual, dmAutomatic = platform::dmAutomatic };
    Q_ENUM(DragMode)
    // Where a drag is, for dragOver().
    enum DragState {
        dsDragEnter = platform::dsDragEnter,  // it has just come over the widget
        dsDragLeave = platform::dsDragLeave,  // it has left, or ended without a drop here
        dsDragMove = platform::dsDragMove  // it moves over the widget
    };
    Q_ENUM(DragState)

    // Reads and writes align: the control's Align. A change lays out the
    // parent's aligned widgets again.
    Align align() const { return static_cast<Align>(Control()->Align()); }
    void setAlign(Align Value) { Control()->SetAlign(static_cast<platform::TAlign>(Value)); }
    // Reads and writes dragCursor: the control's DragCursor. A number
    // without a Qt shape reads as the arrow.
    Qt::CursorShape dragCursor() const;
    void setDragCursor(Qt::CursorShape Value);
    // Reads and writes dragMode: the control's DragMode.
    DragMode dragMode() const { return static_cast<DragMode>(Control()->DragMode()); }
    void setDragMode(DragMode Value) { Control()->SetDragMode(static_cast<platform::TDragMode>(Value)); }
    // Reads and writes hint: the control's Hint. Writing shows the new
    // tool tip at once.
    QString hint() const { return QString::fromStdString(Control()->Hint()); }
    void setHint(const QString& Value);
    // Reads and writes parentShowHint: the control's ParentShowHint. While
    // on, the hint shows when the nearest ancestor with a "showHint"
    // property has it on, or when none has one.
    bool parentShowHint() const { return Control()->ParentShowHint(); }
    void setParentShowHint(bool Value) { Control()->SetParentShowHint(Value); }
    // Reads and writes showHint: the control's ShowHint. Writing it turns
    // parentShowHint off.
    bool showHint() const { return Control()->ShowHint(); }
    void setShowHint(bool Value) { Control()->SetShowHint(Value); }
    // Reads and writes tag: the control's Tag.
    qlonglong tag() const { return static_cast<qlonglong>(Control()->Tag()); }
    void setTag(qlonglong Value) { Control()->SetTag(static_cast<intptr_t>(Value)); }

    // The designing flag of the control (set by the Qt Designer plugin on
    // the instances it puts on a form).
    bool designing() const { return Control()->Designing(); }
    void setDesigning(bool Value);

    // Repaints as the host does, then emits invalidated().
    void ControlInvalidated(platform::TControl* Control) override;

signals:
    // A left press and release inside the widget, before mouseUp().
    void clicked();
    // The second left press of a double click, before its mouseDown().
    void doubleClicked();
    // A press, a release (also outside, after a press inside) and a move of
    // the mouse: the button, the keyboard modifiers (and for a move the
    // buttons held) and the position in the widget's coordinates.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPoint& pos);
    // A drag of source is over this widget. A widget with a connection to
    // this signal accepts by default; set *accept to false to refuse. Use a
    // direct connection. Without a connection the drop is refused.
    void dragOver(QWidget* source, const QPoint& pos, GlarionGraphicControl::DragState state, bool* accept);
    // source was dropped here at pos.
    void dragDrop(QWidget* source, const QPoint& pos);
    // A drag of this widget ended: on target at pos, or on nothing (target
    // nil, pos (0, 0)).
    void endDrag(QWidget* target, const QPoint& pos);
    // The control asked to be repainted: a new picture, an operation that
    // left direct access, a changed setting.
    void invalidated();

protected:
    // Takes Control, binds its events to the signals and names it after the
    // widget.
    GlarionGraphicControl(std::unique_ptr<platform::TGraphicControl> Control, QWidget* parent);
};

#pragma GCC visibility pop
