/*
 * Runs a calculate program over a network in passes. System phase 1 runs once, then each pass runs
 * phases 2 to 4, visiting every drawn, typed node and link that passes the window's range filter
 * between them. Passes repeat while a statement asks for another, and phase 5 runs at the end. For
 * each element, TRunner copies its values and texts into one shared evaluation record, fills
 * parameters P0..P35, runs the relation lines set for its kind and type, and writes the record
 * back. Lines are parsed on first use and cached per kind and type for the rest of the run. Called
 * lines and loops over related elements borrow the same record, while the caller's slots are kept
 * aside; network commands edit the network directly.
 */
#include "calc/CalcRun.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "calc/CalcStatements.h"
#include "calc/DateTime.h"
#include "calc/ElementRecord.h"
#include "calc/NumberText.h"
#include "editing/LinkOperations.h"
#include "editing/NodeOperations.h"
#include "editing/PolygonOperations.h"
#include "schema/AttributeValues.h"
#include "schema/EntityClass.h"
#include "schema/RangeFilter.h"

namespace zan {

namespace {

// Line starts between two calls of ProcessEvents: often enough for the status dialog, rarely
// enough not to cost time on big networks.
constexpr std::uint32_t kEventInterval = 4096;

std::string RunNumber(std::int64_t v) {
    return std::to_string(v);
}

// A whole-number slot value: nearest, halves to even.
double Whole(double v) {
    return RoundHalfEven(v);
}

// The parts of an element that a program reads and writes, for one entity type: slot kinds, the
// slots of integer attributes, where the string attributes keep their texts, and the relation lines
// translated for this kind and type.
struct TTypeProgram {
    // Set once the slot kinds and slot lists are filled; the lines themselves are parsed later,
    // one at a time, as they are first run.
    bool ready = false;
    // Attribute count of the type, clamped to 0..kMaxAttributes; only slots 1..acount are loaded,
    // assigned and stored.
    int acount = 0;
    // Slot kind per attribute, derived from its format and variable count; Load copies these into
    // the record so assignments treat each slot by its kind.
    std::array<std::int32_t, kSlots> kinds{};
    // Slots of 'I' attributes: rounded when loaded and whenever an expression is assigned to them.
    std::vector<std::uint8_t> integerSlots;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> stringSlots; // slot, stringloc
    std::array<std::vector<TStatement>, kProgramLines + 1> lines;
    // Marks lines already parsed, so a blank line's empty statement list is not parsed again on
    // every element.
    std::array<bool, kProgramLines + 1> parsed{};
};

// The element whose values are in the slots.
struct TFrame {
    int kind = kCalcSystem;
    TNode* node = nullptr;
    TLinkValues* link = nullptr;
    int startType = 1; // the type whose lines and slot kinds are in force
    int type = 1;      // the type the element gets when it is stored back
    // Read from the node on Load and clamped to 1..kLayers on Store; links and the system keep it
    // but never store it.
    int layer = 0;
    // Filled by Load; Store, Line and the slot checks all read it, so Load must come first.
    TTypeProgram* program = nullptr;
};

// Where a statement sends execution.
enum class TFlow { next, jump, done };

// Holds the state of one run; every element, called line and loop step shares the one evaluation
// record rec_ and the texts texts_.
class TRunner {
public:
    TRunner(TNetwork& net, TWindowSettings& window, TCalcProgram& program, TCalcRunState& state,
            const TCalcCallbacks& callbacks)
        : net_(net), window_(window), program_(program), state_(state), callbacks_(callbacks),
          filter_(net, window) {}

    bool Run();

private:
    // Any kind other than node or link gives the system schema.
    const TEntityClass& Schema(int kind) const {
        return kind == kCalcNode ? net_.NodeDef : kind == kCalcLink ? net_.LinkDef : net_.SystemDef;
    }
    TTypeProgram& TypeProgram(int kind, int type);
    const std::vector<TStatement>& Line(TFrame& frame, int line);

    void Load(TFrame& frame);
    void Store(TFrame& frame);
    void LoadParameters(const TFrame& frame, int index);
    void ApplyLookup(const parameterrecord& q, double value, int resultParameter);
    void ApplyLookups(int entityClass, int entityType, int attribute, int position, double value, int result);

    bool CalculateEntity(int kind, TNode* node, TLinkValues* link, int index);
    void RunLines(TFrame& frame, int begin, int end);
    // Runs one line once for the current element (a CALL or one step of a loop).
    void RunCalledLine(TFrame& frame, int line);
    TFlow Execute(TFrame& frame, const TStatement& st, int line, int begin, int end, int& target);
    bool EvaluateArgument(const TFrame& frame, const TStatement& st, double& value);
    bool AssignSlot(TFrame& frame, const TStatement& st);
    void Loop(TFrame& root, TCommand command, int line);
    void NetworkCommand(TFrame& frame, TCommand command, double argument);
    void Error(int line, const TStatement& st, const char* why);
    void Tick();

    // Node and link pointers are passed only when they match the frame's kind, so a system frame
    // never exposes an element.
    TEvalContext Context(const TFrame& frame) const {
        TEvalContext ctx;
        ctx.network = &net_;
        ctx.window = &window_;
        ctx.node = frame.kind == kCalcNode ? frame.node : nullptr;
        ctx.link = frame.kind == kCalcLink ? frame.link : nullptr;
        ctx.record = &rec_;
        ctx.texts = &texts_;
        if (frame.kind == kCalcNode && frame.node != nullptr)
            ctx.label = frame.node->alabel.view();
        else if (frame.kind == kCalcLink && frame.link != nullptr)
            ctx.label = frame.link->alabel.view();
        return ctx;
    }

    TNetwork& net_;
    TWindowSettings& window_;
    TCalcProgram& program_;
    TCalcRunState& state_;
    const TCalcCallbacks& callbacks_;
    TRangeFilter filter_;
    // Type programs per kind and per type 0..10, made on first use and kept for the whole run.
    std::array<std::array<std::unique_ptr<TTypeProgram>, kProgramLines + 1>, 3> types_;
    // The single evaluation record: attribute slots with their kinds, parameters P0..P35 and
    // variables V0..V35.
    evaluationrecord rec_;
    stringsetarray texts_;
    std::vector<TFrame> loopSteps_;
    // The calling element's slots 0..acount, kept here while a loop's elements use the record.
    std::array<double, kSlots> rootSlots_{};
    std::vector<std::string> rootTexts_;
    // Starting at kMaxAttributes makes the first Load zero every slot above the first element's
    // attributes.
    int loadedSlots_ = kMaxAttributes; // slots that may hold another element's values
    // The type program whose slot kinds are now in rec_.kinds; Load and Loop copy kinds only when
    // it changes.
    const TTypeProgram* kindsOf_ = nullptr;
    // False after a condition evaluated to 0; until ELSE, ALSO or the next line, only conditions
    // and invalid-statement checks run.
    bool active_ = true;
    // Set by END, STOP or a GOTO just past the last line; it ends the current element, including a
    // line that called a loop.
    bool done_ = false;
    // Set by any error in the current element; the run counts one error per element, however many
    // statements fail.
    bool error_ = false;
    // Set when a slot, the type or the layer is written, so the network is marked modified after
    // Store.
    bool assigned_ = false;
    // True inside a called line or loop step, where jumps, calls and loops are ignored; this is
    // why loops never nest.
    bool calling_ = false;
    // Whether any lookup table, link-end connection or polygon-owner connection is active; Run
    // works these out once so LoadParameters can skip the searches.
    bool lookups_ = false, linkEnds_ = false, owners_ = false;
    std::uint32_t ticks_ = 0;
};

// ---- types and lines ----

TTypeProgram& TRunner::TypeProgram(int kind, int type) {
    // Types outside 0..10 share the cache entry of the nearest end.
    type = std::clamp(type, 0, kProgramLines);
    std::unique_ptr<TTypeProgram>& slot =
        types_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(type)];
    if (!slot)
        slot = std::make_unique<TTypeProgram>();
    TTypeProgram& p = *slot;
    if (p.ready)
        return p;
    p.ready = true;
    // Every system phase reads the attribute definitions of system type 1.
    const TEntityType& t = Schema(kind).TypeOf(kind == kCalcSystem ? 1 : type);
    p.acount = std::clamp(t.atcount, 0, kMaxAttributes);
    for (int i = 1; i <= p.acount; ++i) {
        const TAttrib* a = t.Attribute(i);
        // A missing attribute is treated as a real with no variables, and it gets no integer or
        // string list entry.
        const char format = a != nullptr ? a->aformat : 'R';
        p.kinds[static_cast<std::size_t>(i)] = SlotKindOf(format, a != nullptr ? a->wcount : 0);
        if (format == 'I')
            p.integerSlots.push_back(static_cast<std::uint8_t>(i));
        if (format == 'S' && a != nullptr)
            p.stringSlots.emplace_back(static_cast<std::uint8_t>(i), a->stringloc);
    }
    return p;
}

const std::vector<TStatement>& TRunner::Line(TFrame& frame, int line) {
    TTypeProgram& p = *frame.program;
    const auto at = static_cast<std::size_t>(line);
    // Each line is parsed once per kind and type, because names in it resolve against that type's
    // attributes.
    if (!p.parsed[at]) {
        p.parsed[at] = true;
        const int context = frame.kind == kCalcNode   ? kContextNode
                            : frame.kind == kCalcLink ? kContextLink
                                                      : kContextSystem;
        const std::string& text = program_.functions[at];
        bool blank = true;
        // A line of only blanks and tabs, or an empty one, keeps an empty statement list and is
        // never given to the parser.
        for (char c : text)
            blank = blank && (c == ' ' || c == '\t');
        if (!blank)
            p.lines[at] = ParseLine(text, &net_, frame.kind == kCalcSystem ? 1 : frame.startType, context);
    }
    return p.lines[at];
}

// ---- loading and storing an element ----

void TRunner::Load(TFrame& frame) {
    // Chooses the slot kinds and lines by the starting type, even if an earlier statement of the
    // same element changed its type.
    frame.program = &TypeProgram(frame.kind, frame.startType);
    const TTypeProgram& p = *frame.program;
    if (kindsOf_ != &p) {
        // Only the slots either type uses: the rest are numbers in every type.
        const int reach = std::max(p.acount, kindsOf_ != nullptr ? kindsOf_->acount : kMaxAttributes);
        // Example: after a type with 12 attributes, loading one with 8 copies kinds 0..12, so
        // slots 9..12 lose the old type's kinds.
        std::copy_n(p.kinds.begin(), reach + 1, rec_.kinds.begin());
        kindsOf_ = &p;
    }
    const double* values = nullptr;
    std::int32_t valueCount = 0;
    const TStringList* strings = nullptr;
    if (frame.kind == kCalcNode) {
        values = frame.node->NValue.get();
        valueCount = frame.node->ValueCount();
        strings = &frame.node->AttString;
        frame.layer = frame.node->Layer;
        // Slot 0 holds the node's layer; for links and the system it is 0.
        rec_.attributes[0] = frame.node->Layer;
    } else if (frame.kind == kCalcLink) {
        values = frame.link->LValue.get();
        valueCount = frame.link->ValueCount();
        strings = &frame.link->AttString;
        rec_.attributes[0] = 0;
    } else {
        values = net_.SystemValues.data();
        valueCount = kSystemAttributes;
        strings = &net_.SystemStrings;
        rec_.attributes[0] = 0;
    }
    const int count = p.acount;
    // Attributes past the element's stored value count read as 0.
    for (int i = 1; i <= count; ++i)
        rec_.attributes[static_cast<std::size_t>(i)] =
            (values != nullptr && i <= valueCount) ? values[i - 1] : 0.0;
    // Clears slots that the previous element filled but this type does not use, so their old
    // values cannot leak into expressions.
    for (int i = count + 1; i <= loadedSlots_; ++i)
        rec_.attributes[static_cast<std::size_t>(i)] = 0;
    loadedSlots_ = count;
    for (std::uint8_t slot : p.integerSlots)
        rec_.attributes[slot] = Whole(rec_.attributes[slot]);
    // A string place beyond the element's string list gives an empty text.
    for (const auto& [slot, loc] : p.stringSlots)
        texts_[slot] = loc < strings->size() ? std::string((*strings)[loc].view()) : std::string();
}

void TRunner::Store(TFrame& frame) {
    const TTypeProgram& p = *frame.program;
    if (frame.kind == kCalcSystem) {
        net_.History.TouchSchemas();
        // System values beyond kSystemAttributes are not written back.
        for (int i = 1; i <= std::min(p.acount, kSystemAttributes); ++i)
            net_.SystemValues[static_cast<std::size_t>(i - 1)] = rec_.attributes[static_cast<std::size_t>(i)];
        for (const auto& [slot, loc] : p.stringSlots) {
            if (loc < net_.SystemStrings.size())
                net_.SystemStrings[loc] = texts_[slot];
        }
        return;
    }
    const TEntityClass& schema = Schema(frame.kind);
    const int newType = frame.type;
    const int newCount = std::clamp(schema.AttributeCount(newType), 0, kMaxAttributes);
    TStringList* strings = nullptr;
    double* values = nullptr;
    if (frame.kind == kCalcNode) {
        TNode& n = *frame.node;
        net_.History.TouchOnly(n);
        // A type set by a statement takes effect here: the string list is fitted to the new type's
        // string count before texts are stored.
        if (n.NType != newType) {
            n.NType = static_cast<std::uint8_t>(newType);
            FitStrings(n.AttString, schema.StringCount(newType));
        }
        if (n.ValueCount() != newCount)
            n.ResizeValues(newCount);
        // A layer set outside 1..kLayers is clamped, not rejected.
        n.Layer = static_cast<std::uint8_t>(std::clamp(frame.layer, 1, kLayers));
        values = n.NValue.get();
        strings = &n.AttString;
    } else {
        TLinkValues& l = *frame.link;
        net_.History.TouchOnly(l);
        if (l.LType != newType) {
            l.LType = static_cast<std::uint8_t>(newType);
            FitStrings(l.AttString, schema.StringCount(newType));
        }
        if (l.ValueCount() != newCount)
            l.ResizeValues(newCount);
        values = l.LValue.get();
        strings = &l.AttString;
    }
    // Slots of the type the element started with; positions a new type adds are 0.
    const int copied = std::min(p.acount, newCount);
    for (int i = 1; i <= copied && values != nullptr; ++i)
        values[i - 1] = rec_.attributes[static_cast<std::size_t>(i)];
    for (int i = copied + 1; i <= newCount && values != nullptr; ++i)
        values[i - 1] = 0;
    // The texts go to the string places of the type the element now has.
    const TTypeProgram& now = newType == frame.startType ? p : TypeProgram(frame.kind, newType);
    for (const auto& [slot, loc] : now.stringSlots) {
        if (loc < strings->size())
            (*strings)[loc] = texts_[slot];
    }
}

// ---- parameters ----

void TRunner::ApplyLookup(const parameterrecord& q, double value, int result) {
    // A table without a result parameter or attribute, or a result outside P1..P35, changes
    // nothing.
    if (q.px < 1 || q.attribute < 1 || result < 1 || result > kProgramParameters)
        return;
    // Entity classes outside 0..2 are clamped; the system class uses type 1's attributes.
    const TEntityClass& schema = Schema(std::clamp(q.entityclass, 0, 2));
    const TAttrib* a = schema.TypeOf(q.entityclass == kCalcSystem ? 1 : q.entity).Attribute(q.attribute);
    // Only a category attribute's variables have code lists.
    if (a == nullptr || a->aformat != 'C' || !a->WorkSheet || q.position < 1 ||
        q.position > std::min(a->wcount, 8))
        return;
    // The ranking of codes is the order of characters in the variable's subset, of which only the
    // first 30 count.
    const std::string_view order =
        std::string_view(a->WorkSheet->WorkDef[static_cast<std::size_t>(q.position)].subset).substr(0, 30);
    const std::string code = CodeToText(value);
    // A code shorter than the position leaves the parameter unchanged, and the table default is
    // not applied either.
    if (static_cast<std::size_t>(q.position) > code.size())
        return;
    const char c = code[static_cast<std::size_t>(q.position - 1)];
    // Gives a character's 1-based rank in the order, or 0 when it is not listed.
    auto orderOf = [&](char x) {
        const std::size_t at = order.find(x);
        return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
    };
    const int oc = orderOf(c);
    // Rows are tried in order 1..10 and the first match wins. Example: order "ABCDE", code
    // character 'C' (rank 3), row bounds 'B'..'D' (ranks 2 and 4) match, so the parameter takes
    // that row's value.
    for (int r = 1; r <= kLookupRows; ++r) {
        const char b = q.bcode[static_cast<std::size_t>(r)];
        const char t = q.tcode[static_cast<std::size_t>(r)];
        // An unlisted code character has rank 0, so it can only match rows whose lower bound is
        // '?'. A bound that is not in the order never matches unless it is '?'.
        const bool low = b == '?' || (orderOf(b) > 0 && orderOf(b) <= oc);
        const bool high = t == '?' || (orderOf(t) > 0 && orderOf(t) >= oc);
        if (low && high) {
            rec_.parameters[static_cast<std::size_t>(result)] = q.value[static_cast<std::size_t>(r)];
            return;
        }
    }
    // Without a matching row and without defaultt 1, the parameter keeps what earlier sources put
    // there.
    if (q.defaultt == 1)
        rec_.parameters[static_cast<std::size_t>(result)] = q.value[0];
}

void TRunner::ApplyLookups(int entityClass, int entityType, int attribute, int position, double value,
                           int result) {
    // Every table for this class, type, attribute and position is applied in turn, so a later
    // match overwrites an earlier one.
    for (int r = 1; r <= kLookupTables; ++r) {
        const parameterrecord& q = program_.parameter[static_cast<std::size_t>(r)];
        if (q.entity == entityType && q.entityclass == entityClass && q.attribute == attribute &&
            q.position == position)
            ApplyLookup(q, value, result);
    }
}

double NodeValue(const TNode& n, int attribute) {
    // Attributes outside the node's stored values read as 0.
    return attribute >= 1 && attribute <= n.ValueCount() ? n.NValue.get()[attribute - 1] : 0.0;
}

// Fills P1..P35 from four sources in order: default string, the element's own lookup tables,
// link-end connections, and polygon-owner connections. A later source overwrites an earlier one
// for the same parameter.
void TRunner::LoadParameters(const TFrame& frame, int index) {
    const int kind = frame.kind;
    // P0 is the entity type for nodes and links, and the phase for the system.
    rec_.parameters[0] = index;
    std::fill(rec_.parameters.begin() + 1, rec_.parameters.begin() + kProgramParameters + 1, 0.0);
    const TNode* owner = nullptr;
    // Only the node's first polygon owner feeds parameters and owner connections.
    if (kind == kCalcNode && !frame.node->YourPolygonList.IsEmpty())
        owner = frame.node->YourPolygonList[0];
    const std::string& defaults =
        program_.defaults[static_cast<std::size_t>(kind)]
                         [static_cast<std::size_t>(std::clamp(index, 0, kProgramLines))];
    if (!defaults.empty()) {
        const TEvalContext ctx = Context(frame);
        // Character i of the default string fills parameter Pi; characters past the 35th are
        // ignored, and parameters without a character stay 0.
        const int n = std::min<int>(static_cast<int>(defaults.size()), kProgramParameters);
        for (int i = 1; i <= n; ++i) {
            const char c = defaults[static_cast<std::size_t>(i - 1)];
            double v = 0;
            // Example: '3' takes system attribute 3, 'A' or 'a' takes 10, 'b' takes 11 and 'z'
            // takes 35.
            int system = 0;
            if (c >= '1' && c <= '9')
                system = c - '0';
            else if (c == 'A' || c == 'a')
                system = 10;
            else if (c >= 'b' && c <= 'z')
                system = c - 'b' + 11;
            if (system > 0) {
                const char format = net_.SystemDef.TypeOf(1).Format(system);
                const double s = system <= kSystemAttributes
                                     ? net_.SystemValues[static_cast<std::size_t>(system - 1)]
                                     : 0.0;
                // Only real and integer system attributes give a value; integers are rounded, and
                // any other format gives 0.
                v = format == 'R' ? s : format == 'I' ? Whole(s) : 0.0;
            } else if (c == 'E') {
                // 'E' gives the element kind: 0 for node, 1 for link, 2 for system.
                v = kind;
            } else if (kind == kCalcNode) {
                // Letters not listed for the element's kind give 0.
                switch (c) {
                case 'N':
                    v = owner != nullptr ? owner->snumb : 0;
                    break;
                case 'P':
                    v = owner != nullptr ? owner->NType : 0;
                    break;
                case 'F':
                case 'X':
                case 'Y':
                case 'L':
                case 'M':
                case 'S':
                case '@':
                case '$':
                case '^':
                case '_':
                case '|':
                case '-':
                case ';':
                case '~':
                case 'R':
                    v = NodeProperty(ctx, c);
                    break;
                default:
                    break;
                }
            } else if (kind == kCalcLink) {
                switch (c) {
                case 'G':
                case 'H':
                case 'I':
                case 'J':
                case 'X':
                case 'Y':
                case 'L':
                case 'S':
                case '@':
                case 'P':
                case 'Q':
                    v = LinkProperty(ctx, c);
                    break;
                default:
                    break;
                }
            }
            rec_.parameters[static_cast<std::size_t>(i)] = v;
        }
    }
    const int acount = frame.program->acount;
    if (lookups_) {
        // Tables apply to an element when their entity matches its type (type 1 for the system)
        // and their attribute exists in that type.
        const int entity = kind == kCalcSystem ? 1 : index;
        for (int r = 1; r <= kLookupTables; ++r) {
            const parameterrecord& q = program_.parameter[static_cast<std::size_t>(r)];
            if (q.entity == entity && q.entityclass == kind && q.attribute >= 1 && q.attribute <= acount)
                ApplyLookup(q, rec_.attributes[static_cast<std::size_t>(q.attribute)], q.px);
        }
    }
    // A connection whose attribute lies beyond the related node's attributes is skipped.
    auto connect = [&](const TNode& from, const connectionrecord& c, int e) {
        const int px = c.px[static_cast<std::size_t>(e)];
        const int attribute = c.attribute[static_cast<std::size_t>(e)];
        const int lookup = c.lookup[static_cast<std::size_t>(e)];
        if (px < 1 || px > kProgramParameters || attribute < 1 ||
            attribute > net_.NodeDef.AttributeCount(from.NType))
            return;
        // Lookup 0 copies the related node's raw value; otherwise lookup is the code position
        // searched in the tables of that node's type.
        if (lookup == 0)
            rec_.parameters[static_cast<std::size_t>(px)] = NodeValue(from, attribute);
        else
            ApplyLookups(kCalcNode, from.NType, attribute, lookup, NodeValue(from, attribute), px);
    };
    // For each connection whose link type matches, each end whose type is anode fills the end's
    // own parameter: index 0 for A, 1 for B.
    if (linkEnds_ && kind == kCalcLink) {
        for (int k = 1; k <= kConnections; ++k) {
            const connectionrecord& c = program_.connection[static_cast<std::size_t>(k)];
            if (c.alink != index || c.anode <= 0)
                continue;
            const TNode* ends[2] = {frame.link->AEnd, frame.link->BEnd};
            for (int e = 0; e < 2; ++e) {
                if (ends[e] != nullptr && ends[e]->NType == c.anode)
                    connect(*ends[e], c, e);
            }
        }
    }
    // Owner connections use the A entries only and need the node's type and its first owner's type
    // to match.
    if (owners_ && kind == kCalcNode && owner != nullptr) {
        for (int k = 1; k <= kConnections; ++k) {
            const connectionrecord& c = program_.polygonconnection[static_cast<std::size_t>(k)];
            if (c.alink == index && c.anode > 0 && c.anode == owner->NType)
                connect(*owner, c, 0);
        }
    }
}

// ---- statements ----

void TRunner::Tick() {
    // Calls ProcessEvents on every 4096th tick; ticks come from line starts and element loads.
    if (++ticks_ % kEventInterval == 0 && callbacks_.ProcessEvents)
        callbacks_.ProcessEvents();
}

void TRunner::Error(int line, const TStatement& st, const char* why) {
    error_ = true;
    // Once kCalcErrorsKept entries are listed, further errors are only counted through error_.
    if (state_.ErrorList.size() < kCalcErrorsKept)
        state_.ErrorList.push_back(TCalcRunState::TError{line, why, st.text});
}

bool TRunner::EvaluateArgument(const TFrame& frame, const TStatement& st, double& value) {
    int errorPos = 0;
    value = st.expression.Evaluate(Context(frame), errorPos);
    // A positive error position means the expression failed; callers then report an error and
    // leave their target unchanged.
    return errorPos <= 0;
}

// The text between the first pair of single quotes, at most `limit` characters; nothing without a pair.
bool QuotedText(std::string_view text, std::size_t limit, std::string& out) {
    // Example: "X = 'ABC' rest" gives "ABC"; with limit 2 it gives "AB", and text with one quote
    // gives nothing.
    const std::size_t open = text.find('\'');
    if (open == std::string_view::npos)
        return false;
    const std::size_t close = text.find('\'', open + 1);
    if (close == std::string_view::npos)
        return false;
    out = std::string(text.substr(open + 1, std::min(close - open - 1, limit)));
    return true;
}

// Category codes, dates and times, and strings take the statement's raw right-hand text; every
// other slot takes the expression's value.
bool TRunner::AssignSlot(TFrame& frame, const TStatement& st) {
    const auto slot = static_cast<std::size_t>(st.target);
    const std::int32_t kind = rec_.kinds[slot];
    double& value = rec_.attributes[slot];
    if (kind >= kSlotCodeMin && kind <= kSlotCodeMax) {
        std::string typed;
        // Overlays the quoted code on the current one, keeping it where the text has '?'. Example:
        // current "ABCD", typed "X?Z" gives "XBZD" padded to 8.
        if (QuotedText(st.rightText, 8, typed)) {
            std::string code = CodeToText(value);
            code.resize(8, ' ');
            for (std::size_t i = 0; i < typed.size() && i < 8; ++i) {
                if (typed[i] != '?')
                    code[i] = typed[i];
            }
            value = TextToCode(code);
        }
    } else if (kind == kSlotDateTime || kind == kSlotDate || kind == kSlotTime) {
        // Braces are blanked before parsing, and the slot's current value is passed to
        // ParseDateText along with the text; the kind code is 0 for date-time, 2 for date and 1
        // for time.
        std::string text = st.rightText.substr(0, 30);
        std::replace(text.begin(), text.end(), '{', ' ');
        std::replace(text.begin(), text.end(), '}', ' ');
        const int parseKind = kind == kSlotDateTime ? 0 : kind == kSlotDate ? 2 : 1;
        value = DateToDouble(ParseDateText(text, parseKind, DoubleToDate(value)));
    } else if (kind == kSlotString) {
        std::string text;
        // Without a pair of quotes the text becomes empty; the slot's number is always 0.
        if (!QuotedText(st.rightText, 100, text))
            text.clear();
        texts_[slot] = std::move(text);
        value = 0;
    } else {
        double v = 0;
        if (!EvaluateArgument(frame, st, v))
            return false;
        const bool integer = std::find(frame.program->integerSlots.begin(), frame.program->integerSlots.end(),
                                       static_cast<std::uint8_t>(slot)) != frame.program->integerSlots.end();
        value = integer ? Whole(v) : v;
    }
    // Reached for every slot kind, even when an unquoted code left the value as it was.
    assigned_ = true;
    return true;
}

TFlow TRunner::Execute(TFrame& frame, const TStatement& st, int line, int begin, int end, int& target) {
    // Conditions run even while inactive, so a later condition can turn statements back on.
    switch (st.kind) {
    case TStatementKind::empty:
        return TFlow::next;
    case TStatementKind::invalid:
        // An unrecognised statement is reported only where it would have run.
        if (active_)
            Error(line, st, "Statement not recognised");
        return TFlow::next;
    case TStatementKind::condition: {
        double v = 0;
        if (!EvaluateArgument(frame, st, v)) {
            Error(line, st, "Error in expression");
            return TFlow::next;
        }
        // V0 keeps the condition's value itself, which ELSE then tests against 0.
        rec_.variables[0] = v;
        active_ = v != 0;
        return TFlow::next;
    }
    default:
        break;
    }
    if (!active_)
        return TFlow::next;
    switch (st.kind) {
    case TStatementKind::slot: {
        // Targets are checked against the starting type's attribute count, so a slot that exists
        // only in a type set earlier cannot be written.
        if (st.target > frame.program->acount) {
            Error(line, st, "No such attribute");
            return TFlow::next;
        }
        if (!AssignSlot(frame, st))
            Error(line, st, "Error in expression");
        return TFlow::next;
    }
    case TStatementKind::variable: {
        double v = 0;
        if (!EvaluateArgument(frame, st, v)) {
            Error(line, st, "Error in expression");
            return TFlow::next;
        }
        // A variable target outside V1..V35 is evaluated but silently dropped.
        if (st.target >= 1 && st.target <= kProgramVariables)
            rec_.variables[static_cast<std::size_t>(st.target)] = v;
        return TFlow::next;
    }
    case TStatementKind::entityType: {
        double v = 0;
        if (!EvaluateArgument(frame, st, v)) {
            Error(line, st, "Error in expression");
            return TFlow::next;
        }
        // The expression is evaluated even for the system, which has no type to change.
        if (frame.kind == kCalcSystem)
            return TFlow::next;
        const double t = Whole(v);
        // Only a named type in 1..kLastEntityType is taken; other values leave the type as it was,
        // without an error.
        if (t >= 1 && t <= kLastEntityType && !Schema(frame.kind).TypeOf(static_cast<int>(t)).ename.empty()) {
            frame.type = static_cast<int>(t);
            assigned_ = true;
        }
        return TFlow::next;
    }
    case TStatementKind::layer: {
        double v = 0;
        if (!EvaluateArgument(frame, st, v)) {
            Error(line, st, "Error in expression");
            return TFlow::next;
        }
        const double l = Whole(v);
        // Layers apply to nodes only; values outside 1..kLayers are ignored without an error.
        if (frame.kind == kCalcNode && l >= 1 && l <= kLayers) {
            frame.layer = static_cast<int>(l);
            assigned_ = true;
        }
        return TFlow::next;
    }
    default:
        break;
    }

    // Commands.
    double argument = 0;
    const TCommand command = st.command;
    switch (command) {
    case TCommand::STOP:
        // Sets Abort, which ends this element and every later one and phase.
        state_.Abort = true;
        return TFlow::done;
    case TCommand::END:
        return TFlow::done;
    case TCommand::REDO:
        // Asks Run for another pass once phase 4 is done.
        state_.Repeat = true;
        return TFlow::next;
    case TCommand::BEEP:
        if (callbacks_.Beep)
            callbacks_.Beep();
        return TFlow::next;
    case TCommand::DRAW:
        // The views show the values stored so far; the current element's follow when it is done.
        if (callbacks_.Draw)
            callbacks_.Draw();
        if (callbacks_.ProcessEvents)
            callbacks_.ProcessEvents();
        return TFlow::next;
    case TCommand::SKIP:
    case TCommand::GOTO: {
        // Inside a called line or loop step, jumps are silently ignored.
        if (calling_)
            return TFlow::next;
        if (!EvaluateArgument(frame, st, argument)) {
            Error(line, st, "Error in expression");
            return TFlow::next;
        }
        const double n = Whole(argument);
        if (command == TCommand::SKIP) {
            const double to = line + n + 1;
            if ((st.lastInLine && n < 1) || to > end || to < begin) {
                Error(line, st, "Line out of range");
                return TFlow::next;
            }
            target = static_cast<int>(to);
            return TFlow::jump;
        }
        // GOTO may go back, so lines can repeat; a target must lie within this element's
        // begin..end.
        if (n >= begin && n <= end) {
            target = static_cast<int>(n);
            return TFlow::jump;
        }
        // As a line's last statement, GOTO to one past the last line ends the element instead of
        // failing.
        if (st.lastInLine && n == end + 1)
            return TFlow::done;
        Error(line, st, "Line out of range");
        return TFlow::next;
    }
    case TCommand::CALL:
    case TCommand::DOLS:
    case TCommand::DONS:
    case TCommand::DOVS:
    case TCommand::DOOS: {
        // Calls and loops inside a called line or loop step are ignored.
        if (calling_)
            return TFlow::next;
        const bool ok = EvaluateArgument(frame, st, argument);
        const double n = Whole(argument);
        if (!ok || n < 1 || n > kProgramLines) {
            Error(line, st, "Call to a line out of range");
            return TFlow::next;
        }
        // The called line starts with its own V0 and active state; the caller's are restored so
        // the rest of its line behaves as before.
        const bool savedActive = active_;
        const double savedV0 = rec_.variables[0];
        if (command == TCommand::CALL)
            RunCalledLine(frame, static_cast<int>(n));
        else
            Loop(frame, command, static_cast<int>(n));
        active_ = savedActive;
        rec_.variables[0] = savedV0;
        // An END or STOP inside the called line or loop also ends the calling element.
        return done_ ? TFlow::done : TFlow::next;
    }
    case TCommand::MRGE:
    case TCommand::SMRG:
        if (!EvaluateArgument(frame, st, argument)) {
            Error(line, st, "Error in expression");
            return TFlow::next;
        }
        NetworkCommand(frame, command, argument);
        return TFlow::next;
    default:
        // Other commands take no argument.
        NetworkCommand(frame, command, 0);
        return TFlow::next;
    }
}

// The line is run whole, with no jumps, and a nested CALL or loop does nothing.
void TRunner::RunCalledLine(TFrame& frame, int line) {
    const bool wasCalling = calling_;
    calling_ = true;
    active_ = true;
    rec_.variables[0] = 1;
    const std::vector<TStatement>& statements = Line(frame, line);
    Tick();
    int ignored = 0;
    for (const TStatement& st : statements) {
        if (done_ || state_.Abort)
            break;
        if (st.before == TSeparator::elseWord) {
            // ELSE flips V0 between 0 and 1. Example: after a condition of 5, ELSE sets V0 to 0
            // and skips; after 0, it sets V0 to 1 and runs. ALSO runs with V0 0, so a following
            // ELSE turns on.
            rec_.variables[0] = rec_.variables[0] == 0 ? 1 : 0;
            active_ = rec_.variables[0] != 0;
        } else if (st.before == TSeparator::alsoWord) {
            rec_.variables[0] = 0;
            active_ = true;
        }
        // Jumps are ignored inside a called line; END and STOP end the element.
        if (Execute(frame, st, line, 1, kProgramLines, ignored) == TFlow::done)
            done_ = true;
    }
    calling_ = wasCalling;
}

void TRunner::Loop(TFrame& root, TCommand command, int line) {
    // The elements to visit, taken before the line can change the lists they come from. (Loops do
    // not nest, so one list serves every loop.)
    std::vector<TFrame>& steps = loopSteps_;
    steps.clear();
    // Each loop needs a root of a particular kind: a node for DOLS, DOVS and DOOS, and a link for
    // DONS; any other pairing finds no steps.
    if (command == TCommand::DOLS && root.kind == kCalcNode) {
        for (const TLink* half : root.node->LinkList) {
            if (half->LinkData->IsDrawnL)
                steps.push_back(
                    TFrame{kCalcLink, nullptr, half->LinkData, half->LinkData->LType, half->LinkData->LType});
        }
    } else if (command == TCommand::DONS && root.kind == kCalcLink) {
        for (TNode* end : {root.link->AEnd, root.link->BEnd}) {
            if (end != nullptr)
                steps.push_back(TFrame{kCalcNode, end, nullptr, end->NType, end->NType});
        }
    } else if (command == TCommand::DOVS && root.kind == kCalcNode) {
        // Shape point vertices carry no values of their own: only node vertices are visited.
        for (TNetworkPoint* v : root.node->MyPolygonList) {
            if (TNode* n = v->AsNode())
                steps.push_back(TFrame{kCalcNode, n, nullptr, n->NType, n->NType});
        }
    } else if (command == TCommand::DOOS && root.kind == kCalcNode) {
        for (TNode* owner : root.node->YourPolygonList)
            steps.push_back(TFrame{kCalcNode, owner, nullptr, owner->NType, owner->NType});
    }
    // With no steps the root's slots are left untouched.
    if (steps.empty())
        return;
    // The root's slots and texts are kept aside while the loop's elements use them.
    const int rootCount = root.program->acount;
    std::copy_n(rec_.attributes.begin(), rootCount + 1, rootSlots_.begin());
    rootTexts_.clear();
    for (const auto& [slot, loc] : root.program->stringSlots)
        rootTexts_.push_back(std::move(texts_[slot]));
    for (TFrame& step : steps) {
        if (done_ || state_.Abort)
            break;
        // An element removed or hidden by an earlier step is skipped.
        if (step.kind == kCalcLink ? !step.link->IsDrawnL : !step.node->IsDrawnN)
            continue;
        // Each step's own assignments decide whether the network is marked modified; the caller's
        // flag is then merged back in.
        const bool before = assigned_;
        assigned_ = false;
        // Loop steps load their own slots and texts but not parameters, so they see the root's
        // P0..P35 and the shared variables.
        Load(step);
        RunCalledLine(step, line);
        Store(step);
        if (assigned_)
            net_.Modified = true;
        assigned_ = assigned_ || before;
    }
    std::copy_n(rootSlots_.begin(), rootCount + 1, rec_.attributes.begin());
    // Zeroes the slots the last step filled above the root's attributes before the root continues.
    for (int i = rootCount + 1; i <= loadedSlots_; ++i)
        rec_.attributes[static_cast<std::size_t>(i)] = 0;
    loadedSlots_ = rootCount;
    const int reach = std::max(rootCount, kindsOf_ != nullptr ? kindsOf_->acount : kMaxAttributes);
    // Restores kinds for every slot a step may have changed, up to the larger of the two attribute
    // counts.
    std::copy_n(root.program->kinds.begin(), reach + 1, rec_.kinds.begin());
    kindsOf_ = root.program;
    std::size_t i = 0;
    for (const auto& [slot, loc] : root.program->stringSlots)
        texts_[slot] = std::move(rootTexts_[i++]);
}

void TRunner::NetworkCommand(TFrame& frame, TCommand command, double argument) {
    TEditResult result;
    bool edited = false;
    TNode* node = frame.kind == kCalcNode ? frame.node : nullptr;
    TLinkValues* link = frame.kind == kCalcLink ? frame.link : nullptr;
    switch (command) {
    case TCommand::MRGE:
    case TCommand::SMRG: {
        // Merges need a drawn node and a distance of at least 0; a NaN distance fails this test
        // too.
        if (node == nullptr || !node->IsDrawnN || !(argument >= 0))
            break;
        // Caps the search square's half-width at 2,000,000; candidates still have to lie within
        // the exact distance.
        const std::int64_t d = static_cast<std::int64_t>(std::min(argument, 2.0e6));
        const std::int64_t x = node->x_cent;
        const std::int64_t y = node->y_cent;
        std::vector<THashEntry*> cells;
        // Hash cells cover the square around the node; within() then keeps only points in the
        // circle of radius argument.
        net_.Hash.CellsNear(x - d, y - d, x + d, y + d, cells);
        auto within = [&](const TNetworkPoint& p) {
            const std::int64_t dx = p.x_cent - x;
            const std::int64_t dy = p.y_cent - y;
            return static_cast<double>(dx * dx + dy * dy) <= argument * argument;
        };
        if (command == TCommand::MRGE) {
            // Near nodes are collected before merging, since merges change the cell lists being
            // scanned.
            std::vector<TNode*> near;
            for (THashEntry* cell : cells) {
                for (TNetworkPoint* p : cell->NodeList) {
                    TNode* m = p->AsNode();
                    if (m != nullptr && m != node && m->IsDrawnN && within(*m))
                        near.push_back(m);
                }
            }
            for (TNode* m : near) {
                // Rechecked because an earlier merge can remove either node.
                if (m->IsDrawnN && node->IsDrawnN)
                    edited = NodeMerge(net_, window_, *m, node, nullptr, result) || edited;
            }
            break;
        }
        // SMRG: a node standing on its own hands its places in polygons to a shape point.
        bool linked = false;
        for (const TLink* half : node->LinkList)
            linked = linked || half->LinkData->IsDrawnL;
        if (linked || !node->MyPolygonList.IsEmpty())
            break;
        TShapePoint* found = nullptr;
        for (THashEntry* cell : cells) {
            for (TNetworkPoint* p : cell->NodeList) {
                TShapePoint* sp = p->AsShapePoint();
                if (sp != nullptr && sp->IsDrawnN && within(*sp)) {
                    found = sp;
                    break;
                }
            }
            if (found != nullptr)
                break;
        }
        if (found != nullptr)
            edited = NodeMerge(net_, window_, *node, nullptr, found, result);
        break;
    }
    case TCommand::PDEL:
        // Applies only to a node that has its own polygon list; the node and the list's first
        // entry are passed on.
        if (node != nullptr && !node->MyPolygonList.IsEmpty())
            edited = RemovePolygonVertex(net_, window_, *node, *node->MyPolygonList[0], true, result);
        break;
    case TCommand::FLIP:
        if (link != nullptr && link->IsDrawnL && link->BEnd != nullptr) {
            LinkDirection(net_, window_, *link, *link->BEnd, result);
            edited = true;
        }
        break;
    case TCommand::CLKW:
    case TCommand::CCLK:
        // CLKW reverses a polygon that is counterclockwise and CCLK one that is clockwise, so each
        // leaves an already correct polygon alone; three or more vertices are needed.
        if (node != nullptr && node->MyPolygonList.Count() > 2 &&
            node->PolygonIsClockwise() == (command == TCommand::CCLK)) {
            node->ReversePolygon();
            NoteShapeChange(window_, result, *node);
            edited = true;
        }
        break;
    case TCommand::DELE:
        if (node != nullptr && node->IsDrawnN) {
            DoNodeDelete(net_, window_, *node, false, result);
            edited = true;
        } else if (link != nullptr && link->IsDrawnL && link->AEnd != nullptr) {
            LinkDelete(net_, window_, *link->AEnd, *link, result);
            edited = true;
        }
        break;
    case TCommand::FUSE:
        if (node != nullptr && node->IsDrawnN)
            edited = LinkSplice(net_, window_, *node, result);
        break;
    case TCommand::LNKX:
        if (link != nullptr && link->IsDrawnL) {
            edited = LinkIntersectAction(net_, window_, *link, result);
            // Intersections consume shape points that no view may still refer to.
            state_.ShapePointsFreed = state_.ShapePointsFreed || edited;
        }
        break;
    default:
        break;
    }
    // Reshaped links or polygons mark the network changed even when the command itself reports no
    // edit.
    if (edited || !result.reshapedLinks.empty() || !result.reshapedPolygons.empty()) {
        net_.Modified = true;
        state_.Changed = true;
    }
}

// Runs this element's lines from begin, following jumps, until a line past end, END, STOP or
// Abort.
void TRunner::RunLines(TFrame& frame, int begin, int end) {
    int line = begin;
    while (line <= end && !done_ && !state_.Abort) {
        const std::vector<TStatement>& statements = Line(frame, line);
        Tick();
        // Each line starts active with V0 1; conditions from the previous line do not carry over.
        active_ = true;
        rec_.variables[0] = 1;
        int next = line + 1;
        for (const TStatement& st : statements) {
            if (st.before == TSeparator::elseWord) {
                rec_.variables[0] = rec_.variables[0] == 0 ? 1 : 0;
                active_ = rec_.variables[0] != 0;
            } else if (st.before == TSeparator::alsoWord) {
                rec_.variables[0] = 0;
                active_ = true;
            }
            int target = 0;
            const TFlow flow = Execute(frame, st, line, begin, end, target);
            if (flow == TFlow::done)
                done_ = true;
            if (flow == TFlow::jump)
                next = target;
            // A jump or end leaves the rest of the line unrun.
            if (flow != TFlow::next || done_ || state_.Abort)
                break;
        }
        line = next;
    }
}

// Runs one element, or one system phase when node and link are null. Returns false when any
// statement failed, and true if Abort is already set after loading.
bool TRunner::CalculateEntity(int kind, TNode* node, TLinkValues* link, int index) {
    TFrame frame;
    frame.kind = kind;
    frame.node = node;
    frame.link = link;
    // For nodes and links index is the element's type; for the system it is the phase.
    frame.startType = frame.type = kind == kCalcSystem ? 1 : index;
    Load(frame);
    Tick();
    // Once aborted, the element is loaded but neither run nor stored.
    if (state_.Abort)
        return true;
    const auto k = static_cast<std::size_t>(kind);
    const auto at = static_cast<std::size_t>(std::clamp(index, 0, kProgramLines));
    const int begin = program_.functionlines[k][0][at];
    const int end = program_.functionlines[k][1][at];
    done_ = false;
    error_ = false;
    assigned_ = false;
    calling_ = false;
    // An element whose type or phase has no valid line range is not counted and runs nothing, but
    // is still stored, so integer rounding and string fitting still apply.
    if (begin > 0 && end > 0 && end >= begin) {
        LoadParameters(frame, index);
        (kind == kCalcNode ? state_.Nodes : kind == kCalcLink ? state_.Links : state_.Systems) += 1;
        RunLines(frame, begin, std::min(end, kProgramLines));
    }
    Store(frame);
    if (assigned_) {
        net_.Modified = true;
        state_.Changed = true;
    }
    return !error_;
}

bool TRunner::Run() {
    // A lookup table takes part when its entity is positive, and a connection when both alink and
    // anode are.
    for (int r = 1; r <= kLookupTables; ++r)
        lookups_ = lookups_ || program_.parameter[static_cast<std::size_t>(r)].entity > 0;
    for (int c = 1; c <= kConnections; ++c) {
        const connectionrecord& l = program_.connection[static_cast<std::size_t>(c)];
        const connectionrecord& p = program_.polygonconnection[static_cast<std::size_t>(c)];
        linkEnds_ = linkEnds_ || (l.alink > 0 && l.anode > 0);
        owners_ = owners_ || (p.alink > 0 && p.anode > 0);
    }
    state_.Nodes = state_.Links = state_.Systems = state_.Errors = state_.Passes = 0;
    state_.ErrorList.clear();
    state_.Abort = false;
    state_.InProgress = true;
    // V0..V35 start from the program's constants, and all elements and passes share them.
    std::copy_n(program_.constants.begin(), kProgramVariables + 1, rec_.variables.begin());
    auto system = [&](int phase) {
        if (!CalculateEntity(kCalcSystem, nullptr, nullptr, phase))
            ++state_.Errors;
    };
    auto status = [&](const std::string& text) {
        if (callbacks_.Status)
            callbacks_.Status(text);
    };
    system(1);
    std::vector<TNode*> nodes;
    std::vector<TLinkValues*> links;
    // Pass 1 always runs; later passes run only while REDO was used, and each starts from phase 2.
    for (std::int64_t pass = 1; !state_.Abort; ++pass) {
        state_.Passes = pass;
        state_.Repeat = false;
        system(2);
        if (!state_.Abort) {
            status("Processing Nodes (" + RunNumber(pass) + ")");
            // The nodes this pass visits; nodes made while it runs wait for the next pass.
            nodes.clear();
            net_.Hash.ForEachNode([&](TNode& n) {
                // Nodes of type 0 are never visited; the range filter applies unless no node
                // ranges are set.
                if (n.IsDrawnN && n.NType != 0 && (filter_.NotAnyNodeRanges || filter_.PassesNode(n)))
                    nodes.push_back(&n);
            });
            for (TNode* n : nodes) {
                if (state_.Abort)
                    break;
                if (n->IsDrawnN && !CalculateEntity(kCalcNode, n, nullptr, n->NType))
                    ++state_.Errors;
            }
        }
        if (!state_.Abort)
            system(3);
        if (!state_.Abort) {
            status("Processing Links (" + RunNumber(pass) + ")");
            // Each link once, from its A end.
            links.clear();
            net_.Hash.ForEachNode([&](TNode& n) {
                for (const TLink* half : n.LinkList) {
                    TLinkValues* l = half->LinkData;
                    if (half->IsAEnd() && l->IsDrawnL && l->LType != 0 &&
                        (filter_.NotAnyLinkRanges || filter_.PassesLink(*l)))
                        links.push_back(l);
                }
            });
            for (TLinkValues* l : links) {
                if (state_.Abort)
                    break;
                if (l->IsDrawnL && !CalculateEntity(kCalcLink, nullptr, l, l->LType))
                    ++state_.Errors;
            }
        }
        if (!state_.Abort)
            system(4);
        // Only a REDO during this pass starts another; STOP ends the loop through the Abort test.
        if (!state_.Repeat)
            break;
    }
    if (!state_.Abort)
        system(5);
    // Variables are written back to the program even after an abort, so the next run starts from
    // them.
    std::copy_n(rec_.variables.begin(), kProgramVariables + 1, program_.constants.begin());
    state_.InProgress = false;
    status(CalcStatusText(state_));
    // Returns false when the run was aborted.
    return !state_.Abort;
}

} // namespace

// Counts elements that had lines to run, and elements with at least one error.
std::string CalcStatusText(const TCalcRunState& state) {
    return "Processed: " + RunNumber(state.Links) + " Links; " + RunNumber(state.Nodes) + " Nodes; " +
           RunNumber(state.Systems) + " Systems; " + RunNumber(state.Errors) + " Errors.";
}

bool DoCalculate(TNetwork& net, TWindowSettings& window, TCalcProgram& program, TCalcRunState& state,
                 const TCalcCallbacks& callbacks) {
    // A new runner per run, so lines and slot kinds are taken from the program and schemas as they
    // are now.
    TRunner runner(net, window, program, state, callbacks);
    return runner.Run();
}

} // namespace zan
