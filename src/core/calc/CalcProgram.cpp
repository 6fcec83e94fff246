#include "calc/CalcProgram.h"

namespace zan {

void DoCalcClear(TCalcProgram& program) {
    // The name offered when saving belongs to the window and survives; everything else starts over.
    std::string lastName = std::move(program.LastPGMName);
    program = TCalcProgram{};
    program.LastPGMName = std::move(lastName);
    for (int table = 1; table <= kLookupTables; ++table) {
        parameterrecord& record = program.parameter[static_cast<std::size_t>(table)];
        for (int row = 1; row <= kLookupRows; ++row) {
            // A row matches nothing until its upper bound is set.
            record.bcode[static_cast<std::size_t>(row)] = '?';
            record.tcode[static_cast<std::size_t>(row)] = ' ';
        }
    }
}

} // namespace zan
