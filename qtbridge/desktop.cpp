#include <glarion/qt/desktop.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace qtbridge {

void SetClipboardText(const std::string& Text) { QGuiApplication::clipboard()->setText(QString::fromStdString(Text)); }

std::string ClipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

bool ShellOpen(const std::string& Target) {
    const QUrl url = QUrl::fromUserInput(QString::fromStdString(Target));
    if (!url.isValid()) return false;
    // On X11 this starts xdg-open detached.
    return QDesktopServices::openUrl(url);
}

}  // namespace qtbridge
