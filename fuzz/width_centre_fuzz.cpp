// Display width, visible width and centring on any bytes. The first two bytes
// choose the console width (negative ones included) and the East Asian mode.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/centre.h"
#include "console/style.h"
#include "console/width.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int consoleWidth = static_cast<int>(static_cast<std::int8_t>(data[0])) * 3;
    const bool eastAsian = (data[1] & 1) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

    const std::int64_t width = qvaro::DisplayWidth(text, eastAsian);
    FUZZ_CHECK(width >= 0);
    FUZZ_CHECK(width <= 2 * static_cast<std::int64_t>(text.size()));
    FUZZ_CHECK(qvaro::visibleWidth(text, eastAsian) ==
               qvaro::DisplayWidth(qvaro::stripSgr(text), eastAsian));
    // The process-wide mode is what the short forms read.
    qvaro::eastAsianMode = eastAsian;
    FUZZ_CHECK(qvaro::DisplayWidth(text) == width);

    // The block's widest visible line decides one margin for every line.
    std::int64_t blockWidth = 0;
    for (std::size_t start = 0;;) {
        const std::size_t lf = text.find('\n', start);
        blockWidth = std::max(blockWidth, qvaro::visibleWidth(text.substr(start, lf - start)));
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    const std::int64_t rawMargin = (consoleWidth - blockWidth) / 2;
    const std::size_t margin = rawMargin >= 1 ? static_cast<std::size_t>(rawMargin) : 0;

    // Taking the margin off every output line gives back the input lines, in
    // order, uncut: nothing is dropped, reordered or added but the margins.
    const std::string centred = qvaro::centreForWidth(text, consoleWidth);
    FUZZ_CHECK(!centred.empty() && centred.back() == '\n');
    std::string rebuilt;
    std::size_t pos = 0;
    while (pos < centred.size()) {
        const std::size_t lf = centred.find('\n', pos);
        FUZZ_CHECK(lf != std::string::npos);
        const std::string_view line(centred.data() + pos, lf - pos);
        FUZZ_CHECK(line.size() >= margin);
        FUZZ_CHECK(line.substr(0, margin).find_first_not_of(' ') == std::string_view::npos);
        if (pos > 0) rebuilt.push_back('\n');
        rebuilt.append(line.substr(margin));
        pos = lf + 1;
    }
    FUZZ_CHECK(rebuilt == text);
    return 0;
}
