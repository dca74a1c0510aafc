// Handing control back to the window system in the middle of a long loop.
#pragma once

namespace tally {

/// Other commands can run inside yield(): callers hold no reference into a list across it.
class Yield {
public:
    virtual ~Yield() = default;
    virtual void yield() = 0;
};

/// For the batch tool and tests that need no window.
class NoYield : public Yield {
public:
    void yield() override {}
};

}  // namespace tally
