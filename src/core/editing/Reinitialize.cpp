/*
 * Resets a node or link to the network's template element (InitialNode or InitialLink) and keeps a
 * record so the reset can be undone. Each action first copies the element's type, label, flags,
 * capped attribute values, font, placement and related fields into a TReinitializeData that also
 * holds a pointer to the element. It pushes that record, then overwrites the element from the
 * template. ReinitializeUndo pops the newest record and writes it back through that pointer,
 * refitting values and strings to the restored type. Every change sets net.Modified.
 */
#include "editing/Reinitialize.h"

#include <algorithm>
#include <utility>

namespace zan {

namespace {

// Values sized to `count`: the first ones from `source` (as many as it has), the rest 0.
template <class Element>
void SetValues(Element& e, TValueArray& values, const double* source, std::size_t sourceCount,
               std::int32_t count) {
    // Shrinking to 0 before growing to `count` throws away the element's previous values, so every
    // position not copied from `source` ends up 0 rather than holding a leftover.
    e.ResizeValues(0);
    e.ResizeValues(count);
    // Copies min(sourceCount, count), with a negative count treated as 0: 5 source values into a
    // count of 3 copies 3, while 2 into a count of 4 copies 2 and leaves positions 3 and 4 at 0.
    if (source != nullptr && values)
        std::copy_n(source, std::min(sourceCount, static_cast<std::size_t>(std::max(count, 0))),
                    values.get());
}

// Copies the first `count` values, or gives an empty vector when there is no storage or count is
// at most 0; callers pass a count no larger than the stored values.
std::vector<double> ValuesOf(const TValueArray& values, std::int32_t count) {
    if (!values || count <= 0)
        return {};
    return std::vector<double>(values.get(), values.get() + count);
}

} // namespace

void NodeReinitializeAction(TNetwork& net, const TReinitializeOptions& options, TReinitializeStack& stack,
                            TNode& n) {
    TReinitializeData old;
    old.NLType = n.NType;
    old.alabel = n.alabel;
    old.HasALabel = n.HasALabel;
    old.Suppress = n.Suppress;
    old.IsFeature = n.IsFeature;
    // Capping at both the stored count and the current type's count keeps the read inside the
    // storage and leaves out values the type does not define.
    old.NLValues = ValuesOf(n.NValue, std::min(n.ValueCount(), net.NodeDef.AttributeCount(n.NType)));
    old.Font = n.Font;
    old.Place = n.Place;
    old.Layer = n.Layer;
    old.selectlabel = n.selectlabel;
    old.PolygonStyle = n.PolygonStyle;
    old.BitmapOverride = n.BitmapOverride;
    old.long_ = n.long_;
    old.lat = n.lat;
    old.elev = n.elev;
    // Undo writes through this pointer, so the node must stay at this address while its record is
    // on the stack.
    old.ChangedNode = &n;
    // The record is pushed before any field changes, so it holds the state from before the reset.
    stack.Push(std::move(old));

    const TNode& t = net.InitialNode;
    n.NType = t.NType;
    n.Font = t.Font;
    n.Suppress = t.Suppress;
    n.Place = t.Place;
    n.selectlabel = t.selectlabel;
    n.PolygonStyle = t.PolygonStyle;
    // With ExemptNames the node keeps its own label and HasALabel.
    if (!options.ExemptNames) {
        n.alabel = t.alabel;
        n.HasALabel = t.HasALabel;
    }
    n.IsFeature = t.IsFeature;
    // The offsets and notes are not saved in `old`, so ReinitializeUndo cannot bring them back.
    n.XOffset = t.XOffset;
    n.YOffset = t.YOffset;
    n.notes = t.notes;
    n.long_ = t.long_;
    n.lat = t.lat;
    n.elev = t.elev;
    n.BitmapOverride = t.BitmapOverride;

    // This is the template's type, because NType was already set from the template above.
    const std::int32_t count = net.NodeDef.AttributeCount(n.NType);
    if (options.ExemptAttributes) {
        // The existing values are kept and only resized to the new type's count.
        n.ResizeValues(count);
    } else {
        SetValues(n, n.NValue, t.NValue.get(), static_cast<std::size_t>(std::max(t.ValueCount(), 0)), count);
        n.AttString = t.AttString;
    }
    // The strings are fitted in both branches, so an exempted node's strings also match the new
    // type.
    FitStrings(n.AttString, net.NodeDef.StringCount(n.NType));
    net.Modified = true;
}

void LinkReinitializeAction(TNetwork& net, const TReinitializeOptions& options, TReinitializeStack& stack,
                            TLinkValues& l) {
    TReinitializeData old;
    old.NLType = l.LType;
    old.alabel = l.alabel;
    old.HasALabel = l.HasALabel;
    old.Suppress = l.Suppress;
    old.IsFeature = l.IsFeature;
    old.NLValues = ValuesOf(l.LValue, std::min(l.ValueCount(), net.LinkDef.AttributeCount(l.LType)));
    old.Font = l.Font;
    old.Place = l.Place;
    old.selectlabel = l.selectlabel;
    old.BitmapOverride = l.BitmapOverride;
    old.ChangedLink = &l;
    stack.Push(std::move(old));

    const TLinkValues& t = net.InitialLink;
    // The count comes from t.LType because l.LType is only set to it further down; the result is
    // the same.
    const std::int32_t count = net.LinkDef.AttributeCount(t.LType);
    if (options.ExemptAttributes) {
        l.ResizeValues(count);
    } else {
        SetValues(l, l.LValue, t.LValue.get(), static_cast<std::size_t>(std::max(t.ValueCount(), 0)), count);
        l.AttString = t.AttString;
    }
    if (!options.ExemptNames) {
        l.alabel = t.alabel;
        l.HasALabel = t.HasALabel;
    }
    l.Suppress = t.Suppress;
    l.IsFeature = t.IsFeature;
    l.Place = t.Place;
    l.Font = t.Font;
    l.selectlabel = t.selectlabel;
    l.XOffset = t.XOffset;
    l.YOffset = t.YOffset;
    l.BitmapOverride = t.BitmapOverride;
    l.notes = t.notes;
    l.LType = t.LType;
    // This follows the LType assignment, so the strings fit the new type.
    FitStrings(l.AttString, net.LinkDef.StringCount(l.LType));
    net.Modified = true;
}

bool ReinitializeUndo(TNetwork& net, TReinitializeStack& stack) {
    TReinitializeData old;
    if (!stack.Pop(old))
        return false;
    // A record with a node pointer is a node reset; otherwise the link pointer is used.
    if (TNode* n = old.ChangedNode) {
        n->NType = old.NLType;
        n->alabel = old.alabel;
        n->HasALabel = old.HasALabel;
        n->Suppress = old.Suppress;
        n->IsFeature = old.IsFeature;
        // The saved values are written back and sized to the restored type's attribute count.
        SetValues(*n, n->NValue, old.NLValues.data(), old.NLValues.size(),
                  net.NodeDef.AttributeCount(n->NType));
        FitStrings(n->AttString, net.NodeDef.StringCount(n->NType));
        n->Font = old.Font;
        n->Place = old.Place;
        n->selectlabel = old.selectlabel;
        n->BitmapOverride = old.BitmapOverride;
        n->Layer = old.Layer;
        n->PolygonStyle = old.PolygonStyle;
        n->long_ = old.long_;
        n->lat = old.lat;
        n->elev = old.elev;
    } else if (TLinkValues* l = old.ChangedLink) {
        l->LType = old.NLType;
        l->alabel = old.alabel;
        l->HasALabel = old.HasALabel;
        l->Suppress = old.Suppress;
        l->IsFeature = old.IsFeature;
        SetValues(*l, l->LValue, old.NLValues.data(), old.NLValues.size(),
                  net.LinkDef.AttributeCount(l->LType));
        FitStrings(l->AttString, net.LinkDef.StringCount(l->LType));
        l->Font = old.Font;
        l->Place = old.Place;
        l->selectlabel = old.selectlabel;
        l->BitmapOverride = old.BitmapOverride;
    }
    net.Modified = true;
    return true;
}

std::int64_t ReinitializeUndefinedNodes(TNetwork& net, const TReinitializeOptions& options,
                                        TReinitializeStack& stack) {
    // Matches are collected before any change, so the hash traversal finishes before an element's
    // type and values are altered; each then gets its own undo record.
    std::vector<TNode*> undefined;
    net.Hash.ForEachPoint([&](TNetworkPoint& p) {
        if (TNode* n = p.AsNode(); n != nullptr && n->IsDrawnN && n->NType == 0)
            undefined.push_back(n);
    });
    for (TNode* n : undefined)
        NodeReinitializeAction(net, options, stack, *n);
    // This is the number of drawn nodes whose type was 0 when the scan ran.
    return static_cast<std::int64_t>(undefined.size());
}

std::int64_t ReinitializeUndefinedLinks(TNetwork& net, const TReinitializeOptions& options,
                                        TReinitializeStack& stack) {
    std::vector<TLinkValues*> undefined;
    net.Hash.ForEachLink([&](TLinkValues& l) {
        if (l.IsDrawnL && l.LType == 0)
            undefined.push_back(&l);
    });
    for (TLinkValues* l : undefined)
        LinkReinitializeAction(net, options, stack, *l);
    return static_cast<std::int64_t>(undefined.size());
}

} // namespace zan
