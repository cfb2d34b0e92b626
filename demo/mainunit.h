// MainUnit: the main window with the two pictures, the general commands and
// the nine pages of commands.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>

#include <glarion/glarion.h>
#include <glarion/platform/graphics.h>
#include "ui_mainunit.h"
#include "updown.h"

namespace demo {

class TMainForm : public QMainWindow, public Ui::TMainForm {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // The copies of both pictures as loaded, for "Reload Image".
    const platform::TBitmap* Backup1() const { return FBackup1.get(); }
    const platform::TBitmap* Backup2() const { return FBackup2.get(); }

    void FormCreate(QObject* Sender);

    // General commands.
    void Button1Click(QObject* Sender);
    void About1Click(QObject* Sender);
    void Exit1Click(QObject* Sender);

    // Arithmetic and Logical pages.
    void Button2Click(QObject* Sender);
    void Button7Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    void Button4Click(QObject* Sender);
    void Button5Click(QObject* Sender);
    void Button6Click(QObject* Sender);
    void Button15Click(QObject* Sender);
    void Button16Click(QObject* Sender);
    void Button17Click(QObject* Sender);
    void Button20Click(QObject* Sender);
    void Button21Click(QObject* Sender);
    void Button22Click(QObject* Sender);
    void Button23Click(QObject* Sender);
    void Button24Click(QObject* Sender);
    void Button25Click(QObject* Sender);
    // Key filters: Key is the typed character; 0 swallows it.
    void Edit1KeyPress(QObject* Sender, char& Key);
    void Edit2KeyPress(QObject* Sender, char& Key);

    // Alphablend, Morphological, Geometric, Filters, Gradient, Magnification.
    void Button26Click(QObject* Sender);
    void TrackBar1Change(QObject* Sender);
    void Button11Click(QObject* Sender);
    void Button12Click(QObject* Sender);
    void Button13Click(QObject* Sender);
    void Button14Click(QObject* Sender);
    void Button8Click(QObject* Sender);
    void Button9Click(QObject* Sender);
    void Button10Click(QObject* Sender);
    void Button27Click(QObject* Sender);
    void Button28Click(QObject* Sender);
    void Button29Click(QObject* Sender);
    void Button30Click(QObject* Sender);
    void Button31Click(QObject* Sender);
    void Button32Click(QObject* Sender);
    void Button33Click(QObject* Sender);
    void Button34Click(QObject* Sender);
    void Button35Click(QObject* Sender);
    void Button36Click(QObject* Sender);
    void Button37Click(QObject* Sender);
    void TrackBar2Change(QObject* Sender);
    void Glarion1Click(QObject* Sender);
    void Glarion2Click(QObject* Sender);

    // The direction a pad's radio buttons choose: the first checked one of
    // the eight, dirTop when none is.
    glarion::TDirection FiltersDirection() const;
    glarion::TDirection GradientDirection() const;

    // Colour-space page.
    void RGBREditChange(QObject* Sender);
    void HSLHEditChange(QObject* Sender);
    void HSVHEditChange(QObject* Sender);
    void CMYKCEditChange(QObject* Sender);
    void UpDown1Click(QObject* Sender, TUDBtnType Button);
    void UpDown4Click(QObject* Sender, TUDBtnType Button);
    void UpDown5Click(QObject* Sender, TUDBtnType Button);
    void UpDown7Click(QObject* Sender, TUDBtnType Button);
    void UpDown8Click(QObject* Sender, TUDBtnType Button);
    void UpDown10Click(QObject* Sender, TUDBtnType Button);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void ConnectHandlers();
    void FitButtonCaptions();
    // The operation pattern: the wait window is shown and painted, Op runs
    // on Glarion1 and then on Glarion2, the wait window is hidden. A failure
    // skips the rest and leaves the wait window up.
    void RunOnBoth(const std::function<void(glarion::TGlarion&)>& Op);
    // Edit1 as the 16-bit value of Add and Subtract, as the factor of
    // Multiply; Edit2 as the mask of AND, OR and XOR.
    int16_t Edit1Value() const;
    float Edit1Factor() const;
    uint8_t Edit2Mask() const;
    void ShowPicture(const glarion::TGlarion& Control);

    std::unique_ptr<platform::TBitmap> FBackup1;
    std::unique_ptr<platform::TBitmap> FBackup2;
};

extern TMainForm* MainForm;

}  // namespace demo
