#pragma once
// GunItem: one entry of the gun screen's row, made from the screen's ItemPrefab.
// ClickItem is its button's target (CallOperation); the owning screen hears
// the click as a GunItemClicked event and keeps `chosenGunId` up to date. A
// press on a locked entry chooses nothing and is heard as GunItemLocked (the
// screen says from which level the gun can be had).

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace platform {
class Image;
class Text;
} // namespace platform

namespace giants {

class GunUI;

/// An unlocked entry of a gun screen was pressed.
struct GunItemClicked {
    platform::Ref<GunUI> screen; ///< the entry's owning screen
    int gunId = 0;
};

/// A locked entry of a gun screen was pressed: it unlocks at `unlockLevel`.
struct GunItemLocked {
    platform::Ref<GunUI> screen; ///< the entry's owning screen
    int gunId = 0;
    int unlockLevel = 1;
};

class GunItem : public platform::Component {
    GIANTS_COMPONENT(GunItem)
public:
    /// The owning screen.
    platform::Ref<GunUI> gunUI;
    /// The gun's id.
    int GunId = 0;
    /// The entry can be chosen.
    bool isUnclock = false;
    /// Pictures: the gun's highlighted and plain pictures.
    platform::Ref<platform::Image> GunYellowImage;
    platform::Ref<platform::Image> GunWhiteImage;
    /// Overlay shown on entries that are not the chosen gun.
    platform::ObjectRef WhiteObj;
    /// Displayed level at which the entry unlocks.
    int UnclockLevel = 1;
    /// Lock label "LV." + UnclockLevel, hidden once unlocked.
    platform::Ref<platform::Text> LevelText;
    /// The gun chosen on the owning screen (it sets this before SetInfo).
    int chosenGunId = -1;

    /// Lock label, unlock by level and the selection overlay.
    void SetInfo();
    /// Chooses this entry's gun when it is unlocked; tells the screen it is locked otherwise.
    void ClickItem();

    bool CallOperation(std::string_view name) override;
};

} // namespace giants
