/*
 * Turns SIGINT and SIGTERM into a flag that the program polls through Requested.
 */
#include "platform/app/StopSignals.h"

#include <csignal>

namespace platform {
namespace {

volatile std::sig_atomic_t gStopRequested = 0;
int gDepth = 0; // guards installed now (main thread only)

extern "C" void RequestStop(int) {
    gStopRequested = 1;
}

} // namespace

StopSignals::StopSignals() {
    // A nested guard leaves the flag alone, so a request that has already arrived is not lost.
    if (gDepth++ == 0) gStopRequested = 0;
    previousInt_ = std::signal(SIGINT, RequestStop);
    previousTerm_ = std::signal(SIGTERM, RequestStop);
}

StopSignals::~StopSignals() {
    // SIG_ERR marks a failed install and is not a handler to restore.
    std::signal(SIGINT, previousInt_ == SIG_ERR ? SIG_DFL : previousInt_);
    std::signal(SIGTERM, previousTerm_ == SIG_ERR ? SIG_DFL : previousTerm_);
    --gDepth;
}

bool StopSignals::Requested() {
    return gStopRequested != 0;
}

} // namespace platform
