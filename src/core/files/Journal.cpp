/*
 * Keeps a crash journal beside a network file and replays it into a network. TJournal becomes the
 * observer of the network's history. Each kept step, each undo or redo, and each renumbering of
 * serials becomes a record: a 12-byte frame (mark, length, FNV-1a sum) and then a payload that
 * TStepWriter fills. Elements are named by TJournalId rather than by pointer: a node by its
 * serial, a link by its end serials and ordinal, a shape point by its link and index, or a number
 * given when it was made. Recover checks the header, rebuilds each step with TStepReader, hands it
 * to History.Replay and stops replaying at the first record that fails.
 */
#include "files/Journal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/FileText.h"
#include "files/SettingsSections.h"
#include "model/HistoryStep.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {

namespace {

// Recover compares only the text, sizeof(kMagic) - 1 = 13 bytes, without the terminating NUL.
constexpr char kMagic[] = "ZANJOURNAL 1\n";
constexpr std::uint32_t kRecordMark = 0x5A4A5231u; // "1RJZ"
// Window settings inside a step are stored as settings-section text in this fixed version, so
// writer and reader agree whatever version the network file uses.
constexpr int kSettingsVersion = 8;
// A record longer than this is taken for damage.
constexpr std::uint32_t kLargestRecord = 0x7FFFFFF0u;

// The first payload byte tells the record's type. An undo or redo record holds only the journal
// number of its step; a renumber record holds nothing more.
enum : std::uint8_t { kRecordStep = 1, kRecordUndo = 2, kRecordRedo = 3, kRecordRenumber = 4 };

// A link's name by what a file holds of it: the serials of its ends, and which of the links from A
// to B it is in A's list.
TJournalId LinkName(const TLinkValues& link) {
    // The ordinal counts the A-end halves before this link in A's list that lead to a node with
    // B's serial. For example, with two links from serial 5 to serial 9, the second one listed is
    // named {2, 5, 9, 1, 0}.
    std::int32_t ordinal = 0;
    for (const TLink* half : link.AEnd->LinkList) {
        if (half->LinkData == &link)
            break;
        if (half->IsAEnd() && half->OppEndNode->snumb == link.BEnd->snumb)
            ++ordinal;
    }
    return TJournalId{2, link.AEnd->snumb, link.BEnd->snumb, ordinal, 0};
}

// What writing a file does to the serials.
void Renumber(TNetwork& net) {
    // Only drawn nodes get new serials, counted from 1 in the hash's iteration order. Nodes that
    // are not drawn keep their serials.
    std::int32_t serial = 0;
    net.Hash.ForEachNode([&](TNode& node) {
        if (node.IsDrawnN)
            node.snumb = ++serial;
    });
}

// A 32-bit sum over a record's payload. Recover takes a record whose stored sum differs for the
// damaged tail of the file.
std::uint32_t Checksum(const char* data, std::size_t n) {
    std::uint32_t h = 2166136261u; // FNV-1a
    for (std::size_t i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 16777619u;
    }
    return h;
}

// ---- bytes ----

class TOut {
public:
    // Values are appended as their raw bytes in host order and layout, which TIn copies back the
    // same way.
    std::string data;
    template <class T> void Pod(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        data.append(reinterpret_cast<const char*>(&v), sizeof(T));
    }
    void U8(std::uint8_t v) { Pod(v); }
    void I32(std::int32_t v) { Pod(v); }
    void U32(std::uint32_t v) { Pod(v); }
    void I64(std::int64_t v) { Pod(v); }
    void F64(double v) { Pod(v); }
    void Bool(bool v) { U8(v ? 1 : 0); }
    // A string is a 4-byte length followed by its bytes, with no terminator.
    void Str(std::string_view s) {
        U32(static_cast<std::uint32_t>(s.size()));
        data.append(s);
    }
    // An id always takes 1 + 4 × 4 = 17 bytes, which is kIdBytes.
    void Id(const TJournalId& id) {
        U8(id.kind);
        I32(id.a);
        I32(id.b);
        I32(id.c);
        I32(id.d);
    }
};

// Reads what TOut wrote; any read past the end or any implausible count makes it fail, after
// which every read gives zeros.
class TIn {
public:
    TIn(const char* p, std::size_t n) : p_(p), end_(p + n) {}
    bool ok() const { return ok_; }
    bool AtEnd() const { return p_ == end_; }
    // A short read marks the input failed and gives a zero value, and every later read also gives
    // zeros. Callers can therefore read a whole structure and test ok() once at the end.
    template <class T> T Pod() {
        T v{};
        if (!ok_ || static_cast<std::size_t>(end_ - p_) < sizeof(T)) {
            ok_ = false;
            return v;
        }
        std::memcpy(&v, p_, sizeof(T));
        p_ += sizeof(T);
        return v;
    }
    std::uint8_t U8() { return Pod<std::uint8_t>(); }
    std::int32_t I32() { return Pod<std::int32_t>(); }
    std::uint32_t U32() { return Pod<std::uint32_t>(); }
    std::int64_t I64() { return Pod<std::int64_t>(); }
    double F64() { return Pod<double>(); }
    bool Bool() { return U8() != 0; }
    // A count of items of at least `itemBytes` bytes each that the rest can hold.
    std::uint32_t Count(std::size_t itemBytes) {
        // A damaged count cannot drive a huge loop or allocation. With 100 bytes left and items of
        // 17 bytes, any count above 5 fails the input, and a failed count reads as 0, so loops
        // over it do not run.
        const std::uint32_t n = U32();
        if (ok_ && itemBytes > 0 && n > static_cast<std::size_t>(end_ - p_) / itemBytes)
            ok_ = false;
        return ok_ ? n : 0;
    }
    std::string Str() {
        // The length is checked against the remaining bytes with Count(1). On failure n is 0, the
        // string is empty and the position does not move.
        const std::uint32_t n = Count(1);
        std::string s(p_, p_ + n);
        p_ += n;
        return s;
    }
    TJournalId Id() {
        TJournalId id;
        id.kind = U8();
        id.a = I32();
        id.b = I32();
        id.c = I32();
        id.d = I32();
        // Kinds 0 (null) through 4 (made) are the only ones written; any other kind fails the
        // input.
        if (id.kind > 4)
            ok_ = false;
        return id;
    }
    void Fail() { ok_ = false; }

private:
    const char* p_;
    const char* end_;
    bool ok_ = true;
};

constexpr std::size_t kIdBytes = 17;

// ---- writing a step ----

class TStepWriter {
public:
    // Writes a TStep field by field in the exact order TStepReader::Step reads it back. Every
    // pointer becomes an id through the journal's IdOf, which clears the journal's complete_ flag
    // when an element cannot be named; callers check that flag after writing.
    TStepWriter(TJournal& journal, TOut& out) : journal_(journal), out_(out) {}

    void PointId(const TNetworkPoint* p) { out_.Id(journal_.IdOf(p)); }
    void LinkId(const TLinkValues* l) { out_.Id(journal_.IdOf(l)); }

    void Texts(const TStringList& strings) {
        out_.U32(strings.size());
        for (const TText& t : strings)
            out_.Str(t.view());
    }
    // `size` counts bytes, so the number of doubles is size / 8: a size of 24 writes 3 values and
    // a negative size writes none. The presence flag tells a null array apart from one that has a
    // size.
    void Values(const TValueArray& values, std::int16_t size) {
        out_.I32(size);
        out_.Bool(static_cast<bool>(values));
        const std::int32_t n = values ? std::max<std::int32_t>(size, 0) / 8 : 0;
        for (std::int32_t i = 0; i < n; ++i)
            out_.F64(values[static_cast<std::size_t>(i)]);
    }
    void Rect(const TRect& r) {
        out_.I32(r.left);
        out_.I32(r.top);
        out_.I32(r.right);
        out_.I32(r.bottom);
    }
    // The polygons that own this point are written by their ids, so the reader can link the image
    // to live owners.
    void Point(const TNetworkPoint& p) {
        out_.I32(p.x_cent);
        out_.I32(p.y_cent);
        out_.I32(p.long_);
        out_.I32(p.lat);
        out_.I32(p.elev);
        out_.I32(p.MyKey.whole);
        out_.U8(p.NType);
        out_.Bool(p.IsDrawnN);
        out_.Bool(p.IsActivePolygonCorner);
        out_.U32(static_cast<std::uint32_t>(p.YourPolygonList.Count()));
        for (const TNode* owner : p.YourPolygonList)
            PointId(owner);
    }
    void Node(const TNode& n) {
        Point(n);
        Values(n.NValue, n.ValueSize);
        for (std::uint8_t v :
             {n.Font, n.Place, n.Layer, n.PolygonStyle, n.BitmapOverride, n.selectlabel[0], n.selectlabel[1]})
            out_.U8(v);
        for (bool v : {n.HasALabel, n.Suppress, n.IsFeature, n.IsActivePolygonOwner})
            out_.Bool(v);
        out_.I32(n.XOffset);
        out_.I32(n.YOffset);
        out_.I32(n.snumb);
        out_.I32(n.PolyId);
        Rect(n.PolygonRectangle);
        out_.U32(n.LinkList.size());
        // Each half is written as its link's id plus 0 or 1 for which of the link's two halves it
        // is, because the reader rebuilds LinkList from pointers into the live link.
        for (const TLink* half : n.LinkList) {
            LinkId(half->LinkData);
            out_.U8(half == &half->LinkData->Half[0] ? 0 : 1);
        }
        out_.U32(static_cast<std::uint32_t>(n.MyPolygonList.Count()));
        for (const TNetworkPoint* v : n.MyPolygonList)
            PointId(v);
        out_.Str(n.alabel.view());
        out_.Str(n.notes.view());
        out_.Str(n.CENID.view());
        Texts(n.AttString);
    }
    void Shape(const TShapePoint& sp) {
        Point(sp);
        LinkId(sp.MyLink);
    }
    // `self` is the live link this image belongs to. Each half only records whether it points back
    // to that link, so the reader reattaches it to the live link rather than to the image copy.
    void Link(const TLinkValues& l, const TLinkValues* self) {
        Values(l.LValue, l.ValueSize);
        for (std::uint8_t v :
             {l.LType, l.Font, l.Place, l.BitmapOverride, l.selectlabel[0], l.selectlabel[1]})
            out_.U8(v);
        for (bool v : {l.IsDrawnL, l.IsFeature, l.Mark, l.Suppress, l.IsNodeDelete, l.HasALabel, l.Retired})
            out_.Bool(v);
        out_.I32(l.XOffset);
        out_.I32(l.YOffset);
        out_.I32(l.serial);
        out_.Str(l.alabel.view());
        out_.Str(l.notes.view());
        out_.U32(l.ShapePoints.size());
        for (const TShapePoint* sp : l.ShapePoints)
            PointId(sp);
        PointId(l.AEnd);
        PointId(l.BEnd);
        Rect(l.LinkRect);
        Texts(l.AttString);
        for (const TLink& half : l.Half) {
            out_.Bool(half.LinkData != nullptr && half.LinkData == self);
            PointId(half.OppEndNode);
        }
    }
    // With `swap`, the pair is written reversed: before and after images trade places, and so do
    // made and buried. An undone step is then read back as a plain step that does the reverse.
    // Each image is preceded by a flag saying whether it exists.
    template <class T> void Pairs(const std::vector<TPair<T>>& pairs, bool swap) {
        out_.U32(static_cast<std::uint32_t>(pairs.size()));
        for (const TPair<T>& pair : pairs) {
            if constexpr (std::is_same_v<T, TLinkValues>)
                LinkId(pair.live);
            else
                PointId(pair.live);
            const auto& before = swap ? pair.after : pair.before;
            const auto& after = swap ? pair.before : pair.after;
            out_.Bool(swap ? pair.buried : pair.made);
            out_.Bool(swap ? pair.made : pair.buried);
            for (const auto* image : {before.get(), after.get()}) {
                out_.Bool(image != nullptr);
                if (image == nullptr)
                    continue;
                if constexpr (std::is_same_v<T, TNode>)
                    Node(*image);
                else if constexpr (std::is_same_v<T, TShapePoint>)
                    Shape(*image);
                else
                    Link(*image, pair.live);
            }
            // Only nodes and shape points carry side values; link pairs have none.
            if constexpr (!std::is_same_v<T, TLinkValues>) {
                for (const auto& side :
                     {swap ? pair.sideAfter : pair.sideBefore, swap ? pair.sideBefore : pair.sideAfter}) {
                    out_.F64(side[0]);
                    out_.F64(side[1]);
                }
            }
        }
    }
    void Counters(const TCounters& c) {
        out_.I32(c.nodes);
        out_.I32(c.links);
        for (double v : {c.totals.tx, c.totals.ty, c.totals.sx, c.totals.sy, c.totals.theta})
            out_.F64(v);
        out_.Bool(c.hasPolygons);
        out_.Bool(c.gridEnlarged);
        out_.Bool(c.gridShrunk);
        out_.I32(c.xcell);
        out_.I32(c.ycell);
    }
    void Stacks(const TStacks& s) {
        out_.U32(static_cast<std::uint32_t>(s.deletions.size()));
        for (const TDeletedItem& d : s.deletions) {
            PointId(d.node);
            LinkId(d.link);
            out_.Bool(d.IsNodeDelete);
        }
        out_.U32(static_cast<std::uint32_t>(s.reinitializations.Records().size()));
        for (const TReinitializeData& r : s.reinitializations.Records()) {
            for (std::uint8_t v : {r.NLType, r.Font, r.Place, r.Layer, r.selectlabel[0], r.selectlabel[1],
                                   r.PolygonStyle, r.BitmapOverride})
                out_.U8(v);
            out_.Str(r.alabel.view());
            for (bool v : {r.HasALabel, r.Suppress, r.IsFeature})
                out_.Bool(v);
            out_.U32(static_cast<std::uint32_t>(r.NLValues.size()));
            for (double v : r.NLValues)
                out_.F64(v);
            PointId(r.ChangedNode);
            LinkId(r.ChangedLink);
            out_.I32(r.long_);
            out_.I32(r.lat);
            out_.I32(r.elev);
        }
        out_.U32(static_cast<std::uint32_t>(s.transforms.size()));
        for (const TTransformItem& t : s.transforms) {
            out_.I32(static_cast<std::int32_t>(t.AnAction));
            out_.F64(t.XValue);
            out_.F64(t.YValue);
            out_.Bool(t.ExemptState);
            for (std::int32_t v : t.selectedlayers)
                out_.I32(v);
            out_.I32(t.ZoomState);
        }
    }
    // Every fixed slot of the class is written. Each attribute and its worksheet carry presence
    // flags, so an empty slot reads back as null.
    void Class(const TEntityClass& c) {
        for (const TEntityType& t : c.Classs) {
            out_.I32(t.shape);
            out_.I32(t.ecolor);
            out_.I32(t.atcount);
            out_.Str(t.ename);
            out_.Bool(t.andor);
            out_.Bool(t.checkrange);
            out_.Bool(t.hasarrow);
            for (std::uint8_t v : t.pielist)
                out_.U8(v);
            out_.U8(t.numstrings);
            out_.Str(t.Alias);
            for (const auto& a : t.Attrib) {
                out_.Bool(a != nullptr);
                if (a == nullptr)
                    continue;
                out_.I32(a->wcount);
                out_.I32(a->wftype);
                out_.F64(a->trange);
                out_.F64(a->brange);
                for (const std::string* s :
                     {&a->trangestr, &a->brangestr, &a->atname, &a->funct, &a->Alias, &a->AliasUp})
                    out_.Str(*s);
                out_.U8(static_cast<std::uint8_t>(a->aformat));
                out_.Bool(a->rangeset);
                out_.U8(a->stringloc);
                out_.Bool(a->WorkSheet != nullptr);
                if (a->WorkSheet == nullptr)
                    continue;
                for (const TWorkDef& w : a->WorkSheet->WorkDef) {
                    out_.F64(w.param);
                    out_.F64(w.varab);
                    out_.Str(w.wname);
                    out_.Str(w.subset);
                    out_.Str(w.hint);
                    out_.U8(w.top);
                    out_.U8(w.IsAEnd);
                }
            }
        }
    }
    void Schemas(const TSchemas& s) {
        Class(s.nodeDef);
        Class(s.linkDef);
        Class(s.systemDef);
        for (double v : s.systemValues)
            out_.F64(v);
        Texts(s.systemStrings);
        Node(*s.initialNode);
        Link(*s.initialLink, nullptr);
    }
    // Most settings go through the same section writers as the network file and travel as one text
    // string; the fields after it are written in binary.
    void Window(const TWindowSettings& w) {
        TFileWriter text;
        WriteLabelSettings(text, w, kSettingsVersion);
        WriteWidthSettings(text, w, kSettingsVersion);
        WriteDisplaySettings(text, w, kSettingsVersion);
        WriteLayers(text, w, kSettingsVersion);
        WriteBackgrounds(text, w, kSettingsVersion);
        WriteGeoParameters(text, w, kSettingsVersion);
        WriteDescriptionBox(text, w, kSettingsVersion);
        WriteExtractSettings(text, w, kSettingsVersion);
        out_.Str(text.Data());
        for (std::int32_t v : {w.XMin, w.YMin, w.XMax, w.YMax, w.NodeExtent})
            out_.I32(v);
        out_.F64(w.NetworkScale);
        for (std::int32_t v : w.selectedlayers)
            out_.I32(v);
        PointId(w.PolygonSearchNode);
        PointId(w.DeletedPolygonSearchNode);
        out_.Str(w.PolygonSearchString);
        for (bool v :
             {w.PolygonSearchbyNode, w.PolygonSearchbyLink, w.PolygonSearchOutside, w.PolygonSearch2Ends})
            out_.Bool(v);
        for (bool v : w.ExtractNodeTypes)
            out_.Bool(v);
        for (bool v : w.ExtractLinkTypes)
            out_.Bool(v);
        out_.Str(w.LastWDTName);
    }
    // Lists the elements the step brings into being, with the element kind (0 node, 1 shape point,
    // 2 link) before each id. When swapped, the buried elements are listed instead. The count is
    // kept apart because the list is built in a side buffer and written after its count.
    template <class T>
    void MadeList(const std::vector<TPair<T>>& pairs, bool swap, std::uint8_t kind, TOut& list,
                  std::uint32_t& count) {
        for (const TPair<T>& pair : pairs) {
            if (!(swap ? pair.buried : pair.made))
                continue;
            list.U8(kind);
            if constexpr (std::is_same_v<T, TLinkValues>)
                list.Id(journal_.IdOf(pair.live));
            else
                list.Id(journal_.IdOf(static_cast<const TNetworkPoint*>(pair.live)));
            ++count;
        }
    }
    void Step(const TStep& step, bool swap) {
        out_.Str(step.name);
        out_.U8(static_cast<std::uint8_t>(step.scope));
        // The elements the step makes come first: the images of the others may name them.
        TOut list;
        std::uint32_t count = 0;
        MadeList(step.nodes, swap, 0, list, count);
        MadeList(step.shapes, swap, 1, list, count);
        MadeList(step.links, swap, 2, list, count);
        out_.U32(count);
        out_.data.append(list.data);
        // Window images are written only when both exist; a step with only one of them is recorded
        // as having none.
        const auto& wb = swap ? step.windowAfter : step.windowBefore;
        const auto& wa = swap ? step.windowBefore : step.windowAfter;
        out_.Bool(wb != nullptr && wa != nullptr);
        if (wb != nullptr && wa != nullptr) {
            Window(*wb);
            Window(*wa);
        }
        Counters(swap ? step.countersAfter : step.countersBefore);
        Counters(swap ? step.countersBefore : step.countersAfter);
        // The flag tests stacksBefore alone but both images are written, so a step with stacks
        // before is expected to have stacks after as well. The same holds for the schemas below.
        out_.Bool(step.stacksBefore != nullptr);
        if (step.stacksBefore != nullptr) {
            Stacks(swap ? *step.stacksAfter : *step.stacksBefore);
            Stacks(swap ? *step.stacksBefore : *step.stacksAfter);
        }
        out_.Bool(step.schemasBefore != nullptr);
        if (step.schemasBefore != nullptr) {
            Schemas(swap ? *step.schemasAfter : *step.schemasBefore);
            Schemas(swap ? *step.schemasBefore : *step.schemasAfter);
        }
        // Nodes, shape points and links are written in this order, and the reader reads them in
        // the same order.
        Pairs(step.nodes, swap);
        Pairs(step.shapes, swap);
        Pairs(step.links, swap);
        out_.U32(static_cast<std::uint32_t>(step.cells.size()));
        for (const TCellPair& cell : step.cells) {
            out_.I32(cell.key);
            for (const auto* list : {swap ? &cell.after : &cell.before, swap ? &cell.before : &cell.after}) {
                out_.U32(static_cast<std::uint32_t>(list->size()));
                for (const TNetworkPoint* p : *list)
                    PointId(p);
            }
        }
        for (const auto* order :
             {swap ? &step.orderAfter : &step.orderBefore, swap ? &step.orderBefore : &step.orderAfter}) {
            out_.U32(static_cast<std::uint32_t>(order->size()));
            for (const TNetworkPoint* p : *order)
                PointId(p);
        }
        // Each place image is 6 × 4 + 2 × 8 = 40 bytes, which the reader's minimum of kIdBytes + 2
        // × 40 per pair relies on.
        out_.U32(static_cast<std::uint32_t>(step.places.size()));
        for (const TPlacePair& pair : step.places) {
            PointId(pair.point);
            for (const TPlace* place :
                 {swap ? &pair.after : &pair.before, swap ? &pair.before : &pair.after}) {
                for (std::int32_t v : {place->x, place->y, place->key, place->long_, place->lat, place->elev})
                    out_.I32(v);
                out_.F64(place->side[0]);
                out_.F64(place->side[1]);
            }
        }
    }

private:
    TJournal& journal_;
    TOut& out_;
};

// ---- reading a step ----

class TStepReader {
public:
    // Rebuilds a TStep from a record payload. Ids are resolved through the ids_ cache first; a
    // node is then found by its serial, a link by searching its A end, a shape point through its
    // link, and a made element only through the made list of the current step. ok() fails when
    // either this reader or the byte input has failed.
    TStepReader(TNetwork& net, TWindowSettings& window) : net_(net), window_(window) {}

    bool ok() const { return in_ != nullptr && in_->ok() && ok_; }

    // The element an id names, or null (then the read fails).
    TNetworkPoint* Point(const TJournalId& id) {
        // The null id gives null here without failing; callers that allow null test kind 0 before
        // calling.
        if (id.kind == 0)
            return nullptr;
        if (const auto it = ids_.find(id); it != ids_.end())
            return static_cast<TNetworkPoint*>(it->second);
        if (id.kind == 1) {
            // The serial map is built once, on first need. try_emplace keeps the first node met
            // for a serial that appears twice.
            if (!serialsBuilt_) {
                serialsBuilt_ = true;
                net_.Hash.ForEachNode([&](TNode& n) { serials_.try_emplace(n.snumb, &n); });
            }
            const auto it = serials_.find(id.a);
            if (it != serials_.end()) {
                ids_[id] = it->second;
                return it->second;
            }
        } else if (id.kind == 3) {
            // Resolving the link registers all of its shape points under kind-3 ids, so the cache
            // lookup is repeated afterwards.
            if (Link(TJournalId{2, id.a, id.b, id.c, 0}) != nullptr) {
                if (const auto it = ids_.find(id); it != ids_.end())
                    return static_cast<TNetworkPoint*>(it->second);
            }
        }
        ok_ = false;
        return nullptr;
    }
    TNode* Node(const TJournalId& id) {
        TNetworkPoint* p = Point(id);
        if (p != nullptr && p->AsNode() == nullptr)
            ok_ = false;
        return p != nullptr ? p->AsNode() : nullptr;
    }
    TLinkValues* Link(const TJournalId& id) {
        if (id.kind == 0)
            return nullptr;
        if (const auto it = ids_.find(id); it != ids_.end())
            return static_cast<TLinkValues*>(it->second);
        if (id.kind == 2) {
            // This mirrors LinkName: it walks the A node's A-end halves that lead to serial b and
            // takes the c-th one, counting from 0.
            TNode* a = Node(TJournalId{1, id.a, 0, 0, 0});
            if (a != nullptr) {
                std::int32_t seen = 0;
                for (TLink* half : a->LinkList) {
                    if (!half->IsAEnd() || half->OppEndNode->snumb != id.b)
                        continue;
                    if (seen++ != id.c)
                        continue;
                    TLinkValues* link = half->LinkData;
                    ids_[id] = link;
                    // The link's shape points are cached as well, by index, so a later kind-3 id
                    // finds them without another search.
                    for (std::uint32_t i = 0; i < link->ShapePoints.size(); ++i)
                        ids_[TJournalId{3, id.a, id.b, id.c, static_cast<std::int32_t>(i)}] =
                            link->ShapePoints[i];
                    return link;
                }
            }
        }
        ok_ = false;
        return nullptr;
    }

    void Texts(TStringList& strings) {
        // Every string takes at least its 4-byte length, which bounds the count.
        const std::uint32_t n = in_->Count(4);
        strings.clear();
        for (std::uint32_t i = 0; i < n; ++i)
            strings.push_back(TText(in_->Str()));
    }
    void Values(TValueArray& values, std::int16_t& size) {
        const std::int32_t s = in_->I32();
        const bool present = in_->Bool();
        // The size must be a multiple of 8 from 0 to 8000 bytes, i.e. at most 1000 values.
        // Anything else fails the whole input.
        if (s < 0 || s > 8 * 1000 || s % 8 != 0) {
            in_->Fail();
            return;
        }
        size = static_cast<std::int16_t>(s);
        if (!present) {
            values.reset();
            return;
        }
        values.Replace(static_cast<std::size_t>(s / 8), 0);
        for (std::int32_t i = 0; i < s / 8; ++i)
            values[static_cast<std::size_t>(i)] = in_->F64();
    }
    TRect Rect() {
        TRect r;
        r.left = in_->I32();
        r.top = in_->I32();
        r.right = in_->I32();
        r.bottom = in_->I32();
        return r;
    }
    void PointFields(TNetworkPoint& p) {
        p.x_cent = in_->I32();
        p.y_cent = in_->I32();
        p.long_ = in_->I32();
        p.lat = in_->I32();
        p.elev = in_->I32();
        p.MyKey.whole = in_->I32();
        p.NType = in_->U8();
        p.IsDrawnN = in_->Bool();
        p.IsActivePolygonCorner = in_->Bool();
        // Each owner is one id, so kIdBytes is the least each entry can take.
        const std::uint32_t n = in_->Count(kIdBytes);
        for (std::uint32_t i = 0; i < n && ok(); ++i)
            p.YourPolygonList.Add(Node(in_->Id()));
    }
    std::unique_ptr<TNode> NodeImage() {
        // The coordinates are zero only until PointFields overwrites every field from the input.
        auto n = std::make_unique<TNode>(0, 0, 0, 0);
        PointFields(*n);
        Values(n->NValue, n->ValueSize);
        for (std::uint8_t* v : {&n->Font, &n->Place, &n->Layer, &n->PolygonStyle, &n->BitmapOverride,
                                &n->selectlabel[0], &n->selectlabel[1]})
            *v = in_->U8();
        for (bool* v : {&n->HasALabel, &n->Suppress, &n->IsFeature, &n->IsActivePolygonOwner})
            *v = in_->Bool();
        n->XOffset = static_cast<std::int16_t>(in_->I32());
        n->YOffset = static_cast<std::int16_t>(in_->I32());
        n->snumb = in_->I32();
        n->PolyId = in_->I32();
        n->PolygonRectangle = Rect();
        // Each entry is an id plus one byte for the half.
        const std::uint32_t links = in_->Count(kIdBytes + 1);
        for (std::uint32_t i = 0; i < links && ok(); ++i) {
            TLinkValues* link = Link(in_->Id());
            const std::uint8_t half = in_->U8();
            if (link == nullptr || half > 1) {
                ok_ = false;
                break;
            }
            // The image's LinkList points into the live link's halves, not into an image.
            n->LinkList.push_back(&link->Half[half]);
        }
        const std::uint32_t vertices = in_->Count(kIdBytes);
        for (std::uint32_t i = 0; i < vertices && ok(); ++i)
            n->MyPolygonList.Add(Point(in_->Id()));
        n->alabel = in_->Str();
        n->notes = in_->Str();
        n->CENID = in_->Str();
        Texts(n->AttString);
        return n;
    }
    std::unique_ptr<TShapePoint> ShapeImage() {
        auto sp = std::make_unique<TShapePoint>(0, 0, 0, 0);
        PointFields(*sp);
        sp->MyLink = Link(in_->Id());
        return sp;
    }
    // Halves the writer flagged as pointing back are given `self`, which is the live link of the
    // pair or null for a schema's initial link.
    std::unique_ptr<TLinkValues> LinkImage(TLinkValues* self) {
        auto l = std::make_unique<TLinkValues>();
        Values(l->LValue, l->ValueSize);
        for (std::uint8_t* v :
             {&l->LType, &l->Font, &l->Place, &l->BitmapOverride, &l->selectlabel[0], &l->selectlabel[1]})
            *v = in_->U8();
        for (bool* v : {&l->IsDrawnL, &l->IsFeature, &l->Mark, &l->Suppress, &l->IsNodeDelete, &l->HasALabel,
                        &l->Retired})
            *v = in_->Bool();
        l->XOffset = static_cast<std::int16_t>(in_->I32());
        l->YOffset = static_cast<std::int16_t>(in_->I32());
        l->serial = in_->I32();
        l->alabel = in_->Str();
        l->notes = in_->Str();
        const std::uint32_t shapes = in_->Count(kIdBytes);
        for (std::uint32_t i = 0; i < shapes && ok(); ++i) {
            TNetworkPoint* p = Point(in_->Id());
            // Every id in a link's shape list must resolve to a shape point; anything else fails
            // the step.
            if (p == nullptr || p->AsShapePoint() == nullptr) {
                ok_ = false;
                break;
            }
            l->ShapePoints.push_back(p->AsShapePoint());
        }
        l->AEnd = Node(in_->Id());
        l->BEnd = Node(in_->Id());
        l->LinkRect = Rect();
        Texts(l->AttString);
        for (TLink& half : l->Half) {
            half.LinkData = in_->Bool() ? self : nullptr;
            half.OppEndNode = Node(in_->Id());
        }
        return l;
    }
    // The element a pair names: made by the step, it is made now.
    void* Lookup(const TJournalId& id) const {
        const auto it = ids_.find(id);
        return it != ids_.end() ? it->second : nullptr;
    }
    template <class T> T* Live(const TJournalId& id, bool made) {
        // An element the step makes was made from the step's list of them.
        if (made && (id.kind != 4 || std::find(made_.begin(), made_.end(), Lookup(id)) == made_.end())) {
            ok_ = false;
            return nullptr;
        }
        if constexpr (std::is_same_v<T, TLinkValues>) {
            return Link(id);
        } else {
            TNetworkPoint* p = Point(id);
            if (p == nullptr)
                return nullptr;
            if constexpr (std::is_same_v<T, TNode>) {
                if (p->AsNode() == nullptr)
                    ok_ = false;
                return p->AsNode();
            } else {
                if (p->AsShapePoint() == nullptr)
                    ok_ = false;
                return p->AsShapePoint();
            }
        }
    }
    template <class T> void Pairs(std::vector<TPair<T>>& pairs) {
        // At the least, each pair has an id, the made and buried flags, and two image presence
        // flags.
        const std::uint32_t n = in_->Count(kIdBytes + 4);
        for (std::uint32_t i = 0; i < n && ok(); ++i) {
            const TJournalId id = in_->Id();
            TPair<T>& pair = pairs.emplace_back();
            pair.made = in_->Bool();
            pair.buried = in_->Bool();
            // The live element is resolved before the images, so LinkImage can point the image's
            // halves at it.
            pair.live = Live<T>(id, pair.made);
            if (!ok())
                return;
            for (auto* image : {&pair.before, &pair.after}) {
                if (!in_->Bool())
                    continue;
                if constexpr (std::is_same_v<T, TNode>)
                    *image = NodeImage();
                else if constexpr (std::is_same_v<T, TShapePoint>)
                    *image = ShapeImage();
                else
                    *image = LinkImage(pair.live);
            }
            if constexpr (!std::is_same_v<T, TLinkValues>) {
                for (auto* side : {&pair.sideBefore, &pair.sideAfter}) {
                    (*side)[0] = in_->F64();
                    (*side)[1] = in_->F64();
                }
            }
        }
    }
    TCounters Counters() {
        TCounters c;
        c.nodes = in_->I32();
        c.links = in_->I32();
        for (double* v : {&c.totals.tx, &c.totals.ty, &c.totals.sx, &c.totals.sy, &c.totals.theta})
            *v = in_->F64();
        c.hasPolygons = in_->Bool();
        c.gridEnlarged = in_->Bool();
        c.gridShrunk = in_->Bool();
        c.xcell = in_->I32();
        c.ycell = in_->I32();
        return c;
    }
    std::unique_ptr<TStacks> Stacks() {
        auto s = std::make_unique<TStacks>();
        // A deletion is two ids and a flag, which sets the least space it can take.
        const std::uint32_t deletions = in_->Count(2 * kIdBytes + 1);
        for (std::uint32_t i = 0; i < deletions && ok(); ++i) {
            TDeletedItem d;
            d.node = Node(in_->Id());
            d.link = Link(in_->Id());
            d.IsNodeDelete = in_->Bool();
            s->deletions.push_back(d);
        }
        // A record counts as at least 8 bytes here, a loose bound that still keeps a damaged count
        // within the remaining input.
        const std::uint32_t records = in_->Count(8);
        std::vector<TReinitializeData> kept;
        for (std::uint32_t i = 0; i < records && ok(); ++i) {
            TReinitializeData r;
            for (std::uint8_t* v : {&r.NLType, &r.Font, &r.Place, &r.Layer, &r.selectlabel[0],
                                    &r.selectlabel[1], &r.PolygonStyle, &r.BitmapOverride})
                *v = in_->U8();
            r.alabel = in_->Str();
            for (bool* v : {&r.HasALabel, &r.Suppress, &r.IsFeature})
                *v = in_->Bool();
            const std::uint32_t values = in_->Count(8);
            // This loop does not test ok(), but its count is bounded by Count and a failed input
            // reads zeros, so it always ends.
            for (std::uint32_t k = 0; k < values; ++k)
                r.NLValues.push_back(in_->F64());
            const TJournalId node = in_->Id();
            // The null id gives a null pointer here without failing the read.
            r.ChangedNode = node.kind != 0 ? Node(node) : nullptr;
            const TJournalId link = in_->Id();
            r.ChangedLink = link.kind != 0 ? Link(link) : nullptr;
            r.long_ = in_->I32();
            r.lat = in_->I32();
            r.elev = in_->I32();
            s->reinitializations.Push(std::move(r));
        }
        const std::uint32_t transforms = in_->Count(8);
        for (std::uint32_t i = 0; i < transforms && ok(); ++i) {
            TTransformItem t;
            t.AnAction = static_cast<TransformAction>(in_->I32());
            t.XValue = in_->F64();
            t.YValue = in_->F64();
            t.ExemptState = in_->Bool();
            for (std::int32_t& v : t.selectedlayers)
                v = in_->I32();
            t.ZoomState = in_->I32();
            s->transforms.push_back(t);
        }
        return s;
    }
    void Class(TEntityClass& c) {
        for (TEntityType& t : c.Classs) {
            t.shape = in_->I32();
            t.ecolor = in_->I32();
            t.atcount = in_->I32();
            // An attribute count out of range fails the input, but reading goes on, with zeros
            // from then on, until the caller checks.
            if (t.atcount < 0 || t.atcount > kMaxAttributes)
                in_->Fail();
            t.ename = in_->Str();
            t.andor = in_->Bool();
            t.checkrange = in_->Bool();
            t.hasarrow = in_->Bool();
            for (std::uint8_t& v : t.pielist)
                v = in_->U8();
            t.numstrings = in_->U8();
            t.Alias = in_->Str();
            for (auto& a : t.Attrib) {
                // Each slot is reset first, so an attribute flagged as absent is left null.
                a.reset();
                if (!in_->Bool())
                    continue;
                a = std::make_unique<TAttrib>();
                a->wcount = in_->I32();
                a->wftype = in_->I32();
                a->trange = in_->F64();
                a->brange = in_->F64();
                for (std::string* s :
                     {&a->trangestr, &a->brangestr, &a->atname, &a->funct, &a->Alias, &a->AliasUp})
                    *s = in_->Str();
                a->aformat = static_cast<char>(in_->U8());
                a->rangeset = in_->Bool();
                a->stringloc = in_->U8();
                if (!in_->Bool())
                    continue;
                a->WorkSheet = std::make_unique<TWorkSheet>();
                for (TWorkDef& w : a->WorkSheet->WorkDef) {
                    w.param = in_->F64();
                    w.varab = in_->F64();
                    w.wname = in_->Str();
                    w.subset = in_->Str();
                    w.hint = in_->Str();
                    w.top = in_->U8();
                    w.IsAEnd = in_->U8();
                }
            }
        }
    }
    std::unique_ptr<TSchemas> Schemas() {
        auto s = std::make_unique<TSchemas>();
        Class(s->nodeDef);
        Class(s->linkDef);
        Class(s->systemDef);
        for (double& v : s->systemValues)
            v = in_->F64();
        Texts(s->systemStrings);
        s->initialNode = NodeImage();
        s->initialLink = LinkImage(nullptr);
        return s;
    }
    std::unique_ptr<TWindowSettings> Window() {
        // The image starts as a copy of the live window settings, so fields the record does not
        // carry keep their current values; DesireTables starts empty. The sections are then read
        // in the order the writer wrote them, and any failure fails the input.
        auto w = std::make_unique<TWindowSettings>(window_);
        w->DesireTables.clear();
        TFileReader text(in_->Str());
        if (!ReadLabelSettings(text, *w, kSettingsVersion) ||
            !ReadWidthSettings(text, *w, kSettingsVersion) ||
            !ReadDisplaySettings(text, *w, kSettingsVersion) || !ReadLayers(text, *w, kSettingsVersion) ||
            !ReadBackgrounds(text, *w, kSettingsVersion) || !ReadGeoParameters(text, *w, kSettingsVersion) ||
            !ReadDescriptionBox(text, *w, kSettingsVersion) ||
            !ReadExtractSettings(text, *w, kSettingsVersion))
            in_->Fail();
        for (std::int32_t* v : {&w->XMin, &w->YMin, &w->XMax, &w->YMax, &w->NodeExtent})
            *v = in_->I32();
        w->NetworkScale = in_->F64();
        for (std::int32_t& v : w->selectedlayers)
            v = in_->I32();
        const TJournalId search = in_->Id();
        w->PolygonSearchNode = search.kind != 0 ? Node(search) : nullptr;
        const TJournalId deleted = in_->Id();
        w->DeletedPolygonSearchNode = deleted.kind != 0 ? Node(deleted) : nullptr;
        w->PolygonSearchString = in_->Str();
        for (bool* v : {&w->PolygonSearchbyNode, &w->PolygonSearchbyLink, &w->PolygonSearchOutside,
                        &w->PolygonSearch2Ends})
            *v = in_->Bool();
        for (bool& v : w->ExtractNodeTypes)
            v = in_->Bool();
        for (bool& v : w->ExtractLinkTypes)
            v = in_->Bool();
        w->LastWDTName = in_->Str();
        return w;
    }

    std::unique_ptr<TStep> Step(TIn& in) {
        // Per-step state is reset. Ids cached by earlier steps stay, so later records can name
        // elements through them.
        in_ = &in;
        ok_ = true;
        made_.clear();
        auto step = std::make_unique<TStep>();
        step->name = in.Str();
        const std::uint8_t scope = in.U8();
        // A scope beyond the last known one refuses the step before anything is made.
        if (scope > static_cast<std::uint8_t>(TStepScope::positions))
            return nullptr;
        step->scope = static_cast<TStepScope>(scope);
        const std::uint32_t made = in.Count(kIdBytes + 1);
        for (std::uint32_t i = 0; i < made && ok(); ++i) {
            const std::uint8_t kind = in.U8();
            const TJournalId id = in.Id();
            // A made id must be kind 4, must not be known already, and the element kind must be 0,
            // 1 or 2; otherwise the step fails.
            if (id.kind != 4 || ids_.count(id) != 0 || kind > 2) {
                ok_ = false;
                break;
            }
            void* element = nullptr;
            // Blank elements are created in the network now, before any image names them. If the
            // step is not replayed, DropMade removes their names.
            if (kind == 0)
                element = static_cast<TNetworkPoint*>(net_.Hash.MakeBlankNode());
            else if (kind == 1)
                element = static_cast<TNetworkPoint*>(net_.Hash.MakeBlankShapePoint());
            else
                element = net_.Hash.MakeBlankLink();
            made_.push_back(element);
            ids_[id] = element;
        }
        if (in.Bool()) {
            // The step is bound to the live window settings whose before and after images follow.
            step->window = &window_;
            step->windowBefore = Window();
            step->windowAfter = Window();
        }
        step->countersBefore = Counters();
        step->countersAfter = Counters();
        if (in.Bool()) {
            step->stacksBefore = Stacks();
            step->stacksAfter = Stacks();
        }
        if (in.Bool()) {
            step->schemasBefore = Schemas();
            step->schemasAfter = Schemas();
        }
        Pairs(step->nodes);
        Pairs(step->shapes);
        Pairs(step->links);
        // A cell takes at least a 4-byte key and two 4-byte counts.
        const std::uint32_t cells = in.Count(12);
        for (std::uint32_t i = 0; i < cells && ok(); ++i) {
            TCellPair& cell = step->cells.emplace_back();
            cell.key = in.I32();
            for (auto* list : {&cell.before, &cell.after}) {
                const std::uint32_t n = in.Count(kIdBytes);
                for (std::uint32_t k = 0; k < n && ok(); ++k)
                    list->push_back(Point(in.Id()));
            }
        }
        for (auto* order : {&step->orderBefore, &step->orderAfter}) {
            const std::uint32_t n = in.Count(kIdBytes);
            order->reserve(n);
            for (std::uint32_t k = 0; k < n && ok(); ++k)
                order->push_back(Point(in.Id()));
        }
        // Each place pair is an id plus two 40-byte place images.
        const std::uint32_t places = in.Count(kIdBytes + 2 * 40);
        step->places.reserve(places);
        for (std::uint32_t k = 0; k < places && ok(); ++k) {
            TPlacePair& pair = step->places.emplace_back();
            pair.point = Point(in.Id());
            for (TPlace* place : {&pair.before, &pair.after}) {
                for (std::int32_t* v :
                     {&place->x, &place->y, &place->key, &place->long_, &place->lat, &place->elev})
                    *v = in.I32();
                place->side[0] = in.F64();
                place->side[1] = in.F64();
            }
        }
        // The payload must be used up exactly; bytes left over make the step refused.
        if (!ok() || !in.AtEnd())
            return nullptr;
        return step;
    }
    // Names every element by the serials it has now; then the serials are renumbered.
    void Renumber() {
        if (!serialsBuilt_) {
            serialsBuilt_ = true;
            net_.Hash.ForEachNode([&](TNode& n) { serials_.try_emplace(n.snumb, &n); });
        }
        // Elements that already have an id, such as made ones, are not given a second name.
        std::unordered_map<const void*, bool> named;
        for (const auto& [id, element] : ids_)
            named.emplace(element, true);
        net_.Hash.ForEachNode([&](TNode& n) {
            if (named.count(&n) == 0)
                ids_.try_emplace(TJournalId{1, n.snumb, 0, 0, 0}, &n);
            for (TLink* half : n.LinkList) {
                TLinkValues* link = half->LinkData;
                if (!half->IsAEnd() || named.count(link) != 0)
                    continue;
                const TJournalId id = LinkName(*link);
                ids_.try_emplace(id, link);
                for (std::uint32_t i = 0; i < link->ShapePoints.size(); ++i) {
                    if (named.count(link->ShapePoints[i]) == 0)
                        ids_.try_emplace(TJournalId{3, id.a, id.b, id.c, static_cast<std::int32_t>(i)},
                                         link->ShapePoints[i]);
                }
            }
        });
        // The namespace qualifier calls the free function that renumbers the network, not this
        // member.
        zan::Renumber(net_);
    }
    // The elements made for a step that was not replayed go back.
    void DropMade() {
        // Each id that names an element made for the dropped step is erased, so no later record
        // can resolve to it.
        for (void* element : made_) {
            for (auto it = ids_.begin(); it != ids_.end();) {
                it = it->second == element ? ids_.erase(it) : std::next(it);
            }
        }
        made_.clear();
    }
    std::vector<void*> Made() const { return made_; }

private:
    TNetwork& net_;
    TWindowSettings& window_;
    TIn* in_ = nullptr;
    bool ok_ = true;
    bool serialsBuilt_ = false;
    std::unordered_map<std::int32_t, TNode*> serials_;
    std::unordered_map<TJournalId, void*, TJournalIdHash> ids_;
    std::vector<void*> made_;
};

// A size of -1 means no stamp could be taken.
struct TFileStamp {
    std::int64_t size = -1;
    std::int64_t mtime = 0;
};

// Modification times are in nanoseconds. An empty name or a failed stat gives the default stamp,
// so two missing files compare equal.
TFileStamp StampOf(const std::string& file) {
    struct stat st {};
    if (file.empty() || ::stat(file.c_str(), &st) != 0)
        return {};
    return {static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Keeps writing after partial writes and retries on EINTR; any other error makes it return false.
bool WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t written = ::write(fd, data, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

// Signal 0 only tests whether the process exists. EPERM means it exists under another user, so it
// still counts as running.
bool ProcessRunning(long pid) {
    if (pid <= 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

TJournal::TJournal(TNetwork& net) : net_(net) {}

// Destroying the journal removes its file. Only a process that ends without running this leaves a
// journal for Orphans to find.
TJournal::~TJournal() {
    Discard();
}

void TJournal::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

// For example, "net.zan" and pid 4321 give "net.zan.4321.zanj", the form Orphans parses.
std::string TJournal::PathFor(const std::string& networkFile, long pid) {
    return networkFile + "." + std::to_string(pid) + ".zanj";
}

// Lists journals of this network file whose writing process is no longer running, sorted by path.
// A folder that cannot be read gives an empty list.
std::vector<std::string> TJournal::Orphans(const std::string& networkFile) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::error_code error;
    const fs::path file(networkFile);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string prefix = file.filename().string() + ".";
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The name must be the network file's name, a dot, at least one character and ".zanj"; the
        // part in between must be all digits.
        if (name.size() <= prefix.size() + 5 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 5, 5, ".zanj") != 0)
            continue;
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 5);
        if (digits.empty() ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const long pid = std::strtol(digits.c_str(), nullptr, 10);
        // The journal of this process and those of processes still running are skipped, so a live
        // instance's journal is never offered.
        if (pid == static_cast<long>(::getpid()) || ProcessRunning(pid))
            continue;
        std::error_code sizeError;
        // A file no larger than sizeof(kMagic) + 24 = 38 bytes is skipped, as is one whose size
        // cannot be read.
        if (entry.file_size(sizeError) <= sizeof(kMagic) + 24 || sizeError)
            continue;
        found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The file is truncated and made readable by its owner only. The journal starts observing the
// history only after the header is written, so no record can come before it.
bool TJournal::Start(const std::string& path, const std::string& networkFile) {
    Close();
    path_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return false;
    if (!WriteHeader(networkFile)) {
        Close();
        return false;
    }
    net_.History.SetObserver(this);
    return true;
}

// Starts over at the path of the last Start, dropping its records; false when no path is kept, for
// example after Discard.
bool TJournal::Restart(const std::string& networkFile) {
    if (path_.empty())
        return false;
    return Start(path_, networkFile);
}

bool TJournal::WriteHeader(const std::string& networkFile) {
    // Naming restarts with each header. Made numbers and journal numbers count from 1 again, and a
    // journal that stopped naming becomes complete again.
    ids_.clear();
    made_ = 0;
    seq_ = 0;
    complete_ = true;
    const TFileStamp stamp = StampOf(networkFile);
    TOut out;
    // The header is the magic text, the writing process, the network file's size and modification
    // time, and its name. Recover skips exactly these bytes.
    out.data.append(kMagic, sizeof(kMagic) - 1);
    out.I64(static_cast<std::int64_t>(::getpid()));
    out.I64(stamp.size);
    out.I64(stamp.mtime);
    out.Str(networkFile);
    bytes_ = out.data.size();
    return WriteAll(fd_, out.data.data(), out.data.size());
}

void TJournal::Discard() {
    // The journal stops observing only if it is still the observer, so it never unregisters
    // another one.
    if (net_.History.Observer() == this)
        net_.History.SetObserver(nullptr);
    Close();
    if (!path_.empty())
        ::unlink(path_.c_str());
    path_.clear();
}

// An element keeps the first id it is given, cached by pointer, so later serial changes do not
// rename it. A node not yet seen is named by its current serial.
TJournalId TJournal::IdOf(const TNetworkPoint* point) {
    if (point == nullptr)
        return {};
    if (const auto it = ids_.find(point); it != ids_.end())
        return it->second;
    if (const TShapePoint* sp = point->AsShapePoint()) {
        // A shape point is named with its link, whose naming names all of its points.
        if (sp->MyLink != nullptr) {
            IdOf(sp->MyLink);
            if (const auto it = ids_.find(point); it != ids_.end())
                return it->second;
        }
        // A shape point without a link cannot be named. The journal marks itself incomplete, and
        // Kept and Moved write nothing more until a new header.
        complete_ = false;
        return {};
    }
    const TJournalId id{1, point->AsNode()->snumb, 0, 0, 0};
    ids_.emplace(point, id);
    return id;
}

TJournalId TJournal::IdOf(const TLinkValues* link) {
    if (link == nullptr)
        return {};
    if (const auto it = ids_.find(link); it != ids_.end())
        return it->second;
    // A link missing an end cannot be named, and the journal becomes incomplete.
    if (link->AEnd == nullptr || link->BEnd == nullptr) {
        complete_ = false;
        return {};
    }
    const TJournalId id = LinkName(*link);
    ids_.emplace(link, id);
    // try_emplace keeps any id a shape point already has, such as a made one.
    for (std::uint32_t i = 0; i < link->ShapePoints.size(); ++i)
        ids_.try_emplace(link->ShapePoints[i], TJournalId{3, id.a, id.b, id.c, static_cast<std::int32_t>(i)});
    return id;
}

// Fixes the element's id as it stands now; later calls give the same cached id.
void TJournal::Seeing(TNetworkPoint& point) {
    IdOf(&point);
}

void TJournal::Seeing(TLinkValues& link) {
    IdOf(&link);
}

// Made elements get kind 4 and numbers 1, 2, 3 in the order made. The reader accepts them only
// from the made list of the step that makes them.
void TJournal::Made(TNetworkPoint& point) {
    ids_[&point] = TJournalId{4, ++made_, 0, 0, 0};
}

void TJournal::Made(TLinkValues& link) {
    ids_[&link] = TJournalId{4, ++made_, 0, 0, 0};
}

// Every node and link is named by its current serials before they change. The record that follows
// tells the reader to do the same before renumbering.
void TJournal::Renumbering() {
    if (fd_ < 0 || !complete_)
        return;
    // Every element is named by the serials it has now, before they change.
    net_.Hash.ForEachNode([&](TNode& n) {
        IdOf(&n);
        for (TLink* half : n.LinkList) {
            if (half->IsAEnd())
                IdOf(half->LinkData);
        }
    });
    TOut out;
    out.U8(kRecordRenumber);
    Append(out.data);
}

// Each record is framed by the mark, the payload length and the payload's sum, 12 bytes in all,
// which Recover checks before reading the payload.
void TJournal::Append(const std::string& payload) {
    if (fd_ < 0)
        return;
    TOut record;
    record.U32(kRecordMark);
    record.U32(static_cast<std::uint32_t>(payload.size()));
    record.U32(Checksum(payload.data(), payload.size()));
    record.data.append(payload);
    if (!WriteAll(fd_, record.data.data(), record.data.size())) {
        Close(); // a journal that cannot be written is worse than none: it would replay a gap
        return;
    }
    // bytes_ counts everything written so far, header included.
    bytes_ += record.data.size();
}

void TJournal::Kept(const TStep& step) {
    if (fd_ < 0 || !complete_)
        return;
    TOut out;
    out.U8(kRecordStep);
    TStepWriter(*this, out).Step(step, false);
    // If naming failed while the step was being written, the record is not written and the step
    // gets no journal number.
    if (!complete_)
        return;
    // Kept steps are numbered from 1 in the order written. Recover numbers the steps it replays
    // the same way, which is how undo and redo records find them.
    step.journalSeq = ++seq_;
    Append(out.data);
}

void TJournal::Moved(const TStep& step, bool undo) {
    if (fd_ < 0 || !complete_)
        return;
    TOut out;
    // A step with a journal number is named by that number. A step kept before the journal started
    // is written whole, reversed when it is undone.
    if (step.journalSeq != 0) {
        out.U8(undo ? kRecordUndo : kRecordRedo);
        out.I64(static_cast<std::int64_t>(step.journalSeq));
    } else {
        // A step from before the journal started: written as a step of its own, undone as redone.
        out.U8(kRecordStep);
        TStepWriter(*this, out).Step(step, undo);
        if (!complete_)
            return;
        // The reader numbers this step record like any other, so the counter advances here too to
        // stay in line.
        ++seq_;
    }
    Append(out.data);
}

TRecovery TJournal::Recover(const std::string& path, const std::string& networkFile, TNetwork& net,
                            TWindowSettings& window) {
    TRecovery report;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const std::string data = text.str();
    const std::size_t magic = sizeof(kMagic) - 1;
    // A file that is not a journal gives a report with readable still false.
    if (data.size() < magic || data.compare(0, magic, kMagic) != 0)
        return report;
    TIn header(data.data() + magic, data.size() - magic);
    header.I64(); // the process that wrote it
    TFileStamp stamp;
    stamp.size = header.I64();
    stamp.mtime = header.I64();
    const std::string recorded = header.Str();
    if (!header.ok())
        return report;
    report.readable = true;
    const TFileStamp now = StampOf(networkFile);
    // The network file counts as changed when its size or modification time differs from the
    // header's.
    report.fileChanged = now.size != stamp.size || now.mtime != stamp.mtime;
    (void)recorded;

    // Records start after the magic, three 8-byte values, the name's 4-byte length and the name
    // itself. For example, with "a.zan" that is 13 + 24 + 4 + 5 = 46 bytes.
    std::size_t at = magic + 3 * 8 + 4 + recorded.size(); // the records follow the header
    TStepReader reader(net, window);
    THistory& history = net.History;
    // Journal numbers of the steps replayed, to find them again for their undos and redos.
    std::unordered_map<std::int64_t, const TStep*> bySeq;
    std::int64_t seq = 0;
    bool stopped = false;
    while (at < data.size()) {
        // After the first record that cannot be replayed, later records are only counted as
        // dropped, because they may depend on it.
        if (stopped) {
            ++report.dropped;
            // Count the rest by their marks, as far as they can be read.
            TIn rest(data.data() + at, data.size() - at);
            if (rest.U32() != kRecordMark)
                break;
            const std::uint32_t length = rest.U32();
            // Counting stops at the first frame whose mark or length does not fit the remaining
            // bytes.
            if (!rest.ok() || length > data.size() - at - 12)
                break;
            at += 12 + length;
            continue;
        }
        TIn frame(data.data() + at, data.size() - at);
        const std::uint32_t mark = frame.U32();
        const std::uint32_t length = frame.U32();
        const std::uint32_t sum = frame.U32();
        // The frame must carry the mark, a plausible length that fits the remaining bytes, and a
        // matching sum.
        if (!frame.ok() || mark != kRecordMark || length > kLargestRecord || length > data.size() - at - 12 ||
            Checksum(data.data() + at + 12, length) != sum) {
            ++report.dropped; // a damaged tail: whatever follows is not trusted
            break;
        }
        TIn in(data.data() + at + 12, length);
        at += 12 + length;
        const std::uint8_t type = in.U8();
        bool done = false;
        if (type == kRecordStep) {
            std::unique_ptr<TStep> step = reader.Step(in);
            if (step != nullptr) {
                const TStep* kept = step.get();
                // The history takes ownership of the step, so the raw pointer kept beforehand is
                // what later undo and redo records are matched against.
                if (history.Replay(std::move(step))) {
                    bySeq[++seq] = kept;
                    done = true;
                }
            }
            if (!done)
                reader.DropMade();
        } else if (type == kRecordRenumber) {
            // A renumber record must be the type byte alone.
            done = in.AtEnd() && in.ok();
            if (done)
                reader.Renumber();
        } else if (type == kRecordUndo || type == kRecordRedo) {
            const std::int64_t which = in.I64();
            const auto it = bySeq.find(which);
            if (in.ok() && in.AtEnd() && it != bySeq.end()) {
                if (type == kRecordUndo)
                    done = history.UndoStepIs(it->second) && history.Undo();
                else
                    done = history.RedoStepIs(it->second) && history.Redo();
            }
        }
        // Each record replayed counts as a step; the first failure counts as dropped and stops
        // replaying.
        if (done) {
            ++report.steps;
        } else {
            ++report.dropped;
            stopped = true;
        }
    }
    return report;
}

} // namespace zan
