#pragma once

// Pop-up (pull-down) buttons and steppers of the model. The pop-up button
// holds its menu items itself; a backend shows them as a drop-down list.

#include "platform/ui/view.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct PopUpItem
{
    std::string title;
    int tag = 0;
    uint64_t data = 0;
    bool enabled = true;
    int state = 0;
    bool separator = false;
    std::string keyEquivalent;
    uint32_t keyModifiers = 0;
    std::string fontName;
    double baselineOffset = 0; // points, with fontName
    int imageId = 0;
};

class PopUpButton : public View
{
public:
    using View::View;

    bool pullsDown = true;
    bool autoenablesItems = false;
    std::vector<PopUpItem> items; // menu positions; in pull-down mode item 0 is the title item
    std::string title;            // what the closed control shows

    // Menu position of the selected item, -1 for none.
    int SelectedItem() const { return selected_; }
    void SelectItem(int position);

    void SetEnabled(bool enabled);
    bool AnswersEnabled() const override { return true; }
    bool IsEnabled() const override { return enabled_; }
    bool IsMenuOpen() const { return menuOpen_; }

    // The user opens the menu and picks the item at a menu position (-1:
    // the menu closes without a pick). Disabled items and separators cannot
    // be picked.
    void OpenMenu();
    void CloseMenu(int pickedPosition);
    void Pick(int position)
    {
        OpenMenu();
        CloseMenu(position);
    }
    void MouseDown(const Event& e) override;
    // A backend showing the list in a widget of its own says when that list
    // opens and closes (the pick itself comes through Pick).
    virtual void ListShown(bool) {}

protected:
    virtual void MenuWillOpen() {}
    virtual void MenuDidClose() {}
    // The picked item's action, after it became the selected item.
    virtual void ItemPicked() {}

private:
    int selected_ = -1;
    bool enabled_ = true;
    bool menuOpen_ = false;
};

class Stepper : public View
{
public:
    using View::View;

    double minValue = 0, maxValue = 59, increment = 1, value = 0;
    bool valueWraps = true;

    void SetValue(double v);
    void SetEnabled(bool enabled);
    bool AnswersEnabled() const override { return true; }
    bool IsEnabled() const override { return enabled_; }
    // Fits the stepper's size to its arrows (13 points wide, 22 high at most).
    void SizeToFit();

    // A click on the upper or lower arrow.
    void ClickUp();
    void ClickDown();
    void MouseDown(const Event& e) override;

protected:
    virtual void Action() {}

private:
    void Step(double delta);
    bool enabled_ = true;
};

} // namespace platform
