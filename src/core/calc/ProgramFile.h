// Calculate program files (".pgm"): a sketch window's calculate program kept on its own.
//
// The text, lines ending in CR LF: "PROGRAM 6"; 10 lines "node begin, node end, link begin, link end"
// for entity types 1..10; the 10 relation lines; V1..V35 one a line; the 35 variable names; for each
// lookup table 1..20 its name and a line "px entity attribute position defaultt entityclass value[0]";
// the number of non-empty lookup rows and one line per such row "table row " + lower code + upper code
// + " " + value; 10 link-end connection lines "alink anode pxA pxB attributeA attributeB lookupA
// lookupB"; 20 default strings (node types 1..10, link types 1..10); 5 lines "begin end" of the
// system phases; the 5 phase default strings; 10 polygon-owner connection lines "alink anode px
// attribute lookup". Items on a line are separated by one blank; integers in their shortest form,
// reals in the 23-character scientific form of the program's text files.
//
// A file whose version text (the first line from its 9th character on) is not "6" is an older one
// with 10 variables and 10 names, whose node and link default strings are read in upper case except
// the letter "a". A file may end after the node and link default strings or after the system default
// strings; the parts it leaves out are empty.
#pragma once

#include <string>
#include <string_view>

#include "calc/CalcProgram.h"

namespace zan {

inline constexpr const char* kProgramNotFound = "Valid program file not found.";
inline constexpr const char* kProgramReadCaption = "Read Program";
inline constexpr const char* kProgramNotCreated = "Cannot create program file.";
inline constexpr const char* kProgramWriteCaption = "Write Program";

// The text of a program file (the current version, "PROGRAM 6"), lines ending in CR LF. Texts longer
// than their fields (relation lines 255, names 30, default strings 35 characters) are cut; a real that
// is not a number is written as 0 and an infinite one, like a finite one too large for the field, as
// the largest magnitude the field holds, with its sign.
std::string ProgramText(const TCalcProgram& program);

// Reads a program file's text into `program`, which is replaced only when the whole text is a valid
// program (current or older version); false otherwise and `program` is untouched. Every number that
// selects a table, row, parameter, attribute, code position, entity type, element kind or line is
// checked against its range. The parts of the program the text does not hold are left as DoCalcClear
// leaves them (V11..V35 of an older file, the system lines, the polygon-owner connections); the file
// names are kept.
bool ParseProgramText(std::string_view text, TCalcProgram& program);

// Reads a file; on success the program also records the file's name: ProgramFileName the path as
// given, LastPGMName the name without its folder. On failure (kProgramNotFound) nothing changes.
bool ReadProgramFile(const std::string& path, TCalcProgram& program);

// Writes through a temporary file renamed over `path`; false (kProgramNotCreated, old file untouched,
// no temporary file left) on any failure. On success records the name as ReadProgramFile does.
bool WriteProgramFile(const std::string& path, TCalcProgram& program);

} // namespace zan
