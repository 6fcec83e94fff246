/*
 * Tests the program file format from end to end. ProgramText renders a TCalcProgram as CR LF
 * lines. ParseProgramText reads such text back into a program, or returns false and changes
 * nothing when it refuses it; WriteProgramFile and ReadProgramFile do the same through a file on
 * disk. Full sets every field the file holds, and the section constants give the line where each
 * part of its text starts, so a test can replace or cut one line with Lines and Join. Target is a
 * cleared program with a few marked fields to read into, so any change a parse makes shows.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "calc/CalcProgram.h"
#include "calc/ProgramFile.h"

namespace zan {
namespace {

namespace fs = std::filesystem;

// Turns a signed loop index into the unsigned index that the containers' subscripts and sizes
// take.
std::size_t At(int i) {
    return static_cast<std::size_t>(i);
}

// A program in which every field a program file holds is set, to values the 15 significant digits of
// the file keep exactly, every lookup row is in use, and the fields a file does not hold (V0, the B
// entries of the polygon-owner connections) stay 0.
TCalcProgram Full() {
    TCalcProgram p;
    // Each relation gets its own text with two trailing blanks, which a round trip must keep.
    for (int i = 1; i <= kProgramLines; ++i)
        p.functions[At(i)] = "A" + std::to_string(i % 10) + " = V" + std::to_string(i) + " * 2;  ";
    // Relation 7 is exactly kProgramLineLength characters, the longest kept whole, and relation 9
    // is empty, so both edges of a relation's length pass the round trip.
    p.functions[7] = std::string(kProgramLineLength - 1, 'x') + "y";
    p.functions[9].clear();
    // For each of the 10 node and link types: the first and last relation line (index 0, then 1)
    // and a default string with lower-case letters, which the older-version test expects
    // upper-cased.
    for (int t = 1; t <= 10; ++t) {
        p.functionlines[kCalcNode][0][At(t)] = t;
        p.functionlines[kCalcNode][1][At(t)] = 10;
        p.functionlines[kCalcLink][0][At(t)] = 11 - t;
        p.functionlines[kCalcLink][1][At(t)] = t % 3;
        p.defaults[kCalcNode][At(t)] = "XY0E" + std::string(At(t), 'b');
        p.defaults[kCalcLink][At(t)] = "abc xyz " + std::to_string(t);
    }
    // Exactly kDefaultStringLength characters, the longest default kept whole.
    p.defaults[kCalcLink][10] = std::string(kDefaultStringLength, 'q');
    for (int phase = 1; phase <= kSystemPhases; ++phase) {
        p.functionlines[kCalcSystem][0][At(phase)] = phase;
        p.functionlines[kCalcSystem][1][At(phase)] = phase + 5;
        p.defaults[kCalcSystem][At(phase)] = "1az" + std::to_string(phase);
    }
    for (int i = 1; i <= kProgramVariables; ++i) {
        // Three kinds of value cycle by index: multiples of 1e20 (V3 = 3e20), multiples of -1/1024
        // (V1 = -9.765625E-4) and multiples of 1.5 less 20 (V2 = -17).
        p.constants[At(i)] = i % 3 == 0 ? i * 1e20 : (i % 3 == 1 ? -i * 0.0009765625 : i * 1.5 - 20);
        p.constantnames[At(i)] = "Variable " + std::to_string(i);
    }
    // Exactly kVariableNameLength characters, the longest name kept whole.
    p.constantnames[35] = std::string(kVariableNameLength, 'n');
    for (int r = 1; r <= kLookupTables; ++r) {
        parameterrecord& q = p.parameter[At(r)];
        // Table 20 takes px 35, the largest px the parser accepts.
        q.px = r == 20 ? 35 : r;
        q.entity = r % 11;
        q.attribute = r * 5;
        q.position = r % 9;
        q.defaultt = r % 2;
        q.entityclass = r % 3;
        q.name = "Table " + std::to_string(r);
        // value[0] is written at the end of a table's fields line, apart from the rows;
        // value[1..kLookupRows] are the rows.
        q.value[0] = -r;
        for (int k = 1; k <= kLookupRows; ++k) {
            // Every fourth row gets lower code '?' and every third a blank upper code, so rows mix
            // both kinds of code.
            q.bcode[At(k)] = k % 4 == 0 ? '?' : static_cast<char>('A' + k);
            q.tcode[At(k)] = k % 3 == 0 ? ' ' : static_cast<char>('a' + r);
            q.value[At(k)] = r + k * 0.25;
        }
    }
    // Exactly kLookupNameLength characters, the longest table name kept whole.
    p.parameter[1].name = std::string(kLookupNameLength, 'm');
    for (int c = 1; c <= kConnections; ++c) {
        connectionrecord& e = p.connection[At(c)];
        e.alink = c;
        e.anode = 11 - c;
        // Each connection line holds both link types, then the A and B parameters, attributes and
        // positions, eight fields in all.
        e.px = {c, 35 - c};
        e.attribute = {c * 10, 100 - c};
        e.lookup = {c % 9, (c + 1) % 9};
        // A polygon line holds five fields: the two types, then one parameter, attribute and
        // position, all kept in index 0.
        connectionrecord& o = p.polygonconnection[At(c)];
        o.alink = 10 - c;
        o.anode = c;
        o.px[0] = c + 20;
        o.attribute[0] = c * 3;
        o.lookup[0] = (c + 4) % 9;
    }
    // Parsing leaves these names alone, so tests copy them into the target before comparing whole
    // programs.
    p.ProgramFileName = "/somewhere/full.pgm";
    p.LastPGMName = "full.pgm";
    return p;
}

// Where the sections of a current file start when it lists 200 lookup rows (as Full's does).
constexpr int kRowsOfFull = 200;
constexpr int kRanges = 1;
constexpr int kRelations = 11;
constexpr int kVariables = 21;
constexpr int kNames = 56;
constexpr int kTables = 91;
constexpr int kRowCount = 131;
constexpr int kRows = 132;
// Sections after the rows move with the row count: 10 connection lines, 20 default strings (node
// types, then link types), 5 phase lines, 5 phase defaults and 10 polygon lines, 382 lines in all
// for Full.
constexpr int kConnectionLines = kRows + kRowsOfFull;
constexpr int kDefaultLines = kConnectionLines + 10;
constexpr int kPhaseLines = kDefaultLines + 20;
constexpr int kPhaseDefaults = kPhaseLines + 5;
constexpr int kPolygonLines = kPhaseDefaults + 5;
constexpr int kLinesOfFull = kPolygonLines + 10;

// The lines of a text whose every line ends in CR LF.
std::vector<std::string> Lines(const std::string& text) {
    // Splits only at CR LF, so a bare LF stays inside a line; trailing text without CR LF fails
    // the test and is dropped.
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF at " << pos;
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

// Puts back the first count lines, each followed by end; a count past the list stops at its size,
// and a count of 0 gives an empty text.
std::string Join(const std::vector<std::string>& lines, std::size_t count, const char* end = "\r\n") {
    std::string text;
    for (std::size_t i = 0; i < count && i < lines.size(); ++i)
        text += lines[i] + end;
    return text;
}

std::string Join(const std::vector<std::string>& lines) {
    return Join(lines, lines.size());
}

// A program to read into, with a field of its own so that any change shows.
TCalcProgram Target() {
    // Clears, then marks a relation, a variable and both names, so a refused parse visibly leaves
    // them and an accepted one overwrites the first two.
    TCalcProgram p;
    DoCalcClear(p);
    p.functions[3] = "V1 = 99";
    p.constants[12] = 12.5;
    p.ProgramFileName = "/target/old.pgm";
    p.LastPGMName = "old.pgm";
    return p;
}

TEST(ProgramFile, ClearEmptiesEverythingButTheNameOfferedForSaving) {
    TCalcProgram p = Full();
    // Fields the file never holds (V0, V36, a polygon B entry) are set too, to check that clearing
    // reaches them.
    p.constants[0] = 4;
    p.constants[36] = 5;
    p.polygonconnection[2].px[1] = 3;
    DoCalcClear(p);
    // Clearing drops the current file's path.
    EXPECT_EQ(p.ProgramFileName, "");
    EXPECT_EQ(p.LastPGMName, "full.pgm");
    for (int i = 1; i <= kProgramLines; ++i)
        EXPECT_EQ(p.functions[At(i)], "") << i;
    for (const auto& kind : p.functionlines)
        for (const auto& ends : kind)
            for (std::int32_t v : ends)
                EXPECT_EQ(v, 0);
    for (const auto& kind : p.defaults)
        for (const std::string& s : kind)
            EXPECT_EQ(s, "");
    for (double v : p.constants)
        EXPECT_EQ(v, 0);
    for (const std::string& s : p.constantnames)
        EXPECT_EQ(s, "");
    for (int r = 1; r <= kLookupTables; ++r) {
        const parameterrecord& q = p.parameter[At(r)];
        // The OR of the six fields is 0 only when each of them is 0.
        EXPECT_EQ(q.px | q.entity | q.attribute | q.position | q.defaultt | q.entityclass, 0) << r;
        EXPECT_EQ(q.name, "") << r;
        for (int k = 0; k <= kLookupRows; ++k)
            EXPECT_EQ(q.value[At(k)], 0) << r << " " << k;
        for (int k = 1; k <= kLookupRows; ++k) {
            // A cleared row takes '?' as lower code and a blank upper code, so every row counts as
            // in use.
            EXPECT_EQ(q.bcode[At(k)], '?') << r << " " << k;
            EXPECT_EQ(q.tcode[At(k)], ' ') << r << " " << k;
        }
    }
    for (const auto* list : {&p.connection, &p.polygonconnection})
        for (const connectionrecord& e : *list)
            EXPECT_EQ(e, connectionrecord{});

    // Cleared, a program is written with every row (its lower bound "?") and reads back the same.
    const std::vector<std::string> lines = Lines(ProgramText(p));
    // With '?' in every row, all 200 rows are listed; the first reads table 1, row 1, '?', blank,
    // zero.
    ASSERT_GT(lines.size(), At(kRowCount));
    EXPECT_EQ(lines[kRowCount], "200");
    EXPECT_EQ(lines[kRows], "1 1 ?   0.00000000000000E+0000");
    TCalcProgram back = Target();
    ASSERT_TRUE(ParseProgramText(ProgramText(p), back));
    // Parsing keeps the target's own names, so they are copied over before the whole-program
    // comparison.
    back.LastPGMName = p.LastPGMName;
    back.ProgramFileName = p.ProgramFileName;
    EXPECT_EQ(back, p);
}

TEST(ProgramFile, TextLayout) {
    const TCalcProgram p = Full();
    const std::string text = ProgramText(p);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), At(kLinesOfFull));
    EXPECT_EQ(Join(lines), text); // every line, the last included, ends in CR LF
    EXPECT_EQ(lines[0], "PROGRAM 6");
    EXPECT_EQ(lines[kRanges + 2], "3 10 8 0");
    EXPECT_EQ(lines[kRelations], "A1 = V1 * 2;  ");
    EXPECT_EQ(lines[kRelations + 8], "");
    // V1 = -1/1024; a value that is not negative takes a blank where the sign goes, as V3 = 3e20
    // shows.
    EXPECT_EQ(lines[kVariables], "-9.76562500000000E-0004");
    EXPECT_EQ(lines[kVariables + 2], " 3.00000000000000E+0020");
    EXPECT_EQ(lines[kNames + 3], "Variable 4");
    EXPECT_EQ(lines[kTables + 4], "Table 3");
    // Table 3's fields: px 3, entity 3, attribute 15, position 3, defaultt 1, entity class 0, then
    // value[0] = -3.
    EXPECT_EQ(lines[kTables + 5], "3 3 15 3 1 0 -3.00000000000000E+0000");
    EXPECT_EQ(lines[kRowCount], "200");
    // Rows run table by table; table 1 row 1 has codes 'B' and 'b' and value 1 + 0.25.
    EXPECT_EQ(lines[kRows], "1 1 Bb  1.25000000000000E+0000");
    // kRows + 13 is table 2, row 4: lower code '?' since 4 is a multiple of 4, upper 'c', value 2
    // + 4*0.25 = 3.
    EXPECT_EQ(lines[kRows + 13], "2 4 ?c  3.00000000000000E+0000");
    // Connection 2: types 2 and 9, parameters 2 and 33, attributes 20 and 98, positions 2 and 3.
    EXPECT_EQ(lines[kConnectionLines + 1], "2 9 2 33 20 98 2 3");
    EXPECT_EQ(lines[kDefaultLines], "XY0Eb");
    EXPECT_EQ(lines[kDefaultLines + 10], "abc xyz 1");
    EXPECT_EQ(lines[kPhaseLines + 4], "5 10");
    EXPECT_EQ(lines[kPhaseDefaults], "1az1");
    // Polygon connection 10: types 0 and 10, parameter 30, attribute 30, position (10+4)%9 = 5.
    EXPECT_EQ(lines[kPolygonLines + 9], "0 10 30 30 5");
}

TEST(ProgramFile, RoundTripKeepsEveryField) {
    const TCalcProgram p = Full();
    TCalcProgram back = Target();
    // The names are not in the text, so they are set to match before parsing.
    back.ProgramFileName = p.ProgramFileName;
    back.LastPGMName = p.LastPGMName;
    ASSERT_TRUE(ParseProgramText(ProgramText(p), back));
    EXPECT_EQ(back, p);
    // Writing the parsed program again gives the same text, so no field drifts on a second pass.
    EXPECT_EQ(ProgramText(back), ProgramText(p));
}

TEST(ProgramFile, ParsingKeepsTheFileNames) {
    TCalcProgram back = Target();
    // The target's names survive a parse that succeeds.
    ASSERT_TRUE(ParseProgramText(ProgramText(Full()), back));
    EXPECT_EQ(back.ProgramFileName, "/target/old.pgm");
    EXPECT_EQ(back.LastPGMName, "old.pgm");
}

// value is written to three places; field is the 23-character text expected for it, and readBack
// is what parsing that text gives.
struct TRealCase {
    const char* what;
    double value;
    const char* field;
    double readBack;
};

class ProgramFileReals : public ::testing::TestWithParam<TRealCase> {};

TEST_P(ProgramFileReals, FieldAndReadBack) {
    const TRealCase& c = GetParam();
    TCalcProgram p;
    DoCalcClear(p);
    p.constants[1] = c.value;
    p.parameter[5].value[0] = c.value; // on a line with other fields
    p.parameter[6].value[3] = c.value; // a lookup row
    const std::string text = ProgramText(p);
    const std::vector<std::string> lines = Lines(text);
    // Table 6 row 3 is row (6-1)*10 + (3-1) = 52 after the first, fixed because a cleared program
    // lists all 200 rows.
    ASSERT_GT(lines.size(), At(kRows + 60));
    // Sign or blank, 16 characters of mantissa with point, 'E', exponent sign and four exponent
    // digits make 23.
    EXPECT_EQ(std::string(c.field).size(), 23u);
    EXPECT_EQ(lines[kVariables], c.field);
    // On a fields line the value follows six zero fields; on a row it follows table, row, the
    // codes '?' and blank, and one blank.
    EXPECT_EQ(lines[kTables + 9], "0 0 0 0 0 0 " + std::string(c.field));
    EXPECT_EQ(lines[kRows + 52], "6 3 ?  " + std::string(c.field));

    TCalcProgram back = Target();
    ASSERT_TRUE(ParseProgramText(text, back));
    EXPECT_EQ(back.constants[1], c.readBack);
    EXPECT_EQ(back.parameter[5].value[0], c.readBack);
    EXPECT_EQ(back.parameter[6].value[3], c.readBack);
    // The sign check shows that negative zero reads back as positive zero.
    EXPECT_EQ(std::signbit(back.constants[1]), std::signbit(c.readBack));
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// Infinities are written as the largest double cut to 15 digits, which reads back slightly below
// it, and NaN as zero. 9.999999999999999e99 rounds up to 1E+0100 at 15 digits, and the smallest
// denormal prints as 4.94065645841247E-0324 yet reads back as itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramFileReals,
    ::testing::Values(
        TRealCase{"fifteen", 15, " 1.50000000000000E+0001", 15},
        TRealCase{"small negative", -0.002, "-2.00000000000000E-0003", -0.002},
        TRealCase{"zero", 0, " 0.00000000000000E+0000", 0},
        TRealCase{"negative zero", -0.0, " 0.00000000000000E+0000", 0},
        TRealCase{"rounds up into a new decade", 9.999999999999999e99, " 1.00000000000000E+0100", 1e100},
        TRealCase{"smallest denormal", 5e-324, " 4.94065645841247E-0324", 5e-324},
        TRealCase{"three-digit exponent", -1.25e-300, "-1.25000000000000E-0300", -1.25e-300},
        TRealCase{"largest double", std::numeric_limits<double>::max(), " 1.79769313486231E+0308",
                  1.79769313486231e308},
        TRealCase{"infinity", kInf, " 1.79769313486231E+0308", 1.79769313486231e308},
        TRealCase{"negative infinity", -kInf, "-1.79769313486231E+0308", -1.79769313486231e308},
        TRealCase{"not a number", std::numeric_limits<double>::quiet_NaN(), " 0.00000000000000E+0000", 0}),
    [](const ::testing::TestParamInfo<TRealCase>& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_'.
        std::string name;
        for (const char* s = info.param.what; *s != '\0'; ++s)
            name += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
        return name;
    });

// A current file changed at one line: replaced by `text`, or cut before that line when text is null.
struct TBadCase {
    const char* what;
    int line;
    const char* text;
};

class ProgramFileRefused : public ::testing::TestWithParam<TBadCase> {};

TEST_P(ProgramFileRefused, LeavesTheProgramUnchanged) {
    const TBadCase& c = GetParam();
    std::vector<std::string> lines = Lines(ProgramText(Full()));
    ASSERT_EQ(lines.size(), At(kLinesOfFull));
    std::string text;
    if (c.text == nullptr) {
        text = Join(lines, At(c.line));
    } else {
        // The replacement must differ from the written line, else the case would check an
        // unchanged file.
        ASSERT_NE(lines[At(c.line)], c.text);
        lines[At(c.line)] = c.text;
        text = Join(lines);
    }
    TCalcProgram p = Target();
    const TCalcProgram before = p;
    // A refused text leaves every field of the target, names included, as before.
    EXPECT_FALSE(ParseProgramText(text, p));
    EXPECT_EQ(p, before);
}

// The largest values accepted are 10 for ranges and types, 35 for px, 100 for attributes, 8 for
// positions and 2 for entity classes; one above each is refused, as are the negatives shown. Each
// line needs its exact number of fields. A whole number with a point, past 32 bits or followed by
// text is refused, as are inf, nan and hexadecimal reals. The header must read exactly as written,
// from the line start.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramFileRefused,
    ::testing::Values(
        // The first line.
        TBadCase{"empty file", 0, nullptr}, TBadCase{"other header", 0, "PROGRA 6"},
        TBadCase{"lower-case header", 0, "program 6"}, TBadCase{"blank before the header", 0, " PROGRAM 6"},
        // Node and link line ranges.
        TBadCase{"node begin above 10", kRanges, "11 10 10 1"},
        TBadCase{"link end below 0", kRanges + 3, "4 10 7 -1"},
        TBadCase{"range missing", kRanges + 4, "5 10 6"},
        TBadCase{"range too many", kRanges + 4, "5 10 6 2 1"},
        TBadCase{"range not a number", kRanges, "1 x 10 1"},
        TBadCase{"range with a decimal point", kRanges, "1.0 10 10 1"},
        TBadCase{"range beyond 32 bits", kRanges, "1 10 10 4294967297"},
        // Variables.
        TBadCase{"variable a word", kVariables + 2, "twelve"},
        TBadCase{"variable with a unit", kVariables, "1.5E+0001 ft"},
        TBadCase{"variable inf", kVariables, "inf"}, TBadCase{"variable nan", kVariables, "Nan"},
        TBadCase{"variable hexadecimal", kVariables, "0x1p3"},
        TBadCase{"variable empty", kVariables + 34, ""},
        // Lookup tables.
        TBadCase{"lookup px 36", kTables + 1, "36 1 5 1 1 1 -1.0E+0000"},
        TBadCase{"lookup px -1", kTables + 1, "-1 1 5 1 1 1 -1.0E+0000"},
        TBadCase{"lookup entity 11", kTables + 1, "1 11 5 1 1 1 -1.0E+0000"},
        TBadCase{"lookup attribute 101", kTables + 1, "1 1 101 1 1 1 -1.0E+0000"},
        TBadCase{"lookup position 9", kTables + 1, "1 1 5 9 1 1 -1.0E+0000"},
        TBadCase{"lookup entity class 3", kTables + 1, "1 1 5 1 1 3 -1.0E+0000"},
        TBadCase{"lookup entity class -1", kTables + 1, "1 1 5 1 1 -1 -1.0E+0000"},
        TBadCase{"lookup without otherwise value", kTables + 3, "2 2 10 2 0 2"},
        TBadCase{"lookup otherwise value a word", kTables + 3, "2 2 10 2 0 2 none"},
        TBadCase{"row count 201", kRowCount, "201"}, TBadCase{"row count -1", kRowCount, "-1"},
        TBadCase{"row count one short", kRowCount, "199"}, TBadCase{"row count a word", kRowCount, "all"},
        TBadCase{"row of table 0", kRows, "0 1 Bb  1.25000000000000E+0000"},
        TBadCase{"row of table 21", kRows, "21 1 Bb  1.25000000000000E+0000"},
        TBadCase{"row 0", kRows, "1 0 Bb  1.25000000000000E+0000"},
        TBadCase{"row 11", kRows, "1 11 Bb  1.25000000000000E+0000"},
        TBadCase{"row without value", kRows, "1 1 Bb"}, TBadCase{"row cut in its codes", kRows, "1 1 B"},
        TBadCase{"row value a word", kRows, "1 1 Bb  high"},
        TBadCase{"row value with trailing text", kRows, "1 1 Bb  1.25E+0000x"},
        // Link-end connections.
        TBadCase{"connection link type 11", kConnectionLines, "11 10 1 34 10 99 1 2"},
        TBadCase{"connection node type -1", kConnectionLines, "1 -1 1 34 10 99 1 2"},
        TBadCase{"connection A parameter 36", kConnectionLines, "1 10 36 34 10 99 1 2"},
        TBadCase{"connection B parameter 36", kConnectionLines, "1 10 1 36 10 99 1 2"},
        TBadCase{"connection A attribute 101", kConnectionLines, "1 10 1 34 101 99 1 2"},
        TBadCase{"connection B attribute 101", kConnectionLines, "1 10 1 34 10 101 1 2"},
        TBadCase{"connection A position 9", kConnectionLines, "1 10 1 34 10 99 9 2"},
        TBadCase{"connection B position 9", kConnectionLines, "1 10 1 34 10 99 1 9"},
        TBadCase{"connection seven fields", kConnectionLines, "1 10 1 34 10 99 1"},
        // System phases.
        TBadCase{"phase begin 11", kPhaseLines, "11 6"},
        TBadCase{"phase end a letter", kPhaseLines + 4, "5 e"},
        // Polygon-owner connections.
        TBadCase{"polygon vertex type 11", kPolygonLines, "11 1 21 3 5"},
        TBadCase{"polygon owner type 11", kPolygonLines, "9 11 21 3 5"},
        TBadCase{"polygon parameter 36", kPolygonLines, "9 1 36 3 5"},
        TBadCase{"polygon attribute 101", kPolygonLines, "9 1 21 101 5"},
        TBadCase{"polygon position 9", kPolygonLines, "9 1 21 3 9"},
        TBadCase{"polygon four fields", kPolygonLines + 9, "0 10 30 30"},
        // Files cut in the middle of a section.
        TBadCase{"cut in the ranges", kRanges + 5, nullptr},
        TBadCase{"cut in the relations", kRelations + 5, nullptr},
        TBadCase{"cut in the variables", kVariables + 10, nullptr},
        TBadCase{"cut in the names", kNames + 3, nullptr},
        TBadCase{"cut after a table name", kTables + 1, nullptr},
        TBadCase{"cut before the row count", kRowCount, nullptr},
        TBadCase{"cut in the rows", kRows + 50, nullptr},
        TBadCase{"cut in the connections", kConnectionLines + 5, nullptr},
        TBadCase{"cut in the default strings", kDefaultLines + 7, nullptr},
        TBadCase{"cut in the phase lines", kPhaseLines + 2, nullptr},
        TBadCase{"cut before the phase defaults", kPhaseDefaults, nullptr},
        TBadCase{"cut in the phase defaults", kPhaseDefaults + 3, nullptr},
        TBadCase{"cut in the polygon connections", kPolygonLines + 4, nullptr}),
    [](const ::testing::TestParamInfo<TBadCase>& info) {
        // The same renaming as for the reals.
        std::string name;
        for (const char* s = info.param.what; *s != '\0'; ++s)
            name += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
        return name;
    });

// The largest and smallest values every checked field accepts.
struct TEdgeCase {
    const char* what;
    int line;
    const char* text;
    // Checks the fields that the changed line should set.
    std::function<bool(const TCalcProgram&)> holds;
};

TEST(ProgramFile, AcceptsTheEdgesOfEveryRange) {
    const std::vector<TEdgeCase> cases = {
        {"ranges 0 and 10", kRanges, "0 10 10 0",
         [](const TCalcProgram& p) {
             return p.functionlines[kCalcNode][0][1] == 0 && p.functionlines[kCalcLink][0][1] == 10;
         }},
        {"lookup largest", kTables + 1, "35 10 100 8 -7 2 -1.0E+0000",
         [](const TCalcProgram& p) {
             // defaultt takes -7 here and is still accepted, unlike the other fields of the line.
             const parameterrecord& q = p.parameter[1];
             return q.px == 35 && q.entity == 10 && q.attribute == 100 && q.position == 8 &&
                    q.defaultt == -7 && q.entityclass == 2;
         }},
        {"row of table 20, row 10", kRows + kRowsOfFull - 1, "20 10 Zz  7.5",
         [](const TCalcProgram& p) {
             // The last row line, kRows + 199; a value with no exponent is accepted.
             return p.parameter[20].bcode[10] == 'Z' && p.parameter[20].tcode[10] == 'z' &&
                    p.parameter[20].value[10] == 7.5;
         }},
        {"row with blank codes and blanks around", kRows, "  1   1   -4  ",
         [](const TCalcProgram& p) {
             // With blanks before the numbers and around the value, both codes still read as
             // blanks and the value as -4.
             return p.parameter[1].bcode[1] == ' ' && p.parameter[1].tcode[1] == ' ' &&
                    p.parameter[1].value[1] == -4;
         }},
        {"connection largest", kConnectionLines, "10 10 35 35 100 100 8 8",
         [](const TCalcProgram& p) {
             const connectionrecord& e = p.connection[1];
             return e.alink == 10 && e.anode == 10 && e.px[1] == 35 && e.attribute[1] == 100 &&
                    e.lookup[1] == 8;
         }},
        {"numbers apart by several blanks and tabs", kConnectionLines, "  0\t0  0 0 0 0 0 0  ",
         [](const TCalcProgram& p) { return p.connection[1] == connectionrecord{}; }},
        {"polygon largest", kPolygonLines, "10 10 35 100 8",
         [](const TCalcProgram& p) {
             const connectionrecord& e = p.polygonconnection[1];
             return e.alink == 10 && e.anode == 10 && e.px[0] == 35 && e.attribute[0] == 100 &&
                    e.lookup[0] == 8;
         }},
        {"variable in plain decimals", kVariables, "  -12.75 ",
         [](const TCalcProgram& p) { return p.constants[1] == -12.75; }},
    };
    // Each case replaces one line of Full's text, which must then parse and set the fields that
    // holds checks.
    for (const TEdgeCase& c : cases) {
        std::vector<std::string> lines = Lines(ProgramText(Full()));
        // A fresh text per case, so no earlier replacement carries over.
        lines[At(c.line)] = c.text;
        TCalcProgram p = Target();
        ASSERT_TRUE(ParseProgramText(Join(lines), p)) << c.what;
        EXPECT_TRUE(c.holds(p)) << c.what;
    }
}

TEST(ProgramFile, OlderVersionHasTenVariablesAndUpperCaseDefaults) {
    TCalcProgram full = Full();
    // Defaults mixing lower-case letters with digits and signs, to see what reading an older file
    // changes.
    full.defaults[kCalcNode][2] = "xy0e|-;~abz";
    full.defaults[kCalcLink][4] = "aAbBgh@";
    full.defaults[kCalcSystem][1] = "abz";
    std::vector<std::string> lines = Lines(ProgramText(full));
    // Without V11..V35 and their names.
    lines.erase(lines.begin() + kNames + 10, lines.begin() + kNames + 35);
    // Names come after the variables, so they are erased first; erasing the variables first would
    // shift the names' indices.
    lines.erase(lines.begin() + kVariables + 10, lines.begin() + kVariables + 35);

    TCalcProgram expected = full;
    // The older layout holds only V1..V10 and their names, so the rest stay cleared.
    for (int i = 11; i <= kProgramVariables; ++i) {
        expected.constants[At(i)] = 0;
        expected.constantnames[At(i)].clear();
    }
    for (int t = 1; t <= 10; ++t) {
        // Node and link defaults come back with every lower-case letter shown here but 'a' in
        // upper case; digits and signs stay.
        expected.defaults[kCalcNode][At(t)] = "XY0E" + std::string(At(t), 'B');
        expected.defaults[kCalcLink][At(t)] = "aBC XYZ " + std::to_string(t);
    }
    expected.defaults[kCalcNode][2] = "XY0E|-;~aBZ";
    expected.defaults[kCalcLink][4] = "aABBGH@";
    expected.defaults[kCalcLink][10] = std::string(kDefaultStringLength, 'Q');
    // The system default strings stay as they are.

    for (const char* header : {"PROGRAM 5", "PROGRAM", "PROGRAM 06", "PROGRAM 6.0", "PROGRAMS"}) {
        lines[0] = header;
        TCalcProgram p = Target();
        ASSERT_TRUE(ParseProgramText(Join(lines), p)) << header;
        // Names copied so the whole-program comparison ignores them.
        p.ProgramFileName = expected.ProgramFileName;
        p.LastPGMName = expected.LastPGMName;
        EXPECT_EQ(p, expected) << header;
    }
    // The same lines under the current header are not a program: the names would be read as numbers.
    lines[0] = "PROGRAM 6";
    TCalcProgram p = Target();
    EXPECT_FALSE(ParseProgramText(Join(lines), p));
}

TEST(ProgramFile, FilesMayEndAfterTheDefaultStrings) {
    const TCalcProgram full = Full();
    const std::vector<std::string> lines = Lines(ProgramText(full));

    // A file that stops before the polygon lines leaves every polygon connection empty.
    TCalcProgram withoutPolygons = full;
    for (connectionrecord& e : withoutPolygons.polygonconnection)
        e = connectionrecord{};
    // Stopping before the phase lines also leaves the system lines and defaults empty.
    TCalcProgram withoutSystem = withoutPolygons;
    for (int phase = 1; phase <= kSystemPhases; ++phase) {
        withoutSystem.functionlines[kCalcSystem][0][At(phase)] = 0;
        withoutSystem.functionlines[kCalcSystem][1][At(phase)] = 0;
        withoutSystem.defaults[kCalcSystem][At(phase)].clear();
    }
    struct TCase {
        const char* what;
        std::string text;
        const TCalcProgram* expected;
    };
    // Cuts fall only on section borders; trailing blank lines, a missing last line end and extra
    // text after the polygon lines are all accepted.
    const std::vector<TCase> cases = {
        {"after the node and link defaults", Join(lines, kPhaseLines), &withoutSystem},
        {"after them, with blank lines", Join(lines, kPhaseLines) + "\r\n   \r\n\r\n", &withoutSystem},
        {"after the system defaults", Join(lines, kPolygonLines), &withoutPolygons},
        {"after them, without the last line end", Join(lines, kPolygonLines - 1) + lines[kPolygonLines - 1],
         &withoutPolygons},
        {"after the polygon connections, with more text", Join(lines) + "anything\r\n", &full},
    };
    for (const TCase& c : cases) {
        TCalcProgram p = Target();
        // Names set to full's, since parsing keeps the target's.
        p.ProgramFileName = full.ProgramFileName;
        p.LastPGMName = full.LastPGMName;
        ASSERT_TRUE(ParseProgramText(c.text, p)) << c.what;
        EXPECT_EQ(p, *c.expected) << c.what;
    }
}

TEST(ProgramFile, LineEnds) {
    const TCalcProgram full = Full();
    const std::vector<std::string> lines = Lines(ProgramText(full));
    std::string mixed;
    // Even lines end in LF and odd lines in CR LF.
    for (std::size_t i = 0; i < lines.size(); ++i)
        mixed += lines[i] + (i % 2 == 0 ? "\n" : "\r\n");
    struct TCase {
        const char* what;
        std::string text;
    };
    // Each text must parse to full: LF and CR LF both end a line, and the last line may end in
    // nothing or in a bare CR.
    const std::vector<TCase> cases = {
        {"CR LF", Join(lines)},
        {"LF", Join(lines, lines.size(), "\n")},
        {"mixed", mixed},
        {"no end on the last line", Join(lines, lines.size() - 1) + lines.back()},
        {"CR at the very end", Join(lines, lines.size() - 1) + lines.back() + "\r"},
    };
    for (const TCase& c : cases) {
        TCalcProgram p = Target();
        p.ProgramFileName = full.ProgramFileName;
        p.LastPGMName = full.LastPGMName;
        ASSERT_TRUE(ParseProgramText(c.text, p)) << c.what;
        EXPECT_EQ(p, full) << c.what;
    }

    // A CR inside a line reads as a blank, in a text as in a row's codes.
    std::vector<std::string> changed = lines;
    // Each CR becomes a blank, so the relation gains two.
    changed[kRelations] = "V1 = 1;\r\r";
    // The two CRs sit where the codes go, so both codes read as blanks.
    changed[kRows] = "1 1 \r\r  2.5";
    TCalcProgram p = Target();
    ASSERT_TRUE(ParseProgramText(Join(changed), p));
    EXPECT_EQ(p.functions[1], "V1 = 1;  ");
    EXPECT_EQ(p.parameter[1].bcode[1], ' ');
    EXPECT_EQ(p.parameter[1].tcode[1], ' ');
    EXPECT_EQ(p.parameter[1].value[1], 2.5);
}

TEST(ProgramFile, LongTextsAreCutWhenRead) {
    struct TCase {
        int line;
        std::size_t limit;
        std::function<const std::string&(const TCalcProgram&)> field;
    };
    // Lines traced: relation 5, the name of V35, the name of table 20 (kTables + 2*19), link
    // default 10 and phase 5's default.
    const std::vector<TCase> cases = {
        {kRelations + 4, kProgramLineLength,
         [](const TCalcProgram& p) -> const std::string& { return p.functions[5]; }},
        {kNames + 34, kVariableNameLength,
         [](const TCalcProgram& p) -> const std::string& { return p.constantnames[35]; }},
        {kTables + 38, kLookupNameLength,
         [](const TCalcProgram& p) -> const std::string& { return p.parameter[20].name; }},
        {kDefaultLines + 19, kDefaultStringLength,
         [](const TCalcProgram& p) -> const std::string& { return p.defaults[kCalcLink][10]; }},
        {kPhaseDefaults + 4, kDefaultStringLength,
         [](const TCalcProgram& p) -> const std::string& { return p.defaults[kCalcSystem][5]; }},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> lines = Lines(ProgramText(Full()));
        std::string text;
        // Overfills the line by 20 characters cycling A..Z; only the first limit of them may
        // remain after parsing.
        for (std::size_t i = 0; i < c.limit + 20; ++i)
            text += static_cast<char>('A' + i % 26);
        lines[At(c.line)] = text;
        TCalcProgram p = Target();
        ASSERT_TRUE(ParseProgramText(Join(lines), p)) << c.line;
        EXPECT_EQ(c.field(p), text.substr(0, c.limit)) << c.line;
    }

    // Writing cuts them too, so that what is written reads back the same.
    TCalcProgram p = Full();
    // Both texts exceed their limits and must come out cut to them.
    p.functions[2] = std::string(300, 'f');
    p.constantnames[3] = std::string(31, 'n');
    const std::vector<std::string> lines = Lines(ProgramText(p));
    EXPECT_EQ(lines[kRelations + 1], std::string(kProgramLineLength, 'f'));
    EXPECT_EQ(lines[kNames + 2], std::string(kVariableNameLength, 'n'));
}

TEST(ProgramFile, LookupRowsAreWrittenUnlessEmpty) {
    struct TCase {
        const char* what;
        char bcode;
        char tcode;
        double value;
        bool written;
    };
    // A row is listed unless both codes are blank and its value is 0; a '?', a letter or any
    // nonzero value, negative too, is enough.
    const std::vector<TCase> cases = {
        {"empty", ' ', ' ', 0, false},
        {"only the upper bound", ' ', 'C', 0, true},
        {"only the lower bound", '?', ' ', 0, true},
        {"only a value", ' ', ' ', 2.5, true},
        {"only a negative value", ' ', ' ', -1, true},
        {"everything", 'A', '?', 3, true},
    };
    for (const TCase& c : cases) {
        TCalcProgram p; // every row empty
        p.parameter[4].bcode[7] = c.bcode;
        p.parameter[4].tcode[7] = c.tcode;
        p.parameter[4].value[7] = c.value;
        p.parameter[9].value[2] = 1; // one more row, before and after it in file order
        // Table 2 row 10 comes before table 4 row 7, since rows run table by table.
        p.parameter[2].tcode[10] = 'x';
        const std::vector<std::string> lines = Lines(ProgramText(p));
        ASSERT_GT(lines.size(), At(kRows + 3)) << c.what;
        // The count is the number of listed rows, and every line after it moves with it.
        EXPECT_EQ(lines[kRowCount], c.written ? "3" : "2") << c.what;
        EXPECT_EQ(lines[kRows], "2 10  x  0.00000000000000E+0000") << c.what;
        if (c.written) {
            // A listed row starts with table, row, both codes and a blank.
            EXPECT_EQ(lines[kRows + 1].substr(0, 7), std::string("4 7 ") + c.bcode + c.tcode + " ") << c.what;
            EXPECT_EQ(lines[kRows + 2].substr(0, 5), "9 2  ") << c.what;
        } else {
            EXPECT_EQ(lines[kRows + 1].substr(0, 5), "9 2  ") << c.what;
        }
        TCalcProgram back = Target();
        ASSERT_TRUE(ParseProgramText(ProgramText(p), back)) << c.what;
        back.ProgramFileName = p.ProgramFileName;
        back.LastPGMName = p.LastPGMName;
        EXPECT_EQ(back, p) << c.what;
    }
}

class ProgramFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per process, so parallel runs do not share files; leftovers of an earlier run
        // are removed first.
        dir = fs::temp_directory_path() / ("zan_program_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The error_code form of remove_all does not throw, so a failed cleanup does not end the
        // run.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static std::string Read(const fs::path& path) {
        // Binary mode keeps CR LF as written.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::size_t Entries() const {
        // Counts the folder's entries, to spot any temporary file a write leaves.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    fs::path dir;
};

TEST_F(ProgramFileOnDisk, WriteThenRead) {
    const fs::path file = dir / "calc.pgm";
    {
        // A file already sits at the path, and the write must replace it.
        std::ofstream old(file, std::ios::binary);
        old << "an older file\r\n";
    }
    TCalcProgram p = Full();
    ASSERT_TRUE(WriteProgramFile(file.string(), p));
    // A successful write records the full path and the file's own name in the program.
    EXPECT_EQ(p.ProgramFileName, file.string());
    EXPECT_EQ(p.LastPGMName, "calc.pgm");
    // The file holds exactly the program's text, CR LF included.
    EXPECT_EQ(Read(file), ProgramText(p));
    EXPECT_EQ(Entries(), 1u); // no temporary file left

    TCalcProgram back = Target();
    ASSERT_TRUE(ReadProgramFile(file.string(), back));
    EXPECT_EQ(back, p);
}

TEST_F(ProgramFileOnDisk, FailedWritesLeaveNothingBehind) {
    TCalcProgram p = Full();
    const TCalcProgram before = p;
    const fs::path missing = dir / "no such folder" / "calc.pgm";
    // Writing into a missing folder fails without creating that folder.
    EXPECT_FALSE(WriteProgramFile(missing.string(), p));
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    EXPECT_EQ(Entries(), 0u);
    // A failed write leaves the program, names included, as it was.
    EXPECT_EQ(p, before);

    // A folder in the way: it stays, and no temporary file is left beside it.
    const fs::path folder = dir / "taken.pgm";
    fs::create_directory(folder);
    EXPECT_FALSE(WriteProgramFile(folder.string(), p));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(Entries(), 1u);
    EXPECT_EQ(p, before);
}

TEST_F(ProgramFileOnDisk, FailedReadsChangeNothing) {
    const fs::path bad = dir / "bad.pgm";
    {
        std::vector<std::string> lines = Lines(ProgramText(Full()));
        // Table 1's px of 36 is one above the largest accepted.
        lines[kTables + 1] = "36 1 5 1 1 1 -1.0E+0000";
        std::ofstream out(bad, std::ios::binary);
        out << Join(lines);
    }
    // A bad file, a missing file and a folder each fail the read and leave the program unchanged.
    for (const fs::path& path : {bad, dir / "missing.pgm", dir}) {
        TCalcProgram p = Target();
        const TCalcProgram before = p;
        EXPECT_FALSE(ReadProgramFile(path.string(), p)) << path;
        EXPECT_EQ(p, before) << path;
    }
}

} // namespace
} // namespace zan
