#pragma once
// CoffeeSeller: one level of the coffee seller's upgrade price curve, as the
// debug console's calculators return it.

/// A level of the price curve: the level, the price increase of its upgrade and its price.
struct CoffeeSeller {
    int lv = 0;
    double pAdd = 0.0;
    double price = 0.0;
};
