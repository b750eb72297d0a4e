#pragma once
// LogUI: a log panel that shows nothing. When created it sets `instance` and
// survives scene loads; AddLog does nothing.

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <string>

namespace platform {
class Text;
}

namespace giants {

class LogUI : public platform::Component {
    GIANTS_COMPONENT(LogUI)
public:
    static platform::Ref<LogUI> instance;
    platform::ObjectRef panel;
    platform::Ref<platform::Text> logText;

    /// Does nothing.
    void AddLog(const std::string& text);

protected:
    void OnCreated() override;
};

} // namespace giants
