// A form with the widgets loaded at run time through QUiLoader. The loader
// learns the three classes by overriding createWidget, so no Designer plugin
// needs to be installed where the program runs. With --check it checks what
// the form set and exits.
#include <QApplication>
#include <QFile>
#include <QUiLoader>
#include <cstdio>
#include <memory>

#include <glarion/widgets/glarionarrowline.h>
#include <glarion/widgets/glarionurllabel.h>
#include <glarion/widgets/glarionview.h>

class GlarionUiLoader : public QUiLoader {
public:
    using QUiLoader::QUiLoader;

    QWidget* createWidget(const QString& ClassName, QWidget* Parent, const QString& Name) override {
        QWidget* w = nullptr;
        if (ClassName == "GlarionView") w = new GlarionView(Parent);
        else if (ClassName == "GlarionArrowLine") w = new GlarionArrowLine(Parent);
        else if (ClassName == "GlarionUrlLabel") w = new GlarionUrlLabel(Parent);
        else return QUiLoader::createWidget(ClassName, Parent, Name);
        w->setObjectName(Name);
        return w;
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QFile file(":/form.ui");
    if (!file.open(QFile::ReadOnly)) return 1;
    GlarionUiLoader loader;
    std::unique_ptr<QWidget> form(loader.load(&file));
    if (!form) {
        std::fprintf(stderr, "%s\n", qPrintable(loader.errorString()));
        return 1;
    }
    form->show();
    if (argc < 2 || QString(argv[1]) != "--check") return app.exec();

    auto* picture = form->findChild<GlarionView*>("Picture");
    auto* vertical = form->findChild<GlarionArrowLine*>("Vertical");
    auto* link = form->findChild<GlarionUrlLabel*>("Link");
    const bool ok = picture && picture->component()->Width() == 120 && vertical &&
                    vertical->control()->LineSlant() == arrowline::lsVertical &&
                    vertical->control()->ArrowHead()->Style() == arrowline::ahsTopLeft &&
                    vertical->control()->ArrowHead()->Filled() && link && link->URL() == "https://glarion.example/" &&
                    link->Caption() == "TGlarion homepage";
    std::printf("form loaded with its widgets: %s\n", ok ? "yes" : "no");
    return ok ? 0 : 1;
}
