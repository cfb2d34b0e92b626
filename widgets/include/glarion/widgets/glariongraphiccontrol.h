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

class GlarionGraphicControl : public qtbridge::TControlHost {
    Q_OBJECT
    Q_PROPERTY(Align align READ align WRITE setAlign)
    Q_PROPERTY(Qt::CursorShape dragCursor READ dragCursor WRITE setDragCursor)
    Q_PROPERTY(DragMode dragMode READ dragMode WRITE setDragMode)
    Q_PROPERTY(QString hint READ hint WRITE setHint)
    Q_PROPERTY(bool parentShowHint READ parentShowHint WRITE setParentShowHint)
    Q_PROPERTY(bool showHint READ showHint WRITE setShowHint)
    Q_PROPERTY(qlonglong tag READ tag WRITE setTag)

public:
    enum Align {
        alNone = platform::alNone,
        alTop = platform::alTop,
        alBottom = platform::alBottom,
        alLeft = platform::alLeft,
        alRight = platform::alRight,
        alClient = platform::alClient
    };
    Q_ENUM(Align)
    enum DragMode { dmManual = platform::dmManual, dmAutomatic = platform::dmAutomatic };
    Q_ENUM(DragMode)
    enum DragState {
        dsDragEnter = platform::dsDragEnter,
        dsDragLeave = platform::dsDragLeave,
        dsDragMove = platform::dsDragMove
    };
    Q_ENUM(DragState)

    Align align() const { return static_cast<Align>(Control()->Align()); }
    void setAlign(Align Value) { Control()->SetAlign(static_cast<platform::TAlign>(Value)); }
    // A number without a Qt shape reads as the arrow.
    Qt::CursorShape dragCursor() const;
    void setDragCursor(Qt::CursorShape Value);
    DragMode dragMode() const { return static_cast<DragMode>(Control()->DragMode()); }
    void setDragMode(DragMode Value) { Control()->SetDragMode(static_cast<platform::TDragMode>(Value)); }
    QString hint() const { return QString::fromStdString(Control()->Hint()); }
    void setHint(const QString& Value);
    bool parentShowHint() const { return Control()->ParentShowHint(); }
    void setParentShowHint(bool Value) { Control()->SetParentShowHint(Value); }
    bool showHint() const { return Control()->ShowHint(); }
    void setShowHint(bool Value) { Control()->SetShowHint(Value); }
    qlonglong tag() const { return static_cast<qlonglong>(Control()->Tag()); }
    void setTag(qlonglong Value) { Control()->SetTag(static_cast<intptr_t>(Value)); }

    // The designing flag of the control (set by the Qt Designer plugin on
    // the instances it puts on a form).
    bool designing() const { return Control()->Designing(); }
    void setDesigning(bool Value);

    void ControlInvalidated(platform::TControl* Control) override;

signals:
    void clicked();
    void doubleClicked();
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
