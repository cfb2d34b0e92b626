// A fixture that starts the program's windows as main does, captures the
// error box, and helpers to read pictures and drive modal windows.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "abtunit.h"
#include "application.h"
#include <glarion/glarion.h>
#include <glarion/widgets/glarionview.h>
#include "mainunit.h"
#include "program.h"
#include <glarion/qt/imagefile.h>
#include "showbmp.h"
#include "waitunit.h"

namespace demotest {

// The pixel bytes of a control's work buffer, row by row, without padding,
// with its size in front.
inline std::vector<uint8_t> PictureOf(const glarion::TGlarion& G) {
    const auto& h = G.BitmapInfo().bmiHeader;
    std::vector<uint8_t> bytes{static_cast<uint8_t>(h.biWidth), static_cast<uint8_t>(h.biWidth >> 8),
                               static_cast<uint8_t>(h.biHeight), static_cast<uint8_t>(h.biHeight >> 8)};
    const ptrdiff_t stride = glarion::StrideOf(G.BitmapInfo());
    for (int32_t r = 0; r < h.biHeight; ++r) {
        const uint8_t* row = G.Buffer() + r * stride;
        bytes.insert(bytes.end(), row, row + 3 * static_cast<ptrdiff_t>(h.biWidth));
    }
    return bytes;
}

// A stand-alone control holding a stored picture, for expected results.
struct TReference {
    explicit TReference(const char* Resource) : Control(nullptr) {
        platform::TBitmap picture;
        qtbridge::LoadPicture(Resource, picture);
        Control.SetBitmap(&picture);
    }
    glarion::TGlarion Control;
};

class DemoTest : public testing::Test {
protected:
    void SetUp() override {
        demo::Application()->SetExceptionSink([this](const QString& M) { Errors.push_back(M.toStdString()); });
        ASSERT_TRUE(demo::CreateForms());
        Main = demo::MainForm;
        Main->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        demo::DestroyForms();
        demo::Application()->SetExceptionSink({});
    }

    template <class T = QWidget>
    T* Find(const char* Name) const {
        T* w = Main->findChild<T*>(QString::fromLatin1(Name));
        EXPECT_NE(w, nullptr) << Name;
        return w;
    }
    void Click(const char* Button) { Find<QAbstractButton>(Button)->click(); }
    void SetEdit(const char* Edit, const char* Text) { Find<QLineEdit>(Edit)->setText(QString::fromUtf8(Text)); }
    glarion::TGlarion& Left() const { return *Main->Glarion1->component(); }
    glarion::TGlarion& Right() const { return *Main->Glarion2->component(); }

    // Runs Start, which opens a modal window; once the window is up, Inspect
    // runs with it and then it is closed. A fallback closes whatever modal
    // window is left, so that a fault cannot block the suite.
    void WithModal(const std::function<void()>& Start, const std::function<void(QWidget*)>& Inspect) {
        bool inspected = false;
        QTimer::singleShot(50, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            inspected = true;
            Inspect(modal);
            modal->close();
        });
        QTimer fallback;
        fallback.setSingleShot(true);
        QObject::connect(&fallback, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        });
        fallback.start(5000);
        Start();
        EXPECT_TRUE(inspected) << "no modal window came up";
    }

    demo::TMainForm* Main = nullptr;
    std::vector<std::string> Errors;
};

}  // namespace demotest
