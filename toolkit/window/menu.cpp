#include "toolkit/window/menu.h"

#include "toolkit/window/command_routing.h"
#include "toolkit/window/window.h"

#include <cstring>

void CleanMenuTitle(const char* title, char out[kMenuTitleSize])
{
    size_t n = 0;
    for (const char* p = title ? title : ""; *p && *p != '\t'; ++p) {
        if (*p == '&') {
            if (p[1] != '&')
                continue;
            ++p;
        }
        if (n + 1 >= kMenuTitleSize)
            break;
        out[n++] = *p;
    }
    // Never leave half a UTF-8 sequence at the cut.
    if (n + 1 >= kMenuTitleSize) {
        size_t i = n;
        while (i > 0 && (static_cast<unsigned char>(out[i - 1]) & 0xC0) == 0x80)
            --i;
        if (i > 0 && static_cast<unsigned char>(out[i - 1]) >= 0xC0) {
            unsigned char lead = static_cast<unsigned char>(out[i - 1]);
            size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (n - (i - 1) < need)
                n = i - 1;
        }
    }
    out[n] = 0;
}

namespace {

std::string Clean(const char* title)
{
    char text[kMenuTitleSize];
    CleanMenuTitle(title, text);
    return text;
}

template <class F> void ForEachItem(plat::Menu* menu, int32_t command, F f)
{
    std::vector<plat::MenuItem*> items;
    LCocoaMenuImpl::FindItems(menu, command, &items);
    for (plat::MenuItem* item : items)
        f(item);
}

} // namespace

plat::Ref<plat::Menu> LCocoaMenuImpl::CreateMenu(const char* title)
{
    auto menu = plat::MakeRef<plat::Menu>(Clean(title));
    menu->SetAutoenablesItems(false);
    return menu;
}

plat::Ref<plat::MenuItem> LCocoaMenuImpl::CreateItem(int32_t command, const char* title)
{
    auto item = plat::MakeRef<plat::MenuItem>(Clean(title), command < 0 ? -1 : command);
    if (command >= 0)
        item->SetAction(&LCocoaMenuImpl::HandleItemClick);
    return item;
}

plat::MenuItem* LCocoaMenuImpl::AddItem(plat::Menu* menu, int32_t command, const char* title)
{
    return InsertItem(menu, command, menu ? menu->ItemCount() : 0, title);
}

plat::MenuItem* LCocoaMenuImpl::InsertItem(plat::Menu* menu, int32_t command, int index, const char* title)
{
    if (!menu)
        return nullptr;
    auto item = CreateItem(command, title);
    menu->InsertItem(item.get(), index);
    return item.get();
}

void LCocoaMenuImpl::AddSeparator(plat::Menu* menu)
{
    if (!menu)
        return;
    auto item = plat::MakeRef<plat::MenuItem>(std::string(), 0);
    item->SetSeparator(true);
    menu->AddItem(item.get());
}

plat::MenuItem* LCocoaMenuImpl::AddSubmenu(plat::Menu* menu, const char* title, plat::Menu* submenu)
{
    if (!menu || !submenu || submenu->Supermenu())
        return nullptr;
    auto item = CreateItem(-1, title);
    item->SetSubmenu(submenu);
    menu->AddItem(item.get());
    return item.get();
}

bool LCocoaMenuImpl::RemoveItem(plat::Menu* menu, int32_t command)
{
    std::vector<plat::MenuItem*> items;
    FindItems(menu, command, &items);
    std::vector<plat::Ref<plat::MenuItem>> keep(items.begin(), items.end());
    for (plat::MenuItem* item : items)
        if (item->GetMenu())
            item->GetMenu()->RemoveItem(item);
    return !items.empty();
}

void LCocoaMenuImpl::FindItems(plat::Menu* menu, int32_t command, std::vector<plat::MenuItem*>* out)
{
    if (!menu || !out || command == -1)
        return;
    for (int i = 0; i < menu->ItemCount(); ++i) {
        plat::MenuItem* item = menu->ItemAt(i);
        if (item->Tag() == command && !item->IsSeparator())
            out->push_back(item);
        FindItems(item->Submenu(), command, out);
    }
}

plat::MenuItem* LCocoaMenuImpl::FindFirstItem(plat::Menu* menu, int32_t command)
{
    std::vector<plat::MenuItem*> items;
    FindItems(menu, command, &items);
    return items.empty() ? nullptr : items.front();
}

void LCocoaMenuImpl::EnableItem(plat::Menu* menu, int32_t command, bool enabled)
{
    ForEachItem(menu, command, [&](plat::MenuItem* item) { item->SetEnabled(enabled); });
}

bool LCocoaMenuImpl::IsItemEnabled(plat::Menu* menu, int32_t command)
{
    plat::MenuItem* item = FindFirstItem(menu, command);
    return item && item->IsEnabled();
}

void LCocoaMenuImpl::EnableItems(plat::Menu* menu, bool enabled)
{
    if (!menu)
        return;
    for (int i = 0; i < menu->ItemCount(); ++i)
        menu->ItemAt(i)->SetEnabled(enabled);
}

void LCocoaMenuImpl::CheckItem(plat::Menu* menu, int32_t command, bool checked)
{
    if (plat::MenuItem* item = FindFirstItem(menu, command))
        item->SetChecked(checked);
}

void LCocoaMenuImpl::ShowItem(plat::Menu* menu, int32_t command, bool visible)
{
    ForEachItem(menu, command, [&](plat::MenuItem* item) { item->SetHidden(!visible); });
}

void LCocoaMenuImpl::SetItemTitle(plat::Menu* menu, int32_t command, const char* title)
{
    std::string text = Clean(title);
    ForEachItem(menu, command, [&](plat::MenuItem* item) { item->SetTitle(text); });
}

bool LCocoaMenuImpl::GetItemTitle(plat::Menu* menu, int32_t command, char out[kMenuTitleSize])
{
    plat::MenuItem* item = FindFirstItem(menu, command);
    if (!item)
        return false;
    std::strncpy(out, item->Title().c_str(), kMenuTitleSize - 1);
    out[kMenuTitleSize - 1] = 0;
    return true;
}

void LCocoaMenuImpl::HandleItemClick(plat::MenuItem* item)
{
    if (!item)
        return;
    LWindow* window = GetMenuWindow(item->GetMenu());
    if (!window || !window->IsAlive())
        return;
    SendCommandWithExtraDetail(window->view.get(), item->Tag(), 0, window);
}

void AssociateWindowWithMenuTree(plat::Menu* menu, LWindow* window)
{
    if (!menu)
        return;
    LAssociatedData::SetData(menu, reinterpret_cast<uint64_t>(window), &kOwnerWindowKey);
    for (int i = 0; i < menu->ItemCount(); ++i)
        AssociateWindowWithMenuTree(menu->ItemAt(i)->Submenu(), window);
}

LWindow* GetMenuWindow(const plat::Menu* menu)
{
    return menu ? reinterpret_cast<LWindow*>(LAssociatedData::GetData(menu, &kOwnerWindowKey)) : nullptr;
}
