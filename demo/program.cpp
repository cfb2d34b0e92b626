#include "program.h"

#include "abtunit.h"
#include "application.h"
#include "mainunit.h"
#include "showbmp.h"
#include "waitunit.h"

namespace demo {

bool CreateForms() {
    TApplication* app = Application();
    app->SetTitle(QStringLiteral("TGlarion Component Demonstration"));
    bool created = false;
    app->Guard([&] {
        // The main window owns the others, which stay in front of it.
        auto* main = new TMainForm();
        new TWaitForm(main);
        new TAboutForm(main);
        new TShowBitmapForm(main);
        created = true;
    });
    if (!created) DestroyForms();
    return created;
}

void DestroyForms() {
    delete MainForm;
    MainForm = nullptr;
}

}  // namespace demo
