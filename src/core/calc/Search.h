// The searches that restrict what a window shows and what the bulk commands act on: the attribute
// ranges of each entity type (combined with AND or OR, or NOT for a type without attributes), and
// the polygon search on the polygon of a named owner node. The range test itself is TRangeFilter;
// this file sets and clears the search, reads and shows the range bounds the dialogs edit, and
// lists what a search finds.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "schema/EntityClass.h"

namespace zan {

class TNetwork;
struct TWindowSettings;

inline constexpr const char* kPolygonSearchCaption = "Polygon Search";
inline constexpr const char* kPolygonNotFound = "Polygon not found.";
inline constexpr const char* kPolygonMissing = "Found node hasn't a polygon.";
inline constexpr std::size_t kMaxPolygonSearchText = 255; // "Owner Node:"
inline constexpr std::size_t kMaxRangeBoundText = 50;     // "Bottom" and "Top"

// "&Clear": every type 1..10 of the node and link schemas any-of, every existing attribute without
// a range (bounds 0; the string bounds are kept, so that a range turned on again shows them), and
// the polygon search off with an empty owner text and its four flags false.
void ClearSearch(TNetwork& net, TWindowSettings& window);

// How a type combines its ranges, as the search dialogs show it: "AND" (all of them must hold),
// "NOT" (all of them, but the type has no attributes: its elements never pass), "OR" (any one).
const char* CombinationMode(bool andor, int atcount);
const char* CombinationMode(const TEntityType& type);

// How many types are named counting from type 1 without a gap (0..10): the rows of the search
// dialogs.
int NamedSearchTypes(const TEntityClass& schema);

// What the polygon search dialog stores: the owner node's name (or name pattern) and the four flags.
struct TPolygonSearchRequest {
    std::string Owner;
    bool Nodes = false;
    bool Links = false;
    bool Outside = false;
    bool TwoEnds = false;
};

enum class TPolygonSearchOutcome {
    Off,       // no owner text: no polygon search
    NotFound,  // no drawn node has the name: no polygon search
    NoPolygon, // the node found has fewer than three drawn vertices: no polygon search
    Found,     // the search is on
};

// The "Polygon Search" dialog's OK: stores the text (cut to 255 characters) and the flags, looks
// the owner up by name (patterns allowed, among all drawn nodes) and makes it the search's owner
// when its polygon has at least three drawn vertices (shape points of drawn links included).
// Otherwise the search has no owner. The owner of an earlier search that was deleted is forgotten.
TPolygonSearchOutcome ApplyPolygonSearch(TNetwork& net, TWindowSettings& window,
                                         const TPolygonSearchRequest& request);
// The warning an outcome shows (caption kPolygonSearchCaption), or null.
const char* PolygonSearchMessage(TPolygonSearchOutcome outcome);

// Drops the window's references to a polygon search owner (the current and a deleted one), as
// must happen whenever the points of the window's network are released or replaced. The text and
// the flags stay.
void ForgetPolygonSearchOwner(TWindowSettings& window);

// ---- ranges as the search dialogs edit them ----

// The range of one attribute, copied out of the schema.
struct TRangeBound {
    double brange = 0;
    double trange = 0;
    std::string brangestr;
    std::string trangestr;
    bool rangeset = false;
};

// The search settings of a whole schema: per type its combination and the ranges of its
// attributes 1..100 (entry 0 unused). Attributes that do not exist keep a range that is never
// written back.
struct TSearchBuffer {
    struct TType {
        bool andor = false;
        std::array<TRangeBound, kMaxAttributes + 1> ranges;
    };
    std::array<TType, kEntityTypes> types;
};
TSearchBuffer LoadSearchBuffer(const TEntityClass& schema);
// Writes every type's combination and the ranges of its existing attributes back.
void StoreSearchBuffer(const TSearchBuffer& buffer, TEntityClass& schema);

// The "Bottom" and "Top" texts of an attribute's range; both empty when the range is not set.
// Categories show their first wcount code characters, dates and times their kind's text, integers
// rounded, reals in general form with up to 15 significant digits, strings their texts.
std::array<std::string, 2> RangeBoundTexts(const TAttrib& attribute, const TRangeBound& range);

// One bound read from a field.
struct TBoundRead {
    bool ok = false;
    double value = 0;              // categories, dates and numbers
    std::string text;              // strings
    const char* message = nullptr; // why it was refused
};
// Reads a bound by the attribute's format. C: each of the first wcount characters must be one of
// its variable's codes or "?" (leaving that variable open on that side). D, T, X: a date or time of
// the letter's kind, unset parts taken from 1 January 1900, 00:00:00. I, R: a number or expression
// without an element (system attributes by their aliases when `net` is given); a refused one reads 0.
// S: the text itself. Trailing blanks are removed first.
TBoundRead ReadRangeBound(const TAttrib& attribute, std::string_view text, const TNetwork* net = nullptr);

// ---- what a search finds ----

// Drawn nodes (links) that pass the window's search.
struct TFoundCounts {
    std::int64_t nodes = 0;
    std::int64_t links = 0;
};
TFoundCounts CountFound(TNetwork& net, const TWindowSettings& window);
// "Found 12 nodes, 30 links" (singular for one).
std::string FoundCountsText(const TFoundCounts& counts);

// The names of the drawn nodes (links) that pass the window's search, in the order of their serial
// numbers; elements without a name are left out.
std::vector<std::string> FoundNodeNames(TNetwork& net, const TWindowSettings& window);
std::vector<std::string> FoundLinkNames(TNetwork& net, const TWindowSettings& window);

} // namespace zan
