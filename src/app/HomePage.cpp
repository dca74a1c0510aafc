/*
 * Opens the maker's home page on one start-up draw in a hundred.
 */
#include "app/HomePage.h"

#include "app/Product.h"
#include "platform/RandomSource.h"
#include "platform/Shell.h"

namespace tally {

void OpenHomePageAtRandom(RandomSource& random, Shell& shell) {
    random.seedFromTimeOfDay();
    // For example, a fraction of 0.063 gives 6 + 1 = 7, the only draw that opens the page.
    const int draw = static_cast<int>(random.fraction() * 100) + 1;
    if (draw == 7) shell.openWebPage(kHomePage);
}

}  // namespace tally
