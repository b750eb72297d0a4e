#include "game/weapons/GunItem.h"

void GunItem::SetInfo() {}
void GunItem::ClickItem() {}
bool GunItem::CallOperation(std::string_view name) {
    if (name == "ClickItem") return ClickItem(), true;
    return Component::CallOperation(name);
}
