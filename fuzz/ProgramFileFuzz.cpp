// Fuzz target for the calculate program file reader: any input must read without a crash, a hang or
// a sanitizer report, and whatever the reader accepts the writer must turn into a file that reads
// back to the same program.
//
// Reals keep 15 significant digits in a file, so a program read from a text with longer numbers
// changes in its last digits when it is written once; from then on writing and reading give exactly
// the same program and the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calc/CalcProgram.h"
#include "calc/ProgramFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zan::TCalcProgram program;
    if (!zan::ParseProgramText(text, program))
        return 0;

    const std::string written = zan::ProgramText(program);
    zan::TCalcProgram again;
    if (!zan::ParseProgramText(written, again))
        std::abort();
    const std::string rewritten = zan::ProgramText(again);
    if (rewritten != written)
        std::abort();
    zan::TCalcProgram third;
    if (!zan::ParseProgramText(rewritten, third) || !(third == again))
        std::abort();

    // Apart from the last digits of the reals, the first read already is that program: the same
    // texts, ranges, lookup fields and connections.
    zan::TCalcProgram withoutReals = program;
    zan::TCalcProgram againWithoutReals = again;
    for (zan::TCalcProgram* p : {&withoutReals, &againWithoutReals}) {
        p->constants.fill(0);
        for (zan::parameterrecord& q : p->parameter)
            q.value.fill(0);
    }
    if (!(withoutReals == againWithoutReals))
        std::abort();
    return 0;
}
