#include "console/board.h"

#include <string>

namespace qvaro {

const TextStyle SectionHeaderStyle{{SgrBold, SgrYellowText}};

std::string renderSectionHeader(std::string_view title, int level) {
    std::string titleLine(title);
    titleLine.push_back('\n');
    std::string header("\n");
    header.append(static_cast<std::size_t>(level > 0 ? level : 0), '#');
    header.push_back(' ');
    header.append(SectionHeaderStyle.render(titleLine));
    header.push_back('\n');
    return header;
}

void SectionBoard::buildAllSectionOutputString(std::string& out) const {
    std::size_t total = 0;
    for (const auto& section : outputs) total += section.size();
    out.clear();
    out.reserve(total);
    for (const auto& section : outputs) out.append(section);
}

std::string SectionBoard::getAllSectionOutputString() const {
    std::string out;
    buildAllSectionOutputString(out);
    return out;
}

void printMessage(SectionBoard& board, std::string_view msg, int num, LiveArea& area) {
    std::lock_guard lock(board.m);
    board.outputs[static_cast<std::size_t>(num)].append(msg);
    board.buildAllSectionOutputString(board.drawing);
    area.redraw(board.drawing);
}

}  // namespace qvaro
