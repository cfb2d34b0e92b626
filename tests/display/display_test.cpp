// The demonstration on a real X server with a window manager: windows are
// mapped and framed in the server's own time, and input arrives as real X
// events (sent with xdotool), as a user's would.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include <glarion/widgets/glarionarrowline.h>
#include <glarion/widgets/glarionurllabel.h>

namespace demotest {
namespace {

constexpr int kTimeout = 5000;

// Runs xdotool with Args; true when it succeeded.
bool XDoTool(const QStringList& Args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), Args);
    return p.waitForFinished(kTimeout) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The output of a tool run to its end; empty when it failed.
QString Output(const QString& Program, const QStringList& Args) {
    QProcess p;
    p.start(Program, Args);
    if (!p.waitForFinished(kTimeout) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A window's outer edges as the X server and the window manager have them:
// the client's place on the root window grown by the frame extents the
// window manager announces. Null while the window is not framed.
QRect OuterRectFromServer(const QWidget* Window) {
    const QString id = QString::number(Window->winId());
    const QString info = Output(QStringLiteral("xwininfo"), {"-id", id});
    const QString extents = Output(QStringLiteral("xprop"), {"-id", id, "_NET_FRAME_EXTENTS"});
    const auto field = [&](const char* Name) {
        const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(Name)));
        const QRegularExpressionMatch m = re.match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    if (!m.hasMatch() || field("Width") < 0) return {};
    // _NET_FRAME_EXTENTS: left, right, top, bottom.
    const QMargins frame(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt());
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")) +
           frame;
}

// The share of Shot's pixels (in percent) that match Expected within a
// small distance per channel (antialiasing and the server's depth may differ
// slightly).
int Matching(const QImage& Shot, const QImage& Expected) {
    if (Shot.size() != Expected.size()) return 0;
    int same = 0;
    for (int y = 0; y < Shot.height(); ++y)
        for (int x = 0; x < Shot.width(); ++x) {
            const QColor a = Shot.pixelColor(x, y), b = Expected.pixelColor(x, y);
            if (std::abs(a.red() - b.red()) < 48 && std::abs(a.green() - b.green()) < 48 &&
                std::abs(a.blue() - b.blue()) < 48)
                ++same;
        }
    return same * 100 / (Shot.width() * Shot.height());
}

class Display : public DemoTest {
protected:
    void SetUp() override {
        DemoTest::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main, kTimeout));
        Main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Main, kTimeout));
    }

    // Moves the pointer to the middle of W and clicks a button (1 left,
    // 3 right).
    void ClickOn(QWidget* W, int Button = 1) {
        QWidget* window = W->window();
        const QPoint at = W->mapTo(window, W->rect().center());
        ASSERT_TRUE(XDoTool({"mousemove", "--window", QString::number(window->winId()), QString::number(at.x()),
                             QString::number(at.y()), "click", QString::number(Button)}));
    }
    // Presses and releases each named key in turn (X keysym names).
    void Type(const QStringList& Keys) { ASSERT_TRUE(XDoTool(QStringList{"key", "--delay", "20"} + Keys)); }

    // Starts a modal window with Start; once it is up, Body runs inside its
    // event loop, and the window is closed if Body left it open. Returns
    // whether Body succeeded and the window closed in time.
    bool WhileModal(const std::function<void()>& Start, const std::function<bool(QWidget*)>& Body) {
        bool succeeded = false, done = false;
        QDeadlineTimer deadline(kTimeout);
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal && !deadline.hasExpired()) return;
            poll.stop();
            succeeded = modal && Body(modal);
            if (QWidget* left = QApplication::activeModalWidget()) left->close();
            done = true;
        });
        poll.start();
        Start();
        const bool closed = QTest::qWaitFor([&] { return done; }, 4 * kTimeout);
        return succeeded && closed;
    }
    // The same, with Inspect asked every few milliseconds until it is
    // satisfied or time is up.
    bool InModal(const std::function<void()>& Start, const std::function<bool(QWidget*)>& Inspect) {
        return WhileModal(Start, [&](QWidget* Modal) { return QTest::qWaitFor([&] { return Inspect(Modal); }, kTimeout); });
    }
    // Waits until W's frame has stayed in one place for a moment: a window
    // placed by its outer edges moves again once the window manager has
    // framed it, and a click aimed before that misses.
    bool WaitUntilSettled(const QWidget* W) {
        QRect last;
        int stable = 0;
        return QTest::qWaitFor(
            [&] {
                const QRect now = OuterRectFromServer(W);
                stable = !now.isNull() && now == last ? stable + 1 : 0;
                last = now;
                return stable >= 5;
            },
            kTimeout);
    }
    // Types Keys and waits until the program has taken each of them, so that
    // what they did (or did not do) can be seen.
    bool TypeAndWait(const QStringList& Keys) {
        const int before = FReleased;
        Type(Keys);
        return QTest::qWaitFor([&] { return FReleased >= before + Keys.size(); }, kTimeout);
    }

private:
    // Counts key releases anywhere in the program: a key's press has been
    // handled once its release arrives. An ignored release passes from
    // widget to parent, each time through this filter: it counts once.
    struct TReleaseCounter : QObject {
        explicit TReleaseCounter(int& Count) : FCount(Count) { qApp->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* E) override {
            if (E->type() != QEvent::KeyRelease) return false;
            const auto* key = static_cast<QKeyEvent*>(E);
            const std::pair<quint64, int> id{key->timestamp(), key->key()};
            if (!key->isAutoRepeat() && id != FLast) ++FCount;
            FLast = id;
            return false;
        }
        int& FCount;
        std::pair<quint64, int> FLast{};
    };
    int FReleased = 0;
    TReleaseCounter FCounter{FReleased};
};

// Delete types no character, so it repairs a field whose text the key filter
// has made invalid: Backspace and digits are swallowed in "1..", Delete is
// not.
TEST_F(Display, DeleteRepairsAFieldThatTakesNoMoreCharacters) {
    QLineEdit* edit = Main->Edit1;
    ClickOn(edit);
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, kTimeout));
    edit->end(false);
    Type({"period", "period"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->text() == "1.."; }, kTimeout)) << edit->text().toStdString();
    Type({"BackSpace", "Left", "Delete", "7"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->text() == "1.7"; }, kTimeout)) << edit->text().toStdString();
    EXPECT_TRUE(Errors.empty());
}

// Enter (and the keypad's Enter) on a focused button presses it: Tab from
// Edit1 reaches "Add", which adds Edit1's 1 to both pictures.
TEST_F(Display, EnterPressesTheFocusedButton) {
    ClickOn(Main->Edit1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->Edit1->hasFocus(); }, kTimeout));
    Type({"Tab"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->Button15->hasFocus(); }, kTimeout));
    TReference left(":/picture1.bmp"), right(":/picture2.bmp");
    for (const char* key : {"Return", "KP_Enter"}) {
        // The wait window of the command before took the focus for a while:
        // a key typed before the main window has it back goes elsewhere.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Main->Button15->hasFocus(); }, kTimeout)) << key;
        left.Control.Add(1);
        right.Control.Add(1);
        Type({key});
        EXPECT_TRUE(QTest::qWaitFor([&] { return PictureOf(Left()) == PictureOf(left.Control); }, kTimeout)) << key;
        EXPECT_TRUE(PictureOf(Right()) == PictureOf(right.Control)) << key;
    }
    EXPECT_TRUE(Errors.empty());
}

// While Zoom In works at order 10 (most of a second), captures of the screen
// taken side by side with the work show the wait window as it is painted.
TEST_F(Display, WaitWindowShowsItsCaptionWhileALongCommandRuns) {
    Main->PageControl1->SetActivePage(Main->Magnification);
    Main->TrackBar2->setValue(10);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess capture;
    capture.setWorkingDirectory(dir.path());
    capture.start(QStringLiteral("sh"),
                  {"-c", "i=1000; while [ ! -e stop ]; do import -silent -window root cap$i.ppm || exit 1; "
                         "i=$((i+1)); done"});
    ASSERT_TRUE(capture.waitForStarted(kTimeout));
    const auto captures = [&] { return QDir(dir.path()).entryList({"cap*.ppm"}, QDir::Files, QDir::Name); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !captures().isEmpty(); }, kTimeout)) << "import takes no captures";

    ClickOn(Main->Button36);
    const bool finished = QTest::qWaitFor(
        [&] { return Left().Bitmap()->Width() == 2400 && !demo::WaitForm->isVisible(); }, 60000);
    QFile stop(dir.filePath("stop"));
    ASSERT_TRUE(stop.open(QIODevice::WriteOnly));
    stop.close();
    ASSERT_TRUE(capture.waitForFinished(kTimeout));
    ASSERT_TRUE(finished) << "Zoom In did not finish";
    ASSERT_TRUE(Errors.empty());

    // The wait window's client area as it paints itself.
    const QImage expected = demo::WaitForm->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect client(demo::WaitForm->mapToGlobal(QPoint(0, 0)), demo::WaitForm->size());
    int best = 0;
    QString matches;
    for (const QString& f : captures()) {
        const QImage shot(dir.filePath(f));
        const int m = shot.isNull() ? 0 : Matching(shot.copy(client).convertToFormat(QImage::Format_RGB32), expected);
        best = std::max(best, m);
        matches += QStringLiteral(" %1%").arg(m);
    }
    EXPECT_GE(best, 95) << "captures matching the painted wait window:" << matches.toStdString();
}

// Enter and Esc in the About window's memo stay there (PageDown scrolls it
// meanwhile); with the focus on OK, Enter closes the window.
TEST_F(Display, EnterAndEscInTheAboutMemoLeaveTheWindowOpen) {
    EXPECT_TRUE(WhileModal([&] { ClickOn(Main->Button19); },
                           [&](QWidget* Modal) {
                               auto* about = demo::AboutForm;
                               if (Modal != about || !QTest::qWaitForWindowActive(about, kTimeout)) return false;
                               if (!WaitUntilSettled(about)) return false;
                               ClickOn(about->Memo1);
                               if (!QTest::qWaitFor([&] { return about->Memo1->hasFocus(); }, kTimeout)) return false;
                               const QScrollBar* bar = about->Memo1->verticalScrollBar();
                               EXPECT_TRUE(TypeAndWait({"Return", "KP_Enter", "Escape", "Next"}));
                               EXPECT_TRUE(about->isVisible());
                               EXPECT_GT(bar->value(), 0) << "PageDown did not reach the memo";
                               about->OKButton->setFocus();
                               Type({"Return"});
                               return QTest::qWaitFor([&] { return !about->isVisible(); }, kTimeout);
                           }))
        << "the About window did not close with Enter on OK";
    EXPECT_TRUE(Errors.empty());
}

// Enter and the keypad's Enter on the focused "Close" press it; Esc leaves
// the show-bitmap window open, as it has no cancel button.
TEST_F(Display, EnterOnCloseClosesTheShowBitmapWindowAndEscDoesNot) {
    for (const char* key : {"Return", "KP_Enter"}) {
        // A second click soon after the first would be a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        EXPECT_TRUE(WhileModal([&] { ClickOn(Main->Glarion1); },
                               [&](QWidget* Modal) {
                                   auto* shown = demo::ShowBitmapForm;
                                   if (Modal != shown || !QTest::qWaitForWindowActive(shown, kTimeout)) return false;
                                   if (!QTest::qWaitFor([&] { return shown->Button1->hasFocus(); }, kTimeout))
                                       return false;
                                   EXPECT_TRUE(TypeAndWait({"Escape"}));
                                   EXPECT_TRUE(shown->isVisible()) << "Esc closed the window";
                                   Type({key});
                                   return QTest::qWaitFor([&] { return !shown->isVisible(); }, kTimeout);
                               }))
            << key << " did not close the window";
    }
    EXPECT_TRUE(Errors.empty());
}

// A right click that opens a popup menu reports its press and its release,
// then the menu opens: on the link label, and on an arrow line with a menu.
TEST_F(Display, RightClickReportsTheReleaseBeforeTheMenuOpens) {
    std::vector<std::string> order;
    const auto record = [&](QObject* Control, QMenu* Menu) {
        QObject::connect(Menu, &QMenu::aboutToShow, Control, [&] { order.push_back("menu"); });
        const auto log = [&](const char* What) {
            return [&order, What](Qt::MouseButton B) { order.push_back(What + std::to_string(B)); };
        };
        if (auto* link = qobject_cast<GlarionUrlLabel*>(Control)) {
            QObject::connect(link, &GlarionUrlLabel::mouseDown, Control, log("down "));
            QObject::connect(link, &GlarionUrlLabel::mouseUp, Control, log("up "));
        } else if (auto* line = qobject_cast<GlarionGraphicControl*>(Control)) {
            QObject::connect(line, &GlarionGraphicControl::mouseDown, Control, log("down "));
            QObject::connect(line, &GlarionGraphicControl::mouseUp, Control, log("up "));
        }
    };
    const std::vector<std::string> expected{"down 2", "up 2", "menu"};  // Qt::RightButton is 2

    QMenu* linkMenu = nullptr;
    EXPECT_TRUE(WhileModal([&] { ClickOn(Main->Button19); },
                           [&](QWidget* Modal) {
                               auto* link = demo::AboutForm->UrlLabel1;
                               if (Modal != demo::AboutForm || !QTest::qWaitForWindowActive(Modal, kTimeout) ||
                                   !WaitUntilSettled(Modal))
                                   return false;
                               linkMenu = link->Menu()->Menu();
                               record(link, linkMenu);
                               ClickOn(link, 3);
                               const bool all = QTest::qWaitFor([&] { return order.size() >= 3; }, kTimeout);
                               linkMenu->close();
                               return all;
                           }));
    EXPECT_EQ(order, expected) << "link label";

    order.clear();
    QWidget window;
    window.resize(120, 80);
    auto* line = new GlarionArrowLine(&window);
    line->setGeometry(20, 10, 65, 65);
    line->setLineSlant(GlarionArrowLine::lsVertical);
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    line->setPopupMenu(&menu);
    record(line, &menu);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kTimeout));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kTimeout));
    ClickOn(line, 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() >= 3; }, kTimeout));
    menu.close();
    EXPECT_EQ(order, expected) << "arrow line";
    EXPECT_TRUE(Errors.empty());
}

// Sizes and places that count the window manager's frame: the main window's
// outer size is 518 x 421, the show-bitmap window's is the picture's plus
// 10 x 70, and the About window's frame is centred on the screen.
TEST_F(Display, WindowsCountTheirFrames) {
    QRect main;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (main = OuterRectFromServer(Main)).size() == QSize(518, 421); }, kTimeout))
        << "main window outer " << main.width() << " x " << main.height();
    Main->Button36->click();  // Zoom In at order 2: 480 x 360
    ASSERT_EQ(Left().Bitmap()->Width(), 480);
    QRect outer;
    const QRect expectedOuter(0, 0, 490, 430);
    EXPECT_TRUE(InModal([&] { ClickOn(Main->Glarion1); },
                        [&](QWidget* Modal) {
                            outer = OuterRectFromServer(Modal);
                            return Modal == demo::ShowBitmapForm && outer == expectedOuter;
                        }))
        << "outer " << outer.x() << "," << outer.y() << " " << outer.width() << " x " << outer.height();

    QPoint offset;
    EXPECT_TRUE(InModal([&] { ClickOn(Main->Button19); },
                        [&](QWidget* Modal) {
                            outer = OuterRectFromServer(Modal);
                            offset = outer.center() - Modal->screen()->geometry().center();
                            return Modal == demo::AboutForm && !outer.isNull() && std::abs(offset.x()) <= 1 &&
                                   std::abs(offset.y()) <= 1;
                        }))
        << "About frame " << outer.width() << " x " << outer.height() << ", centre off by " << offset.x() << ", "
        << offset.y();
    EXPECT_EQ(demo::AboutForm->size(), QSize(616, 344));
}

}  // namespace
}  // namespace demotest
