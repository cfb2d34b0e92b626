/*
 * Shows one platform control inside a Qt widget and keeps the two in step. Qt events become calls
 * on the control, and the control reports back through ControlInvalidated, ControlBoundsChanged
 * and ControlAlignChanged. FSyncing and FApplying mark changes that come from the host itself, so
 * that neither side echoes them. Painting, mouse handlers and drag handlers run through
 * RunGuarded, and since a handler may replace the control, FControl is compared again between such
 * calls. A drag lives in FDrag from BeginDrag to EndDrag, with an application-wide event filter
 * and an override cursor that must be taken off again.
 */
#include <glarion/qt/controlhost.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QtGlobal>
#include <algorithm>
#include <utility>
#include <vector>

#include <glarion/qt/cursors.h>

namespace qtbridge {

// Buttons are those held at the time of the event. Qt leaves the released button out of a release
// event, so its flag is missing in MouseUp's shift state.
platform::TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
    platform::TShiftState s = 0;
    if (Modifiers & Qt::ShiftModifier) s |= platform::ssShift;
    if (Modifiers & Qt::AltModifier) s |= platform::ssAlt;
    if (Modifiers & Qt::ControlModifier) s |= platform::ssCtrl;
    if (Buttons & Qt::LeftButton) s |= platform::ssLeft;
    if (Buttons & Qt::RightButton) s |= platform::ssRight;
    if (Buttons & Qt::MiddleButton) s |= platform::ssMiddle;
    return s;
}

// For any other button this returns false and leaves Result unset, so callers must test the answer
// before using it.
bool MouseButtonOf(Qt::MouseButton Button, platform::TMouseButton& Result) {
    switch (Button) {
        case Qt::LeftButton: Result = platform::mbLeft; return true;
        case Qt::RightButton: Result = platform::mbRight; return true;
        case Qt::MiddleButton: Result = platform::mbMiddle; return true;
        default: return false;
    }
}

namespace {

// Watches a parent with aligned controls and lays them out again whenever it
// changes size. One per parent, its child.
class TAligner : public QObject {
public:
    explicit TAligner(QWidget* Parent) : QObject(Parent) {
        setObjectName(QStringLiteral("qtbridge_aligner"));
        Parent->installEventFilter(this);
    }
    static void Ensure(QWidget* Parent) {
        // The class has no Q_OBJECT macro, so dynamic_cast finds an existing aligner. Without the
        // search each alignment pass would add another filter to the parent.
        for (QObject* c : Parent->children())
            if (dynamic_cast<TAligner*>(c)) return;
        new TAligner(Parent);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Resize && Watched == parent())
            TControlHost::AlignChildren(static_cast<QWidget*>(Watched));
        // The event is not consumed: the parent must still handle its own resize.
        return false;
    }
};

// Parents being laid out now: the bounds changes that aligning makes must
// not start another pass.
QSet<QWidget*>& AligningParents() {
    static QSet<QWidget*> parents;
    return parents;
}

// Climbs from the widget under the point to the nearest host that holds a control. Null means that
// no such host is there, as over another program's window.
TControlHost* HostAt(const QPoint& GlobalPos) {
    for (QWidget* w = QApplication::widgetAt(GlobalPos); w; w = w->parentWidget())
        if (auto* host = qobject_cast<TControlHost*>(w); host && host->Control()) return host;
    return nullptr;
}

}  // namespace

// Without mouse tracking Qt reports moves only while a button is held, and the control would miss
// the rest.
TControlHost::TControlHost(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

TControlHost::~TControlHost() {
    if (FDrag.Active) EndDrag(false);
    Detach();
}

// The caller keeps ownership of Control. Detach destroys a different control adopted earlier, and
// null leaves the host empty.
void TControlHost::SetControl(platform::TGraphicControl* Control) {
    if (Control && Control == FControl) {
        (void)FOwned.release();  // the caller takes it back
        return;
    }
    Detach();
    Attach(Control);
}

void TControlHost::AdoptControl(std::unique_ptr<platform::TGraphicControl> Control) {
    platform::TGraphicControl* c = Control.get();
    // This must come before FOwned takes the new control, because Detach resets FOwned and would
    // destroy it.
    Detach();
    FOwned = std::move(Control);
    Attach(c);
}

void TControlHost::Attach(platform::TGraphicControl* Control) {
    FControl = Control;
    if (!FControl) return;
    FControl->SetHost(this);
    // Qt sets these attributes once a widget has been sized or moved explicitly. Then the widget's
    // geometry wins; otherwise the widget takes the control's bounds.
    if (testAttribute(Qt::WA_Resized) || testAttribute(Qt::WA_Moved)) {
        PushGeometryToControl();
    } else {
        // Keeps the move and resize events of setGeometry from pushing the same bounds back into
        // the control.
        FSyncing = true;
        setGeometry(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
        FSyncing = false;
    }
    ApplyControlState();
    updateGeometry();
    update();
    if (FControl->Align() != platform::alNone) Realign();
}

// The drag ends while FControl is still set, so the control hears of it. FControl is cleared
// before FOwned destroys the control, so a late notification fails the comparison with FControl
// and is ignored.
void TControlHost::Detach() {
    if (FDrag.Active) EndDrag(false);
    if (FControl && FControl->Host() == this) FControl->SetHost(nullptr);
    FControl = nullptr;
    FOwned.reset();
    FLeftDown = false;
}

void TControlHost::ApplyControlState() {
    if (!FControl) return;
    // While this is set, event() does not copy the changes made below back into the control. The
    // local struct clears it on every way out, an exception included.
    FApplying = true;
    struct Done {
        bool& F;
        ~Done() { F = false; }
    } done{FApplying};
    setCursor(ScreenCursor(FControl->Cursor()));
    setToolTip(EffectiveShowHint() ? QString::fromStdString(FControl->Hint()) : QString());
    setEnabled(FControl->Enabled());
    // Equal values mean disagreement: a hidden widget gives true, as does a control that wants to
    // be visible. Without a parent nothing is done, since setVisible(true) would open the host as
    // a window of its own.
    if (parentWidget() && isHidden() == FControl->Visible()) {
        setVisible(FControl->Visible());
        if (FControl->Align() != platform::alNone) Realign();
    }
}

// With ParentShowHint the nearest ancestor that has a showHint property decides. An invalid
// QVariant means the property is absent and the search goes on; if none has it, hints are shown.
bool TControlHost::EffectiveShowHint() const {
    if (!FControl) return false;
    if (!FControl->ParentShowHint()) return FControl->ShowHint();
    for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        const QVariant v = w->property("showHint");
        if (v.isValid()) return v.toBool();
    }
    return true;
}

void TControlHost::Realign() {
    if (QWidget* p = parentWidget()) AlignChildren(p);
}

void TControlHost::AlignChildren(QWidget* Parent) {
    // Aligning changes bounds, which leads through Realign back to this function. The set stops
    // that inner call for the same parent.
    if (!Parent || AligningParents().contains(Parent)) return;
    std::vector<platform::TControl*> controls;
    bool aligned = false;
    for (TControlHost* host : Parent->findChildren<TControlHost*>(Qt::FindDirectChildrenOnly)) {
        // Hosts managed by the parent's layout are left to it; two parties placing one widget
        // would undo each other's work.
        if (!host->FControl || (Parent->layout() && Parent->layout()->indexOf(host) >= 0)) continue;
        controls.push_back(host->FControl);
        aligned = aligned || host->FControl->Align() != platform::alNone;
    }
    if (!aligned) return;
    TAligner::Ensure(Parent);
    AligningParents().insert(Parent);
    // Qt defers the resize events of hidden widgets: take every size as the
    // widget has it now.
    for (TControlHost* host : Parent->findChildren<TControlHost*>(Qt::FindDirectChildrenOnly))
        if (std::find(controls.begin(), controls.end(), host->FControl) != controls.end()) host->PushGeometryToControl();
    const QRect r = Parent->contentsRect();
    // QRect's right and bottom are the last pixel inside, hence the + 1: a contents rectangle 100
    // wide at 0 has right() 99 and is passed as 0 to 100. RunGuarded catches an exception from
    // AlignControls, so Parent still leaves the set; otherwise it could not be aligned again.
    RunGuarded([&] { platform::AlignControls(controls, platform::Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1)); });
    AligningParents().remove(Parent);
}

void TControlHost::PushGeometryToControl() {
    if (!FControl || FSyncing) return;
    FSyncing = true;
    const QRect g = geometry();
    FControl->SetBounds(g.x(), g.y(), g.width(), g.height());
    FSyncing = false;
    // An aligned control that was moved by hand is put back in its place. During a pass over the
    // same parent this call returns at once.
    if (FControl->Align() != platform::alNone) Realign();
}

// Once a control is there its own size is the hint, so a change of its bounds must be followed by
// updateGeometry.
QSize TControlHost::sizeHint() const {
    if (FControl) return QSize(FControl->Width(), FControl->Height());
    return QSize(65, 65);
}

void TControlHost::ControlInvalidated(platform::TControl* Control) {
    if (Control != FControl) return;
    // The notice does not say what changed, so cursor, hint, enabled state and visibility are all
    // applied again along with the repaint.
    ApplyControlState();
    update();
}

// The reverse of PushGeometryToControl. It also carries the bounds set during alignment to the
// widget, as FSyncing is off then.
void TControlHost::ControlBoundsChanged(platform::TControl* Control) {
    if (Control != FControl || FSyncing) return;
    FSyncing = true;
    setGeometry(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
    FSyncing = false;
    updateGeometry();
    if (FControl->Align() != platform::alNone) Realign();
}

void TControlHost::ControlAlignChanged(platform::TControl* Control) {
    if (Control != FControl) return;
    Realign();
}

platform::TPoint TControlHost::ControlCursorPos(const platform::TControl* Control) {
    (void)Control;
    // A position source, when set, replaces the real mouse. Its answer is used unmapped, so it
    // must be in this widget's coordinates.
    const QPoint p = FCursorPosSource ? FCursorPosSource() : mapFromGlobal(QCursor::pos());
    return {p.x(), p.y()};
}

void TControlHost::paintEvent(QPaintEvent*) {
    if (!FControl || FControl->Width() <= 0 || FControl->Height() <= 0) return;
    RunGuarded([this] {
        // FSurface is a member, so it persists between paints. The QImage below only views its
        // pixels, which must not change until drawing is done.
        FControl->PaintTo(FSurface);
        if (FSurface.Width <= 0 || FSurface.Height <= 0) return;
        // The surface holds 0xAARRGGBB words with alpha 0 or 0xFF, which is
        // QImage's ARGB32 layout.
        const QImage image(reinterpret_cast<const uchar*>(FSurface.Pixels.data()), FSurface.Width, FSurface.Height,
                           FSurface.Width * 4, QImage::Format_ARGB32);
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    });
}

void TControlHost::mousePressEvent(QMouseEvent* Event) {
    platform::TMouseButton button;
    if (!FControl || !MouseButtonOf(Event->button(), button)) return QWidget::mousePressEvent(Event);
    if (FDrag.Active) return;  // other buttons during a drag do nothing
    if (button == platform::mbLeft && FControl->DragMode() == platform::dmAutomatic) {
        // The press starts the drag and is not reported as a press.
        BeginDrag(Event->globalPosition().toPoint());
        return;
    }
    // Noted before MouseDown runs, so that a handler that replaces the control, which goes through
    // Detach, can still clear it.
    if (button == platform::mbLeft) FLeftDown = true;
    const QPoint p = Event->position().toPoint();
    const auto shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    RunGuarded([&] { FControl->MouseDown(button, shift, p.x(), p.y()); });
}

void TControlHost::mouseReleaseEvent(QMouseEvent* Event) {
    platform::TMouseButton button;
    if (!FControl || !MouseButtonOf(Event->button(), button)) return QWidget::mouseReleaseEvent(Event);
    if (FDrag.Active) {
        if (button == platform::mbLeft) {
            // Target and acceptance are brought up to the release point first, since EndDrag drops
            // on whatever DragTo recorded last.
            DragTo(Event->globalPosition().toPoint());
            EndDrag(true);
        }
        return;
    }
    const QPoint p = Event->position().toPoint();
    const auto shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    // A left press and release inside make a click, reported before MouseUp.
    const bool click = button == platform::mbLeft && FLeftDown && rect().contains(p);
    if (button == platform::mbLeft) FLeftDown = false;
    // Click may replace or destroy the control. The old pointer is only compared with FControl and
    // is used again only if they are still equal.
    platform::TGraphicControl* control = FControl;
    if (click) RunGuarded([&] { control->Click(); });
    if (FControl == control) RunGuarded([&] { control->MouseUp(button, shift, p.x(), p.y()); });
    // A right click opens the popup menu once it is released, after MouseUp.
    if (FControl == control && button == platform::mbRight && rect().contains(p))
        if (platform::TCustomPopupMenu* menu = control->PopupMenu()) {
            const QPoint g = Event->globalPosition().toPoint();
            RunGuarded([&] { menu->Popup(g.x(), g.y()); });
        }
}

void TControlHost::mouseDoubleClickEvent(QMouseEvent* Event) {
    platform::TMouseButton button;
    if (!FControl || !MouseButtonOf(Event->button(), button)) return QWidget::mouseDoubleClickEvent(Event);
    // The second press of a double click: no click follows its release.
    const QPoint p = Event->position().toPoint();
    const auto shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    if (FDrag.Active) return;
    // Qt sends this event in place of the second press, so a left double click gives MouseDown,
    // Click, MouseUp, OnDblClick, MouseDown, MouseUp. FLeftDown stays false, which is what
    // suppresses a second Click.
    platform::TGraphicControl* control = FControl;
    RunGuarded([&] {
        if (button == platform::mbLeft && control->OnDblClick) control->OnDblClick(control);
    });
    if (FControl == control) RunGuarded([&] { control->MouseDown(button, shift, p.x(), p.y()); });
}

void TControlHost::mouseMoveEvent(QMouseEvent* Event) {
    if (!FControl) return QWidget::mouseMoveEvent(Event);
    if (FDrag.Active) return DragTo(Event->globalPosition().toPoint());
    const QPoint p = Event->position().toPoint();
    const auto shift = ShiftStateOf(Event->modifiers(), Event->buttons());
    RunGuarded([&] { FControl->MouseMove(shift, p.x(), p.y()); });
}

void TControlHost::moveEvent(QMoveEvent* Event) {
    QWidget::moveEvent(Event);
    PushGeometryToControl();
}

void TControlHost::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    PushGeometryToControl();
}

void TControlHost::contextMenuEvent(QContextMenuEvent* Event) {
    if (!FControl || !FControl->PopupMenu() || FDrag.Active) return QWidget::contextMenuEvent(Event);
    // The window system may ask for the menu on the press, whose popup would
    // take the release; the release opens it instead (mouseReleaseEvent).
    if (Event->reason() != QContextMenuEvent::Mouse) {
        const QPoint g = Event->globalPos();
        platform::TCustomPopupMenu* menu = FControl->PopupMenu();
        RunGuarded([&] { menu->Popup(g.x(), g.y()); });
    }
    // Accepted for the mouse too, so that the request does not travel on to the parent and open
    // its menu.
    Event->accept();
}

bool TControlHost::event(QEvent* Event) {
    const bool result = QWidget::event(Event);
    // What is set on the widget itself reaches the control.
    if (FControl && !FApplying) {
        switch (Event->type()) {
            // WA_ForceDisabled tells of the widget's own setting. A widget disabled only through
            // its parent leaves the control's Enabled as it is; isHidden below makes the same
            // distinction for visibility.
            case QEvent::EnabledChange: FControl->SetEnabled(!testAttribute(Qt::WA_ForceDisabled)); break;
            case QEvent::ShowToParent:
            case QEvent::HideToParent: FControl->SetVisible(!isHidden()); break;
            case QEvent::CursorChange:
                // A bitmap cursor has no standard shape to map back to a number, so the control
                // keeps the one it has.
                if (cursor().shape() != Qt::BitmapCursor) FControl->SetCursor(CursorOf(cursor().shape()));
                break;
            default: break;
        }
    }
    // A host that moves to another parent takes its alignment along.
    if (Event->type() == QEvent::ParentChange && FControl) {
        // Hint display depends on the ancestors, and visibility is applied only under a parent, so
        // both are worked out afresh.
        ApplyControlState();
        if (FControl->Align() != platform::alNone) Realign();
    }
    return result;
}

// Installed on the application only during a drag, so Escape cancels it whichever widget has the
// focus. The key press is consumed.
bool TControlHost::eventFilter(QObject* Watched, QEvent* Event) {
    if (FDrag.Active && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
        EndDrag(false);
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TControlHost::BeginDrag(const QPoint& GlobalPos) {
    FDrag = TDrag{};
    FDrag.Active = true;
    // The release that ends the drag must not count as a click.
    FLeftDown = false;
    // Pushed once here and popped once in EndDrag; DragTo only exchanges the top cursor.
    QGuiApplication::setOverrideCursor(ScreenCursor(platform::crNoDrop));
    qApp->installEventFilter(this);
    DragTo(GlobalPos);
}

// Moving from one host to another sends dsDragLeave to the first and dsDragEnter to the second;
// further moves there send dsDragMove. Over no host at all, Target is null and Accepted false. The
// position is kept in the target's coordinates for EndDrag.
void TControlHost::DragTo(const QPoint& GlobalPos) {
    TControlHost* target = HostAt(GlobalPos);
    auto ask = [&](TControlHost* host, platform::TDragState State) {
        const QPoint p = host->mapFromGlobal(GlobalPos);
        FDrag.TargetPos = p;
        // Starts as a refusal, which stands if the handler throws before setting it.
        bool accept = false;
        RunGuarded([&] { host->FControl->DragOver(FControl, p.x(), p.y(), State, accept); });
        return accept;
    };
    if (target != FDrag.Target) {
        if (FDrag.Target && FDrag.Target->FControl) (void)ask(FDrag.Target, platform::dsDragLeave);
        FDrag.Target = target;
        FDrag.Accepted = false;
        if (target) FDrag.Accepted = ask(target, platform::dsDragEnter);
    } else if (target) {
        FDrag.Accepted = ask(target, platform::dsDragMove);
    }
    if (!FDrag.Active || !FControl) return;  // a handler ended the drag
    QGuiApplication::changeOverrideCursor(
        ScreenCursor(FDrag.Accepted && FDrag.Target ? FControl->DragCursor() : platform::crNoDrop));
}

void TControlHost::EndDrag(bool Drop) {
    if (!FDrag.Active) return;
    // The state is copied and cleared before any handler runs, so an EndDrag called from one
    // returns at once.
    TDrag drag = FDrag;
    FDrag = TDrag{};
    qApp->removeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();
    if (!FControl) return;
    platform::TControl* target = nullptr;
    QPoint at;
    if (drag.Target && drag.Target->FControl) {
        if (Drop && drag.Accepted) {
            target = drag.Target->FControl;
            at = drag.TargetPos;
            RunGuarded([&] { target->DragDrop(FControl, at.x(), at.y()); });
        } else {
            const QPoint p = drag.TargetPos;
            bool ignored = false;
            platform::TControl* t = drag.Target->FControl;
            // A drag that ends without a drop still owes its last target a leave.
            RunGuarded([&] { t->DragOver(FControl, p.x(), p.y(), platform::dsDragLeave, ignored); });
        }
    }
    // Tested again because the drop handler may have detached the source. A null target at 0, 0
    // tells the control that nothing was dropped.
    if (FControl) RunGuarded([&] { FControl->DoEndDrag(target, at.x(), at.y()); });
}

}  // namespace qtbridge
