// Now and then, start-up opens the maker's home page.
#pragma once

namespace tally {

class RandomSource;
class Shell;

/// Seeds from the time of day and draws 1..100; a draw of 7 opens the home page without
/// waiting for it.
void OpenHomePageAtRandom(RandomSource& random, Shell& shell);

}  // namespace tally
