// Editing a schema: the rows of the definition dialogs stored into the schema, and the end of an edit,
// where the network's elements follow the edited schema (value arrays to the new attribute counts,
// string values kept with their attributes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "schema/EntityClass.h"

namespace zan {

class TNetwork;

// Which of a network's three schemas.
enum class TSchemaKind { Nodes, Links, System };

TEntityClass& SchemaOf(TNetwork& net, TSchemaKind kind);

// Whether two schemas define the same things: every type's fields and attributes 1..100 with their
// worksheets. A missing attribute counts as one with the defaults and a missing worksheet as an empty
// one; derived fields (string positions and counts, the range filter's code positions) are not
// compared. Values are compared by their bytes, so that packed dates and NaN compare as stored.
bool SameSchema(const TEntityClass& a, const TEntityClass& b);

// The end of an edit of the network's schema of `kind`, given the schema as it was before the edit:
// string positions are numbered again; every element of that kind (deleted ones and the template
// included; for the system, the system strings) keeps each string value with its attribute: a string
// attribute takes the text it had if it was a string before, else an empty text, and the list gets
// exactly the type's string count. Node and link value arrays are brought to the new attribute
// counts, keeping the values of the attributes that stay. Returns whether the schema differs from
// `before`.
bool FinishSchemaEdit(TNetwork& net, TSchemaKind kind, const TEntityClass& before);

// The end of the system definitions: system type 1 counts the leading named attributes (from 1 up to
// the first without a name), then as FinishSchemaEdit.
bool FinishSystemDefinitions(TNetwork& net, const TEntityClass& before);
int LeadingNamedAttributes(const TEntityType& type);

// One row of the Entity Definition dialog.
struct TEntityRow {
    std::string name;
    int count = 0; // number of attributes
    std::string alias;
};
// Stores a row into its type: the name (at most 30 characters), the alias without blanks (at most
// 10) and the count (0..100); attribute slots 1..count that are missing get default definitions.
void StoreEntityRow(TEntityType& type, const TEntityRow& row);

// One row of the Attribute Definition dialog.
struct TAttributeRow {
    std::string name;
    char format = 'R';
    int variables = 0;
    std::string alias;
};
// The most worksheet variables of a format: real and integer 10, category 8, the others 0.
int MostVariables(char format);
// Whether a format has a worksheet (real, category, integer).
bool HasWorksheet(char format);
// Stores a row into an attribute definition: name (at most 30 characters), alias without blanks and
// its capitals, the variable count (within the format's limit) and the format letter.
void StoreAttributeRow(TAttrib& attribute, const TAttributeRow& row);
// Copies an edited definition into attribute i of the type (created when missing). The schema's
// attribute keeps its own worksheet object; it gets one when it has none and the edited definition
// has one or has variables, and takes the edited worksheet rows 0..wcount. When the edited
// definition has no worksheet (it was never opened), nothing is copied and a new one stays empty.
void CommitAttribute(TEntityType& type, int i, const TAttrib& edited);

// The hint text of a category variable: the descriptions up to the last non-empty one, each
// followed by "&&" (an "&&" inside a description is shortened to "&").
std::string JoinHints(const std::vector<std::string>& descriptions);

} // namespace zan
