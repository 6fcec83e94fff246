/*
 * Sets, clears, copies and reads the searches of a window: the attribute ranges stored per type
 * and attribute in the node and link schemas, and the polygon search state held in
 * TWindowSettings. ClearSearch and ApplyPolygonSearch write that state. LoadSearchBuffer copies
 * the schema's ranges into a TSearchBuffer for the dialogs to edit, and StoreSearchBuffer writes
 * them back. RangeBoundTexts and ReadRangeBound convert a bound between its stored value and its
 * field text by the attribute's format letter. CountFound, FoundNodeNames and FoundLinkNames each
 * build a TRangeFilter from the network and window and test the drawn elements with it.
 */
#include "calc/Search.h"

#include <algorithm>
#include <utility>

#include "calc/DateTime.h"
#include "calc/Expression.h"
#include "calc/NumberText.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "schema/AttributeEdit.h"
#include "schema/AttributeValues.h"
#include "schema/RangeFilter.h"

namespace zan {

namespace {

// The highest type index the search clears and counts. Type 0 is never touched by
// ClearSchemaRanges or counted by NamedSearchTypes, while the buffer functions copy every index
// 0..kEntityTypes-1.
constexpr int kLastSearchType = kEntityTypes - 1;

// Turns each type 1..kLastSearchType to any-of (andor false) and zeroes the numeric bounds and the
// rangeset flag of every attribute that exists; brangestr and trangestr are not written.
void ClearSchemaRanges(TEntityClass& schema) {
    for (int t = 1; t <= kLastSearchType; ++t) {
        TEntityType& type = schema.Classs[static_cast<std::size_t>(t)];
        type.andor = false;
        for (int i = 1; i <= kMaxAttributes; ++i) {
            // Attribute(i) gives null for a number the type lacks, so only the attributes that
            // exist are reset.
            if (TAttrib* a = type.Attribute(i)) {
                a->brange = 0;
                a->trange = 0;
                a->rangeset = false;
            }
        }
    }
}

// The ParseDateText kind of a date format letter.
int DateKind(char letter) {
    // 'T' maps to kTimeOnly, 'X' to kDateOnly, and every other letter ('D' included) to
    // kDateAndTime.
    return letter == 'T' ? kTimeOnly : (letter == 'X' ? kDateOnly : kDateAndTime);
}

// Only ' ' characters are removed, and only at the end; leading blanks and other whitespace stay
// in the text.
std::string_view TrimTrailingBlanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Serial numbers and names of what passes, sorted by serial (the table's order breaks ties).
std::vector<std::string> SortedNames(std::vector<std::pair<std::int32_t, std::string_view>>& found) {
    // The views point into the elements' labels, so they must still be valid here; the strings are
    // copied out before the function returns. Example: (7,"b"), (3,"a"), (7,"c") gives a, b, c.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    names.reserve(found.size());
    for (const auto& f : found)
        names.emplace_back(f.second);
    return names;
}

} // namespace

// Both schemas are cleared, then the polygon search; forgetting the owner drops both the current
// and the deleted-owner pointers, so no later draw follows a stale node.
void ClearSearch(TNetwork& net, TWindowSettings& window) {
    ClearSchemaRanges(net.NodeDef);
    ClearSchemaRanges(net.LinkDef);
    window.PolygonSearchString.clear();
    ForgetPolygonSearchOwner(window);
    window.PolygonSearchbyNode = false;
    window.PolygonSearchbyLink = false;
    window.PolygonSearchOutside = false;
    window.PolygonSearch2Ends = false;
}

// andor false gives "OR" whatever atcount is; andor true gives "AND" with at least one attribute,
// "NOT" with atcount 0 (or a negative count).
const char* CombinationMode(bool andor, int atcount) {
    if (!andor)
        return "OR";
    return atcount > 0 ? "AND" : "NOT";
}

const char* CombinationMode(const TEntityType& type) {
    return CombinationMode(type.andor, type.atcount);
}

// Stops at the first type whose ename is empty: types 1 and 2 named, 3 empty, 4 named gives 2.
// Never more than kLastSearchType.
int NamedSearchTypes(const TEntityClass& schema) {
    int n = 0;
    while (n < kLastSearchType && !schema.TypeOf(n + 1).ename.empty())
        ++n;
    return n;
}

TPolygonSearchOutcome ApplyPolygonSearch(TNetwork& net, TWindowSettings& window,
                                         const TPolygonSearchRequest& request) {
    // The text and flags are stored before the lookup, so they stay in the window even when the
    // outcome is not Found.
    window.PolygonSearchString = request.Owner.substr(0, kMaxPolygonSearchText);
    window.PolygonSearchbyNode = request.Nodes;
    window.PolygonSearchbyLink = request.Links;
    window.PolygonSearchOutside = request.Outside;
    window.PolygonSearch2Ends = request.TwoEnds;
    // A new search replaces whatever owner an earlier one had, deleted or not.
    ForgetPolygonSearchOwner(window);
    // An empty owner text leaves the search Off with both owner pointers already null.
    if (window.PolygonSearchString.empty())
        return TPolygonSearchOutcome::Off;
    TNode* owner = net.Hash.FindNodeByName(window.PolygonSearchString, false, window);
    if (owner == nullptr)
        return TPolygonSearchOutcome::NotFound;
    // NetCount(true) of 2 or less (fewer than three vertices) cannot enclose an area, so the node
    // found is not made the owner.
    if (owner->MyPolygonList.NetCount(true) <= 2)
        return TPolygonSearchOutcome::NoPolygon;
    // The one place an owner is set; every other outcome leaves PolygonSearchNode null from the
    // forget above.
    window.PolygonSearchNode = owner;
    return TPolygonSearchOutcome::Found;
}

// Off and Found have no warning, so the caller shows nothing when null comes back.
const char* PolygonSearchMessage(TPolygonSearchOutcome outcome) {
    switch (outcome) {
    case TPolygonSearchOutcome::NotFound:
        return kPolygonNotFound;
    case TPolygonSearchOutcome::NoPolygon:
        return kPolygonMissing;
    default:
        return nullptr;
    }
}

void ForgetPolygonSearchOwner(TWindowSettings& window) {
    window.PolygonSearchNode = nullptr;
    window.DeletedPolygonSearchNode = nullptr;
}

// Unlike ClearSearch this copies every type index including 0; an attribute that does not exist
// leaves its entry at TRangeBound's defaults.
TSearchBuffer LoadSearchBuffer(const TEntityClass& schema) {
    TSearchBuffer buffer;
    for (int t = 0; t < kEntityTypes; ++t) {
        const TEntityType& type = schema.Classs[static_cast<std::size_t>(t)];
        TSearchBuffer::TType& b = buffer.types[static_cast<std::size_t>(t)];
        b.andor = type.andor;
        for (int i = 1; i <= kMaxAttributes; ++i) {
            if (const TAttrib* a = type.Attribute(i)) {
                b.ranges[static_cast<std::size_t>(i)] = {a->brange, a->trange, a->brangestr, a->trangestr,
                                                         a->rangeset};
            }
        }
    }
    return buffer;
}

// Writing back only to attributes that exist means entries edited for missing attributes are
// dropped; a Load followed by a Store with no edits changes nothing.
void StoreSearchBuffer(const TSearchBuffer& buffer, TEntityClass& schema) {
    for (int t = 0; t < kEntityTypes; ++t) {
        TEntityType& type = schema.Classs[static_cast<std::size_t>(t)];
        const TSearchBuffer::TType& b = buffer.types[static_cast<std::size_t>(t)];
        type.andor = b.andor;
        for (int i = 1; i <= kMaxAttributes; ++i) {
            if (TAttrib* a = type.Attribute(i)) {
                const TRangeBound& r = b.ranges[static_cast<std::size_t>(i)];
                a->brange = r.brange;
                a->trange = r.trange;
                a->brangestr = r.brangestr;
                a->trangestr = r.trangestr;
                a->rangeset = r.rangeset;
            }
        }
    }
}

// An unset range gives two empty texts even when numeric or string bounds are still stored.
std::array<std::string, 2> RangeBoundTexts(const TAttrib& attribute, const TRangeBound& range) {
    if (!range.rangeset)
        return {};
    if (attribute.IsString())
        return {range.brangestr, range.trangestr};
    // The shown text of a value of the attribute's format: categories cut to wcount, dates by their
    // kind, integers rounded, reals in general form.
    return {AttributeFieldText(attribute, range.brange, {}), AttributeFieldText(attribute, range.trange, {})};
}

TBoundRead ReadRangeBound(const TAttrib& attribute, std::string_view typed, const TNetwork* net) {
    const std::string_view text = TrimTrailingBlanks(typed);
    TBoundRead r;
    switch (attribute.aformat) {
    case 'C': {
        // A category code has eight positions, so wcount is held to 0..8; with 0 no character is
        // checked and any text passes.
        const int width = std::clamp(attribute.wcount, 0, 8);
        // The text must be at least wcount long; characters after the first wcount are not checked
        // but still go into TextToCode. Example: wcount 3, "A?B" passes when A is a code of
        // variable 1 and B of variable 3.
        bool ok = static_cast<int>(text.size()) >= width;
        for (int v = 1; ok && v <= width; ++v) {
            const char c = text[static_cast<std::size_t>(v - 1)];
            ok = c == '?' || IsCategoryCode(attribute, v, c);
        }
        // A refused bound comes back with ok false, value 0 and the message for the caller's
        // warning.
        if (!ok) {
            r.message = kCategoryError;
            return r;
        }
        // Padded with blanks to the eight characters of a code.
        r.value = TextToCode(text);
        r.ok = true;
        return r;
    }
    case 'D':
    case 'T':
    case 'X': {
        bool valid = true;
        const MyDateTime base{0, 1, 1, 0, 0, 0, 0};
        // Parts the text leaves unset come from base; ParseDateText reports through valid whether
        // the text was readable.
        const MyDateTime date = ParseDateText(text, DateKind(attribute.aformat), base, &valid);
        if (!valid) {
            r.message = kDateError;
            return r;
        }
        r.value = DateToDouble(date);
        r.ok = true;
        return r;
    }
    // A string bound is taken as typed (after the trailing blanks go); nothing is checked and
    // value stays 0.
    case 'S':
        r.text = std::string(text);
        r.ok = true;
        return r;
    default: {
        double value = 0;
        int errorPos = 0;
        if (!EvaluateNumberEntry(text, value, errorPos, net)) {
            r.message = kRealError;
            return r;
        }
        r.value = value;
        r.ok = true;
        return r;
    }
    }
}

// Links are reached only through the link lists of drawn nodes, and counted only from their A-end
// half so that a link seen from both of its nodes counts once.
TFoundCounts CountFound(TNetwork& net, const TWindowSettings& window) {
    const TRangeFilter filter(net, window);
    TFoundCounts counts;
    net.Hash.ForEachNode([&](const TNode& n) {
        if (!n.IsDrawnN)
            return;
        // NotAnyNodeRanges lets every drawn node pass without running the per-node test.
        if (filter.NotAnyNodeRanges || filter.PassesNode(n))
            ++counts.nodes;
        for (const TLink* half : n.LinkList) {
            const TLinkValues& l = *half->LinkData;
            if (half->IsAEnd() && l.IsDrawnL && (filter.NotAnyLinkRanges || filter.PassesLink(l)))
                ++counts.links;
        }
    });
    return counts;
}

// Example: 1 node and 0 links gives "Found 1 node, 0 links".
std::string FoundCountsText(const TFoundCounts& counts) {
    auto part = [](std::int64_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return "Found " + part(counts.nodes, "node", "nodes") + ", " + part(counts.links, "link", "links");
}

// Unnamed nodes are left out; the views into alabel are copied into strings by SortedNames before
// the function returns.
std::vector<std::string> FoundNodeNames(TNetwork& net, const TWindowSettings& window) {
    const TRangeFilter filter(net, window);
    std::vector<std::pair<std::int32_t, std::string_view>> found;
    net.Hash.ForEachNode([&](const TNode& n) {
        if (n.IsDrawnN && !n.alabel.empty() && (filter.NotAnyNodeRanges || filter.PassesNode(n)))
            found.emplace_back(n.snumb, n.alabel.view());
    });
    return SortedNames(found);
}

// Links are walked directly here, not through nodes, and ordered by their serial field.
std::vector<std::string> FoundLinkNames(TNetwork& net, const TWindowSettings& window) {
    const TRangeFilter filter(net, window);
    std::vector<std::pair<std::int32_t, std::string_view>> found;
    net.Hash.ForEachLink([&](const TLinkValues& l) {
        if (l.IsDrawnL && !l.alabel.empty() && (filter.NotAnyLinkRanges || filter.PassesLink(l)))
            found.emplace_back(l.serial, l.alabel.view());
    });
    return SortedNames(found);
}

} // namespace zan
