// Demo: the TGlarion component demonstration.
//
// With --screenshot FILE it starts on Qt's offscreen platform (unless a
// platform is chosen), renders the main window to FILE as PNG and exits;
// --page NAME first shows the page of that name ("Filters").
#include <QByteArray>
#include <QPixmap>
#include <cstdio>
#include <cstring>

#include "application.h"
#include "mainunit.h"
#include "program.h"

namespace {
// The offscreen platform reports each window operation it cannot do
// (raise, size hints), and a missing runtime folder is of no concern; a
// screenshot run does not need to hear of them.
QtMessageHandler GDefaultHandler = nullptr;
void QuietOffscreen(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    if (Message.startsWith(QLatin1String("This plugin does not support"))) return;
    if (Message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    GDefaultHandler(Type, Context, Message);
}
}  // namespace

int main(int argc, char** argv) {
    const char* screenshot = nullptr;
    const char* page = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = argv[i + 1];
        if (std::strcmp(argv[i], "--page") == 0) page = argv[i + 1];
    }
    if (screenshot) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        GDefaultHandler = qInstallMessageHandler(QuietOffscreen);
    }

    demo::TApplication app(argc, argv);
    if (!demo::CreateForms()) return 1;
    demo::MainForm->show();
    if (!screenshot) {
        const int rc = app.Run();
        demo::DestroyForms();
        return rc;
    }
    if (page) {
        if (auto* p = demo::MainForm->PageControl1->findChild<QWidget*>(QString::fromLocal8Bit(page)))
            demo::MainForm->PageControl1->SetActivePage(p);
    }
    QCoreApplication::processEvents();
    const bool saved = demo::MainForm->grab().save(QString::fromLocal8Bit(screenshot), "PNG");
    demo::DestroyForms();
    if (!saved) {
        std::fprintf(stderr, "Demo: cannot write %s\n", screenshot);
        return 1;
    }
    return 0;
}
