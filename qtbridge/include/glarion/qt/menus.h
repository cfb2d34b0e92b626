// Popup menus of platform items: a TPopupMenu holds TMenuItems, each with a
// caption and an OnClick, and shows them as a QMenu.
#pragma once

#include <QPoint>
#include <memory>
#include <string>
#include <vector>

#include <glarion/platform/classes.h>
#include <glarion/platform/controls.h>

class QMenu;

namespace qtbridge {

class TPopupMenu;

class TMenuItem : public platform::TComponent {
public:
    explicit TMenuItem(platform::TComponent* AOwner);
    ~TMenuItem() override;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }

    // Fires OnClick with the item as Sender.
    virtual void Click();
    platform::TNotifyEvent OnClick;

private:
    friend class TPopupMenu;
    std::string FCaption;
    TPopupMenu* FParent = nullptr;
};

class TPopupMenu : public platform::TCustomPopupMenu {
public:
    explicit TPopupMenu(platform::TComponent* AOwner);
    ~TPopupMenu() override;

    // The items in menu order. Adding does not change who owns the item.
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
