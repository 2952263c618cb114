#pragma once
// Sets the process-wide colour switch (and, if given, the wrap) for one test and
// puts both back afterwards.

#include "console/style.h"

namespace qvaro {

class ColourGuard {
public:
    explicit ColourGuard(bool on) : savedOn_(colourEnabled), savedWrap_(colourWrap) {
        colourEnabled = on;
    }
    ColourGuard(bool on, ColourWrap wrap) : ColourGuard(on) { colourWrap = wrap; }
    ~ColourGuard() {
        colourEnabled = savedOn_;
        colourWrap = savedWrap_;
    }
    ColourGuard(const ColourGuard&) = delete;
    ColourGuard& operator=(const ColourGuard&) = delete;

private:
    bool savedOn_;
    ColourWrap savedWrap_;
};

}  // namespace qvaro
