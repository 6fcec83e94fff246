// A calculate program: ten relation lines of statements, the table saying which lines run for the
// nodes and links of each entity type and for the five system phases, the parameter default strings,
// the network-wide variables V1..V35 with their names, twenty lookup tables that turn one character
// of a category code into a parameter, and the link-end and polygon-owner connections that fill
// parameters from related nodes. A sketch window holds one; program files (".pgm") keep it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zan {

inline constexpr int kProgramLines = 10;       // relation lines 1..10
inline constexpr int kProgramLineLength = 255; // characters in a relation line
inline constexpr int kProgramVariables = 35;   // V1..V35 (V0 is the condition variable)
inline constexpr int kProgramParameters = 35;  // P1..P35 (P0 is the entity type)
inline constexpr int kDefaultStringLength = 35;
inline constexpr int kVariableNameLength = 30;
inline constexpr int kLookupTables = 20;
inline constexpr int kLookupRows = 10;
inline constexpr int kLookupNameLength = 30;
inline constexpr int kConnections = 10;
inline constexpr int kSystemPhases = 5;

// The element kinds a program runs for; they index functionlines and defaults.
enum TCalcKind : int { kCalcNode = 0, kCalcLink = 1, kCalcSystem = 2 };

// The captions of the system phases 1..5, in the order a run visits them.
inline constexpr std::array<const char*, kSystemPhases + 1> kSystemPhaseNames{"",
                                                                              "At the Start",
                                                                              "Before Nodes and Links",
                                                                              "After Nodes, Before Links",
                                                                              "After Node and Links",
                                                                              "At the End"};

// One lookup table: for elements of `entity` (kind `entityclass`), the character at `position`
// (1-based) of category attribute `attribute` is looked up in rows 1..10 (bounds bcode..tcode, "?"
// unbounded) and the first matching row's value goes into parameter `px`; without a match, value[0]
// when `defaultt` is 1. Inactive while px < 1; takes part in runs only while entity > 0.
struct parameterrecord {
    std::int32_t px = 0;
    std::int32_t entity = 0;
    std::int32_t attribute = 0;
    std::int32_t position = 0;
    std::int32_t defaultt = 0;
    std::int32_t entityclass = 0;                       // 0 node, 1 link, 2 system
    std::string name;                                   // at most 30 characters
    std::array<char, kLookupRows + 1> tcode = Blanks(); // rows 1..10; entry 0 unused
    std::array<char, kLookupRows + 1> bcode = Blanks();
    std::array<double, kLookupRows + 1> value{}; // value[0]: the otherwise value

    static constexpr std::array<char, kLookupRows + 1> Blanks() {
        std::array<char, kLookupRows + 1> b{};
        b.fill(' ');
        return b;
    }
    bool operator==(const parameterrecord&) const = default;
};

// A link-end connection (index 0 the A end, 1 the B end): for links of type `alink` whose end node
// has type `anode`, parameter px[e] takes that node's attribute attribute[e], or, when lookup[e] is a
// code position, the lookup tables for that attribute and position. A polygon-owner connection uses
// the A entries only: for nodes of type `alink` whose owner has type `anode`. Takes part only while
// alink > 0 and anode > 0.
struct connectionrecord {
    std::array<std::int32_t, 2> px{};
    std::array<std::int32_t, 2> attribute{};
    std::array<std::int32_t, 2> lookup{};
    std::int32_t alink = 0;
    std::int32_t anode = 0;
    bool operator==(const connectionrecord&) const = default;
};

struct TCalcProgram {
    std::array<std::string, kProgramLines + 1> functions; // relation lines 1..10; entry 0 unused
    // functionlines[kind][0 begin, 1 end][t]: for nodes and links t is the entity type 1..10, for the
    // system the phase 1..5. Entry 0 unused.
    std::array<std::array<std::array<std::int32_t, kProgramLines + 1>, 2>, 3> functionlines{};
    // defaults[kind][t]: the parameter default string, at most 35 characters.
    std::array<std::array<std::string, kProgramLines + 1>, 3> defaults;
    std::array<double, kProgramVariables + 2> constants{};            // V0..V35 (entry 36 unused)
    std::array<std::string, kProgramVariables + 1> constantnames;     // names of V1..V35; entry 0 unused
    std::array<parameterrecord, kLookupTables + 1> parameter;         // lookup tables 1..20
    std::array<connectionrecord, kConnections + 1> connection;        // link-end connections 1..10
    std::array<connectionrecord, kConnections + 1> polygonconnection; // polygon-owner connections 1..10
    std::string ProgramFileName;                                      // the file last read or written
    std::string LastPGMName;                                          // the name offered when saving

    bool operator==(const TCalcProgram&) const = default;
};

// Empties the program: no file name; every line, default string, variable name and lookup name
// empty; every range, variable, lookup field, value and connection 0; every lookup row's lower bound
// "?" and upper bound a blank.
void DoCalcClear(TCalcProgram& program);

} // namespace zan
