// The random draws of start-up, injectable so tests can choose the draw.
#pragma once

namespace tally {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void seedFromTimeOfDay() = 0;
    /// A fraction from 0 up to but not including 1.
    virtual double fraction() = 0;
};

}  // namespace tally
