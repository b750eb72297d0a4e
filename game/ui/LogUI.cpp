/*
 * Makes the panel created last the shared instance; an earlier one is replaced there, not
 * destroyed.
 */
#include "game/ui/LogUI.h"

#include "platform/core/World.h"

namespace giants {

platform::Ref<LogUI> LogUI::instance;

void LogUI::OnCreated() {
    instance = this;
    GetWorld().DontDestroyOnLoad(Object());
}
void LogUI::AddLog(const std::string& text) {
    (void)text;
}

} // namespace giants
