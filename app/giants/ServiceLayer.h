#pragma once
// Connects the service layer's facade to the online services before the boot
// scene starts it, and lets the request threads finish at exit.

/// Once at start-up, before any other thread exists.
void InstallServiceLayer();
/// At exit: waits a little for request threads still under way.
void ShutDownServiceLayer();
