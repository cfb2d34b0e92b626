#include <glarion/qt/menus.h>

#include <QAction>
#include <QMenu>
#include <algorithm>

#include <glarion/qt/guard.h>

namespace qtbridge {

TMenuItem::TMenuItem(platform::TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
    if (FParent) FParent->Remove(this);
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

TPopupMenu::TPopupMenu(platform::TComponent* AOwner) : TCustomPopupMenu(AOwner) {}

TPopupMenu::~TPopupMenu() {
    // Owned items are destroyed by the component base after this body; unhook
    // them first so they do not reach back into a half-destroyed menu.
    for (TMenuItem* item : FItems) item->FParent = nullptr;
    FItems.clear();
}

void TPopupMenu::Add(TMenuItem* Item) {
    if (!Item || Item->FParent == this) return;
    if (Item->FParent) Item->FParent->Remove(Item);
    Item->FParent = this;
    FItems.push_back(Item);
}

void TPopupMenu::Remove(TMenuItem* Item) {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it == FItems.end()) return;
    (*it)->FParent = nullptr;
    FItems.erase(it);
}

QMenu* TPopupMenu::Menu() {
    if (!FMenu) FMenu = std::make_unique<QMenu>();
    FMenu->clear();
    for (TMenuItem* item : FItems) {
        QAction* action = FMenu->addAction(QString::fromStdString(item->Caption()));
        QObject::connect(action, &QAction::triggered, FMenu.get(), [this, item] {
            // The item may have gone while the menu was open.
            if (std::find(FItems.begin(), FItems.end(), item) != FItems.end()) RunGuarded([item] { item->Click(); });
        });
    }
    return FMenu.get();
}

void TPopupMenu::Popup(const QPoint& ScreenPos) { Menu()->popup(ScreenPos); }

}  // namespace qtbridge
