/*
 * Stores the definition dialogs' rows into a network's node, link or system schema, and finishes
 * an edit against a copy of the schema taken before it. FinishSchemaEdit first renumbers string
 * positions. It then rebuilds each element's string list so that every string value stays with its
 * attribute, using a per-type remap built from the string attributes before and after the edit.
 * Node and link value arrays are resized after that. SameSchema compares the stored definitions
 * field by field and gives the returned changed flag. CommitAttribute and JoinHints build the
 * values the attribute and category dialogs hand back.
 */
#include "schema/SchemaEdit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "model/Network.h"
#include "model/NetworkElements.h"
#include "model/Text.h"

namespace zan {

TEntityClass& SchemaOf(TNetwork& net, TSchemaKind kind) {
    // Any kind other than Nodes and Links selects the system schema.
    switch (kind) {
    case TSchemaKind::Nodes:
        return net.NodeDef;
    case TSchemaKind::Links:
        return net.LinkDef;
    default:
        return net.SystemDef;
    }
}

namespace {

bool SameBytes(double a, double b) {
    // Comparing bytes makes a NaN equal to itself and treats 0.0 and -0.0 as different.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameRow(const TWorkDef& a, const TWorkDef& b) {
    return SameBytes(a.param, b.param) && SameBytes(a.varab, b.varab) && a.wname == b.wname &&
           a.subset == b.subset && a.hint == b.hint;
}

bool SameWorksheet(const TWorkSheet* a, const TWorkSheet* b) {
    static const TWorkSheet empty;
    const TWorkSheet& x = a != nullptr ? *a : empty;
    const TWorkSheet& y = b != nullptr ? *b : empty;
    // Every row is compared, including row 0 and rows beyond wcount.
    for (std::size_t r = 0; r < x.WorkDef.size(); ++r) {
        if (!SameRow(x.WorkDef[r], y.WorkDef[r]))
            return false;
    }
    return true;
}

bool SameAttribute(const TAttrib* a, const TAttrib* b) {
    static const TAttrib defaults;
    const TAttrib& x = a != nullptr ? *a : defaults;
    const TAttrib& y = b != nullptr ? *b : defaults;
    // stringloc, IsAEnd and top are not compared.
    return x.wcount == y.wcount && x.wftype == y.wftype && SameBytes(x.trange, y.trange) &&
           SameBytes(x.brange, y.brange) && x.trangestr == y.trangestr && x.brangestr == y.brangestr &&
           x.atname == y.atname && x.funct == y.funct && x.aformat == y.aformat && x.rangeset == y.rangeset &&
           x.Alias == y.Alias && x.AliasUp == y.AliasUp &&
           SameWorksheet(x.WorkSheet.get(), y.WorkSheet.get());
}

bool SameType(const TEntityType& a, const TEntityType& b) {
    if (a.shape != b.shape || a.ecolor != b.ecolor || a.atcount != b.atcount || a.ename != b.ename ||
        a.andor != b.andor || a.checkrange != b.checkrange || a.hasarrow != b.hasarrow ||
        a.pielist != b.pielist || a.Alias != b.Alias)
        return false;
    // All kMaxAttributes slots are compared whatever atcount is, so a definition kept beyond the
    // count still counts as a difference.
    for (int i = 1; i <= kMaxAttributes; ++i) {
        if (!SameAttribute(a.Attribute(i), b.Attribute(i)))
            return false;
    }
    return true;
}

// The attribute numbers of a type's string attributes, in the order of their places in a string
// list (the order ResetStringPosList numbers them in).
std::vector<int> StringAttributes(const TEntityType& type) {
    std::vector<int> found;
    const int count = std::clamp(type.atcount, 0, kMaxAttributes);
    for (int i = 1; i <= count; ++i) {
        const TAttrib* a = type.Attribute(i);
        if (a != nullptr && a->IsString())
            found.push_back(i);
    }
    return found;
}

// How the string lists of one type's elements follow an edit.
struct TStringRemap {
    std::uint32_t count = 0; // strings the type has now
    bool moved = false;      // the string attributes are not the same ones in the same places
    std::vector<int> from;   // for each place now, the place its attribute had, or -1
};

std::array<TStringRemap, kEntityTypes> StringRemaps(const TEntityClass& now, const TEntityClass& before) {
    std::array<TStringRemap, kEntityTypes> remaps;
    // Type 0 has no attributes of its own: its lists only keep their count.
    remaps[0].count = now.Classs[0].numstrings;
    for (int t = 1; t < kEntityTypes; ++t) {
        const auto at = static_cast<std::size_t>(t);
        const std::vector<int> was = StringAttributes(before.Classs[at]);
        const std::vector<int> is = StringAttributes(now.Classs[at]);
        TStringRemap& remap = remaps[at];
        remap.count = static_cast<std::uint32_t>(is.size());
        // Example: string attributes [2,5] before and [5,7] now give from = [1,-1]. Place 0 takes
        // attribute 5's old text from place 1, and place 1 starts empty.
        remap.moved = was != is;
        if (!remap.moved)
            continue;
        for (int attribute : is) {
            const auto old = std::find(was.begin(), was.end(), attribute);
            remap.from.push_back(old == was.end() ? -1 : static_cast<int>(old - was.begin()));
        }
    }
    return remaps;
}

void FollowStrings(TStringList& strings, const TStringRemap& remap) {
    if (!remap.moved) {
        // The string attributes keep their places, so the list is only fitted to the new count.
        FitStrings(strings, static_cast<std::int32_t>(remap.count));
        return;
    }
    TStringList moved;
    moved.resize(remap.count);
    for (std::uint32_t k = 0; k < remap.count; ++k) {
        // An element's old list may be shorter than its type had; places missing from it leave
        // empty texts.
        const int from = remap.from[k];
        // Each old place goes to one new place at most, so its text can be moved.
        if (from >= 0 && static_cast<std::uint32_t>(from) < strings.size())
            moved[k] = std::move(strings[static_cast<std::uint32_t>(from)]);
    }
    strings = std::move(moved);
}

const TStringRemap& RemapOf(const std::array<TStringRemap, kEntityTypes>& remaps, int type) {
    // A type outside 0..kEntityTypes-1 falls back to type 0's remap, which only fits the count.
    return remaps[static_cast<std::size_t>(type >= 0 && type < kEntityTypes ? type : 0)];
}

} // namespace

bool SameSchema(const TEntityClass& a, const TEntityClass& b) {
    for (std::size_t t = 0; t < a.Classs.size(); ++t) {
        if (!SameType(a.Classs[t], b.Classs[t]))
            return false;
    }
    return true;
}

bool FinishSchemaEdit(TNetwork& net, TSchemaKind kind, const TEntityClass& before) {
    TEntityClass& schema = SchemaOf(net, kind);
    // Renumbering comes first because StringRemaps reads type 0's count from numstrings.
    schema.ResetStringPosList();
    const std::array<TStringRemap, kEntityTypes> remaps = StringRemaps(schema, before);
    switch (kind) {
    case TSchemaKind::Nodes:
        net.Hash.ForEachNode([&](TNode& n) { FollowStrings(n.AttString, RemapOf(remaps, n.NType)); });
        FollowStrings(net.InitialNode.AttString, RemapOf(remaps, net.InitialNode.NType));
        // Value arrays are resized after the strings, against the schema as edited.
        net.Hash.ResetAttributeSizes(net.NodeDef);
        break;
    case TSchemaKind::Links:
        net.Hash.ForEachLink([&](TLinkValues& l) { FollowStrings(l.AttString, RemapOf(remaps, l.LType)); });
        FollowStrings(net.InitialLink.AttString, RemapOf(remaps, net.InitialLink.LType));
        net.Hash.ResetAttributeSizes(net.LinkDef);
        break;
    case TSchemaKind::System:
        // The system strings follow system type 1.
        FollowStrings(net.SystemStrings, RemapOf(remaps, 1));
        break;
    }
    return !SameSchema(schema, before);
}

int LeadingNamedAttributes(const TEntityType& type) {
    int n = 0;
    while (n < kMaxAttributes) {
        const TAttrib* a = type.Attribute(n + 1);
        if (a == nullptr || a->atname.empty())
            break;
        ++n;
    }
    return n;
}

bool FinishSystemDefinitions(TNetwork& net, const TEntityClass& before) {
    TEntityType& system = net.SystemDef.TypeOf(1);
    // Example: names on attributes 1, 2 and 4 give a count of 2. The count is set before
    // FinishSchemaEdit so the strings follow it.
    system.atcount = std::min(LeadingNamedAttributes(system), kSystemAttributes);
    return FinishSchemaEdit(net, TSchemaKind::System, before);
}

namespace {

std::string WithoutBlanks(std::string_view typed, std::size_t capacity) {
    std::string out;
    for (char c : typed) {
        if (c != ' ')
            out += c;
    }
    // Blanks are removed before cutting, so capacity counts only the kept characters.
    return std::string(CutText(out, capacity));
}

} // namespace

void StoreEntityRow(TEntityType& type, const TEntityRow& row) {
    type.ename = std::string(CutText(row.name, kMaxNameLength));
    type.Alias = WithoutBlanks(row.alias, kMaxAliasLength);
    type.atcount = std::clamp(row.count, 0, kMaxAttributes);
    // Slots above the count are left as they are, and SameSchema still compares them.
    for (int i = 1; i <= type.atcount; ++i)
        type.EnsureAttribute(i);
}

int MostVariables(char format) {
    switch (format) {
    case 'R':
    case 'I':
        return kWorkRows - 1;
    case 'C':
        return 8;
    default:
        return 0;
    }
}

bool HasWorksheet(char format) {
    return format == 'R' || format == 'C' || format == 'I';
}

void StoreAttributeRow(TAttrib& attribute, const TAttributeRow& row) {
    attribute.atname = std::string(CutText(row.name, kMaxNameLength));
    attribute.SetAlias(row.alias);
    attribute.aformat = row.format;
    attribute.wcount = std::clamp(row.variables, 0, MostVariables(row.format));
}

void CommitAttribute(TEntityType& type, int i, const TAttrib& edited) {
    if (i < 1 || i > kMaxAttributes)
        return;
    TAttrib& target = type.EnsureAttribute(i);
    // The schema's worksheet object is taken out before the copy and put back after it, so the
    // same object survives and only its rows change.
    std::unique_ptr<TWorkSheet> own = std::move(target.WorkSheet);
    target = edited;
    const std::unique_ptr<TWorkSheet> rows = std::move(target.WorkSheet);
    target.WorkSheet = std::move(own);
    if (target.WorkSheet == nullptr && (rows != nullptr || target.wcount > 0))
        target.WorkSheet = std::make_unique<TWorkSheet>();
    // Without edited rows (the worksheet was never opened) the worksheet keeps what it holds.
    if (rows == nullptr)
        return;
    // Only rows 0..wcount are copied, so wcount 3 copies rows 0 to 3; later rows keep what the
    // worksheet held.
    const int last = std::clamp(target.wcount, 0, kWorkRows - 1);
    for (int r = 0; r <= last; ++r)
        target.WorkSheet->WorkDef[static_cast<std::size_t>(r)] = rows->WorkDef[static_cast<std::size_t>(r)];
}

std::string JoinHints(const std::vector<std::string>& descriptions) {
    std::size_t used = descriptions.size();
    // Trailing empty descriptions are dropped. An empty one in the middle still gives its "&&", so
    // later codes keep their positions.
    while (used > 0 && descriptions[used - 1].empty())
        --used;
    std::string hint;
    for (std::size_t k = 0; k < used; ++k) {
        // "&&" separates the descriptions: one typed inside a description becomes "&", so that the
        // later codes keep their own descriptions.
        std::string description = descriptions[k];
        // The search resumes at the erased spot, so any run of ampersands collapses to one:
        // "a&&&b" becomes "a&b".
        for (std::size_t at = description.find("&&"); at != std::string::npos;
             at = description.find("&&", at))
            description.erase(at, 1);
        hint += description + "&&";
    }
    return hint;
}

} // namespace zan
