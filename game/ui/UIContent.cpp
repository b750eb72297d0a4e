/*
 * Registers one reader per component name; each finds or adds its component on the given object,
 * and the PressFeedback reader also fills in its two fields.
 */
#include "game/ui/UIContent.h"

#include "game/content/ContentRegistry.h"
#include "game/ui/Indicator.h"
#include "game/ui/PressFeedback.h"
#include "platform/ui/Image.h"

void RegisterUIContent() {
    RegisterComponentReader("Indicator", [](platform::SceneObject& o, ContentReader& r) {
        (void)r;
        GetOrAddComponent<Indicator>(o);
    });
    RegisterComponentReader("PressFeedback", [](platform::SceneObject& o, ContentReader& r) {
        auto& c = GetOrAddComponent<PressFeedback>(o);
        r.Float("pressedTint", c.pressedTint);
        r.Ref("tintTarget", c.tintTarget);
    });
}
