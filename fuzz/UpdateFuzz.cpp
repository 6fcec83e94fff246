// Fuzz target for the update from files: any table, in any of the four forms, updates a small
// network without a crash, a hang or a sanitizer report, and leaves every point in the cell of its
// position.
//
// An input is one byte choosing the form (columnar, comma, tab, dBase), one byte choosing the
// update type (existing elements, new nodes, new links), assumed names, a UTF-8 code page for dBase
// tables and the update's scale, then the file's bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "interchange/Update.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "schema/AttributeValues.h"

namespace {

// Truncates the file and writes the bytes raw, so a size of zero leaves an empty file.
void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The folder is made once per process and named by its id, so fuzzing processes running side by
// side never share input files; every input after the first reuses it.
const std::string& WorkDir() {
    static const std::string dir = [] {
        const std::string d =
            (std::filesystem::temp_directory_path() / ("zan-fuzz-update-" + std::to_string(getpid())))
                .string();
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Each character of formats becomes one attribute, numbered from 1, with the alias of the same
// position; aliases must hold at least as many entries as formats has characters. For example,
// "SRCXIDT" makes seven attributes, matching the seven node aliases, and sets atcount to 7.
void Define(zan::TEntityType& type, const char* name, const char* formats, const char* const* aliases) {
    type.ename = name;
    int i = 0;
    for (; formats[i] != 0; ++i) {
        zan::TAttrib& a = type.EnsureAttribute(i + 1);
        a.aformat = formats[i];
        a.wcount = formats[i] == 'C' ? 3 : 0;
        a.SetAlias(aliases[i]);
    }
    type.atcount = i;
}

// The label is set only when the insert returns a node.
zan::TNode* AddNode(zan::TNetwork& net, std::int32_t x, std::int32_t y, std::uint8_t type, const char* name) {
    net.InitialNode.NType = type;
    net.InitialNode.ResizeValues(net.NodeDef.AttributeCount(type));
    zan::THashEntry* cell = nullptr;
    zan::TNode* n = net.Hash.InsertNode(x, y, 0, true, cell);
    if (n != nullptr)
        n->alabel = name;
    return n;
}

// Two node types and two link types with attributes of every format; nodes, links with shape
// points and a polygon.
void Build(zan::TNetwork& net) {
    static const char* const nodeAliases[] = {"Town", "Pop", "Area", "Since", "Jobs", "Seen", "Opens"};
    static const char* const stopAliases[] = {"Cap", "Note"};
    static const char* const roadAliases[] = {"Speed", "Opened", "Kind", "Street", "Lanes"};
    Define(net.NodeDef.TypeOf(1), "Zone", "SRCXIDT", nodeAliases);
    Define(net.NodeDef.TypeOf(2), "Stop", "RS", stopAliases);
    Define(net.LinkDef.TypeOf(1), "Road", "RDCSI", roadAliases);
    Define(net.LinkDef.TypeOf(2), "Rail", "RS", stopAliases);
    net.NodeDef.ResetStringPosList();
    net.LinkDef.ResetStringPosList();
    zan::TNode* a = AddNode(net, 100, 200, 1, "A");
    zan::TNode* b = AddNode(net, 400, 600, 1, "B");
    zan::TNode* c = AddNode(net, 900, 100, 2, "C");
    zan::TNode* n1 = AddNode(net, -3000, 2500, 1, "N1");
    AddNode(net, 70000, -90000, 2, "N2");
    // N2 left the node template at type 2, so both templates are set back to type 1, with value
    // counts matching that type.
    net.InitialNode.NType = 1;
    net.InitialNode.ResizeValues(net.NodeDef.AttributeCount(1));
    net.InitialLink.LType = 1;
    net.InitialLink.ResizeValues(net.LinkDef.AttributeCount(1));
    // N2 is not checked, because nothing below uses it.
    if (a == nullptr || b == nullptr || c == nullptr || n1 == nullptr)
        return;
    zan::TLink* l1 = nullptr;
    zan::TLink* l2 = nullptr;
    zan::TLinkValues* road = net.Hash.InsertLink(*a, *b, l1, l2, 0, true);
    road->alabel = "L1";
    net.Hash.InsertShapePoint(250, 300, *road, 0);
    // l1 and l2 are reused as out parameters for the second link.
    zan::TLinkValues* other = net.Hash.InsertLink(*b, *c, l1, l2, 0, true);
    other->alabel = "L2";
    // Type 2 ("RS") has one string attribute, so this link is given two values and room for one
    // string.
    other->LType = 2;
    other->ResizeValues(2);
    zan::FitStrings(other->AttString, 1);
    // N1 owns a polygon through A, B and the road's shape point, and each vertex lists N1 back, so
    // both sides of the relation start out consistent.
    for (zan::TNetworkPoint* v : {static_cast<zan::TNetworkPoint*>(a), static_cast<zan::TNetworkPoint*>(b),
                                  static_cast<zan::TNetworkPoint*>(road->ShapePoints[0])}) {
        n1->MyPolygonList.Add(v);
        v->YourPolygonList.Add(n1);
    }
    n1->UpdateRectangle(net.Hash);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The low two bits pick the form in the header's order: 0 columnar, 1 comma, 2 tab, 3 dBase.
    const int form = data[0] & 3;
    const int choice = data[1];
    data += 2;
    size -= 2;

    zan::TNetwork net;
    Build(net);
    zan::TWindowSettings window;
    zan::TExtractSettings& e = window.Extract;
    e.extractform = static_cast<zan::TExtractFormat>(form);
    // The same byte also drives the flags, so the update type and the flags are not independent.
    // For example, choice 92 (binary 01011100) gives update type 2, assumed names, node formats
    // only, and both scales 0.5.
    e.updatetype = choice % 3;
    e.UpdateAssumeNames = ((choice >> 2) & 1) != 0;
    e.reports[0][1] = "NNAME,ENTITY,Blank,Pop,Town,Area,Since,Jobs,Seen,Opens,NODEX,NODEY,LAT,LONG,ELEV,"
                      "VERTICES,COORD,LAYER,FONT,LABEL1,LABEL2,PLACE,SUPPRESS,PSTYLE,BLNK3,ZERO,A9,ENAME";
    e.reports[0][2] = "NNAME,Cap,Note,NODEY,NODEX,VERTICES,COORD,ENTITY,BLNK10,LABEL1";
    e.reports[1][1] = "LNAME,ENTITY,Speed,Opened,Kind,Street,Lanes,SHAPES,COORD,NNAMEA,NNAMEB,FONT,LABEL1,"
                      "LABEL2,PLACE,SUPPRESS,LENGTH";
    e.reports[1][2] = "LNAME,SHAPES,COORD,Cap,Note,ENTITY";
    if ((choice >> 3) & 1) {
        // Only node formats: assumed names are N1, N2, ...
        e.reports[1][1].clear();
        e.reports[1][2].clear();
    }
    window.Update.NewNodes = "NNAME,NODEX,NODEY,Pop,Area,VERTICES,COORD,ENTITY,LAYER";
    window.Update.NewLinks = "NNAMEA,NNAMEB,LNAME,SHAPES,COORD,Speed,Opened,ENTITY";
    window.Update.updatesearch = "\"A\"";
    window.Update.updatereplace = "AAAAAAAAAAAAAAAAAAAA";
    // Two bits index each scale, so halving, a large factor and a mirrored axis are all reached.
    static const double scales[] = {1, 0.5, 1000000, -1};
    window.Update.ExtractXScale = scales[(choice >> 4) & 3];
    window.Update.ExtractYScale = scales[(choice >> 6) & 3];
    window.Update.ExtractYTranslate = -5;

    const std::string base = WorkDir() + "/in";
    // The dBase form needs the ".dbf" name, and the ".cpg" code page file sits beside it under the
    // same base name.
    const std::string path = base + (form == 3 ? ".dbf" : ".txt");
    WriteFile(path, data, size);
    std::error_code ec;
    // Without the removal, a code page written for an earlier input would stay in the reused
    // folder and apply to this one. The error_code overload keeps a missing file from throwing.
    if (form == 3 && ((choice >> 2) & 1) != 0) {
        const std::uint8_t utf8[] = {'U', 'T', 'F', '-', '8'};
        WriteFile(base + ".cpg", utf8, sizeof utf8);
    } else {
        std::filesystem::remove(base + ".cpg", ec);
    }

    std::int64_t calls = 0;
    // The progress callback must see rows 1, 2, 3 … in order, so a skipped or repeated row aborts;
    // returning true lets the update go on.
    const zan::TUpdateResult r = zan::UpdateAction(net, window, path, [&](std::int64_t row) {
        if (row != ++calls)
            std::abort();
        return true;
    });
    (void)zan::UpdateErrorText(r);
    if (r.applied > 0 && !net.Modified)
        std::abort();
    // Every point sits in the cell that holds its position.
    for (zan::THashEntry* cell : net.Hash) {
        for (zan::TNetworkPoint* p : cell->NodeList) {
            // Both the cell's own bounds and the table's address for the position must agree with
            // the cell that lists the point.
            if (!cell->Holds(p->x_cent, p->y_cent) || net.Hash.Address(p->x_cent, p->y_cent) != cell)
                std::abort();
        }
    }
    return 0;
}
