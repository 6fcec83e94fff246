/*
 * Cuts a calculate program's relation line into statements and recognises each one. CutLine splits
 * the line at colons outside quotes and braces and at the words THEN, ELSE and ALSO.
 * ParseStatement then translates the left side of an assignment and scans the text's character
 * pairs for a keyword, a slot or variable code, IF, V0, P0 or A0. It translates the argument into
 * a TExpression for the given element kind and entity type. ParseLine chains the two and marks the
 * line's last statement.
 */
#include "calc/CalcStatements.h"

#include <array>
#include <cctype>

#include "schema/EntityClass.h"

namespace zan {

namespace {

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The word of four characters at `at`, compared without regard to case.
bool WordAt(std::string_view text, std::size_t at, std::string_view word) {
    if (at + word.size() > text.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (Upper(text[at + i]) != word[i])
            return false;
    }
    return true;
}

struct TKeyword {
    std::string_view word;
    TCommand command;
    bool argument;
};
// Each entry's flag says whether an expression follows the keyword; commands without one get no
// argument translated.
constexpr std::array<TKeyword, 21> kKeywords{{
    {"STOP", TCommand::STOP, false}, {"END", TCommand::END, false},   {"CALL", TCommand::CALL, true},
    {"DOLS", TCommand::DOLS, true},  {"DONS", TCommand::DONS, true},  {"DOVS", TCommand::DOVS, true},
    {"DOOS", TCommand::DOOS, true},  {"SKIP", TCommand::SKIP, true},  {"GOTO", TCommand::GOTO, true},
    {"MRGE", TCommand::MRGE, true},  {"SMRG", TCommand::SMRG, true},  {"PDEL", TCommand::PDEL, false},
    {"FLIP", TCommand::FLIP, false}, {"CLKW", TCommand::CLKW, false}, {"CCLK", TCommand::CCLK, false},
    {"DELE", TCommand::DELE, false}, {"FUSE", TCommand::FUSE, false}, {"LNKX", TCommand::LNKX, false},
    {"BEEP", TCommand::BEEP, false}, {"REDO", TCommand::REDO, false}, {"DRAW", TCommand::DRAW, false},
}};

const TKeyword* KeywordAt(std::string_view text, std::size_t at) {
    for (const TKeyword& k : kKeywords) {
        if (WordAt(text, at, k.word))
            return &k;
    }
    return nullptr;
}

// 1..9 for a digit, 10..35 for a letter, 0 otherwise.
int SymbolNumber(char c) {
    // The digit '0' gives 0 here, so V0, P0 and A0 fall through to their own branch in
    // ParseStatement.
    if (c >= '1' && c <= '9')
        return c - '0';
    if (IsLetter(c))
        return Upper(c) - 'A' + 10;
    return 0;
}

bool Blank(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

} // namespace

std::string_view CommandKeyword(TCommand command) {
    for (const TKeyword& k : kKeywords) {
        if (k.command == command)
            return k.word;
    }
    return {};
}

// Always returns at least one piece: an empty line gives one empty piece, and a line ending in a
// separator gives an empty last piece. Separators are dropped, and the piece after each one
// records which it was. Example: "V1=2 THEN V2=3" gives {lineStart, "V1=2 "} and {thenWord, "
// V2=3"}.
std::vector<TStatementPiece> CutLine(std::string_view line) {
    std::vector<TStatementPiece> pieces;
    TSeparator before = TSeparator::lineStart;
    std::size_t start = 0;
    int marks = 0; // quotes and braces seen on the line
    std::size_t i = 0;
    auto cut = [&](std::size_t end, TSeparator next, std::size_t skip) {
        pieces.push_back(TStatementPiece{before, std::string(line.substr(start, end - start))});
        before = next;
        i = end + skip;
        start = i;
    };
    while (i < line.size()) {
        const char c = line[i];
        // Quotes and both kinds of brace count alike, so an even count means outside any text or
        // date. In "A1='X:Y'" the colon has seen one mark and does not cut.
        if (c == '\'' || c == '{' || c == '}')
            ++marks;
        // A ":" inside a text or a date does not cut; after 16 marks none does any more.
        if (c == ':' && marks % 2 == 0 && marks <= 16) {
            cut(i, TSeparator::colon, 1);
            continue;
        }
        // The three words cut wherever they stand, inside names and texts too.
        if (WordAt(line, i, "THEN")) {
            cut(i, TSeparator::thenWord, 4);
            continue;
        }
        if (WordAt(line, i, "ELSE")) {
            cut(i, TSeparator::elseWord, 4);
            continue;
        }
        if (WordAt(line, i, "ALSO")) {
            cut(i, TSeparator::alsoWord, 4);
            continue;
        }
        ++i;
    }
    pieces.push_back(TStatementPiece{before, std::string(line.substr(start))});
    return pieces;
}

// A blank piece keeps kind empty. Anything else starts as invalid and keeps that kind unless the
// scan below recognises it.
TStatement ParseStatement(std::string_view text, TSeparator before, const TNetwork* net, int entityType,
                          int context) {
    TStatement st;
    st.before = before;
    if (Blank(text))
        return st;
    st.kind = TStatementKind::invalid;
    // The left side of an assignment is read with aliases and ENTITY turned into codes.
    const std::size_t equals = text.find('=');
    if (equals != std::string_view::npos) {
        int errorPos = 0;
        st.text =
            TranslateNames(UpperAscii(text.substr(0, equals)), net, entityType, context, true, errorPos);
        st.rightText = std::string(text.substr(equals + 1));
        st.text += '=';
        st.text += st.rightText;
    } else {
        st.text = std::string(text);
    }
    const std::string_view s = st.text;
    std::size_t argumentAt = std::string_view::npos;
    // Looks at each pair of neighbouring characters (b, c) up to the first "=" and takes the first
    // pair that matches. Keywords are tried before codes, so "CALL" is a command rather than slot
    // C followed by A. Leading blanks are simply passed over: in " V1=2" the pair V,1 matches.
    for (std::size_t i = 1; i < s.size() && s[i - 1] != '='; ++i) {
        if (s[i] == '=')
            break;
        const char b = Upper(s[i - 1]);
        const char c = s[i];
        if (const TKeyword* k = KeywordAt(s, i - 1)) {
            st.kind = TStatementKind::command;
            st.command = k->command;
            st.hasArgument = k->argument;
            argumentAt = i - 1 + k->word.size();
            break;
        }
        const int number = SymbolNumber(c);
        if (number > 0 && (b == 'A' || b == 'B' || b == 'C')) {
            st.kind = TStatementKind::slot;
            // A1..A9 and AA..AZ give slots 1..35, B adds 35 and C adds 70. For example "B3" is
            // slot 38 and "CZ" is slot 105.
            st.target = (b == 'A' ? 0 : b == 'B' ? 35 : 70) + number;
            break;
        }
        if (number > 0 && b == 'V') {
            st.kind = TStatementKind::variable;
            st.target = number;
            break;
        }
        if (Upper(c) == 'F' && b == 'I') {
            st.kind = TStatementKind::condition;
            st.ifWord = true;
            // The expression starts right after the F: in "IF V1>2" it is " V1>2".
            argumentAt = i + 1;
            break;
        }
        if (c == '0' && (b == 'V' || b == 'P' || b == 'A')) {
            // V0 is the condition written as an assignment, so unlike IF it still needs an "="
            // below.
            st.kind = b == 'V'   ? TStatementKind::condition
                      : b == 'P' ? TStatementKind::entityType
                                 : TStatementKind::layer;
            break;
        }
    }
    if (st.kind == TStatementKind::invalid)
        return st;
    if (st.kind != TStatementKind::command && !st.ifWord) {
        // An assignment without "=" names its target but has nothing to assign.
        if (equals == std::string_view::npos) {
            st.kind = TStatementKind::invalid;
            st.target = 0;
            return st;
        }
        // Searched again in the translated text, because translating the left side may have
        // changed its length.
        argumentAt = s.find('=') + 1;
        st.hasArgument = true;
    }
    if (st.ifWord)
        st.hasArgument = true;
    if (st.hasArgument) {
        // A keyword at the very end puts argumentAt at the text's size, giving an empty argument;
        // min keeps substr in range.
        st.argument = std::string(s.substr(std::min(argumentAt, s.size())));
        st.expression = TExpression::Translate(st.argument, net, entityType, context);
    }
    return st;
}

std::vector<TStatement> ParseLine(std::string_view line, const TNetwork* net, int entityType, int context) {
    std::vector<TStatement> statements;
    const std::vector<TStatementPiece> pieces = CutLine(line);
    statements.reserve(pieces.size());
    for (const TStatementPiece& piece : pieces)
        statements.push_back(ParseStatement(piece.text, piece.before, net, entityType, context));
    // Lets the runner see where one line's statements end; CutLine always gives at least one
    // piece, so a line always has a last statement.
    if (!statements.empty())
        statements.back().lastInLine = true;
    return statements;
}

} // namespace zan
