#include "console/live_area.h"

#include <algorithm>

#include "console/width.h"

namespace qvaro {

void LiveArea::start() { redraw(std::string_view()); }

void LiveArea::writeRowLines(std::span<const std::string_view> rows) {
    if (!rows.empty() && rows.back().empty()) rows = rows.first(rows.size() - 1);
    std::size_t total = 0;
    for (const auto row : rows) total += row.size() + 1;
    std::string text;
    text.reserve(total);
    for (const auto row : rows) {
        text.append(row);
        text.push_back('\n');
    }
    terminal_.write(text);
    finalWritten_ = true;
    drawnRows_ = static_cast<int>(rows.size());
    physicalRows_ = drawnRows_;
}

void LiveArea::splitIntoPieces(std::string_view text) {
    pieces_.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            pieces_.push_back(text.substr(start));
            return;
        }
        pieces_.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
}

int LiveArea::rowsOf(std::string_view piece, int columns) const {
    if (columns <= 0) return 1;
    const auto cols = static_cast<std::size_t>(columns);
    // A column never takes less than one byte (except an invalid byte, which
    // counts two columns in East Asian mode), so short pieces need no measuring.
    if (piece.size() <= (eastAsianMode ? cols / 2 : cols)) return 1;
    const std::int64_t width = visibleWidth(piece);
    if (width <= columns) return 1;
    return static_cast<int>((width + columns - 1) / columns);
}

void LiveArea::redraw(std::string_view text) {
    if (drawing_ == AreaDrawing::FinalOnly) return;
    splitIntoPieces(text);
    draw(terminal_.reachableRows(), 0, pieces_);
}

void LiveArea::redraw(std::span<const std::string_view> rows) {
    if (drawing_ == AreaDrawing::FinalOnly) return;
    draw(terminal_.reachableRows(), 0, rows);
}

void LiveArea::redraw(DrawingRows& rows) {
    if (drawing_ == AreaDrawing::FinalOnly) return;
    const int reachable = terminal_.reachableRows();
    const std::size_t count = rows.count();
    // One row stays for the cursor, so a console shows at most reachable - 1
    // pieces, each at least one row high: no more are asked for.
    const std::size_t wanted =
        reachable > 0 ? std::min(count, static_cast<std::size_t>(reachable - 1)) : count;
    const std::span<const std::string_view> tail = rows.last(wanted);
    draw(reachable, count - tail.size(), tail);
}

void LiveArea::draw(int reachable, std::size_t piecesAbove,
                    std::span<const std::string_view> tail) {
    const int columns = terminal_.wrapColumns();

    // In the truncated state the old drawing fills the screen above the cursor;
    // erasing every reachable row also covers a window resized since then.
    const int eraseRows = truncated_ && reachable > 0 ? reachable : physicalRows_;

    std::size_t first = 0;
    int rows = 0;
    bool truncate = piecesAbove > 0;
    if (reachable <= 0) {
        rows = static_cast<int>(tail.size());  // no console: nothing wraps
    } else {
        // Measure from the bottom up and stop once the screen is full: only the
        // rows that can be shown are ever measured.
        const int available = reachable - 1;  // one row stays for the cursor
        std::size_t i = tail.size();
        while (i > 0) {
            const int pieceRows = rowsOf(tail[i - 1], columns);
            if (rows + pieceRows > available) {
                truncate = true;
                break;
            }
            rows += pieceRows;
            --i;
        }
        first = i;
    }

    terminal_.drawRows(eraseRows, tail.subspan(first));

    drawnRows_ = static_cast<int>(piecesAbove + tail.size());
    physicalRows_ = rows;
    truncated_ = truncate;
}

void LiveArea::finish(std::string_view lastText) {
    if (!truncated_ && drawing_ != AreaDrawing::FinalOnly) return;
    splitIntoPieces(lastText);
    finish(pieces_);
}

void LiveArea::finish(std::span<const std::string_view> lastRows) {
    if (drawing_ == AreaDrawing::FinalOnly) {
        writeRowLines(lastRows);
        return;
    }
    if (!truncated_) return;
    const int reachable = terminal_.reachableRows();
    if (reachable <= 0) return;
    terminal_.drawRows(reachable, lastRows);
    const int columns = terminal_.wrapColumns();
    int rows = 0;
    for (const auto piece : lastRows) rows += rowsOf(piece, columns);
    drawnRows_ = static_cast<int>(lastRows.size());
    physicalRows_ = rows;
    truncated_ = false;
}

void LiveArea::finish(DrawingRows& lastRows) {
    if (!truncated_ && drawing_ != AreaDrawing::FinalOnly) return;
    finish(lastRows.last(lastRows.count()));
}

}  // namespace qvaro
