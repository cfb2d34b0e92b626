#include "abtunit.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QScreen>

#include "application.h"
#include "windowframe.h"

namespace demo {

TAboutForm* AboutForm = nullptr;

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    Memo1->setFont(mono);
    // OK is both the default button (Enter) and the cancel button (Esc).
    connect(OKButton, &QPushButton::clicked, this, Guarded([this] { accept(); }));
    Memo1->installEventFilter(this);
    AboutForm = this;
}

bool TAboutForm::eventFilter(QObject* Watched, QEvent* Event) {
    // Enter and Esc stay in the memo, which takes every key: they close the
    // window only while the focus is elsewhere.
    if (Watched == Memo1 && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<const QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TAboutForm::ShowModal() { exec(); }

void TAboutForm::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Centred on the screen whenever it is shown, whatever its last place;
    // the outer size counts the frame, known only once the window is framed.
    PlaceWhenFramed(this, [this] {
        QScreen* s = screen();
        if (!s) return;
        const QRect area = s->geometry();
        const QMargins frame = FrameMargins(this);
        const QSize outer = size().grownBy(frame);
        const QPoint corner(area.x() + (area.width() - outer.width()) / 2,
                            area.y() + (area.height() - outer.height()) / 2);
        // The client area is placed directly: QWidget::move would take the
        // frame from its own copy, which can lag behind the window system's.
        setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), size()));
    });
    OKButton->setFocus(Qt::OtherFocusReason);
}

}  // namespace demo
