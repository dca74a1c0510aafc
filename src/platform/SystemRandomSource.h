// Random draws from a generator seeded from the time of day.
#pragma once

#include "platform/RandomSource.h"

#include <random>

namespace tally {

class SystemRandomSource : public RandomSource {
public:
    void seedFromTimeOfDay() override;
    double fraction() override;

private:
    std::mt19937 generator_;
};

}  // namespace tally
