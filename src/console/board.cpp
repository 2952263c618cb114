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

void SectionBoard::indexLineBreaks() {
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        const std::string& section = outputs[k];
        auto& breaks = lineBreaks_[k];
        std::size_t& indexed = indexedBytes_[k];
        if (section.size() < indexed) {  // replaced rather than grown: index afresh
            breaks.clear();
            indexed = 0;
        }
        for (std::size_t lf = section.find('\n', indexed); lf != std::string::npos;
             lf = section.find('\n', lf + 1)) {
            breaks.push_back(lf);
        }
        indexed = section.size();
    }
}

void SectionBoard::buildDrawing() {
    indexLineBreaks();
    drawingRows.clear();

    bool sectionsEndRows = true;
    for (const auto& section : outputs) {
        if (!section.empty() && section.back() != '\n') sectionsEndRows = false;
    }
    if (sectionsEndRows) {
        // Every row lies within one section: the rows are views of the sections,
        // and the text after the last line feed is the one empty last row.
        std::size_t count = 1;
        for (const auto& breaks : lineBreaks_) count += breaks.size();
        drawingRows.resize(count);
        std::string_view* row = drawingRows.data();
        for (std::size_t k = 0; k < outputs.size(); ++k) {
            const char* section = outputs[k].data();
            std::size_t rowStart = 0;
            for (const std::size_t lf : lineBreaks_[k]) {
                *row++ = std::string_view(section + rowStart, lf - rowStart);
                rowStart = lf + 1;
            }
        }
        *row = std::string_view();
        return;
    }

    // A row runs on from one section into the next: cut the rows from the joined text.
    buildAllSectionOutputString(drawing);
    const std::string_view text(drawing);
    std::size_t base = 0;
    std::size_t rowStart = 0;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        for (const std::size_t lf : lineBreaks_[k]) {
            drawingRows.push_back(text.substr(rowStart, base + lf - rowStart));
            rowStart = base + lf + 1;
        }
        base += outputs[k].size();
    }
    drawingRows.push_back(text.substr(rowStart));
}

void printMessage(SectionBoard& board, std::string_view msg, int num, LiveArea& area) {
    printMessage(board, msg, num, area, [] {});
}

}  // namespace qvaro
