/*
 * Turns a window's width settings into per-element drawing values. The constructor splits and
 * translates each entity type's link and node width texts once. linkshape and nodeshape then load
 * an element into the shared mutable record_, evaluate its expressions and find the interval each
 * of the first three values falls in. They pick a width, arrow size, node size, colour or polygon
 * style from the interval value tables, as the width status says. finalnodeshape and LabelValue
 * build on the same evaluation. ComputeWorstSizes derives the largest link and node symbol sizes.
 * ClearWidths resets every width setting and then calls it, so the worst sizes always match the
 * cleared settings.
 */
#include "display/Widths.h"

#include <algorithm>

#include "display/Styles.h"
#include "model/Network.h"

namespace zan {

namespace {

// Caps both the split and preshape, so an eleventh expression is never split off nor evaluated.
constexpr std::size_t kMaxWidthExpressions = 10;
constexpr std::size_t kSeparatorReach = 50; // a separator must lie within this many characters
// Only the text after a separator is cut. For "a:" followed by 150 characters, the first part is
// "a" and the second keeps only the first 100 of them.
constexpr std::size_t kLaterPartLength = 100;
constexpr std::int32_t kMaxUserColorIndex = 16; // the colours a user chooses from
constexpr std::int32_t kMaxPolygonStyle = 40;   // the user's polygon styles 0..40
constexpr std::int32_t kBigSymbol = 20;         // larger symbols make BigNodes / BigLinks

// Used only to index std::arrays; the callers pass type codes 0..10 and interval numbers 0..40.
std::size_t At(int i) {
    return static_cast<std::size_t>(i);
}

// A colour index the colour tables can resolve: below 0 is 0 (not drawn), above 25 black.
std::int32_t CheckedColor(std::int32_t c) {
    return CheckedColorIndex(c);
}

// Caps at 16 before the checked mapping. For example 20 gives 16, while -3 stays -3 and becomes 0.
std::int32_t UserColor(std::int32_t c) {
    return CheckedColor(std::min(c, kMaxUserColorIndex));
}

// The entity type of an element: a type code outside 1..10 is type 0.
int TypeIndex(int type) {
    return type >= 1 && type <= kLastEntityType ? type : 0;
}

// An empty part also counts, since all_of is true on an empty range: "a::b" gives a blank, absent
// second expression.
bool IsBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Only under these statuses do the link expressions choose anything; under any other the entity
// type's shape and colour stand.
bool UsesLinkExpressions(TWidthStatus s) {
    return s == TWidthStatus::widthh || s == TWidthStatus::colorr || s == TWidthStatus::arrow;
}

// The node counterpart: traverse takes the place that arrow has for links.
bool UsesNodeExpressions(TWidthStatus s) {
    return s == TWidthStatus::widthh || s == TWidthStatus::colorr || s == TWidthStatus::traverse;
}

} // namespace

// Braces are counted only outside quotes, and a '}' with no open brace is ignored, so the count
// never goes negative. For "'x:y':z" the ':' inside the quotes is skipped and 5 is returned; for
// "{a:b}:c" also 5.
std::size_t FindWidthSeparator(std::string_view text) {
    bool inQuote = false;
    int braces = 0;
    // A ':' at position 60 is never found, so everything from there on stays one expression.
    const std::size_t reach = std::min(text.size(), kSeparatorReach);
    for (std::size_t i = 0; i < reach; ++i) {
        const char c = text[i];
        if (inQuote) {
            if (c == '\'')
                inQuote = false;
        } else if (c == '\'') {
            inQuote = true;
        } else if (c == '{') {
            ++braces;
        } else if (c == '}') {
            if (braces > 0)
                --braces;
        } else if (c == ':' && braces == 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

// A trailing ':' adds no empty part: "a:" gives only "a", because the remaining text is empty and
// the loop ends.
std::vector<std::string> SplitWidthExpressions(std::string_view text) {
    std::vector<std::string> parts;
    std::string_view rest = text;
    while (!rest.empty() && parts.size() < kMaxWidthExpressions) {
        const std::size_t sep = FindWidthSeparator(rest);
        if (sep == std::string_view::npos) {
            // No separator left: the rest is the last part, whatever its length.
            parts.emplace_back(rest);
            break;
        }
        parts.emplace_back(rest.substr(0, sep));
        rest = rest.substr(sep + 1, kLaterPartLength);
    }
    return parts;
}

// Bounds are inclusive and the lowest k wins where intervals overlap; index 0 of the tables is
// never read. After ClearWidths every bound is 0, so a value of 0 lands in interval 1 and any
// other value in none.
int IntervalOf(double value, const std::array<double, kWidthIntervals + 1>& bottom,
               const std::array<double, kWidthIntervals + 1>& top) {
    for (int k = 1; k <= kWidthIntervals; ++k) {
        if (bottom[At(k)] <= value && value <= top[At(k)])
            return k;
    }
    return 0;
}

// Only references are kept, so the network and settings must outlive the evaluator. Index 0 of
// both expression arrays stays empty.
TWidthEvaluator::TWidthEvaluator(const TNetwork& net, const TWindowSettings& window)
    : net_(net), window_(window) {
    const TWidthData& wd = window.wd;
    auto translate = [&](const std::string& text, int type, int context, TTypeExpressions& out) {
        for (const std::string& part : SplitWidthExpressions(text)) {
            const bool blank = IsBlank(part);
            // A blank part still takes a slot, with a default TExpression and its flag set, so
            // parts[j] stays expression j + 1.
            out.parts.push_back(blank ? TExpression() : TExpression::Translate(part, &net, type, context));
            out.blank.push_back(blank);
        }
    };
    // Type 0 has no expressions: its elements are never found in an interval.
    for (int type = 1; type <= kLastEntityType; ++type) {
        // Translated whatever the status: labels may show the values.
        translate(wd.linkcriterion[At(type)], type, kContextLink, linkExprs_[At(type)]);
        translate(wd.nodecriterion[At(type)], type, kContextNode, nodeExprs_[At(type)]);
    }
}

// Zeroing first means a skipped or failed expression reads 0 in values and 0 (not found) in
// interval. interval[1..3] belong to expressions 1..3; interval[0] is unused.
int TWidthEvaluator::preshape(const TTypeExpressions& exprs, const TEvalContext& ctx,
                              const std::array<double, kWidthIntervals + 1>& bottom,
                              const std::array<double, kWidthIntervals + 1>& top, TSliceValues& values,
                              std::array<int, 4>& interval) const {
    values.fill(0);
    interval.fill(0);
    const std::size_t n = std::min(exprs.parts.size(), kMaxWidthExpressions);
    for (std::size_t j = 0; j < n; ++j) {
        if (exprs.blank[j])
            continue; // absent
        int errorPos = 0;
        const double v = exprs.parts[j].Evaluate(ctx, errorPos);
        // A nonzero errorPos marks a failed evaluation; its value is dropped, so it counts as not
        // found.
        if (errorPos != 0)
            continue; // not found, and no slice
        values[j] = v;
        if (j < 3)
            interval[j + 1] = IntervalOf(v, bottom, top);
    }
    return static_cast<int>(n);
}

// Starts from the entity type's shape and checked colour, which stand whenever the status table
// does not overwrite them.
TLinkShape TWidthEvaluator::linkshape(const TLinkValues& link) const {
    const TWidthData& wd = window_.wd;
    const int type = TypeIndex(link.LType);
    const TEntityType& et = net_.LinkDef.TypeOf(type);
    TLinkShape r;
    r.code = et.shape;
    r.color = CheckedColor(et.ecolor);
    r.secondwidth = 0;
    const TWidthStatus status = wd.linkwidthstatus;
    if (!UsesLinkExpressions(status))
        return r;
    if (status == TWidthStatus::arrow)
        r.secondwidth = et.shape; // the line width; the code becomes the arrow size

    std::array<int, 4> k{};
    const TTypeExpressions& exprs = linkExprs_[At(type)];
    // For type 0 or a type without expressions k stays all zero, so the not-found rule below
    // decides.
    if (type != 0 && !exprs.parts.empty()) {
        const TEvalContext ctx = record_.LinkContext(net_, window_, link);
        TSliceValues values{};
        preshape(exprs, ctx, wd.linkbottom, wd.linktop, values, k);
    }
    // Expression 1 was absent, failed or fell outside every interval.
    if (k[1] == 0) {
        if (!wd.linknotfoundaction) {
            r.color = 0; // not drawn; its label still is
            return r;
        }
        // With the not-found action on, the element is drawn as if expression 1 had fallen in
        // interval 1.
        k[1] = 1;
    }
    auto value = [&](int interval) { return wd.linkactual[At(interval)]; };
    switch (status) {
    // Expression 1 gives the line width and 2 the second width (0 when not found). Expression 3
    // goes through CheckedColor, not UserColor, so it may exceed 16.
    case TWidthStatus::widthh:
        r.code = value(k[1]);
        r.secondwidth = k[2] != 0 ? value(k[2]) : 0;
        if (k[3] != 0)
            r.color = CheckedColor(value(k[3]));
        break;
    // Expression 1 gives a user colour capped at 16; expression 2, when found, the line width.
    case TWidthStatus::colorr:
        r.color = UserColor(value(k[1]));
        if (k[2] != 0)
            r.code = value(k[2]);
        break;
    // Expression 1 gives the arrow size; the line width was set from the entity shape above.
    case TWidthStatus::arrow:
        r.code = value(k[1]);
        if (k[2] != 0)
            r.color = UserColor(value(k[2]));
        break;
    default:
        break;
    }
    return r;
}

// The polygon style is read for type 0 too, from the window's display settings.
TNodeShape TWidthEvaluator::EntityNodeShape(const TNode& node) const {
    const int type = TypeIndex(node.NType);
    const TEntityType& et = net_.NodeDef.TypeOf(type);
    TNodeShape r;
    r.size = et.shape;
    r.color = CheckedColor(et.ecolor);
    r.polygonstyle = window_.Display.entitypolygonstyles[At(type)];
    return r;
}

// For statuses outside widthh, colorr and traverse, the entity values from EntityNodeShape are
// returned unchanged.
TNodeShape TWidthEvaluator::nodeshape(const TNode& node) const {
    const TWidthData& wd = window_.wd;
    TNodeShape r = EntityNodeShape(node);
    const TWidthStatus status = wd.nodewidthstatus;
    if (!UsesNodeExpressions(status))
        return r;

    const int type = TypeIndex(node.NType);
    std::array<int, 4> k{};
    const TTypeExpressions& exprs = nodeExprs_[At(type)];
    if (type != 0 && !exprs.parts.empty()) {
        const TEvalContext ctx = record_.NodeContext(net_, window_, node);
        // The values go straight into r.slices, so they are kept even when the node is then hidden
        // as not found.
        preshape(exprs, ctx, wd.nodebottomf, wd.nodetopf, r.slices, k);
    }
    if (k[1] == 0) {
        if (!wd.nodenotfoundaction) {
            r.color = 0; // not drawn; its label still is
            return r;
        }
        k[1] = 1;
    }
    auto value = [&](int interval) { return wd.nodeactual[At(interval)]; };
    switch (status) {
    case TWidthStatus::widthh:
        r.size = value(k[1]);
        if (k[2] != 0)
            r.color = UserColor(value(k[2]));
        break;
    case TWidthStatus::colorr:
        r.color = UserColor(value(k[1]));
        if (k[2] != 0)
            r.size = value(k[2]);
        break;
    // A style above 40 is capped at 40; a smaller value, negative ones included, passes as it is.
    case TWidthStatus::traverse:
        r.polygonstyle = std::min(value(k[1]), kMaxPolygonStyle); // a negative style hides the polygon
        if (k[2] != 0)
            r.size = value(k[2]);
        if (k[3] != 0)
            r.color = CheckedColor(value(k[3]));
        break;
    default:
        break;
    }
    return r;
}

TExpressionValue TWidthEvaluator::ExpressionValue(const TTypeExpressions& exprs, const TEvalContext& ctx,
                                                  int expression) const {
    // The expression < 1 test runs first, so the wrapped j of 0 or a negative number is never used
    // as an index.
    const auto j = static_cast<std::size_t>(expression - 1);
    if (expression < 1 || j >= exprs.parts.size() || exprs.blank[j])
        return std::nullopt;
    int errorPos = 0;
    const double v = exprs.parts[j].Evaluate(ctx, errorPos);
    if (errorPos != 0)
        return std::nullopt;
    return v;
}

// Works under every width status, since the constructor translated every type's texts.
TExpressionValue TWidthEvaluator::LabelValue(const TNode& node, int expression) const {
    const int type = TypeIndex(node.NType);
    const TTypeExpressions& exprs = nodeExprs_[At(type)];
    if (type == 0 || exprs.parts.empty())
        return std::nullopt;
    return ExpressionValue(exprs, record_.NodeContext(net_, window_, node), expression);
}

TExpressionValue TWidthEvaluator::LabelValue(const TLinkValues& link, int expression) const {
    const int type = TypeIndex(link.LType);
    const TTypeExpressions& exprs = linkExprs_[At(type)];
    if (type == 0 || exprs.parts.empty())
        return std::nullopt;
    return ExpressionValue(exprs, record_.LinkContext(net_, window_, link), expression);
}

// Feeds the renderer a code, colour and slices in one shape.
TFinalNodeShape TWidthEvaluator::finalnodeshape(const TNode& node) const {
    const TWidthStatus status = window_.wd.nodewidthstatus;
    TFinalNodeShape r;
    if (status == TWidthStatus::nonee || status == TWidthStatus::arrow) {
        const TNodeShape e = EntityNodeShape(node);
        // Only under nonee is a zero entity size raised to 1; under arrow the entity size passes
        // as it is.
        r.code = (status == TWidthStatus::nonee && e.size == 0) ? 1 : e.size;
        r.color = e.color;
        return r;
    }
    const TNodeShape s = nodeshape(node);
    r.code = s.size;
    r.color = s.color;
    r.slices = s.slices;
    return r;
}

// Widths come from the interval values only under widthh and colorr; under arrow or nonee the
// entity link shapes are used.
void ComputeWorstSizes(const TNetwork& net, TWindowSettings& window, const TBitmapCatalog& bitmaps) {
    const TWidthData& wd = window.wd;
    const bool linkBitmaps = wd.showaend == TAEndDotShape::linkbitmap;

    std::int32_t links = 0;
    const bool linkValues =
        wd.linkwidthstatus == TWidthStatus::widthh || wd.linkwidthstatus == TWidthStatus::colorr;
    if (linkValues && !linkBitmaps) {
        for (int k = 1; k <= kWidthIntervals; ++k)
            links = std::max(links, wd.linkactual[At(k)]);
    } else if (linkValues) {
        for (int k = 1; k <= kWidthIntervals; ++k)
            links = std::max(links, bitmaps.LargerSide(TBitmapFamily::link, wd.linkactual[At(k)]));
    } else {
        for (const TEntityType& et : net.LinkDef.Classs) {
            // Shapes up to 10 are skipped. A shape of 13 asks the catalogue for link bitmap 3, and
            // falls back to 13 itself when the side returned is not positive.
            if (et.shape <= 10)
                continue;
            const int side = bitmaps.LargerSide(TBitmapFamily::link, et.shape - 10);
            links = std::max(links, side > 0 ? side : et.shape);
        }
    }

    // Starts at NodeExtent, so the node worst size is never below it.
    std::int32_t nodes = window.NodeExtent;
    const bool nodeValues =
        wd.nodewidthstatus == TWidthStatus::widthh || wd.nodewidthstatus == TWidthStatus::colorr;
    switch (wd.GlobalShape) {
    case TGlobalShape::circle:
    case TGlobalShape::dot:
    case TGlobalShape::piegraph:
        for (const TEntityType& et : net.NodeDef.Classs)
            nodes = std::max(nodes, et.shape);
        // Under colorr the interval values are colours, so only widthh adds them as sizes.
        if (wd.nodewidthstatus == TWidthStatus::widthh) {
            for (int k = 1; k <= kWidthIntervals; ++k)
                nodes = std::max(nodes, wd.nodeactual[At(k)]);
        }
        break;
    // Under entity shape, interval values and shapes above 10 name node bitmaps, so their larger
    // sides count instead.
    case TGlobalShape::entity:
        if (nodeValues) {
            for (int k = 1; k <= kWidthIntervals; ++k)
                nodes = std::max(nodes, bitmaps.LargerSide(TBitmapFamily::node, wd.nodeactual[At(k)]));
        } else {
            for (const TEntityType& et : net.NodeDef.Classs) {
                if (et.shape > 10)
                    nodes = std::max(nodes, bitmaps.LargerSide(TBitmapFamily::node, et.shape - 10));
            }
        }
        break;
    default:
        break;
    }

    window.LinkWorstSize = links;
    window.NodeWorstSize = nodes;
    // Strictly greater: a worst size of 21 sets the flag, 20 does not.
    window.BigLinks = links > kBigSymbol;
    window.BigNodes = nodes > kBigSymbol;
}

void ClearWidths(const TNetwork& net, TWindowSettings& window, const TBitmapCatalog& bitmaps) {
    TWidthData& wd = window.wd;
    wd.linktop.fill(0);
    wd.linkbottom.fill(0);
    wd.nodetopf.fill(0);
    wd.nodebottomf.fill(0);
    wd.linkactual = DefaultIntervalValues();
    wd.nodeactual = DefaultIntervalValues();
    for (std::string& s : wd.linkcriterion)
        s.clear();
    for (std::string& s : wd.nodecriterion)
        s.clear();
    wd.desirecriterion.clear();
    wd.linkwidthstatus = TWidthStatus::nonee;
    wd.nodewidthstatus = TWidthStatus::nonee;
    wd.linknotfoundaction = true;
    wd.nodenotfoundaction = true;
    wd.alinklegend = TLegendRecord{};
    wd.anodelegend = TLegendRecord{};
    wd.nodelegend.fill(false);
    wd.linklegend.fill(false);
    wd.nodeentitylegend.fill(false);
    wd.linkentitylegend.fill(false);
    // Runs after the statuses are set to nonee, so the link worst size comes from the entity
    // shapes above 10.
    ComputeWorstSizes(net, window, bitmaps);
}

} // namespace zan
