// The banner of any text: every row ends with a line feed and, with colour
// off, all rows have the same display width. The first byte chooses the East
// Asian mode and whether colour is on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/style.h"
#include "console/width.h"
#include "dialogue/banner.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const bool eastAsian = (data[0] & 1) != 0;
    const bool colour = (data[0] & 2) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    qvaro::colourEnabled = colour;
    const std::string banner =
        qvaro::renderBanner(qvaro::lettersOf(text, qvaro::BannerStyle), eastAsian);
    FUZZ_CHECK(!banner.empty() && banner.back() == '\n');

    const std::string plain = colour ? qvaro::stripSgr(banner) : banner;
    if (!colour) FUZZ_CHECK(plain.find('\x1b') == std::string::npos);
    std::int64_t rowWidth = -1;
    for (std::size_t pos = 0; pos < plain.size();) {
        const std::size_t lf = plain.find('\n', pos);
        FUZZ_CHECK(lf != std::string::npos);
        const std::int64_t width =
            qvaro::DisplayWidth(std::string_view(plain).substr(pos, lf - pos), eastAsian);
        if (rowWidth < 0) rowWidth = width;
        FUZZ_CHECK(width == rowWidth);
        pos = lf + 1;
    }
    return 0;
}
