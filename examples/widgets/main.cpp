// The three widgets from C++: a picture with a button row of operations, an
// arrow that inverts the picture when its line is clicked, and a link.
// With --check it runs one of each offscreen and exits 0 when they worked.
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <exception>
#include <functional>

#include <glarion/widgets/glarionarrowline.h>
#include <glarion/widgets/glarionurllabel.h>
#include <glarion/widgets/glarionview.h>

namespace {

// A 240 x 180 colour ramp to work on.
QImage Ramp() {
    QImage image(240, 180, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x, y, (x + y) / 2));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool check = argc > 1 && QString(argv[1]) == "--check";

    QWidget window;
    window.setWindowTitle("Glarion widgets");
    auto* layout = new QVBoxLayout(&window);

    auto* view = new GlarionView;
    view->setImage(Ramp());
    view->setFixedSize(240, 180);
    layout->addWidget(view);

    // The component's operations, each run on the picture.
    auto* buttons = new QHBoxLayout;
    const std::pair<const char*, std::function<void(glarion::TGlarion&)>> operations[] = {
        {"Blur", [](glarion::TGlarion& g) { g.Blur(); }},
        {"Emboss", [](glarion::TGlarion& g) { g.Emboss(glarion::dirTopLeft); }},
        {"Flip", [](glarion::TGlarion& g) { g.Flip(glarion::fmHorizontal); }},
        {"Brighten", [](glarion::TGlarion& g) { g.Add(20); }},
    };
    for (const auto& [caption, run] : operations) {
        auto* button = new QPushButton(caption);
        QObject::connect(button, &QPushButton::clicked, view, [view, run = run, &window] {
            try {
                run(*view->component());
            } catch (const std::exception& e) {
                QMessageBox::warning(&window, "Glarion widgets", e.what());
            }
        });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    auto* arrow = new GlarionArrowLine;
    arrow->setFixedSize(240, 17);
    arrow->setLineSlant(GlarionArrowLine::lsHorizontal);
    arrow->setArrowHeadStyle(GlarionArrowLine::ahsBoth);
    arrow->setArrowHeadFilled(true);
    arrow->setPenColor(Qt::darkBlue);
    arrow->setBrushColor(Qt::darkBlue);
    arrow->setToolTip("Click the line to invert the picture");
    QObject::connect(arrow, &GlarionArrowLine::lineClicked, view, [view] { view->component()->Invert(); });
    layout->addWidget(arrow);

    auto* link = new GlarionUrlLabel;
    link->setText("Qt Designer and the Glarion widgets");
    link->setUrl("https://doc.qt.io/qt-6/qtdesigner-manual.html");
    layout->addWidget(link);

    window.show();
    if (!check) return app.exec();

    // Click the middle of the line: the picture comes out inverted.
    const QRgb before = view->image().pixel(10, 10);
    arrow->SetCursorPosSource([arrow] { return arrow->rect().center(); });
    arrow->control()->Click();
    const QRgb after = view->image().pixel(10, 10);
    const bool inverted = (after & 0xFFFFFF) == (~before & 0xFFFFFF);
    const bool blurred = [&] {
        view->component()->Blur();
        return view->image().pixel(0, 0) == qRgb(0, 0, 0);  // the frame of a blur is black
    }();
    std::printf("inverted: %s, blurred: %s\n", inverted ? "yes" : "no", blurred ? "yes" : "no");
    return inverted && blurred ? 0 : 1;
}
