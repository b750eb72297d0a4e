/*
 * Feeds focus and window events to one PauseTracker in a fixed order and checks that it reports a
 * change only when the combined pause state flips.
 */
#include "platform/app/PauseTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

TEST(PauseTracker, FocusAndMinimiseChangesAreReportedOnce) {
    struct Step {
        char event;           // f: focus lost, F: focus gained, m: minimised, M: restored
        const char* reported; // "pause", "resume" or "" for nothing
    };
    // Either cause pauses and both must clear to resume: after m and f, M alone reports nothing
    // because focus is still lost, and the following F gives "resume". Each step builds on the
    // state left by those before it.
    const std::vector<Step> steps = {
        {'f', "pause"}, {'f', ""},       {'F', "resume"}, {'F', ""},      {'m', "pause"},  {'f', ""},
        {'M', ""},      {'F', "resume"}, {'M', ""},       {'m', "pause"}, {'M', "resume"},
    };
    PauseTracker t;
    for (size_t i = 0; i < steps.size(); ++i) {
        std::optional<bool> r;
        switch (steps[i].event) {
        case 'f':
            r = t.SetFocused(false);
            break;
        case 'F':
            r = t.SetFocused(true);
            break;
        case 'm':
            r = t.SetMinimised(true);
            break;
        default:
            r = t.SetMinimised(false);
            break;
        }
        const std::string got = !r ? "" : *r ? "pause" : "resume";
        EXPECT_EQ(got, steps[i].reported) << "step " << i << " '" << steps[i].event << "'";
    }
    EXPECT_FALSE(t.Paused());
}

} // namespace
