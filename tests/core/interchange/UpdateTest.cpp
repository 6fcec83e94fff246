// The update from files: rows of columnar, comma, tab and dBase tables change the elements they
// name or make new nodes and links; extracts read back; tables written by GDAL with their code page;
// hostile rows that must neither crash nor leave the network inconsistent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "calc/DateTime.h"
#include "core/model/NetworkFixture.h"
#include "files/FileText.h"
#include "editing/EditResult.h"
#include "editing/NodeOperations.h"
#include "interchange/Extract.h"
#include "interchange/Update.h"
#include "interchange/XBase.h"
#include "schema/AttributeValues.h"

namespace zan {
namespace {

namespace fs = std::filesystem;
using testing::NetworkFixture;

// Each case sets the four counters and expects the exact summary. Zero counts give an empty text,
// and when both kinds of error occur they are joined by ";" and a line break, with the label part
// first.
TEST(UpdateTexts, ErrorSummaryAndRowStatus) {
    struct Case {
        std::int64_t labels, firstLabel, reals, firstReal;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, 0, 0, ""},
        {3, 7, 0, 0, "Errors: 3 label(s) not found, first at line 7"},
        {0, 0, 2, 4, "Errors: 2 real value error(s), first at line 4"},
        {1, 9, 5, 2,
         "Errors: 1 label(s) not found, first at line 9;\n5 real value error(s), first at line 2"},
    };
    for (const Case& c : cases) {
        TUpdateResult r;
        r.labelsNotFound = c.labels;
        r.firstLabelRow = c.firstLabel;
        r.realErrors = c.reals;
        r.firstRealRow = c.firstReal;
        EXPECT_EQ(UpdateErrorText(r), c.text);
    }
    // The row counter text is the plain count followed by "Lines", with no thousands separator:
    // 1234 gives "1234 Lines".
    EXPECT_EQ(UpdateRowText(1234), "1234 Lines");
}

TEST(UpdateTexts, Utf8BecomesWindows1252) {
    // Each character the Windows-1252 code page holds becomes its single byte. Characters outside
    // it, and bytes that form no valid UTF-8 sequence, each become one question mark.
    EXPECT_EQ(Utf8ToWindows1252("Caf\xC3\xA9 \xE2\x82\xAC \xC5\x93"), "Caf\xE9 \x80 \x9C");
    EXPECT_EQ(Utf8ToWindows1252("\xCE\xA9-\xF0\x9F\x98\x80"), "?-?"); // not in the code page
    EXPECT_EQ(Utf8ToWindows1252("a\xE9z\xC3"), "a?z?");               // malformed bytes
    EXPECT_EQ(Utf8ToWindows1252("\xC2\x8D"), "\x8D");                 // an undefined byte round-trips
    // Every spelling in this list counts as UTF-8: case is ignored, as are surrounding spaces and
    // the CR or LF that a ".cpg" file may end with.
    for (const char* name : {"UTF-8", "utf8", " 65001\r\n", "Utf-8\n"})
        EXPECT_TRUE(CodePageIsUtf8(name)) << name;
    for (const char* name : {"1252", "ANSI 1252", "ISO-8859-1", "LATIN1", ""})
        EXPECT_FALSE(CodePageIsUtf8(name)) << name;
}

// Zones (node type 1) with a string, a real, a category, a date, an integer, a date-time and a time
// attribute; stops (node type 2) with one real and one string; roads (link type 1) with a speed and
// an opening date-time.
class Update : public NetworkFixture {
public:
    using NetworkFixture::net;
    using NetworkFixture::window;

    // The directory name joins the process id and the test name, so tests running in parallel
    // never share input files.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zan-update-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Anything left over from an earlier run under the same name is removed before the
        // directory is made again.
        fs::remove_all(dir);
        fs::create_directories(dir);
        TEntityType& zone = net.NodeDef.TypeOf(1);
        zone.ename = "Zone";
        zone.atcount = 7;
        // Formats and aliases pair up by position. Attribute i keeps its number in NValue[i-1],
        // and the string attribute keeps its text in AttString[0], which is what the checks below
        // index.
        const char formats[] = {'S', 'R', 'C', 'X', 'I', 'D', 'T'};
        const char* aliases[] = {"Town", "Pop", "Area", "Since", "Jobs", "Seen", "Opens"};
        for (int i = 1; i <= 7; ++i) {
            zone.EnsureAttribute(i).aformat = formats[i - 1];
            zone.Attribute(i)->SetAlias(aliases[i - 1]);
        }
        zone.Attribute(3)->wcount = 2;
        TEntityType& stop = net.NodeDef.TypeOf(2);
        stop.ename = "Stop";
        stop.atcount = 2;
        stop.EnsureAttribute(1).aformat = 'R';
        stop.EnsureAttribute(2).aformat = 'S';
        // The string position list is rebuilt only after every node type's formats are set, and
        // the link list is rebuilt after the road type below.
        net.NodeDef.ResetStringPosList();
        TEntityType& roads = net.LinkDef.TypeOf(1);
        roads.ename = "Road";
        roads.atcount = 2;
        roads.EnsureAttribute(1).aformat = 'R';
        roads.Attribute(1)->SetAlias("Speed");
        roads.EnsureAttribute(2).aformat = 'D';
        roads.Attribute(2)->SetAlias("Opened");
        net.LinkDef.ResetStringPosList();
        // The initial node and link hold as many values as the zone and road types have
        // attributes.
        net.InitialNode.ResizeValues(7);
        net.InitialLink.ResizeValues(2);

        // Alpha gets a value for every zone attribute, while Beta and Gamma keep zeros and no
        // strings. Several cases rely on Gamma's Pop being 0.
        a = Named(100, 200, "Alpha");
        b = Named(400, 600, "Beta");
        c = Named(900, 100, "Gamma");
        a->AttString.resize(1);
        a->AttString[0] = "Ashby";
        a->NValue[1] = 1250.5;
        a->NValue[2] = TextToCode("AC");
        // Years count from 1900, as the later checks show: 12/25/2023 reads back as year 123, and
        // 20000101 as year 100.
        a->NValue[3] = DateToDouble(MyDateTime{124, 3, 5, 10, 30, 0, 0});
        a->NValue[4] = 7;
        a->NValue[5] = DateToDouble(MyDateTime{99, 7, 4, 13, 5, 0, 0});
        // The Opens attribute holds a time of day only, so year, month and day are marked unset.
        a->NValue[6] = DateToDouble(MyDateTime{kUnsetYear, kUnsetPart, kUnsetPart, 8, 15, 0, 0});
        a->elev = 125000;
        a->lat = 452500000;
        a->long_ = -1225000000;
        // Main St runs from Alpha to Beta with one shape point at (250, 300). Shape-point cases
        // append after this point.
        road = Link(a, b, {{250, 300}});
        road->alabel = "Main St";
        road->LValue[0] = 55.25;
        road->LValue[1] = DateToDouble(MyDateTime{99, 7, 4, 13, 5, 0, 0});
        // Building the network sets Modified, so it is cleared here. Each test then sees only what
        // the update changed, and UpdateRows compares Modified with the applied count.
        net.Modified = false;
    }
    void TearDown() override { fs::remove_all(dir); }

    TNode* Named(std::int32_t x, std::int32_t y, const char* name, std::uint8_t type = 1) {
        TNode* n = Node(x, y, type);
        n->alabel = name;
        return n;
    }

    // Writes `content` to a file and updates the network from it in the given form.
    TUpdateResult Run(const std::string& content, TExtractFormat form = TExtractFormat::commas,
                      const TUpdateProgress& progress = {}) {
        // The file is written in binary mode so that CR LF line ends and missing final line ends
        // reach the reader exactly as given.
        const fs::path path = dir / "in.txt";
        std::ofstream(path, std::ios::binary) << content;
        // The extract form decides how lines split into fields: fixed widths, commas, tabs or
        // dBase records.
        window.Extract.extractform = form;
        return UpdateAction(net, window, path.string(), progress);
    }

    // reports[0] holds node formats and reports[1] link formats, each keyed by entity type. The
    // first code must be the name, which is the key of the row.
    void NodeFormat(int type, const std::string& f) { window.Extract.reports[0][type] = f; }
    void LinkFormat(int type, const std::string& f) { window.Extract.reports[1][type] = f; }

    // Gives an empty text for a node with no strings, such as Beta or Gamma before an update
    // writes one.
    std::string Town(const TNode& n) const { return n.AttString.size() > 0 ? n.AttString[0].str() : ""; }

    // Whether the node is where the table finds it: a single probe at its position returns it.
    bool FoundAt(TNode& n, std::int32_t x, std::int32_t y) const {
        // Both the stored centre and the spatial hash must agree. A move that changes the
        // coordinates but not the index, or the other way round, makes this false.
        TNode* found = nullptr;
        TShapePoint* sp = nullptr;
        return n.x_cent == x && n.y_cent == y && net.Hash.SearchMe(found, sp, x, y, true, false, window) &&
               found == &n;
    }

    fs::path dir;
    TNode* a = nullptr;
    TNode* b = nullptr;
    TNode* c = nullptr;
    TLinkValues* road = nullptr;
};

// One row and what it must leave in the network.
struct RowCase {
    // The name is printed by PrintTo as the case's label. Setup sets formats or options before the
    // file is read, and check runs after the update with its result.
    const char* name;
    std::function<void(Update&)> setup;
    std::string file;
    TExtractFormat form;
    std::function<void(Update&, const TUpdateResult&)> check;
};

// GoogleTest calls this to label each parameter in its output, instead of dumping the object's
// bytes.
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

const RowCase kRowCases[] = {
    {"ENAME reads no field, so the type name column lands in A1",
     [](Update& t) { t.NodeFormat(1, "NNAME,ENAME,Town"); }, "\"Alpha\",\"Zone\",\"Newtown\"\r\n",
     TExtractFormat::commas,
     [](Update& t, const TUpdateResult& r) {
         // With ENAME in the format, no field is consumed, so the following Town code reads the
         // second field, "Zone". Only BLANK, in the next case, skips a field.
         EXPECT_EQ(t.Town(*t.a), "Zone");
         EXPECT_EQ(r.applied, 1);
     }},
    {"BLANK skips the type name column", [](Update& t) { t.NodeFormat(1, "NNAME,BLANK,Town"); },
     "\"Alpha\",\"Zone\",\"Newtown\"\r\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult&) { EXPECT_EQ(t.Town(*t.a), "Newtown"); }},
    {"assumed names: row 7 updates N7 and renames it",
     [](Update& t) {
         // With assumed names, each row looks up the node named N followed by its row number. The
         // leading field is passed over, and the format's NNAME reads the next field as a new
         // name.
         t.window.Extract.UpdateAssumeNames = true;
         t.NodeFormat(1, "NNAME,Pop");
         t.c->alabel = "N7";
     },
     std::string(6, '\n') + "key,\"Seventh\",42\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult& r) {
         // Row 7 is the first line with text, after six empty lines. It finds Gamma under N7,
         // renames it and sets Pop to 42.
         EXPECT_EQ(t.c->alabel.view(), "Seventh");
         EXPECT_EQ(t.c->NValue[1], 42);
         EXPECT_EQ(r.labelsNotFound, 6); // rows 1..6 name nodes N1..N6, which do not exist
         EXPECT_EQ(r.firstLabelRow, 1);
     }},
    {"a question mark keeps the old category character", [](Update& t) { t.NodeFormat(1, "NNAME,Area"); },
     "\"Alpha\",\"?B\"\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult&) { EXPECT_EQ(CodeToText(t.a->NValue[2]), "AB      "); }},
    {"a category text replaces position by position", [](Update& t) { t.NodeFormat(1, "NNAME,Area"); },
     "\"Alpha\",\"B\"\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult&) { EXPECT_EQ(CodeToText(t.a->NValue[2]), "B       "); }},
    {"a key ending in * finds the first match, which changes only when named so",
     [](Update& t) { t.NodeFormat(1, "NNAME,Pop"); }, "\"Al*\",99\n\"Gam?a\",98\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult& r) {
         // Both keys find a node, so no label counts as missing. Yet neither row applies: Alpha
         // keeps 1250.5 and Gamma keeps 0.
         EXPECT_EQ(t.a->NValue[1], 1250.5);
         EXPECT_EQ(t.c->NValue[1], 0);
         EXPECT_EQ(r.labelsNotFound, 0);
         EXPECT_EQ(r.applied, 0);
     }},
    {"a key naming nothing counts as a label not found", [](Update& t) { t.NodeFormat(1, "NNAME,Pop"); },
     "\"Alpha\",1\n\"Nobody\",2\n\"\",3\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult& r) {
         // "Nobody" at row 2 and the empty key at row 3 both count as not found. The first row
         // still sets Alpha's Pop.
         EXPECT_EQ(t.a->NValue[1], 1);
         EXPECT_EQ(r.labelsNotFound, 2);
         EXPECT_EQ(r.firstLabelRow, 2);
     }},
    {"a format not starting with the name changes nothing", [](Update& t) { t.NodeFormat(1, "Pop,NNAME"); },
     "\"Alpha\",5\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult& r) {
         // Pop comes first, so the row has no key and is ignored without any count.
         EXPECT_EQ(t.a->NValue[1], 1250.5);
         EXPECT_EQ(r.applied, 0);
     }},
    {"a new node needs an X or a Y",
     [](Update& t) {
         // Update type 1 reads every row as a new node, laid out by the NewNodes template. Each
         // row begins with a field the template does not read.
         t.window.Extract.updatetype = 1;
         t.window.Update.NewNodes = "NNAME,Pop";
     },
     "k,\"Delta\",3\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult& r) {
         // The template has no NODEX or NODEY, so no node is made.
         EXPECT_EQ(r.nodesMade, 0);
         EXPECT_EQ(t.net.Hash.FindNodeByName("Delta", false, t.window), nullptr);
     }},
    {"a new node from the template at the scaled position",
     [](Update& t) {
         // New-node positions pass through the extract scale and translation. The X scale is 2 and
         // the Y translation is -10.
         t.window.Extract.updatetype = 1;
         t.window.Update.NewNodes = "NNAME,NODEX,NODEY,Pop";
         t.window.Update.ExtractXScale = 2;
         t.window.Update.ExtractYTranslate = -10;
     },
     "k,\"Delta\",150.25,40,3\nk,,1,1,1\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult& r) {
         // Both rows make nodes, even the second with an empty name. Delta's X 150.25 times 2
         // gives 300.5, stored as 300, and Y 40 minus 10 gives 30.
         EXPECT_EQ(r.nodesMade, 2);
         TNode* d = t.net.Hash.FindNodeByName("Delta", false, t.window);
         ASSERT_NE(d, nullptr);
         EXPECT_TRUE(t.FoundAt(*d, 300, 30));
         EXPECT_EQ(d->NValue[1], 3);
         EXPECT_EQ(d->NType, 1);
         EXPECT_TRUE(r.positionsRead);
     }},
    {"a new node without a name code is named after its row",
     [](Update& t) {
         // With no NNAME code a new node takes N and its row number, so the second row's node is
         // N2.
         t.window.Extract.updatetype = 1;
         t.window.Update.NewNodes = "NODEX,NODEY";
     },
     "k,1,1\nk,2000,2000\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult& r) {
         EXPECT_EQ(r.nodesMade, 2);
         TNode* second = t.net.Hash.FindNodeByName("N2", false, t.window);
         ASSERT_NE(second, nullptr);
         EXPECT_TRUE(t.FoundAt(*second, 2000, 2000));
     }},
    {"link shape points go after the existing ones", [](Update& t) { t.LinkFormat(1, "LNAME,SHAPES,COORD"); },
     "\"Main St\",2,300,350,350,400\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult&) {
         // SHAPES 2 reads two coordinate pairs, (300,350) and (350,400). They follow the existing
         // (250,300), and the link's bounding rectangle grows to take in the farthest point.
         ASSERT_EQ(t.road->ShapePoints.size(), 3u);
         EXPECT_TRUE(t.road->ShapePoints[0]->IsAt(250, 300));
         EXPECT_TRUE(t.road->ShapePoints[1]->IsAt(300, 350));
         EXPECT_TRUE(t.road->ShapePoints[2]->IsAt(350, 400));
         EXPECT_TRUE(t.road->LinkRect.Contains(350, 400));
     }},
    {"coordinate pairs at drawn nodes make a polygon, last pair first",
     [](Update& t) { t.NodeFormat(1, "NNAME,VERTICES,COORD"); }, "\"Gamma\",3,100,200,400,600,7,7\n",
     TExtractFormat::commas,
     [](Update& t, const TUpdateResult&) {
         // VERTICES 3 reads three pairs. (100,200) is Alpha and (400,600) is Beta, but (7,7) has
         // no node and adds nothing. The list holds the found nodes in reverse order, and Alpha
         // records Gamma's polygon in its own list.
         ASSERT_EQ(t.c->MyPolygonList.Count(), 2);
         EXPECT_EQ(t.c->MyPolygonList[0], t.b);
         EXPECT_EQ(t.c->MyPolygonList[1], t.a);
         EXPECT_EQ(t.a->YourPolygonList.Count(), 1);
     }},
    {"new links join two named nodes once",
     [](Update& t) {
         // Update type 2 reads every row as a new link between the two named end nodes, laid out
         // by the NewLinks template.
         t.window.Extract.updatetype = 2;
         t.window.Update.NewLinks = "NNAMEA,NNAMEB,LNAME,Speed";
     },
     "k,\"Alpha\",\"Gamma\",\"Ring\",30\nk,\"Gamma\",\"Alpha\",\"Back\",1\nk,\"Beta\",\"Beta\",\"Loop\",1\n"
     "k,\"Alpha\",\"Beta\",\"Twice\",1\nk,\"Alpha\",\"Nobody\",\"X\",1\nk,\"Beta\",\"Gamma\",,2\n",
     TExtractFormat::commas,
     [](Update& t, const TUpdateResult& r) {
         // Only Ring and the unnamed Beta-Gamma link are made. Back joins a pair Ring already
         // joins, Loop has the same node at both ends, Twice repeats the Main St pair, and Nobody
         // names no node.
         EXPECT_EQ(r.linksMade, 2);
         const TLink* ring = t.net.Hash.FindLinkByName("Ring", false, t.window);
         ASSERT_NE(ring, nullptr);
         EXPECT_EQ(ring->LinkData->AEnd, t.a);
         EXPECT_EQ(ring->LinkData->BEnd, t.c);
         EXPECT_EQ(ring->LinkData->LValue[0], 30);
         // Alpha now has Main St and Ring; Ring sets Speed 30 from its fourth field.
         EXPECT_EQ(t.a->LinkList.size(), 2u);
         EXPECT_EQ(t.b->LinkList.size(), 2u); // Main St and the unnamed one
     }},
    {"a type change resizes values and strings; label codes beyond the type become 0",
     [](Update& t) { t.NodeFormat(1, "NNAME,ENTITY,LABEL1,LABEL2,FONT,PLACE,SUPPRESS,PSTYLE,LAYER"); },
     "\"Alpha\",2,5,2,4,7,1,40,3\n\"Beta\",11,111,-1,11,8,2,41,11\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult& r) {
         // ENTITY 2 turns Alpha into a stop with two values. Its value count shrinks from 7 to 2,
         // and the second value survives.
         EXPECT_EQ(t.a->NType, 2);
         EXPECT_EQ(t.a->ValueCount(), 2);
         EXPECT_EQ(t.a->NValue[1], 1250.5); // kept as the second value
         EXPECT_EQ(t.a->AttString.size(), 1u);
         // LABEL1 5 names an attribute the stop type lacks, so it becomes 0, while LABEL2 2 stays
         // within range.
         EXPECT_EQ(t.a->selectlabel[0], 0); // 5 is beyond the new type's two attributes
         EXPECT_EQ(t.a->selectlabel[1], 2);
         EXPECT_EQ(t.a->Font, 4);
         EXPECT_EQ(t.a->Place, 7);
         EXPECT_TRUE(t.a->Suppress);
         EXPECT_EQ(t.a->PolygonStyle, 40);
         EXPECT_EQ(t.a->Layer, 3);
         // Out of range: nothing changes, and no error is counted.
         EXPECT_EQ(t.b->NType, 1);
         // Beta's row has every code out of range: type 11, layer 11, font 11 and so on. Beta
         // keeps its type, layer and font, and no value error is counted.
         EXPECT_EQ(t.b->Layer, 1);
         EXPECT_EQ(t.b->Font, 0);
         EXPECT_EQ(r.realErrors, 0);
     }},
    {"name search and replace, within 30 characters",
     [](Update& t) {
         t.NodeFormat(1, "NNAME,NNAME");
         // The quotes around the search and replace texts are removed before use.
         t.window.Update.updatesearch = "\"old\"";
         t.window.Update.updatereplace = "'new town'";
     },
     "\"Alpha\",\"Oldold\"\n\"Beta\",\"old" + std::string(26, 'x') + "\"\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult&) {
         // "Oldold" becomes "Oldnew town": the capitalised first three letters are not matched.
         // For Beta, "old" plus 26 x's is 29 characters; replacing "old" would give 34, over 30,
         // so the name stays as read.
         EXPECT_EQ(t.a->alabel.view(), "Oldnew town");
         EXPECT_EQ(t.b->alabel.view(), "old" + std::string(26, 'x'));
     }},
    {"columnar fields by width, a time and a date-time in two fields",
     [](Update& t) { t.NodeFormat(1, "NNAME,Area,Pop,Seen,Opens,Jobs"); },
     std::string("Alpha") + std::string(28, ' ') + "Q?" + std::string(9, ' ') + "   77.5    " +
         "12/25/2023 " + "6:7:8      " + "9:10:11    " + "       2.5 \r\n",
     TExtractFormat::fixed,
     [](Update& t, const TUpdateResult& r) {
         // Fields here are 33 characters for the name and 11 for each other code. The Seen
         // date-time takes two fields, a date and a time. In Area "Q?", the question mark keeps
         // Alpha's second category character C.
         EXPECT_EQ(CodeToText(t.a->NValue[2]), "QC      ");
         EXPECT_EQ(t.a->NValue[1], 77.5);
         EXPECT_EQ(DoubleToDate(t.a->NValue[5]), (MyDateTime{123, 12, 25, 6, 7, 8, 0}));
         const MyDateTime opens = DoubleToDate(t.a->NValue[6]);
         EXPECT_EQ(opens.Hour, 9);
         EXPECT_EQ(opens.Sec, 11);
         // Jobs is an integer attribute, and 2.5 becomes 2.
         EXPECT_EQ(t.a->NValue[4], 2); // an integer attribute is rounded, halves to even
         EXPECT_EQ(r.realErrors, 0);
     }},
    {"tabs separate, quotes are removed", [](Update& t) { t.NodeFormat(1, "NNAME,Town,Pop"); },
     "\"Beta\"\t\"Tab, Town\"\t3.5\r\n", TExtractFormat::tabs,
     [](Update& t, const TUpdateResult&) {
         // The quotes around the Town field are removed, and inside them the comma is plain text
         // because tabs separate the fields.
         EXPECT_EQ(t.Town(*t.b), "Tab, Town");
         EXPECT_EQ(t.b->NValue[1], 3.5);
     }},
};

// Both tables of cases run through this fixture, under the names Cases and Hostile.
class UpdateRows : public Update, public ::testing::WithParamInterface<RowCase> {};

TEST_P(UpdateRows, LeaveTheNetworkAsTheRowsSay) {
    const RowCase& rc = GetParam();
    // The case's setup runs before the file is written and read, so formats and options are in
    // place for the update.
    rc.setup(*this);
    const TUpdateResult r = Run(rc.file, rc.form);
    EXPECT_TRUE(r.ok);
    rc.check(*this, r);
    // A network counts as modified exactly when at least one row applied.
    EXPECT_EQ(net.Modified, r.applied > 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateRows, ::testing::ValuesIn(kRowCases));

// The extract writes, the file is changed elsewhere, the update reads it back: in each form, every
// value the update reads comes back, and the changed one takes its new value.
TEST_F(Update, ExtractsReadBackInEveryForm) {
    // The node format covers every kind of value the update reads back. The same Pop column is
    // edited in each form.
    const std::string nodeFormat = "NNAME,Pop,Area,Since,Jobs,Town,ELEV,LAT,LONG,NODEX,NODEY,LAYER,FONT,Seen";
    const std::string linkFormat = "LNAME,Speed,Opened";
    a->Layer = 3;
    a->Font = 4;
    const MyDateTime since = DoubleToDate(a->NValue[3]);
    // The four forms run in turn on one network. Each pass restores Alpha's Pop at its end, so the
    // next extract writes 1250.5 again.
    for (const TExtractFormat form :
         {TExtractFormat::fixed, TExtractFormat::commas, TExtractFormat::tabs, TExtractFormat::dbf}) {
        SCOPED_TRACE(static_cast<int>(form));
        const fs::path path = dir / (form == TExtractFormat::dbf ? "out.dbf" : "out.txt");
        TExtractRequest request;
        request.reports[0][1] = nodeFormat;
        request.reports[1][1] = linkFormat;
        request.format = form;
        request.path = path.string();
        ASSERT_TRUE(RunExtract(net, window, request).ok);

        // The file changes: Alpha's Pop becomes 2500.2.
        if (form == TExtractFormat::dbf) {
            // The dBase table is opened for editing in place, and only the record whose first
            // field is Alpha is changed and posted.
            TXBase table;
            table.SetFilename(path.string());
            table.SetActive(true);
            ASSERT_TRUE(table.GetActive());
            int changed = 0;
            for (std::uint32_t r = 1; r <= table.GetRecordCount(); ++r) {
                table.GotoRecord(static_cast<std::int32_t>(r));
                // Column 2 holds Pop for zones and Speed for roads (and is named after the last).
                if (table.GetFieldByNumber(1) == "Alpha") {
                    table.PutFieldByNumber(2, "2500.2");
                    table.PostChanges();
                    ++changed;
                }
            }
            table.SetActive(false);
            ASSERT_EQ(changed, 1);
        } else {
            std::string text;
            ASSERT_TRUE(LoadFile(path.string(), text));
            // The first 1250.5 in the text is Alpha's Pop, and the replacement has the same six
            // characters, so fixed-width columns stay aligned.
            const std::size_t at = text.find("1250.5");
            ASSERT_NE(at, std::string::npos);
            text.replace(at, 6, "2500.2");
            std::ofstream(path, std::ios::binary) << text;
        }

        // Meanwhile the network changed.
        a->NValue[1] = 0;
        a->NValue[2] = TextToCode("ZZ");
        // Only the year is changed for Since, while its time of day is kept, so that after the
        // update the whole value again equals since.
        a->NValue[3] = DateToDouble(MyDateTime{100, 1, 1, since.Hour, since.Min, since.Sec, since.MSec});
        a->NValue[4] = 0;
        a->NValue[5] = DateToDouble(MyDateTime::Zero());
        a->AttString[0] = "elsewhere";
        a->elev = a->lat = a->long_ = 0;
        a->Layer = 1;
        a->Font = 0;
        TEditResult moved;
        // The move shifts Alpha in both coordinates and the hash. FoundAt below shows NODEX and
        // NODEY put it back at (100,200) in both.
        MoveNode(net, window, *a, 5000, 5000, moved);
        road->LValue[0] = 0;
        road->LValue[1] = DateToDouble(MyDateTime::Zero());
        net.Modified = false;

        window.Extract.reports[0][1] = nodeFormat;
        window.Extract.reports[1][1] = linkFormat;
        window.Extract.extractform = form;
        const TUpdateResult r = UpdateAction(net, window, path.string());
        ASSERT_TRUE(r.ok);
        // Four rows are read: the three zones and Main St. Each one applies.
        EXPECT_EQ(r.rows, 4);
        EXPECT_EQ(r.applied, 4);
        EXPECT_EQ(r.labelsNotFound, 0);
        EXPECT_EQ(r.realErrors, 0);
        EXPECT_TRUE(net.Modified);
        EXPECT_EQ(a->NValue[1], 2500.2);
        EXPECT_EQ(CodeToText(a->NValue[2]), "AC      ");
        EXPECT_EQ(DoubleToDate(a->NValue[3]), since);
        EXPECT_EQ(a->NValue[4], 7);
        EXPECT_EQ(DoubleToDate(a->NValue[5]), (MyDateTime{99, 7, 4, 13, 5, 0, 0}));
        EXPECT_EQ(Town(*a), "Ashby");
        EXPECT_EQ(a->elev, 125000);
        EXPECT_EQ(a->lat, 452500000);
        EXPECT_EQ(a->long_, -1225000000);
        EXPECT_EQ(a->Layer, 3);
        EXPECT_EQ(a->Font, 4);
        EXPECT_TRUE(FoundAt(*a, 100, 200));
        EXPECT_TRUE(FoundAt(*b, 400, 600));
        EXPECT_EQ(road->LValue[0], 55.25);
        EXPECT_EQ(DoubleToDate(road->LValue[1]), (MyDateTime{99, 7, 4, 13, 5, 0, 0}));
        // Restoring Pop makes the next form's extract write 1250.5, which the text search depends
        // on.
        a->NValue[1] = 1250.5;
    }
}

// A table written by GDAL from a CSV file, with its ".cpg" naming UTF-8: texts come in as the
// program's 8-bit text. A ".cpg" naming another code page leaves the bytes alone.
TEST_F(Update, DbaseTableWrittenByGdalWithItsCodePage) {
    // The test is skipped, not failed, where GDAL's ogr2ogr is not on the path.
    if (std::system("ogr2ogr --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ogr2ogr (GDAL) is not installed";
    std::ofstream(dir / "in.csv", std::ios::binary) << "NAME,TOWN,POP\n"
                                                       "Alpha,Caf\xC3\xA9 \xCE\xA9,12.5\n"
                                                       "Beta,Z\xC3\xBCrich \xE2\x82\xAC,7\n";
    // ogr2ogr turns the CSV into a shapefile and writes its ".cpg" file naming UTF-8.
    const std::string command = "ogr2ogr -f \"ESRI Shapefile\" -lco ENCODING=UTF-8 '" +
                                (dir / "out.dbf").string() + "' '" + (dir / "in.csv").string() +
                                "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string cpg;
    ASSERT_TRUE(LoadFile((dir / "out.cpg").string(), cpg));
    // The test relies on the ".cpg" that GDAL wrote naming UTF-8, and prints it if not.
    ASSERT_TRUE(CodePageIsUtf8(cpg)) << cpg;

    NodeFormat(1, "NNAME,Town,Pop");
    window.Extract.extractform = TExtractFormat::dbf;
    TUpdateResult r = UpdateAction(net, window, (dir / "out.dbf").string());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.applied, 2);
    // The update reads the columns by position under NNAME,Town,Pop. Each text is converted to
    // Windows-1252, and a character the code page lacks becomes a single question mark.
    EXPECT_EQ(Town(*a), "Caf\xE9 ?");
    EXPECT_EQ(Town(*b), "Z\xFCrich \x80");
    EXPECT_EQ(a->NValue[1], 12.5);
    EXPECT_EQ(b->NValue[1], 7);

    // Once the ".cpg" names another code page, the same file's text bytes are stored unchanged.
    std::ofstream(dir / "out.cpg", std::ios::binary) << "ANSI 1252";
    r = UpdateAction(net, window, (dir / "out.dbf").string());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(Town(*a), "Caf\xC3\xA9 \xCE\xA9");
}

// A dBase table built field by field; records listed in `deleted` (1-based) are flagged deleted.
struct TableField {
    const char* name;
    char type;
    int length;
};
// Field k of the list becomes field number k+1, with zero decimals. Each row is appended blank,
// filled, flagged if its number is listed in deleted, and posted. SetActive(false) then closes the
// table.
void MakeTable(const fs::path& path, const std::vector<TableField>& fields,
               const std::vector<std::vector<std::string>>& rows, const std::vector<int>& deleted = {}) {
    TXBase t;
    t.SetFilename(path.string());
    for (std::size_t k = 0; k < fields.size(); ++k)
        t.BuildFieldStructure(static_cast<int>(k + 1), fields[k].length, 0, fields[k].name, fields[k].type);
    t.BuildWriteHeader();
    t.WriteFieldStructures(false);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        t.AppendBlank();
        for (std::size_t k = 0; k < rows[r].size(); ++k)
            t.PutFieldByNumber(static_cast<int>(k + 1), rows[r][k]);
        if (std::find(deleted.begin(), deleted.end(), static_cast<int>(r + 1)) != deleted.end())
            t.SetDeleted(true);
        t.PostChanges();
    }
    t.SetActive(false);
}

TEST_F(Update, DbaseRowsDeletedBlankOrCutShort) {
    // Each record is one deletion flag byte plus 30+15+8 bytes of fields, or 54 bytes.
    const std::vector<TableField> fields = {{"NAME", 'C', 30}, {"POP", 'N', 15}, {"SINCE", 'D', 8}};
    const fs::path path = dir / "t.dbf";
    NodeFormat(1, "NNAME,Pop,Since");
    window.Extract.extractform = TExtractFormat::dbf;
    const double since = a->NValue[3];

    // A deleted record changes nothing; a blank date keeps the date; a date that is not eight
    // digits, or not a calendar date, is a value error.
    MakeTable(path, fields,
              {{"Alpha", "1", ""},
               {"Beta", "2", "20240102"},
               {"Gamma", "3", "2024010"},
               {"Gamma", "4", "20241301"}},
              {2});
    // Record 2 is deleted, so Beta stays at 0. The two Gamma rows carry a seven-digit date and
    // month 13, and each counts one value error. The second Gamma row still sets Pop to 4, so
    // three rows apply and the first error is at row 3.
    TUpdateResult r = UpdateAction(net, window, path.string());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rows, 4);
    EXPECT_EQ(r.applied, 3);
    EXPECT_EQ(a->NValue[1], 1);
    EXPECT_EQ(a->NValue[3], since);
    EXPECT_EQ(b->NValue[1], 0);
    EXPECT_EQ(c->NValue[1], 4);
    EXPECT_EQ(r.realErrors, 2);
    EXPECT_EQ(r.firstRealRow, 3);
    EXPECT_EQ(UpdateErrorText(r), "Errors: 2 real value error(s), first at line 3");

    // Assumed names count deleted records too, so row numbers stay record numbers.
    a->alabel = "N1";
    c->alabel = "N3";
    window.Extract.UpdateAssumeNames = true;
    MakeTable(path, fields, {{"First", "10", "20000101"}, {"Second", "20", ""}, {"Third", "30", ""}}, {2});
    r = UpdateAction(net, window, path.string());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(a->alabel.view(), "First");
    EXPECT_EQ(c->alabel.view(), "Third");
    EXPECT_EQ(c->NValue[1], 30);
    // The date 20000101 reads back as year 100.
    EXPECT_EQ(DoubleToDate(a->NValue[3]).Year, 100);
    window.Extract.UpdateAssumeNames = false;

    // A table whose header promises more records than the file holds, and one cut inside a record,
    // are refused before any row is read.
    a->alabel = "Alpha";
    c->alabel = "Gamma";
    struct Cut {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    // Offset 4 of a dBase header begins the record count, so the header now promises far more than
    // three records. The second cut removes 20 bytes, less than one 54-byte record.
    const Cut cuts[] = {
        {"header promises more records", [](std::string& d) { d[4] = static_cast<char>(200); }},
        {"file cut inside the last record", [](std::string& d) { d.resize(d.size() - 20); }},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        MakeTable(path, fields, {{"Alpha", "5", ""}, {"Beta", "6", ""}, {"Gamma", "7", ""}});
        std::string data;
        ASSERT_TRUE(LoadFile(path.string(), data));
        cut.damage(data);
        // The truncating open replaces the old file entirely with the damaged bytes.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
        net.Modified = false;
        r = UpdateAction(net, window, path.string());
        EXPECT_FALSE(r.ok);
        // Alpha still has the Pop of 10 from the assumed-names step. The 5 in the damaged table
        // was never read, and nothing is marked modified.
        EXPECT_EQ(a->NValue[1], 10);
        EXPECT_FALSE(net.Modified);
    }
    EXPECT_FALSE(UpdateAction(net, window, (dir / "missing.dbf").string()).ok);
}

const RowCase kHostileCases[] = {
    {"a pair count of two thousand million reads the pairs the row has",
     [](Update& t) { t.NodeFormat(1, "NNAME,VERTICES,COORD,Pop"); }, "\"Gamma\",2000000000,400,600,3\n",
     TExtractFormat::commas,
     [](Update& t, const TUpdateResult& r) {
         // Only (400,600) is read as a pair. The count of two thousand million is not followed,
         // and the trailing 3 is taken by the pairs.
         EXPECT_EQ(t.c->MyPolygonList.Count(), 1);
         // Gamma's Pop was already 0. The one value error is Pop finding no field.
         EXPECT_EQ(t.c->NValue[1], 0); // the last field went to the pairs: Pop finds none
         EXPECT_EQ(r.realErrors, 1);
     }},
    {"a negative pair count reads no pairs", [](Update& t) { t.NodeFormat(1, "NNAME,VERTICES,COORD,Pop"); },
     "\"Gamma\",-5,33\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult&) {
         // With a negative count COORD reads nothing, so 33 goes to Pop.
         EXPECT_TRUE(t.c->MyPolygonList.IsEmpty());
         EXPECT_EQ(t.c->NValue[1], 33);
     }},
    {"a pair count that is no number is a value error and reads no pairs",
     [](Update& t) { t.NodeFormat(1, "NNAME,VERTICES,COORD,Pop"); }, "\"Gamma\",many,34\n",
     TExtractFormat::commas,
     [](Update& t, const TUpdateResult& r) {
         // The unreadable count is one error and reads no pairs, so 34 still reaches Pop.
         EXPECT_EQ(t.c->NValue[1], 34);
         EXPECT_EQ(r.realErrors, 1);
     }},
    {"NaN and huge positions: an error, and ignored", [](Update& t) { t.NodeFormat(1, "NNAME,NODEX,NODEY"); },
     "\"Alpha\",nan,5000\n\"Beta\",1e9,-7000\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult& r) {
         // A NaN X is an error, and Alpha keeps X 100 while taking Y 5000. Beta's 1e9 X is dropped
         // without an error, and its Y -7000 applies. Main St's rectangle follows Beta's new
         // position.
         EXPECT_TRUE(t.FoundAt(*t.a, 100, 5000));
         EXPECT_TRUE(t.FoundAt(*t.b, 400, -7000));
         EXPECT_EQ(r.realErrors, 1);
         EXPECT_EQ(r.firstRealRow, 1);
         EXPECT_TRUE(r.positionsRead);
         EXPECT_TRUE(t.road->LinkRect.Contains(400, -7000));
     }},
    {"longitude, latitude and elevation beyond 32 bits are errors and stay",
     [](Update& t) { t.NodeFormat(1, "NNAME,LAT,LONG,ELEV"); }, "\"Alpha\",300,-122.75,214749\n",
     TExtractFormat::commas,
     [](Update& t, const TUpdateResult& r) {
         // Latitude 300 and elevation 214749 are each refused as errors, while longitude -122.75
         // is stored as -1227500000.
         EXPECT_EQ(t.a->lat, 452500000);
         EXPECT_EQ(t.a->long_, -1227500000);
         EXPECT_EQ(t.a->elev, 125000);
         EXPECT_EQ(r.realErrors, 2);
     }},
    {"a doubled quote inside quotes is one quote", [](Update& t) { t.NodeFormat(1, "NNAME,Town,Pop"); },
     "\"Alpha\",\"Ab\"\"c, d\",8\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult&) {
         // The doubled quote is kept as one quote, and the comma inside the quotes does not split
         // the field.
         EXPECT_EQ(t.Town(*t.a), "Ab\"c, d");
         EXPECT_EQ(t.a->NValue[1], 8);
     }},
    {"CR LF line ends: the last field converts", [](Update& t) { t.NodeFormat(1, "NNAME,Pop"); },
     "\"Alpha\",6\r\n\"Beta\",7\r\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult& r) {
         // The CR before each LF is not part of the last field, so 6 and 7 convert without error.
         EXPECT_EQ(t.a->NValue[1], 6);
         EXPECT_EQ(t.b->NValue[1], 7);
         EXPECT_EQ(r.realErrors, 0);
     }},
    {"numbers refuse words, hexadecimal and infinity", [](Update& t) { t.NodeFormat(1, "NNAME,Pop"); },
     "\"Alpha\",25 ft\n\"Alpha\",0x10\n\"Alpha\",inf\n\"Alpha\",\n", TExtractFormat::commas,
     [](Update& t, const TUpdateResult& r) {
         // A trailing word, a hexadecimal prefix, infinity and an empty field are each one error,
         // and Pop keeps 1250.5.
         EXPECT_EQ(t.a->NValue[1], 1250.5);
         EXPECT_EQ(r.realErrors, 4);
     }},
    {"a short columnar line leaves the missing fields as errors",
     [](Update& t) { t.NodeFormat(1, "NNAME,Pop,Jobs"); }, "Alpha" + std::string(28, ' ') + "  3",
     TExtractFormat::fixed,
     [](Update& t, const TUpdateResult& r) {
         // The line ends after the Pop field's three characters, so Pop reads 3. Jobs has no
         // characters left and counts one error, keeping 7.
         EXPECT_EQ(t.a->NValue[1], 3);
         EXPECT_EQ(t.a->NValue[4], 7);
         EXPECT_EQ(r.realErrors, 1);
     }},
};

INSTANTIATE_TEST_SUITE_P(Hostile, UpdateRows, ::testing::ValuesIn(kHostileCases));

TEST_F(Update, LineTooLongFailsAfterTheRowsBefore) {
    NodeFormat(1, "NNAME,Pop");
    // The second line exceeds the reader's longest line by ten characters.
    const TUpdateResult r = Run("\"Alpha\",9\n\"Beta\"," +
                                std::string(TFileReader::kMaxLineLength + 10, '1') + "\n\"Gamma\",4\n");
    // The update fails at the long line, but the row before it has already applied and marked the
    // network. Gamma's row after it is never read.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(a->NValue[1], 9);
    EXPECT_EQ(c->NValue[1], 0);
    EXPECT_TRUE(net.Modified);
    EXPECT_TRUE(Run("", TExtractFormat::commas).ok); // an empty file is a table of no rows
    EXPECT_FALSE(UpdateAction(net, window, (dir / "missing.txt").string()).ok);
}

TEST_F(Update, ProgressSeesEveryRowAndMayStop) {
    NodeFormat(1, "NNAME,Pop");
    std::vector<std::int64_t> seen;
    // The callback gets each row number before that row is applied. Returning false at row 3 stops
    // the update before the row applies.
    const TUpdateResult r =
        Run("\"Alpha\",1\n\"Beta\",2\n\"Gamma\",3\n", TExtractFormat::commas, [&](std::int64_t row) {
            seen.push_back(row);
            return row < 3;
        });
    // Stopping by request is not a failure: ok stays true and stopped records the request.
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(b->NValue[1], 2);
    EXPECT_EQ(c->NValue[1], 0);
}

} // namespace
} // namespace zan
