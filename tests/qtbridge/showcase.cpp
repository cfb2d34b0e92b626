// Shows the two direction pads (a vertical and a horizontal arrow line in a
// 105 x 105 group box each) and two hyperlink labels in one window.
//   controls_showcase                 the window, until closed
//   controls_showcase --screenshot F  grabs the window into F (PNG) and exits;
//                                     exit code 1 when a cross is missing
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <vector>

#include <glarion/qt/controlhost.h>
#include <glarion/skarvo.h>
#include <glarion/urllabel.h>

using namespace arrowline;

namespace {

// One pad: the cross of two lines and eight radio buttons around it.
QGroupBox* MakePad(QWidget* Parent, int Left, std::vector<std::unique_ptr<TSkarvo>>& Lines) {
    auto* box = new QGroupBox("Direction", Parent);
    box->setGeometry(Left, 8, 105, 105);

    auto vertical = std::make_unique<TSkarvo>(nullptr);
    vertical->SetLineSlant(lsVertical);
    vertical->ArrowHead()->SetStyle(ahsTopLeft);
    vertical->ArrowHead()->SetFilled(true);
    vertical->Brush()->SetColor(platform::clBlack);
    auto* vHost = new qtbridge::TControlHost(box);
    vHost->setGeometry(44, 32, 13, 49);
    vHost->SetControl(vertical.get());

    auto horizontal = std::make_unique<TSkarvo>(nullptr);
    horizontal->SetLineSlant(lsHorizontal);
    horizontal->Brush()->SetColor(platform::clBlack);
    auto* hHost = new qtbridge::TControlHost(box);
    hHost->setGeometry(24, 48, 53, 17);
    hHost->SetControl(horizontal.get());

    const QPoint buttons[] = {{44, 16}, {44, 80}, {80, 48}, {8, 48}, {72, 24}, {72, 72}, {16, 72}, {16, 24}};
    for (size_t i = 0; i < std::size(buttons); ++i) {
        auto* b = new QRadioButton(box);
        b->setGeometry(buttons[i].x(), buttons[i].y(), 17, 17);
        b->setChecked(i == 0);
    }
    Lines.push_back(std::move(vertical));
    Lines.push_back(std::move(horizontal));
    return box;
}

bool Dark(const QImage& Shot, QPoint P) { return qGray(Shot.pixel(P)) < 64; }

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Declared before the window, so the lines outlive their hosts.
    std::vector<std::unique_ptr<TSkarvo>> lines;
    QWidget window;
    window.setWindowTitle("Glarion controls");
    window.resize(500, 160);

    QGroupBox* filters = MakePad(&window, 16, lines);
    QGroupBox* gradient = MakePad(&window, 136, lines);

    auto* order = new urllabel::TUrlLabel(&window);
    order->move(8, 128);
    order->SetCaption("Click here to order TGlarion online");
    order->SetURL("https://glarion.example/order");
    auto* home = new urllabel::TUrlLabel(&window);
    home->move(272, 128);
    home->SetCaption("Click here to visit TGlarion homepage");
    home->SetURL("https://glarion.example/");

    window.show();
    if (argc == 3 && QString(argv[1]) == "--screenshot") {
        const QString file = argv[2];
        QTimer::singleShot(300, [file, filters, gradient, &app, &window] {
            int result = 0;
            const QImage shot = window.grab().toImage();
            if (!shot.save(file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                result = 1;
            }
            // Each pad: the line's middle and the arrow's tip are drawn.
            for (QGroupBox* box : {filters, gradient}) {
                const QPoint o = box->pos();
                for (QPoint p : {QPoint(44 + 6, 32 + 24), QPoint(24 + 10, 48 + 8), QPoint(44 + 6, 32 + 0)})
                    if (!Dark(shot, o + p)) {
                        std::fprintf(stderr, "no line at %d,%d\n", o.x() + p.x(), o.y() + p.y());
                        result = 1;
                    }
            }
            app.exit(result);
        });
    }
    return app.exec();
}
