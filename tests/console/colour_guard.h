#pragma once
// Sets the process-wide colour switch for one test and puts it back afterwards.

#include "console/style.h"

namespace qvaro {

class ColourGuard {
public:
    explicit ColourGuard(bool on) : saved_(colourEnabled) { colourEnabled = on; }
    ~ColourGuard() { colourEnabled = saved_; }
    ColourGuard(const ColourGuard&) = delete;
    ColourGuard& operator=(const ColourGuard&) = delete;

private:
    bool saved_;
};

}  // namespace qvaro
