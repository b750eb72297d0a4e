#pragma once
// SDKAdditionData: small flags beside the configuration. Only AlreadyReview
// is persistent: the settings store's "_KORVA_RATE_US_" (1 means true; the
// rating helper writes it too).

struct SDKAdditionData {
    bool verifyMode = false;
    bool showBanner = false;
    int interCount = 0;

    /// True exactly when "_KORVA_RATE_US_" holds the integer 1.
    static bool AlreadyReview();
    /// Stores 1 for true, 0 for false under "_KORVA_RATE_US_".
    static void SetAlreadyReview(bool value);
};
