#include "game/ui/PressFeedback.h"

void PressFeedback::OnCreated() {}
void PressFeedback::OnFrame() {}
void PressFeedback::OnDisabled() {}
