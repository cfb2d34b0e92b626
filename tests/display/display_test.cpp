// The demonstration on a real X server with a window manager: windows are
// mapped and framed in the server's own time, and input arrives as real X
// events (sent with xdotool), as a user's would.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "fixture.h"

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

    // Moves the pointer to the middle of W and clicks the left button.
    void ClickOn(QWidget* W) {
        QWidget* window = W->window();
        const QPoint at = W->mapTo(window, W->rect().center());
        ASSERT_TRUE(XDoTool({"mousemove", "--window", QString::number(window->winId()), QString::number(at.x()),
                             QString::number(at.y()), "click", "1"}));
    }
    // Presses and releases each named key in turn (X keysym names).
    void Type(const QStringList& Keys) { ASSERT_TRUE(XDoTool(QStringList{"key", "--delay", "20"} + Keys)); }

    // Starts a modal window with Start; Inspect runs inside its event loop
    // every few milliseconds until it returns true or time is up, then the
    // window is closed. Returns whether Inspect was satisfied.
    bool InModal(const std::function<void()>& Start, const std::function<bool(QWidget*)>& Inspect) {
        bool satisfied = false, done = false;
        QDeadlineTimer deadline(kTimeout);
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) {
                if (deadline.hasExpired()) done = true;
                return;
            }
            satisfied = Inspect(modal);
            if (satisfied || deadline.hasExpired()) {
                poll.stop();
                done = true;
                modal->close();
            }
        });
        poll.start();
        Start();
        const bool closed = QTest::qWaitFor([&] { return done; }, 2 * kTimeout);
        return satisfied && closed;
    }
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

// Sizes and places that count the window manager's frame: the show-bitmap
// window's outer size is the picture's plus 10 x 70, and the About window's
// frame is centred on the screen.
TEST_F(Display, WindowsCountTheirFrames) {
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
