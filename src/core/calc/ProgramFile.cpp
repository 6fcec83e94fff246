/*
 * Saves a calculate program as a line-oriented text file and loads it back. WriteProgram emits the
 * sections in a fixed order: a "PROGRAM 6" header, function line ranges per entity type, program
 * lines, variables and their names, lookup tables and their non-empty rows, connections, default
 * strings, then the system phases and polygon connections. ReadProgram consumes the same order
 * through TLines, checking every integer against its range. It stops successfully when only blanks
 * remain after the node and link defaults or after the system defaults. ParseProgramText reads
 * into a freshly cleared record, so a failed read leaves the caller's program as it was.
 */
#include "calc/ProgramFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>

#include "calc/NumberText.h"
#include "files/FileText.h"

namespace zan {

namespace {

constexpr std::string_view kHeader = "PROGRAM";
constexpr std::string_view kCurrentVersion = "6";
constexpr std::size_t kVersionColumn = 8; // the version text starts at the 9th character
// A header without version 6 marks a file with this many variables instead of kProgramVariables.
constexpr int kOldVariables = 10;
constexpr int kEntityTypes = 10;
constexpr int kLastAttribute = 100;
constexpr int kLastCodePosition = 8;
constexpr int kLastEntityClass = 2;
// The upper bound accepted for the count line that precedes the lookup rows.
constexpr int kMostLookupRows = kLookupTables * kLookupRows;

// The largest magnitude whose 15-digit form still reads back as a finite number: DBL_MAX itself
// would be written rounded up, above the largest double.
constexpr double kLargestFieldValue = 1.79769313486231e308;

// Turns an int index into the size_t the arrays take, so the 1-based loops below index without
// sign warnings.
std::size_t At(int i) {
    return static_cast<std::size_t>(i);
}

// The first n characters of s, or all of s when it is shorter, so each text field fits the width
// the reader keeps.
std::string_view Cut(std::string_view s, std::size_t n) {
    return s.substr(0, std::min(n, s.size()));
}

// ---------------------------------------------------------------------------------------------
// Writing

void WriteReal(TFileWriter& out, double v) {
    // NaN is written as 0, and anything beyond the largest field value keeps its sign but is
    // clamped: +infinity is written as 1.79769313486231e308, so every written real can be read
    // back as a finite number.
    if (std::isnan(v))
        v = 0;
    else if (std::abs(v) > kLargestFieldValue)
        v = std::copysign(kLargestFieldValue, v);
    out.Real(v);
}

// The values are separated by single blanks, with none before the first or after the last, so
// callers add their own blank before a following field.
void WriteInts(TFileWriter& out, std::initializer_list<std::int32_t> values) {
    bool first = true;
    for (std::int32_t v : values) {
        if (!first)
            out.Blank();
        out.Int(v);
        first = false;
    }
}

// A CR or LF in a code would split the lookup row across lines; a blank keeps the two codes at
// their fixed positions.
char CodeChar(char c) {
    return c == '\r' || c == '\n' ? ' ' : c;
}

// A row with value 0 and two blank codes is not written; the reader resets all rows to exactly
// this state, so leaving such rows out loses nothing.
bool RowIsEmpty(const parameterrecord& record, int row) {
    return record.value[At(row)] == 0 && record.bcode[At(row)] == ' ' && record.tcode[At(row)] == ' ';
}

// The section order here must match ReadProgram step by step, because the reader identifies each
// line only by its place in the file.
void WriteProgram(TFileWriter& out, const TCalcProgram& p) {
    out.Raw(kHeader);
    out.Blank();
    out.Raw(kCurrentVersion);
    out.EndLine();
    for (int t = 1; t <= kEntityTypes; ++t) {
        WriteInts(out, {p.functionlines[kCalcNode][0][At(t)], p.functionlines[kCalcNode][1][At(t)],
                        p.functionlines[kCalcLink][0][At(t)], p.functionlines[kCalcLink][1][At(t)]});
        out.EndLine();
    }
    for (int i = 1; i <= kProgramLines; ++i)
        out.Line(Cut(p.functions[At(i)], kProgramLineLength));
    for (int i = 1; i <= kProgramVariables; ++i) {
        WriteReal(out, p.constants[At(i)]);
        out.EndLine();
    }
    for (int i = 1; i <= kProgramVariables; ++i)
        out.Line(Cut(p.constantnames[At(i)], kVariableNameLength));
    for (int r = 1; r <= kLookupTables; ++r) {
        const parameterrecord& q = p.parameter[At(r)];
        out.Line(Cut(q.name, kLookupNameLength));
        WriteInts(out, {q.px, q.entity, q.attribute, q.position, q.defaultt, q.entityclass});
        out.Blank();
        WriteReal(out, q.value[0]);
        out.EndLine();
    }
    // The count goes first so the reader knows how many row lines to consume before the
    // connections begin.
    int rows = 0;
    for (int r = 1; r <= kLookupTables; ++r) {
        for (int k = 1; k <= kLookupRows; ++k)
            rows += RowIsEmpty(p.parameter[At(r)], k) ? 0 : 1;
    }
    out.Int(rows);
    out.EndLine();
    for (int r = 1; r <= kLookupTables; ++r) {
        const parameterrecord& q = p.parameter[At(r)];
        for (int k = 1; k <= kLookupRows; ++k) {
            if (RowIsEmpty(q, k))
                continue;
            WriteInts(out, {r, k});
            out.Blank();
            // The codes follow exactly one blank after the row number, which is where LookupRow
            // takes them from, even when they are blanks themselves.
            const char codes[2] = {CodeChar(q.bcode[At(k)]), CodeChar(q.tcode[At(k)])};
            out.Raw(std::string_view(codes, 2));
            out.Blank();
            WriteReal(out, q.value[At(k)]);
            out.EndLine();
        }
    }
    for (int c = 1; c <= kConnections; ++c) {
        const connectionrecord& e = p.connection[At(c)];
        WriteInts(out, {e.alink, e.anode, e.px[0], e.px[1], e.attribute[0], e.attribute[1], e.lookup[0],
                        e.lookup[1]});
        out.EndLine();
    }
    // Node defaults for types 1..10 come first, then link defaults, in the same order as the
    // reader's loop.
    for (int kind : {kCalcNode, kCalcLink}) {
        for (int t = 1; t <= kEntityTypes; ++t)
            out.Line(Cut(p.defaults[At(kind)][At(t)], kDefaultStringLength));
    }
    // The system phases and polygon connections come last; the reader treats each of these two
    // groups as optional when the file ends before it.
    for (int phase = 1; phase <= kSystemPhases; ++phase) {
        WriteInts(out,
                  {p.functionlines[kCalcSystem][0][At(phase)], p.functionlines[kCalcSystem][1][At(phase)]});
        out.EndLine();
    }
    for (int phase = 1; phase <= kSystemPhases; ++phase)
        out.Line(Cut(p.defaults[kCalcSystem][At(phase)], kDefaultStringLength));
    for (int c = 1; c <= kConnections; ++c) {
        const connectionrecord& e = p.polygonconnection[At(c)];
        WriteInts(out, {e.alink, e.anode, e.px[0], e.attribute[0], e.lookup[0]});
        out.EndLine();
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The lines of a text, each without its LF and one trailing CR; any other CR reads as a blank, as
// it does for every text file of the program.
class TLines {
public:
    explicit TLines(std::string_view text) : text_(text) {}

    // Every CR left inside a line becomes a blank, so a code character written as CR could not
    // survive anyway.
    bool Next(std::string& line) {
        std::string_view view;
        if (!NextTextLine(text_, pos_, view))
            return false;
        line.assign(view);
        for (char& c : line) {
            if (c == '\r')
                c = ' ';
        }
        return true;
    }
    // A line kept as a text of at most n characters.
    bool Text(std::string& text, std::size_t n) {
        if (!Next(text))
            return false;
        if (text.size() > n)
            text.resize(n);
        return true;
    }
    // Whether nothing but blanks and line ends is left.
    bool OnlyBlanksLeft() const {
        for (std::size_t i = pos_; i < text_.size(); ++i) {
            const char c = text_[i];
            if (!IsBlank(c) && c != '\r' && c != '\n')
                return false;
        }
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// The next blank-separated field of a line from i on; empty at the line's end.
std::string_view NextField(std::string_view line, std::size_t& i) {
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    const std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i]))
        ++i;
    return line.substr(start, i - start);
}

// A line of numbers: each integer within its range, then, when `real` is given, one real; nothing
// else but blanks.
struct TIntField {
    std::int32_t* target;
    std::int32_t low;
    std::int32_t high;
};

// Fails on a missing or non-numeric field, on a value outside its range, or on any extra field;
// targets filled before the failing field keep their new values, which is one reason
// ParseProgramText reads into a scratch record.
bool NumbersLine(TLines& lines, std::initializer_list<TIntField> ints, double* real = nullptr) {
    std::string line;
    if (!lines.Next(line))
        return false;
    std::size_t i = 0;
    for (const TIntField& f : ints) {
        std::int32_t v = 0;
        if (!ParseInt32(NextField(line, i), v) || v < f.low || v > f.high)
            return false;
        *f.target = v;
    }
    if (real != nullptr && !ParseReal(NextField(line, i), *real))
        return false;
    return NextField(line, i).empty();
}

// The full int32 range, used for the lookup default, which has no limit of its own.
constexpr std::int32_t kAnyInt = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kAnyIntLow = std::numeric_limits<std::int32_t>::min();

// Range helpers for NumbersLine: each allows 0 up to the largest valid index of its kind, so 0 is
// accepted alongside the 1-based values.
TIntField LineNumber(std::int32_t& v) {
    return {&v, 0, kProgramLines};
}
TIntField Type(std::int32_t& v) {
    return {&v, 0, kEntityTypes};
}
TIntField Param(std::int32_t& v) {
    return {&v, 0, kProgramParameters};
}
TIntField Attribute(std::int32_t& v) {
    return {&v, 0, kLastAttribute};
}
TIntField Position(std::int32_t& v) {
    return {&v, 0, kLastCodePosition};
}

// One lookup row: "table row " + lower code + upper code + " " + value. The codes are the two
// characters after the single blank that ends the row number.
bool LookupRow(TLines& lines, TCalcProgram& p) {
    // For "3 12 AB 4.5", the row number ends with i on the blank at index 4, the codes are taken
    // from indexes 5 and 6, and the value is read from index 7 on.
    std::string line;
    if (!lines.Next(line))
        return false;
    std::size_t i = 0;
    std::int32_t record = 0, row = 0;
    if (!ParseInt32(NextField(line, i), record) || record < 1 || record > kLookupTables)
        return false;
    if (!ParseInt32(NextField(line, i), row) || row < 1 || row > kLookupRows)
        return false;
    // Needs the blank and both code characters to exist: the line must extend at least to index i
    // + 2.
    if (i + 2 >= line.size())
        return false;
    double value = 0;
    std::size_t end = i + 3;
    const std::string_view field = NextField(line, end);
    if (!ParseReal(field, value) || !NextField(line, end).empty())
        return false;
    // When the file lists the same table and row twice, the later line wins.
    parameterrecord& q = p.parameter[At(record)];
    q.bcode[At(row)] = line[i + 1];
    q.tcode[At(row)] = line[i + 2];
    q.value[At(row)] = value;
    return true;
}

// Lower-case letters b to z become upper case; 'a' and every other character stay as they are.
char UpperExceptA(char c) {
    return c >= 'b' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Returns false at the first line that does not match its section, leaving p partly filled.
bool ReadProgram(std::string_view text, TCalcProgram& p) {
    TLines lines(text);
    std::string header;
    if (!lines.Next(header) || header.compare(0, kHeader.size(), kHeader) != 0)
        return false;
    // Only a header whose text from the 9th character on is exactly "6" counts as current;
    // "PROGRAM 6 " with a trailing blank, or a bare "PROGRAM", is read as an old file.
    const bool current = header.size() > kVersionColumn && header.substr(kVersionColumn) == kCurrentVersion;
    const int variables = current ? kProgramVariables : kOldVariables;

    for (int t = 1; t <= kEntityTypes; ++t) {
        if (!NumbersLine(lines, {LineNumber(p.functionlines[kCalcNode][0][At(t)]),
                                 LineNumber(p.functionlines[kCalcNode][1][At(t)]),
                                 LineNumber(p.functionlines[kCalcLink][0][At(t)]),
                                 LineNumber(p.functionlines[kCalcLink][1][At(t)])}))
            return false;
    }
    for (int i = 1; i <= kProgramLines; ++i) {
        if (!lines.Text(p.functions[At(i)], kProgramLineLength))
            return false;
    }
    for (int i = 1; i <= variables; ++i) {
        if (!NumbersLine(lines, {}, &p.constants[At(i)]))
            return false;
    }
    for (int i = 1; i <= variables; ++i) {
        if (!lines.Text(p.constantnames[At(i)], kVariableNameLength))
            return false;
    }
    for (int r = 1; r <= kLookupTables; ++r) {
        parameterrecord& q = p.parameter[At(r)];
        if (!lines.Text(q.name, kLookupNameLength))
            return false;
        if (!NumbersLine(lines,
                         {Param(q.px),
                          Type(q.entity),
                          Attribute(q.attribute),
                          Position(q.position),
                          {&q.defaultt, kAnyIntLow, kAnyInt},
                          {&q.entityclass, 0, kLastEntityClass}},
                         &q.value[0]))
            return false;
    }
    // Only the rows the file lists are set.
    for (int r = 1; r <= kLookupTables; ++r) {
        parameterrecord& q = p.parameter[At(r)];
        for (int k = 1; k <= kLookupRows; ++k) {
            q.value[At(k)] = 0;
            q.bcode[At(k)] = ' ';
            q.tcode[At(k)] = ' ';
        }
    }
    std::int32_t rows = 0;
    // Zero rows is valid and leaves every table empty.
    if (!NumbersLine(lines, {{&rows, 0, kMostLookupRows}}))
        return false;
    for (int k = 0; k < rows; ++k) {
        if (!LookupRow(lines, p))
            return false;
    }
    for (int c = 1; c <= kConnections; ++c) {
        connectionrecord& e = p.connection[At(c)];
        if (!NumbersLine(lines, {Type(e.alink), Type(e.anode), Param(e.px[0]), Param(e.px[1]),
                                 Attribute(e.attribute[0]), Attribute(e.attribute[1]), Position(e.lookup[0]),
                                 Position(e.lookup[1])}))
            return false;
    }
    for (int kind : {kCalcNode, kCalcLink}) {
        for (int t = 1; t <= kEntityTypes; ++t) {
            std::string& s = p.defaults[At(kind)][At(t)];
            if (!lines.Text(s, kDefaultStringLength))
                return false;
            // Only files without the current version have their node and link defaults converted
            // by UpperExceptA; current files keep them as written.
            if (!current) {
                for (char& c : s)
                    c = UpperExceptA(c);
            }
        }
    }
    // A file that ends after the node and link defaults leaves the system sections as DoCalcClear
    // set them.
    if (lines.OnlyBlanksLeft())
        return true;
    for (int phase = 1; phase <= kSystemPhases; ++phase) {
        if (!NumbersLine(lines, {LineNumber(p.functionlines[kCalcSystem][0][At(phase)]),
                                 LineNumber(p.functionlines[kCalcSystem][1][At(phase)])}))
            return false;
    }
    for (int phase = 1; phase <= kSystemPhases; ++phase) {
        if (!lines.Text(p.defaults[kCalcSystem][At(phase)], kDefaultStringLength))
            return false;
    }
    // A file that ends after the system defaults keeps the cleared polygon connections.
    if (lines.OnlyBlanksLeft())
        return true;
    for (int c = 1; c <= kConnections; ++c) {
        connectionrecord& e = p.polygonconnection[At(c)];
        if (!NumbersLine(lines, {Type(e.alink), Type(e.anode), Param(e.px[0]), Attribute(e.attribute[0]),
                                 Position(e.lookup[0])}))
            return false;
    }
    return true;
}

// Keeps the full path and, separately, its last component, for example "prog.pgm" from
// "dir/prog.pgm".
void RecordName(const std::string& path, TCalcProgram& program) {
    program.ProgramFileName = path;
    program.LastPGMName = std::filesystem::path(path).filename().string();
}

} // namespace

// Builds the whole file text in memory; WriteProgramFile hands it to SaveFileSafely in one piece.
std::string ProgramText(const TCalcProgram& program) {
    TFileWriter out;
    WriteProgram(out, program);
    return std::move(out.Data());
}

// Reading into a fresh, cleared record means fields the file does not carry take their cleared
// values instead of the caller's old ones.
bool ParseProgramText(std::string_view text, TCalcProgram& program) {
    TCalcProgram read;
    DoCalcClear(read);
    if (!ReadProgram(text, read))
        return false;
    // The file names are not part of the text, so the caller's names move over to the new record.
    read.ProgramFileName = std::move(program.ProgramFileName);
    read.LastPGMName = std::move(program.LastPGMName);
    program = std::move(read);
    return true;
}

// The names are recorded only after the text was read successfully; on any failure program is
// unchanged.
bool ReadProgramFile(const std::string& path, TCalcProgram& program) {
    std::string data;
    if (!LoadFile(path, data))
        return false;
    if (!ParseProgramText(data, program))
        return false;
    RecordName(path, program);
    return true;
}

// The names change only when the save succeeded, so a failed save keeps the program tied to its
// previous file.
bool WriteProgramFile(const std::string& path, TCalcProgram& program) {
    if (!SaveFileSafely(path, ProgramText(program)))
        return false;
    RecordName(path, program);
    return true;
}

} // namespace zan
