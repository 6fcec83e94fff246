// Report formats and the extract: translation of typed formats, number fitting, the three text
// layouts and the dBase table (field types merged over every format), checked byte for byte and by
// other readers (Python's csv module, dbfread and GDAL's ogrinfo).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calc/DateTime.h"
#include "core/model/NetworkFixture.h"
#include "files/FileText.h"
#include "interchange/Extract.h"
#include "interchange/ReportFormats.h"
#include "interchange/ShapefileExport.h"
#include "interchange/XBase.h"
#include "schema/AttributeValues.h"

namespace zan {
namespace {

namespace fs = std::filesystem;
using testing::NetworkFixture;

// Loads a whole file; a failed load is recorded as a non-fatal test failure naming the path, and
// the test goes on with whatever the string holds.
std::string Read(const fs::path& path) {
    std::string data;
    EXPECT_TRUE(LoadFile(path.string(), data)) << path;
    return data;
}

// Tries the absolute path first and then a lookup by name, and accepts a candidate only if it can
// import both csv and dbfread. An empty result means none was found, and each caller turns that
// into a failed assertion.
std::string Python() {
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const std::string probe = std::string(candidate) + " -c \"import csv, dbfread\" >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0)
            return candidate;
    }
    return {};
}

// Runs a command and gives what it printed; a failing command fails the test.
std::string Shell(const std::string& command, const fs::path& out) {
    // Both output streams go into the file, so a failing command's message appears in the failure
    // text. Each call overwrites the file, which is why the tests can reuse p.txt and o.txt.
    const std::string full = command + " > '" + out.string() + "' 2>&1";
    EXPECT_EQ(std::system(full.c_str()), 0) << full << "\n" << Read(out);
    return Read(out);
}

TEST(ReportFormats, TranslationOfTypedFormats) {
    TEntityType t;
    // With 40 attributes the type reaches the second block of codes. Attribute 38 translates to
    // "b3" because "b1" is attribute 36.
    t.atcount = 40;
    t.EnsureAttribute(3).SetAlias("Pop");
    t.EnsureAttribute(38).SetAlias("Jobs");
    t.EnsureAttribute(5).SetAlias("Dup");
    t.EnsureAttribute(7).SetAlias("DUP"); // a later attribute with the same alias wins
    struct Case {
        const char* typed;
        int kind;
        const char* codes;
    };
    // Each item becomes two characters. A word item becomes X plus one letter (NNAME gives XB,
    // NOTE1 gives X(, Lat gives X|), and a digit item becomes X plus the digit. An alias becomes
    // its attribute code, and alias matching ignores case. An empty item writes nothing, and an
    // empty format gives an empty code string.
    const Case cases[] = {
        {"B12()", kNodeReport, "XBX1X2X(X)"},
        {"NNAME,1,2,NOTE1,NOTE2", kNodeReport, "XBX1X2X(X)"},
        {"pop,POP,Pop", kNodeReport, "a3a3a3"},
        {"jobs", kLinkReport, "b3"},
        {"dup", kNodeReport, "a7"},
        // NNAME is a node name, so for links its letters are codes as typed: lower case, attributes.
        {"nname,length", kLinkReport, "XnXnXaXmXeXL"},
        {"lname,Length,SERIAL", kLinkReport, "XBXLXSXEXRXIXAXL"},
        {"Elev,Lat:Long", kNodeReport, "X;X|:X-"}, // a ":" ends an item and stays
        {"blank,,blnk3", kNodeReport, "X{X+"},
        {"", kNodeReport, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateReport(c.typed, t, c.kind), c.codes) << c.typed;

    // No length limit: 200 items give 400 characters, none dropped.
    std::string many;
    // The trailing comma leaves an empty last item, which adds nothing, so 200 items of two
    // characters each come to exactly 400.
    for (int i = 0; i < 200; ++i)
        many += "pop,";
    EXPECT_EQ(TranslateReport(many, t, kNodeReport).size(), 400u);

    // Without an alias, the name is the code in upper case. The shown case X1 comes out as A1.
    EXPECT_EQ(AttributeFieldName(t, 'a', '3'), "Pop"); // the alias as stored
    EXPECT_EQ(AttributeFieldName(t, 'X', '1'), "A1");
    EXPECT_EQ(AttributeFieldName(t, 'a', 'z'), "AZ");
    EXPECT_EQ(AttributeFieldName(t, 'c', 'u'), "CU");
    // Codes run in blocks of 35: a second character 1 to 9, then a to z. So b1 is 36, bz is 36 + 8
    // + 26 = 70, and cu is 71 + 9 + 20 = 100.
    EXPECT_EQ(ReportAttributeCode(36), "b1");
    EXPECT_EQ(ReportAttributeCode(100), "cu");
    EXPECT_EQ(AttributeOfCode('b', 'z'), 70);
    EXPECT_EQ(AttributeOfCode('c', 'v'), 0); // 101 does not exist
    // This pins the number of fixed items, so adding or removing one changes this count.
    EXPECT_EQ(OtherReportItems().size(), 21u);
}

// A number is left-justified and padded to the width. It keeps as many digits as fit, and switches
// to an exponent only when the integer part alone overflows: 1234567890.25 drops its fraction in
// 10 places, but 12345678901 needs 11 digits and becomes 1.2346E+10. The exponent form can leave a
// spare place, as in the width-15 case.
TEST(ReportFormats, NumbersAreFittedToTheirFields) {
    struct Case {
        double v;
        int width;
        const char* text;
    };
    const Case cases[] = {
        {2.5, 10, "2.5       "},
        {-0.000123456789012, 10, "-0.0001235"},
        {1234567890.25, 10, "1234567890"},
        {12345678901.0, 10, "1.2346E+10"},
        {-1.23456789e-20, 10, "-1.235E-20"},
        {1e20, 10, "1E+20     "},
        {1.0 / 3.0, 15, "0.3333333333333"},
        {1.0 / 3.0, 10, "0.33333333"},
        {-98765.4321, 15, "-98765.4321    "},
        {123456789012345678.0, 15, "1.23456789E+17 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitNumber(c.v, c.width), c.text) << c.v << " in " << c.width;
    // Unlike FitNumber, the general form is not padded and writes a two-digit exponent.
    EXPECT_EQ(GeneralNumber(1.5e-7, 15), "1.5E-07");
}

// Two zones' centres (node type 1, "Zone") with a string, a real, a category, a date and an integer
// attribute, and a road (link type 1) between them with a length and a date-time.
class Extract : public NetworkFixture {
protected:
    void SetUp() override {
        // The directory name includes the process id and the test name, so concurrent runs and
        // tests never share files. TearDown removes the directory.
        dir = fs::temp_directory_path() / ("zan-extract-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        TEntityType& zone = net.NodeDef.TypeOf(1);
        zone.ename = "Zone";
        zone.atcount = 5;
        const char formats[] = {'S', 'R', 'C', 'X', 'I'};
        const char* aliases[] = {"Town", "Pop", "Area", "Since", "Jobs"};
        for (int i = 1; i <= 5; ++i) {
            zone.EnsureAttribute(i).aformat = formats[i - 1];
            zone.Attribute(i)->SetAlias(aliases[i - 1]);
        }
        zone.Attribute(3)->wcount = 2;
        // Called after the formats are set, here and again after the stop type is defined.
        net.NodeDef.ResetStringPosList();
        TEntityType& roads = net.LinkDef.TypeOf(1);
        roads.ename = "Road";
        roads.atcount = 2;
        roads.EnsureAttribute(1).aformat = 'R';
        roads.Attribute(1)->SetAlias("Speed");
        roads.EnsureAttribute(2).aformat = 'D';
        roads.Attribute(2)->SetAlias("Opened");
        // Sized to the attribute counts before any node or link is created below.
        net.InitialNode.ResizeValues(5);
        net.InitialLink.ResizeValues(2);

        a = Node(100, 200);
        b = Node(400, 600);
        // The name holds a comma and quotes, and the town holds a CRLF, so the text tests exercise
        // quoting and line-break handling. The date {124, 3, 5} comes out as 3/5/2024. Node b gets
        // an empty date, which the table tests expect to read back as an empty field.
        Set(*a, "Alder, \"North\"", "Ashby\r\nEnd", 1250.5, "U1", {124, 3, 5}, 7.4);
        Set(*b, "Birch", "Bury", 1e20, "R", {}, 12);
        a->elev = 125000; // 12.5
        // The double ampersand splits the notes: NOTE1 reads "first" and NOTE2 reads "second".
        a->notes = "first&&second";
        road = Link(a, b);
        road->LValue[0] = 55.25;
        // In the outputs this reads back as 7/4/1999 and 13:5:0.
        MyDateTime opened{99, 7, 4, 13, 5, 0, 0};
        road->LValue[1] = DateToDouble(opened);
        road->alabel = "Main St";
    }
    void TearDown() override { fs::remove_all(dir); }

    // NValue is indexed by attribute number minus one, so slot 0 belongs to the string attribute
    // and stays unused. The category text is stored as its code.
    void Set(TNode& n, const char* name, const char* town, double pop, const char* area, MyDateTime since,
             double jobs) {
        n.alabel = name;
        n.AttString.resize(1);
        n.AttString[0] = town;
        n.NValue[1] = pop;
        n.NValue[2] = TextToCode(area);
        n.NValue[3] = DateToDouble(since);
        n.NValue[4] = jobs;
    }

    // The first index of reports is nodes (0) or links (1), and the second is the element type.
    // Only type 1 of each is set here.
    TExtractResult RunWith(const std::string& nodeFormat, const std::string& linkFormat, TExtractFormat form,
                           const fs::path& path) {
        TExtractRequest r;
        r.reports[0][1] = nodeFormat;
        r.reports[1][1] = linkFormat;
        r.format = form;
        r.path = path.string();
        return RunExtract(net, window, r);
    }

    fs::path dir;
    TNode* a = nullptr;
    TNode* b = nullptr;
    TLinkValues* road = nullptr;
};

TEST_F(Extract, CommaAndTabFormsQuoteTextsAndReadInPythonsCsv) {
    // Three records are written: the two nodes and the one road.
    const TExtractResult r =
        RunWith("NNAME,ELEV,Town", "LNAME,Speed,Opened,Blnk3,BLANK", TExtractFormat::commas, dir / "out.csv");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.records, 3);
    EXPECT_EQ(ExtractStatusText(r.records), "3 Records written");
    // The window records which node types took part in the extract.
    EXPECT_TRUE(window.ExtractNodeTypes[1]);
    EXPECT_FALSE(window.ExtractNodeTypes[2]);
    // A quote inside a text is doubled and a line break becomes a blank; dates are always followed
    // by the separator; a field that writes nothing still has its separator.
    EXPECT_EQ(Read(dir / "out.csv"), "\"Alder, \"\"North\"\"\",12.5,\"Ashby  End\"\r\n"
                                     "\"Birch\",0,\"Bury\"\r\n"
                                     "\"Main St\",55.25,\"7/4/1999\",\"13:5:0\",\r\n");

    const std::string python = Python();
    ASSERT_FALSE(python.empty()) << "python3 with dbfread is needed (run scripts/setup.sh)";
    // The tab file has no link format, so it holds two node lines. In the expected tab output the
    // category R appears as "R " and 7.4 as 7.
    ASSERT_TRUE(RunWith("NNAME,Pop,Area,Jobs", "", TExtractFormat::tabs, dir / "out.tab").ok);
    {
        std::ofstream(dir / "read.py") << "import csv, sys\n"
                                          "d = 'excel-tab' if sys.argv[1].endswith('.tab') else 'excel'\n"
                                          "for row in csv.reader(open(sys.argv[1], newline=''), dialect=d):\n"
                                          "    print('|'.join(row))\n";
    }
    // Python's reader must undo the doubled quotes and keep the embedded comma. The link's date
    // and time come back as two separate values.
    EXPECT_EQ(
        Shell(python + " " + (dir / "read.py").string() + " " + (dir / "out.csv").string(), dir / "p.txt"),
        "Alder, \"North\"|12.5|Ashby  End\nBirch|0|Bury\nMain St|55.25|7/4/1999|13:5:0|\n");
    EXPECT_EQ(
        Shell(python + " " + (dir / "read.py").string() + " " + (dir / "out.tab").string(), dir / "p.txt"),
        "Alder, \"North\"|1250.5|U1|7\nBirch|1E+20|R |12\n");
}

TEST_F(Extract, ColumnarFieldsHaveFixedWidths) {
    // Layer 3 shows up as the last, right-justified field of the first line.
    a->Layer = 3;
    ASSERT_TRUE(RunWith("NNAME,Pop,Area,Since,Jobs,ENTITY,CNAME,A9,NOTE2,LAYER", "SERIALA,COORD,AZIMUTH",
                        TExtractFormat::fixed, dir / "out.txt")
                    .ok);
    const std::string text = Read(dir / "out.txt");
    // The first record is everything before the first CRLF.
    const std::string first = text.substr(0, text.find("\r\n"));
    const std::string expected = std::string("Alder, \"North\"") + std::string(33 - 14, ' ') + // name, 33
                                 "1250.5     " +                                               // real 10 + 1
                                 "U1" + std::string(6, ' ') + "   " +                          // code 8 + 3
                                 "3/5/2024   " +                                               // date 11
                                 "7          " + // an integer attribute is rounded, laid out as a real
                                 "         1 " + // integer item: right-justified
                                 "NODE       " + std::string(11, ' ') + // A9 beyond the count: empty
                                 "second" + std::string(27, ' ') + "         3 ";
    EXPECT_EQ(first, expected);
    // The link: serial of A, no shape points, the azimuth.
    const std::string link = text.substr(text.rfind("\r\n", text.size() - 3) + 2);
    // 143.130102354156 is 180 minus atan(300/400) in degrees, where 300 and 400 are the x and y
    // differences from a to b.
    EXPECT_EQ(link, "         " + std::to_string(a->snumb) + " " + FitNumber(143.130102354156, 10) + " \r\n");
}

TEST_F(Extract, DbaseTablesMergeFieldTypesAndReadInDbfreadAndGdal) {
    // Node type 2 puts a number where type 1 has a date, a text where type 1 has a category.
    TEntityType& stop = net.NodeDef.TypeOf(2);
    stop.ename = "Stop";
    stop.atcount = 1;
    stop.EnsureAttribute(1).aformat = 'R';
    net.NodeDef.ResetStringPosList();
    TNode* s = Node(700, 700, 2);
    s->alabel = "S1";
    s->ResizeValues(1);
    s->NValue[0] = 0.125;
    TExtractRequest r;
    r.reports[0][1] = "NNAME,Area,Since,Pop,CNAME,Blnk3";
    // Type 2's format begins with the digit item 1, that is attribute A1 (0.125), so field 1 mixes
    // node names, a number and the link's Speed.
    r.reports[0][2] = "1,NNAME,1,1,NOTE1";
    r.reports[1][1] = "Speed,Opened";
    r.format = TExtractFormat::dbf;
    r.path = (dir / "out.dbf").string();
    const TExtractResult result = RunExtract(net, window, r);
    ASSERT_TRUE(result.ok);
    // Four records: a, b, the stop and the road.
    EXPECT_EQ(result.records, 4);

    TXBase t;
    t.SetFilename(r.path);
    t.SetActive(true);
    ASSERT_TRUE(t.GetActive());
    struct Field {
        const char* name;
        int type; // 1 C, 2 D, 3 N
        int size, decimals;
    };
    // Field 1: text and number: C 30. 2: category and text: C 30. 3: date and number: C 15.
    // 4: number: N 15 with the most decimals written. 5: the class word. 6: nothing defines it.
    const Field fields[] = {{"SPEED", 1, 30, 0}, {"OPENED", 1, 30, 0}, {"A1", 1, 15, 0},
                            {"A1_2", 3, 15, 3},  {"NOTE1", 1, 30, 0},  {"FIELD6", 1, 1, 0}};
    ASSERT_EQ(t.GetNumFields(), 6);
    for (int k = 1; k <= 6; ++k) {
        const Field& f = fields[k - 1];
        EXPECT_EQ(t.GetFieldType(k), f.type) << k;
        EXPECT_EQ(t.GetFieldSize(k), f.size) << k;
        EXPECT_EQ(t.GetFieldDecimals(k), f.decimals) << k;
        // Names are those of the last element written with a k-th code (the link's aliases for 1
        // and 2, the stop's for 3 and 4), a repeated one made unique.
        EXPECT_EQ(t.GetFieldName(k), f.name) << k;
    }

    // The stop is also checked here.
    const std::string python = Python();
    ASSERT_FALSE(python.empty()) << "python3 with dbfread is needed (run scripts/setup.sh)";
    {
        std::ofstream(dir / "read.py") << "import sys, dbfread\n"
                                          "for r in dbfread.DBF(sys.argv[1], encoding='latin-1'):\n"
                                          "    print('|'.join(repr(v) for v in r.values()))\n";
    }
    // A value that needs an exponent is stored as 0; a date as its digits.
    EXPECT_EQ(Shell(python + " " + (dir / "read.py").string() + " " + r.path, dir / "p.txt"),
              "'Alder, \"North\"'|'U1'|'20240305'|1250.5|'NODE'|''\n"
              "'Birch'|'R'|''|0|'NODE'|''\n"
              "'0.125'|'S1'|'0.125'|0.125|''|''\n"
              "'55.25'|'7/4/1999,13:5:0'|''|None|''|''\n");

    const std::string info = Shell("ogrinfo -ro -al '" + r.path + "'", dir / "o.txt");
    EXPECT_NE(info.find("Feature Count: 4"), std::string::npos) << info;
    // GDAL reads the merged numeric field as Real with its three decimals.
    EXPECT_NE(info.find("A1_2 (Real) = 1250.500"), std::string::npos) << info;
}

TEST_F(Extract, DatesInTablesAndTheirUnsetParts) {
    TExtractRequest r;
    r.reports[0][1] = "Since";
    r.format = TExtractFormat::dbf;
    r.path = (dir / "d.dbf").string();
    ASSERT_TRUE(RunExtract(net, window, r).ok);
    TXBase t;
    t.SetFilename(r.path);
    t.SetActive(true);
    // Type 2 is a date field, since only dates fill it.
    EXPECT_EQ(t.GetFieldType(1), 2);
    // The records come in order: a with its date as digits, then b with its unset date.
    t.GotoBOF();
    EXPECT_EQ(t.GetFieldByNumber(1), "20240305");
    t.GotoNext();
    EXPECT_EQ(t.GetFieldByNumber(1), ""); // an unset date: the empty date, not an overflow
}

TEST_F(Extract, SelectionFollowsLayersFiltersAndPolygons) {
    TNode* lone = Node(900, 900);
    lone->alabel = "Lone";
    Polygon(b, {a, lone, b});
    struct Case {
        bool filter, polygons;
        const char* names;
    };
    const Case cases[] = {
        {false, false, "\"Alder, \"\"North\"\"\"\r\n\"Birch\"\r\n\"Lone\"\r\n"},
        {true, false, "\"Alder, \"\"North\"\"\"\r\n\"Birch\"\r\n"},
        {true, true, "\"Birch\"\r\n"},
    };
    // Each case overwrites s.csv, so the expected text also shows that an old file is replaced
    // rather than appended to.
    for (const Case& c : cases) {
        TExtractRequest r;
        r.reports[0][1] = "NNAME";
        r.format = TExtractFormat::commas;
        r.filterNodes = c.filter;
        r.polygonsOnly = c.polygons;
        r.path = (dir / "s.csv").string();
        ASSERT_TRUE(RunExtract(net, window, r).ok);
        std::string names = Read(dir / "s.csv");
        EXPECT_EQ(names, c.names) << c.filter << c.polygons;
    }
}

TEST_F(Extract, FailuresLeaveNoFileAndTheOldOneUntouched) {
    // A missing directory makes both the text and the table writer fail.
    EXPECT_FALSE(RunWith("NNAME", "", TExtractFormat::commas, dir / "none" / "x.csv").ok);
    EXPECT_FALSE(RunWith("NNAME", "", TExtractFormat::dbf, dir / "none" / "x.dbf").ok);

    { std::ofstream(dir / "big.csv") << "OLD"; }
    // 3000 names of about 47 bytes each go far past the 4096-byte limit set below.
    for (int i = 0; i < 3000; ++i)
        Node(1000 + i, 0)->alabel = "a name long enough to fill the limit quickly";
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Ignoring SIGXFSZ turns a write past the limit into a failed write instead of killing the
    // test process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const TExtractResult text = RunWith("NNAME", "", TExtractFormat::commas, dir / "big.csv");
    const TExtractResult table = RunWith("NNAME", "", TExtractFormat::dbf, dir / "big.dbf");
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(text.ok);
    EXPECT_FALSE(table.ok);
    // The old file keeps its content, and no other file of any name is left behind.
    EXPECT_EQ(Read(dir / "big.csv"), "OLD");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"big.csv"});
}

TEST_F(Extract, FormatsFilesRoundTripAndRefuseBadInput) {
    TExtractSettings s;
    s.reports[0][1] = "NNAME,Pop";
    s.reports[1][10] = "LNAME";
    s.extractform = TExtractFormat::tabs;
    s.updatetype = 2;
    s.ExtractPolygonsOnly = true;
    const fs::path path = dir / "f.xup";
    ASSERT_TRUE(WriteFormatsFile(path.string(), s));
    const std::string text = Read(path);
    EXPECT_EQ(text.substr(0, 11), "NNAME,Pop\r\n");
    // The file starts with the type 1 node format and ends with five one-digit lines.
    EXPECT_EQ(text.substr(text.size() - 15), "2\r\n2\r\n0\r\n1\r\n0\r\n");
    TExtractSettings back;
    ASSERT_TRUE(ReadFormatsFile(path.string(), back));
    EXPECT_EQ(back, s);

    // Cut short, not numbers, or missing: refused and nothing changed.
    TExtractSettings kept;
    kept.reports[0][2] = "kept";
    const TExtractSettings before = kept;
    // One input drops the last two lines and the other replaces the last line with "x". Binary
    // mode writes the CRLFs unchanged.
    for (const std::string& bad :
         {text.substr(0, text.size() - 6), text.substr(0, text.size() - 3) + "x\r\n"}) {
        std::ofstream(dir / "bad.xup", std::ios::binary) << bad;
        EXPECT_FALSE(ReadFormatsFile((dir / "bad.xup").string(), kept));
        // A refused read must leave every field of the target as it was, not partly filled.
        EXPECT_EQ(kept, before);
    }
    EXPECT_FALSE(ReadFormatsFile((dir / "missing.xup").string(), kept));
    EXPECT_FALSE(WriteFormatsFile((dir / "none" / "f.xup").string(), s));
}

TEST_F(Extract, EverythingWritesOneSetPerTypeWithItsTable) {
    for (TNode* n : {a, b}) {
        // Longitude and latitude are derived from the centres, so each node has distinct
        // coordinates.
        n->long_ = -750000000 + n->x_cent * 10000;
        n->lat = 400000000 - n->y_cent * 10000;
    }
    // The polygon's third node is a new type 1 node, so the node set holds three features.
    Polygon(b, {a, b, Node(50, 900)});
    net.NodeDef.TypeOf(1).Alias = "Zo/ne";
    net.LinkDef.TypeOf(3).ename = "Unused"; // a type without elements writes nothing
    // The base drops everything from the first dot of the file name, so net.v1.shp gives net. The
    // slash in the alias becomes an underscore in Zo_ne, and the polygons go to the same name with
    // a P suffix.
    const TEverythingResult r = ExportEverything(net, window, (dir / "net.v1.shp").string(), false);
    ASSERT_TRUE(r.ok) << r.failedFile;
    const std::vector<std::string> expected = {
        (dir / "netZo_ne.shp").string(), (dir / "netZo_neP.shp").string(), (dir / "netLink1.shp").string()};
    EXPECT_EQ(r.written, expected);
    EXPECT_EQ(r.status, "1 links written");
    EXPECT_TRUE(fs::exists(dir / "netLink1.dbf"));
    EXPECT_FALSE(fs::exists(dir / "netLink3.shp"));

    const std::string nodes =
        Shell("ogrinfo -ro -al '" + (dir / "netZo_ne.shp").string() + "'", dir / "o.txt");
    EXPECT_NE(nodes.find("Feature Count: 3"), std::string::npos) << nodes;
    EXPECT_NE(nodes.find("NAME (String) = Birch"), std::string::npos) << nodes;
    EXPECT_NE(nodes.find("Pop (Real) = 1250.5"), std::string::npos) << nodes;
    EXPECT_NE(nodes.find("NOTE1 (String) = first"), std::string::npos) << nodes;
    const std::string zones =
        Shell("ogrinfo -ro -al -so '" + (dir / "netZo_neP.shp").string() + "'", dir / "o.txt");
    EXPECT_NE(zones.find("Feature Count: 1"), std::string::npos) << zones;
    EXPECT_EQ(EverythingBase("/a/my.data/x.y.shp"), "/a/my.data/x");
    // A name starting with a dot keeps that dot, so it stays whole.
    EXPECT_EQ(EverythingBase("/a/.hidden"), "/a/.hidden");
}

} // namespace
} // namespace zan
