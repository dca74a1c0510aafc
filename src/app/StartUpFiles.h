// The first steps of the window's start-up, the same on every system: its own files beside
// the program, the home page now and then, and the sample files on a first start.
#pragma once

#include <functional>
#include <string>

namespace tally {

struct CommandContext;
class ErrorTrap;
class RandomSource;

/// Under the start-up's trap, with its line labels: the skin file (x/o.cjs beside the
/// program) handed to `applySkin`; the hand pointer (HAND-M.CUR), when it is there, handed
/// to `loadPointer`; the home page one start in a hundred; and, while no snapshot of the
/// sample files is recorded, their record. Each failing step is reported and the next one
/// taken.
void TakeUpStartUpFiles(ErrorTrap& trap, CommandContext& ctx, RandomSource& random,
                        const std::function<void(const std::string&)>& applySkin,
                        const std::function<void(const std::string&)>& loadPointer);

}  // namespace tally
