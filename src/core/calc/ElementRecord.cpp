/*
 * Fills the evaluation record for one node or link at a time. SelectType rewrites the slot kinds
 * only when the entity type differs from the last one. Before that, it resets the value slots and
 * texts the previous type used. LoadValues then copies the element's values, zeroes what it does
 * not carry, rounds integer slots and copies string texts. The context functions load the element
 * and point a TEvalContext at this object's record and texts, so what a context reads changes with
 * the next load.
 */
#include "calc/ElementRecord.h"

#include <algorithm>
#include <cstring>

#include "calc/NumberText.h"
#include "model/Network.h"

namespace zan {

std::int32_t SlotKindOf(char aformat, std::int32_t wcount) {
    switch (aformat) {
    case 'C':
        // The code width is clamped: a count of 0 reads as a one-character code and 12 as eight.
        return std::clamp<std::int32_t>(wcount, 1, 8);
    case 'D':
        return kSlotDateTime;
    case 'X':
        return kSlotDate;
    case 'T':
        return kSlotTime;
    case 'S':
        return kSlotString;
    default:
        return kSlotNumber;
    }
}

void TElementRecord::Reset() {
    record_ = evaluationrecord{};
    for (std::string& s : texts_)
        s.clear();
    // A null type forces the next SelectType to rewrite every kind, even for the same type object
    // as before.
    type_ = nullptr;
    count_ = 0;
    integerSlots_.clear();
    stringSlots_.clear();
}

void TElementRecord::SelectType(const TEntityType& type) {
    // Types are compared by address, so a type object edited in place keeps its old kinds until
    // Reset is called.
    if (&type == type_)
        return;
    // Undo what the previous type left behind: its kinds, values and texts.
    for (int i = 1; i <= count_; ++i) {
        record_.kinds[static_cast<std::size_t>(i)] = kSlotNumber;
        record_.attributes[static_cast<std::size_t>(i)] = 0;
    }
    for (const TStringSlot& s : stringSlots_)
        texts_[s.slot].clear();
    integerSlots_.clear();
    stringSlots_.clear();

    type_ = &type;
    // Slots beyond kMaxAttributes are never written, however many attributes the type declares.
    count_ = std::clamp<int>(type.atcount, 0, kMaxAttributes);
    for (int i = 1; i <= count_; ++i) {
        const TAttrib* a = type.Attribute(i);
        // An attribute the type cannot give reads as a real number.
        const char format = a != nullptr ? a->aformat : 'R';
        record_.kinds[static_cast<std::size_t>(i)] = SlotKindOf(format, a != nullptr ? a->wcount : 0);
        if (format == 'I')
            integerSlots_.push_back(static_cast<std::uint8_t>(i));
        else if (format == 'S')
            stringSlots_.push_back({static_cast<std::uint8_t>(i), a->stringloc});
    }
}

void TElementRecord::LoadValues(const double* values, std::int32_t valueCount, const TStringList& strings) {
    // Only min(valueCount, count_) values are copied. With 3 values for a type of 5 attributes,
    // slots 1..3 get them and slots 4..5 read 0. With no values given, every slot reads 0.
    const int carried = values != nullptr ? std::clamp<int>(valueCount, 0, count_) : 0;
    double* slots = record_.attributes.data() + 1;
    if (carried > 0)
        std::memcpy(slots, values, static_cast<std::size_t>(carried) * sizeof(double));
    std::fill(slots + carried, slots + count_, 0.0);
    for (const std::uint8_t i : integerSlots_)
        record_.attributes[i] = RoundHalfEven(record_.attributes[i]);
    for (const TStringSlot& s : stringSlots_) {
        // A string attribute whose stringloc lies beyond the element's string list reads as empty.
        if (s.stringloc < strings.size())
            texts_[s.slot].assign(strings[s.stringloc].view());
        else
            texts_[s.slot].clear();
    }
}

void TElementRecord::LoadNode(const TNetwork& net, const TNode& node) {
    SelectType(net.NodeDef.TypeOf(node.NType));
    LoadValues(node.NValue.get(), node.ValueCount(), node.AttString);
    record_.attributes[0] = node.Layer;
}

void TElementRecord::LoadLink(const TNetwork& net, const TLinkValues& link) {
    SelectType(net.LinkDef.TypeOf(link.LType));
    LoadValues(link.LValue.get(), link.ValueCount(), link.AttString);
    // Neither SelectType nor LoadValues touches slot 0, so each load must set it; without this a
    // link would read the layer of a node loaded before it.
    record_.attributes[0] = 0;
}

TEvalContext TElementRecord::NodeContext(const TNetwork& net, const TWindowSettings& window,
                                         const TNode& node) {
    LoadNode(net, node);
    TEvalContext ctx;
    ctx.network = &net;
    ctx.window = &window;
    ctx.node = &node;
    ctx.record = &record_;
    ctx.texts = &texts_;
    ctx.label = node.alabel.view();
    return ctx;
}

TEvalContext TElementRecord::LinkContext(const TNetwork& net, const TWindowSettings& window,
                                         const TLinkValues& link) {
    LoadLink(net, link);
    TEvalContext ctx;
    ctx.network = &net;
    ctx.window = &window;
    ctx.link = &link;
    ctx.record = &record_;
    ctx.texts = &texts_;
    ctx.label = link.alabel.view();
    return ctx;
}

} // namespace zan
