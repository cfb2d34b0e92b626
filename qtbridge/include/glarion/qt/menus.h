// Popup menus of platform items: a TPopupMenu holds TMenuItems, each with a
// caption and an OnClick, and shows them as a QMenu.
#pragma once

#include <QPoint>
#include <memory>
#include <string>
#include <vector>

#include <glarion/platform/classes.h>
#include <glarion/platform/controls.h>

#pragma GCC visibility push(default)

class QMenu;

namespace qtbridge {

class TPopupMenu;

// One item of a TPopupMenu. An item that is destroyed leaves its menu.
class TMenuItem : public platform::TComponent {
public:
    // An item with an empty caption, in no menu, owned by AOwner (nil: by
    // no one).
    explicit TMenuItem(platform::TComponent* AOwner);
    ~TMenuItem() override;

    // The text shown (UTF-8), taken when the menu is next shown; sets with
    // SetCaption.
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }

    // Fires OnClick with the item as Sender.
    virtual void Click();
    // Fired when the item is chosen in the shown menu, or by Click.
    platform::TNotifyEvent OnClick;

private:
    friend class TPopupMenu;
    std::string FCaption;
    TPopupMenu* FParent = nullptr;
};

// A menu of TMenuItems, shown as a QMenu: what a label or a hosted control
// opens on a right click.
class TPopupMenu : public platform::TCustomPopupMenu {
public:
    // An empty menu owned by AOwner (nil: by no one).
    explicit TPopupMenu(platform::TComponent* AOwner);
    ~TPopupMenu() override;

    // The items in menu order. Adding does not change who owns the item; it
    // takes the item out of another menu, and nil or an item already here
    // is ignored, as is removing one that is not here. Items raises
    // std::out_of_range for an Index outside 0 to Count - 1.
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    void Add(TMenuItem* Item);
    void Remove(TMenuItem* Item);

    // The menu as Qt shows it, rebuilt from the items; choosing an action
    // clicks its item.
    QMenu* Menu();
    // Shows the menu at a screen position and returns at once.
    void Popup(const QPoint& ScreenPos);
    void Popup(int32_t X, int32_t Y) override { Popup(QPoint(X, Y)); }

private:
    std::vector<TMenuItem*> FItems;
    std::unique_ptr<QMenu> FMenu;
};

}  // namespace qtbridge

#pragma GCC visibility pop
