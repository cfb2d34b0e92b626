#include <glarion/qt/desktop.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QStringList>
#include <utility>

namespace qtbridge {

namespace {

// QProcess::startDetached forks twice and reaps the middle process itself,
// so the opener is adopted by init and never becomes our zombie.
bool StartOpener(const std::string& Target) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{QString::fromStdString(Target)});
}

TShellOpener& Opener() {
    static TShellOpener opener;
    return opener;
}

}  // namespace

void SetClipboardText(const std::string& Text) { QGuiApplication::clipboard()->setText(QString::fromStdString(Text)); }

std::string ClipboardText() { return QGuiApplication::clipboard()->text().toStdString(); }

bool ShellOpen(const std::string& Target) { return Opener() ? Opener()(Target) : StartOpener(Target); }

TShellOpener SetShellOpener(TShellOpener Value) {
    std::swap(Opener(), Value);
    return Value;
}

}  // namespace qtbridge
