/*
 * Drives the Qt-backed label, popup menu, cursor registry, clipboard and shell opener through
 * synthetic input and compares what comes back with expected text, sizes and logs. The label tests
 * send mouse events to a widget and read the results from overridden methods or assigned handlers.
 * The later tests touch state that belongs to the whole process: cursor numbers, the clipboard,
 * the installed opener and PATH. The opener test therefore puts PATH back after each change, and
 * the test with a catcher relies on its destructor to reinstall the previous opener.
 */
#include <glarion/qt/label.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <string>
#include <vector>

#include <glarion/qt/cursors.h>
#include <glarion/qt/desktop.h>
#include <glarion/qt/menus.h>
#include "urlcatcher.h"

using namespace qtbridge;

namespace {

// Logs the platform calls the label makes.
class TLoggingLabel : public TLabel {
public:
    std::vector<std::string> Log;
    // The fixed 40 x 20 size decides what counts as inside: a release at x = 5 is within the
    // label, one at x = 60 is past its right edge.
    TLoggingLabel() {
        resize(40, 20);
        SetAutoSize(false);
    }

protected:
    void Click() override {
        // Each override logs before it calls the base method, so the log shows the order in which
        // the calls begin, even if one is made from within another.
        Log.push_back("click");
        TLabel::Click();
    }
    void MouseDown(platform::TMouseButton B, platform::TShiftState S, int32_t X, int32_t Y) override {
        // The button is logged as its enum number; the cases expect 0 for left and 1 for right.
        Log.push_back("down " + std::to_string(B));
        TLabel::MouseDown(B, S, X, Y);
    }
    void MouseUp(platform::TMouseButton B, platform::TShiftState S, int32_t X, int32_t Y) override {
        Log.push_back("up " + std::to_string(B) + " " + std::to_string(X) + "," + std::to_string(Y));
        TLabel::MouseUp(B, S, X, Y);
    }
};

TEST(Label, MouseGivesClickBeforeMouseUpOnlyForALeftReleaseInside) {
    struct Case {
        const char* Name;
        Qt::MouseButton Button;
        bool Press;
        QPoint Release;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {"left inside", Qt::LeftButton, true, {5, 5}, {"down 0", "click", "up 0 5,5"}},
        {"left released outside", Qt::LeftButton, true, {60, 5}, {"down 0", "up 0 60,5"}},
        {"right inside", Qt::RightButton, true, {5, 5}, {"down 1", "up 1 5,5"}},
        {"release without a press", Qt::LeftButton, false, {5, 5}, {"up 0 5,5"}},
    };
    for (const auto& c : cases) {
        // A new label for each case starts with an empty log and carries no pressed state over
        // from the case before.
        TLoggingLabel label;
        // The press at (3, 3) differs from the release points, so the logged "up" coordinates can
        // only match if they come from the release.
        if (c.Press) QTest::mousePress(&label, c.Button, Qt::NoModifier, QPoint(3, 3));
        QTest::mouseRelease(&label, c.Button, Qt::NoModifier, c.Release);
        EXPECT_EQ(label.Log, c.Expected) << c.Name;
    }
}

TEST(Label, EventsNameTheLabelAsSender) {
    TLabel label;
    label.resize(40, 20);
    std::vector<std::string> events;
    // A wrong sender is recorded as "?", so one comparison at the end checks sender, order and the
    // X of the press together.
    label.OnClick = [&](platform::TObject* s) { events.push_back(s == &label ? "click" : "?"); };
    label.OnMouseDown = [&](platform::TObject* s, platform::TMouseButton, platform::TShiftState, int32_t X, int32_t) {
        events.push_back(s == &label ? "down " + std::to_string(X) : "?");
    };
    label.OnMouseUp = [&](platform::TObject* s, platform::TMouseButton, platform::TShiftState, int32_t, int32_t) {
        events.push_back(s == &label ? "up" : "?");
    };
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(7, 3));
    EXPECT_EQ(events, (std::vector<std::string>{"down 7", "click", "up"}));
}

TEST(Label, FontColourAndStyleReachTheWidget) {
    TLabel label;
    EXPECT_EQ(label.Font()->Color(), platform::clBlack);
    label.Font()->SetColor(platform::clBlue);
    label.Font()->SetStyle(fsUnderline | fsBold);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_TRUE(label.font().underline());
    EXPECT_TRUE(label.font().bold());
    EXPECT_FALSE(label.font().italic());
    // Setting a style replaces the whole set: 0 clears the underline and bold set above instead of
    // adding nothing to them.
    label.Font()->SetStyle(0);
    EXPECT_FALSE(label.font().underline());
}

TEST(Label, CaptionIsPlainTextAndAutoSizes) {
    TLabel label;
    EXPECT_EQ(label.size(), QSize(65, 17));
    // The tags check that the caption is shown literally, since QLabel's automatic format can take
    // such text for markup.
    label.SetCaption("a & <b>bold</b>");
    EXPECT_EQ(label.Caption(), "a & <b>bold</b>");
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.size(), label.sizeHint());
    label.SetAutoSize(false);
    label.resize(10, 10);
    label.SetCaption("longer text that would not fit");
    EXPECT_EQ(label.size(), QSize(10, 10));
}

// Bytes that are not UTF-8 stay as they were given; text set through
// QLabel::setText, which is not virtual, is the caption too and is sized
// once the label paints.
TEST(Label, CaptionKeepsItsBytesAndFollowsQLabelSetText) {
    TLabel label;
    // Neither \xe9 followed by a blank nor \xff is valid UTF-8, so a round trip through QString
    // alone would lose these bytes.
    label.SetCaption("caf\xe9 \xff");
    EXPECT_EQ(label.Caption(), "caf\xe9 \xff");
    // The window has to be visible first, because repaint() does nothing on a hidden widget.
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    QLabel* plain = &label;
    plain->setText(QStringLiteral("a much longer caption, set through QLabel"));
    EXPECT_EQ(label.Caption(), "a much longer caption, set through QLabel");
    label.repaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return label.size() == label.sizeHint(); }, 2000)) << label.width();
}

TEST(Label, PopupMenuItemsClickThroughQtActions) {
    TPopupMenu menu(nullptr);
    auto* first = new TMenuItem(&menu);
    auto* second = new TMenuItem(&menu);
    first->SetCaption("First");
    second->SetCaption("Second");
    menu.Add(first);
    menu.Add(second);
    std::vector<std::string> clicked;
    first->OnClick = [&](platform::TObject* s) { clicked.push_back(s == first ? "first" : "?"); };
    second->OnClick = [&](platform::TObject*) { clicked.push_back("second"); };
    QMenu* q = menu.Menu();
    ASSERT_EQ(q->actions().size(), 2);
    EXPECT_EQ(q->actions()[1]->text(), "Second");
    // Triggering the second action before the first shows that each action reaches its own item,
    // whatever the order.
    q->actions()[1]->trigger();
    q->actions()[0]->trigger();
    EXPECT_EQ(clicked, (std::vector<std::string>{"second", "first"}));

    delete first;  // an item freed by itself leaves the menu
    ASSERT_EQ(menu.Count(), 1);
    EXPECT_EQ(menu.Items(0), second);
}

TEST(Cursors, NumberedRegistry) {
    EXPECT_EQ(ScreenCursor(platform::crDefault).shape(), Qt::ArrowCursor);
    EXPECT_EQ(ScreenCursor(crHandPoint).shape(), Qt::PointingHandCursor);
    // Relies on nothing in this process having registered 42 earlier; an unregistered number
    // yields the arrow.
    EXPECT_FALSE(ScreenCursorRegistered(42));
    EXPECT_EQ(ScreenCursor(42).shape(), Qt::ArrowCursor);
    SetScreenCursor(42, QCursor(Qt::CrossCursor));
    SetScreenCursor(42, QCursor(Qt::IBeamCursor));  // replaces
    EXPECT_TRUE(ScreenCursorRegistered(42));
    EXPECT_EQ(ScreenCursor(42).shape(), Qt::IBeamCursor);

    TLabel label;
    // The label reports the number it was given, while the underlying widget carries the shape
    // registered for it.
    label.SetCursor(42);
    EXPECT_EQ(label.Cursor(), 42);
    EXPECT_EQ(label.cursor().shape(), Qt::IBeamCursor);
}

TEST(Desktop, ClipboardHoldsPlainText) {
    SetClipboardText("one & two");
    EXPECT_EQ(ClipboardText(), "one & two");
    SetClipboardText("");
    EXPECT_EQ(ClipboardText(), "");
}

TEST(Desktop, ShellOpenHandsTheTargetOnAsGiven) {
    // Must exist before the first ShellOpen call, since its constructor installs the recording
    // opener.
    UrlCatcher catcher;
    for (const char* target : {"glariontest:page", "  glariontest:spaced \t", "readme.txt"}) EXPECT_TRUE(ShellOpen(target));
    EXPECT_EQ(catcher.Opened, (std::vector<std::string>{"glariontest:page", "  glariontest:spaced \t", "readme.txt"}));
}

// The processes whose parent is this one.
std::vector<std::string> ChildProcesses() {
    std::vector<std::string> children;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // Directories such as /proc/sys have no stat file, and a process can end between the
        // listing and the open; both are skipped.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // pid (name) state ppid ...: the name may hold blanks, so split after it.
        const QString line = QString::fromUtf8(stat.readAll());
        // For "12 (a b) S 34 ..." the text after the last ')' and its blank splits into "S", "34",
        // ..., so index 1 is the parent's pid.
        const QStringList rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // Keeps the whole line so a failed comparison shows the child's name and state. A child
        // that has ended but was not reaped is still listed, and so counts.
        if (rest.size() > 1 && rest[1] == self) children.push_back(line.toStdString());
    }
    return children;
}

// The real opener: xdg-open (here a stand-in on PATH that records its
// arguments) gets the target as its one argument, byte for byte and
// untouched by any shell, and no child process is left behind.
TEST(Desktop, DefaultOpenerStartsXdgOpenDetached) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath("opened");
    QFile script(dir.filePath("xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes the argument count, a newline and the first argument to a .part file, then
    // renames it, so the record never appears half written.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '%1.part' && mv '%1.part' '%1'\n")
                     .arg(record)
                     .toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The first target embeds a touch of this file; if a shell expanded the target, the file would
    // exist at the end.
    const QString pwned = dir.filePath("pwned");
    const std::string targets[] = {
        "  a b;$(touch " + pwned.toStdString() + ") 'q' \t",
        "caf\xe9 \xff\xfe \xc3(.txt",  // not UTF-8
        "-x",                           // reaches xdg-open as it is
    };
    for (const std::string& target : targets) {
        // Without this the wait below would end at once on the previous target's record.
        QFile::remove(record);
        // The script's directory goes in front so its xdg-open is found first; the rest of PATH
        // stays because the script needs mv.
        qputenv("PATH", dir.path().toUtf8() + ":" + path);
        const bool started = ShellOpen(target);
        // Restored before the assertion, which leaves the test on failure.
        qputenv("PATH", path);
        ASSERT_TRUE(started) << target;
        // The opener runs detached, so ShellOpen can return before the script has written; the
        // loop polls for up to ten seconds.
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(record) && !deadline.hasExpired()) QThread::msleep(10);
        QFile opened(record);
        ASSERT_TRUE(opened.open(QIODevice::ReadOnly)) << "xdg-open was not run for " << target;
        // For "-x" the record reads "1", a newline and "-x": one argument, unchanged.
        EXPECT_EQ(opened.readAll().toStdString(), "1\n" + target);
    }
    EXPECT_FALSE(QFile::exists(pwned));
    EXPECT_EQ(ChildProcesses(), std::vector<std::string>{});
    // No opener, or a target no argument can hold: nothing is started.
    qputenv("PATH", dir.filePath("nowhere").toUtf8());
    EXPECT_FALSE(ShellOpen("glariontest:page"));
    qputenv("PATH", path);
    // The explicit length 3 keeps the zero byte inside the string. A program argument ends at its
    // first zero byte, so "b" could not be passed on.
    EXPECT_FALSE(ShellOpen(std::string("a\0b", 3)));
}

}  // namespace
