// The statements of a calculate program's relation lines: how a line is cut into statements, and
// what each statement is (an assignment to an attribute slot, a variable, the condition variable V0,
// the entity type or the layer; or a command). Lines are parsed once for each element kind and entity
// type (aliases translate differently for each) and then run for every element of that type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calc/Expression.h"

namespace zan {

// What comes before a statement: the start of its line, ":", THEN, ELSE or ALSO.
enum class TSeparator : std::uint8_t { lineStart, colon, thenWord, elseWord, alsoWord };

enum class TStatementKind : std::uint8_t {
    empty,      // only blanks (between two separators): does nothing
    invalid,    // nothing recognisable: an error when it runs
    slot,       // attribute slot 1..100 (A, B or C code)
    variable,   // V1..V35
    condition,  // V0, also written IF
    entityType, // P0 or ENTITY
    layer,      // A0, nodes only
    command,
};

enum class TCommand : std::uint8_t {
    none,
    STOP,
    END,
    CALL,
    DOLS,
    DONS,
    DOVS,
    DOOS,
    SKIP,
    GOTO,
    MRGE,
    SMRG,
    PDEL,
    FLIP,
    CLKW,
    CCLK,
    DELE,
    FUSE,
    LNKX,
    BEEP,
    REDO,
    DRAW,
};

// The keyword of a command, upper case ("END" has three letters, the others four).
std::string_view CommandKeyword(TCommand command);

struct TStatement {
    TSeparator before = TSeparator::lineStart;
    TStatementKind kind = TStatementKind::empty;
    TCommand command = TCommand::none;
    std::int32_t target = 0; // slot 1..105 or variable 1..35
    bool ifWord = false;     // a condition written as IF: its expression follows the word
    bool lastInLine = false;
    std::string text;       // the statement as it stands after the left side's translation
    std::string argument;   // the expression text (after "=", after IF, after the keyword)
    std::string rightText;  // the raw text after the first "=" (codes, dates and texts read it)
    TExpression expression; // the argument translated for the line's element kind and type
    bool hasArgument = false;
};

// One relation line cut into statements. Positions are 0-based byte offsets into the line.
struct TStatementPiece {
    TSeparator before = TSeparator::lineStart;
    std::string text;
};
std::vector<TStatementPiece> CutLine(std::string_view line);

// Recognises one statement (already cut) for an element of `context` (kContextNode, kContextLink,
// kContextSystem) and entity type `entityType`, translating its left side and its expression.
TStatement ParseStatement(std::string_view text, TSeparator before, const TNetwork* net, int entityType,
                          int context);

// Cuts and parses a whole line.
std::vector<TStatement> ParseLine(std::string_view line, const TNetwork* net, int entityType, int context);

} // namespace zan
