// The native side of the web module's test: a lesson file told under an order
// by the same core function as the module, the result written as it is.
//
//   write_record_json LESSON ORDER
//
// Writes the record's JSON (status 0) or the fault's "LINE:COLUMN: expected ..."
// (status 1) to standard output, without anything added, so that its bytes can
// be compared with the module's. Status 2 when the lesson cannot be read.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/lesson/lesson_story.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: write_record_json LESSON ORDER\n", stderr);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "write_record_json: cannot read %s\n", argv[1]);
        return 2;
    }
    const std::string lesson{std::istreambuf_iterator<char>(file),
                             std::istreambuf_iterator<char>()};
    const qvaro::LessonJson told = qvaro::lessonRecordJson(lesson, argv[2]);
    if (std::fwrite(told.text.data(), 1, told.text.size(), stdout) != told.text.size() ||
        std::fflush(stdout) != 0)
        return 2;
    return told.told ? 0 : 1;
}
