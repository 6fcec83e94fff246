/*
 * Checks what follows an edit of the node, link or system schema. FinishSchemaEdit compares the
 * edited definitions with a Duplicate taken beforehand and moves each element's string list so
 * texts stay with their attributes. It also resizes value arrays, template included, and reports
 * whether anything changed, with SameSchema deciding that comparison. Row helpers store what an
 * entity or attribute row holds, CommitAttribute moves an edited attribute into its type, and
 * JoinHints and GetHintItem build and read category descriptions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/model/NetworkFixture.h"
#include "schema/AttributeValues.h"
#include "schema/SchemaEdit.h"

namespace zan {
namespace {

using Texts = std::vector<std::string>;

// Flattens a string list into plain strings so whole lists compare with EXPECT_EQ.
Texts TextsOf(const TStringList& list) {
    Texts out;
    for (const TText& t : list)
        out.push_back(t.str());
    return out;
}

// Gives a type one attribute per letter of `formats`.
void SetFormats(TEntityType& type, const std::string& formats) {
    // atcount follows the letters, and slots 1..n are created as needed so each can take its
    // format.
    type.atcount = static_cast<int>(formats.size());
    for (std::size_t i = 0; i < formats.size(); ++i)
        type.EnsureAttribute(static_cast<int>(i) + 1).aformat = formats[i];
}

// The string list of an element of a type: "t<i>" for string attribute i, in string order.
TStringList StringsFor(const TEntityType& type, const std::string& prefix = "t") {
    // One text per string attribute, in attribute order, which is the order the element's string
    // list uses.
    TStringList list;
    for (int i = 1; i <= type.atcount; ++i) {
        if (type.Attribute(i)->IsString())
            list.push_back(TText(prefix + std::to_string(i)));
    }
    return list;
}

class SchemaEdit : public testing::NetworkFixture {};

// Each case gives type 2's formats before and after, one letter per attribute. The expected list
// is what a's "t<i>" texts become: a text survives only where attribute i stays a string, and a
// newly added string attribute gets a blank.
TEST_F(SchemaEdit, StringValuesStayWithTheirAttributes) {
    struct Case {
        const char* before;
        const char* after;
        Texts expected; // the element's list after the edit
    };
    const Case cases[] = {
        {"RSS", "RRS", {"t3"}},            // attribute 2 is no longer a string
        {"RSS", "SSS", {"", "t2", "t3"}},  // a string in front of the others
        {"RSS", "RSSS", {"t2", "t3", ""}}, // a string added at the end
        {"SRS", "SR", {"t1"}},             // fewer attributes
        {"SSR", "RSS", {"t2", ""}},        // one string gone, one new
        {"RSRS", "RSRS", {"t2", "t4"}},    // no change
        {"S", "", {}},                     // no attributes left
        {"RCS", "SCR", {""}},              // the string moved to another attribute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        TNetwork& n = net;
        // Both schemas start from the same formats, so the test can check that the node edit
        // leaves link lists alone before the link schema is edited in turn.
        for (TEntityClass* schema : {&n.NodeDef, &n.LinkDef}) {
            SetFormats(schema->Classs[2], c.before);
            schema->ResetStringPosList();
        }
        // All cases share one network, so each case places its nodes on a new row, 10 units below
        // the last.
        TNode* a = Node(0, 10 * static_cast<int>(&c - cases), 2);
        TNode* b = Node(100, 10 * static_cast<int>(&c - cases), 2);
        TLinkValues* link = Link(a, b, {}, 2);
        a->AttString = StringsFor(n.NodeDef.Classs[2]);
        b->AttString = StringsFor(n.NodeDef.Classs[2], "b");
        b->IsDrawnN = false; // a deleted node follows too
        link->AttString = StringsFor(n.LinkDef.Classs[2]);
        n.InitialNode.NType = 2;
        n.InitialNode.AttString = StringsFor(n.NodeDef.Classs[2]);
        n.InitialLink.LType = 2;
        n.InitialLink.AttString = StringsFor(n.LinkDef.Classs[2]);

        // The copy must be taken before the formats change, since FinishSchemaEdit remaps strings
        // by comparing it with the edited schema.
        const TEntityClass nodesBefore = n.NodeDef.Duplicate();
        SetFormats(n.NodeDef.Classs[2], c.after);
        const bool changed = FinishSchemaEdit(n, TSchemaKind::Nodes, nodesBefore);
        // A change is reported exactly when the format letters differ.
        EXPECT_EQ(changed, std::string(c.before) != c.after);
        EXPECT_EQ(TextsOf(a->AttString), c.expected);
        EXPECT_EQ(TextsOf(n.InitialNode.AttString), c.expected);
        // Read back by attribute, every remaining text is the one its attribute had.
        stringsetarray set;
        loadstrings(n, TStringHolder{b, nullptr}, set);
        for (int i = 1; i <= n.NodeDef.Classs[2].atcount; ++i) {
            const bool keeps = i <= static_cast<int>(std::string(c.before).size()) &&
                               c.before[i - 1] == 'S' && c.after[i - 1] == 'S';
            EXPECT_EQ(set[static_cast<std::size_t>(i)], keeps ? "b" + std::to_string(i) : "") << i;
        }
        // The link schema did not change: links keep their lists.
        EXPECT_EQ(TextsOf(link->AttString), TextsOf(StringsFor(n.LinkDef.Classs[2])));

        // The same edit is then made to the link schema, remapping the link and the link template.
        const TEntityClass linksBefore = n.LinkDef.Duplicate();
        SetFormats(n.LinkDef.Classs[2], c.after);
        FinishSchemaEdit(n, TSchemaKind::Links, linksBefore);
        EXPECT_EQ(TextsOf(link->AttString), c.expected);
        EXPECT_EQ(TextsOf(n.InitialLink.AttString), c.expected);
    }
}

// Only the edited type is remapped. Type 1 keeps both texts, while type 3 loses attribute 2's text
// and attribute 3's moves to string slot 0, leaving one string.
TEST_F(SchemaEdit, OtherTypesKeepTheirStrings) {
    SetFormats(net.NodeDef.Classs[1], "SS");
    SetFormats(net.NodeDef.Classs[3], "RSS");
    net.NodeDef.ResetStringPosList();
    TNode* one = Node(0, 0, 1);
    TNode* three = Node(10, 0, 3);
    one->AttString = StringsFor(net.NodeDef.Classs[1]);
    three->AttString = StringsFor(net.NodeDef.Classs[3]);
    const TEntityClass before = net.NodeDef.Duplicate();
    net.NodeDef.Classs[3].Attribute(2)->aformat = 'R';
    EXPECT_TRUE(FinishSchemaEdit(net, TSchemaKind::Nodes, before));
    EXPECT_EQ(TextsOf(one->AttString), (Texts{"t1", "t2"}));
    EXPECT_EQ(TextsOf(three->AttString), (Texts{"t3"}));
    EXPECT_EQ(net.NodeDef.Classs[3].numstrings, 1);
    EXPECT_EQ(net.NodeDef.Classs[3].Attribute(3)->stringloc, 0);
}

// Values follow the counts stored by StoreEntityRow: growing nodes from 3 to 5 keeps the three
// values and appends zeros, and shrinking links from 2 to 1 keeps the first. Each edit touches
// only its own kind, template included.
TEST_F(SchemaEdit, ValueArraysFollowTheAttributeCounts) {
    StoreEntityRow(net.NodeDef.Classs[1], TEntityRow{"Stop", 3, ""});
    StoreEntityRow(net.LinkDef.Classs[1], TEntityRow{"Road", 2, ""});
    net.InitialNode.NType = 1;
    net.InitialNode.ResizeValues(3);
    net.InitialLink.LType = 1;
    net.InitialLink.ResizeValues(2);
    TNode* a = Node(0, 0);
    TNode* b = Node(50, 0);
    TLinkValues* link = Link(a, b);
    ASSERT_EQ(a->ValueCount(), 3);
    ASSERT_EQ(link->ValueCount(), 2);
    for (int i = 0; i < 3; ++i)
        a->NValue[static_cast<std::size_t>(i)] = i + 1.5;
    link->LValue[0] = 7;
    link->LValue[1] = 8;

    TEntityClass before = net.NodeDef.Duplicate();
    StoreEntityRow(net.NodeDef.Classs[1], TEntityRow{"", 5, ""});
    EXPECT_TRUE(FinishSchemaEdit(net, TSchemaKind::Nodes, before));
    ASSERT_EQ(a->ValueCount(), 5);
    EXPECT_EQ(a->NValue[0], 1.5);
    EXPECT_EQ(a->NValue[2], 3.5);
    EXPECT_EQ(a->NValue[3], 0.0);
    EXPECT_EQ(a->NValue[4], 0.0);
    EXPECT_EQ(net.InitialNode.ValueCount(), 5);
    EXPECT_EQ(link->ValueCount(), 2);

    before = net.LinkDef.Duplicate();
    StoreEntityRow(net.LinkDef.Classs[1], TEntityRow{"", 1, ""});
    EXPECT_TRUE(FinishSchemaEdit(net, TSchemaKind::Links, before));
    ASSERT_EQ(link->ValueCount(), 1);
    EXPECT_EQ(link->LValue[0], 7.0);
    EXPECT_EQ(net.InitialLink.ValueCount(), 1);
    EXPECT_EQ(a->ValueCount(), 5);
    // Lowering the count keeps the definitions beyond it.
    EXPECT_NE(net.LinkDef.Classs[1].Attribute(2), nullptr);
}

// Default slots added past the count and an empty worksheet where none existed are not a change,
// so FinishSchemaEdit returns false and keeps a's texts and values. b's empty list is still padded
// to the two strings of "RSCS"; the C attribute holds none.
TEST_F(SchemaEdit, AnUnchangedSchemaChangesNothing) {
    SetFormats(net.NodeDef.Classs[1], "RSCS");
    net.NodeDef.Classs[1].Attribute(3)->wcount = 2; // no worksheet yet
    net.NodeDef.ResetStringPosList();
    net.InitialNode.NType = 1;
    net.InitialNode.ResizeValues(4);
    TNode* a = Node(0, 0);
    a->AttString = StringsFor(net.NodeDef.Classs[1]);
    a->NValue[0] = 2.25;
    TNode* b = Node(10, 0);
    b->AttString.clear(); // a list shorter than the type's only gets its count
    const TEntityClass before = net.NodeDef.Duplicate();
    // Slots present with defaults, an empty worksheet: the same definitions.
    net.NodeDef.Classs[1].EnsureAttribute(9);
    net.NodeDef.Classs[1].Attribute(3)->WorkSheet = std::make_unique<TWorkSheet>();
    EXPECT_FALSE(FinishSchemaEdit(net, TSchemaKind::Nodes, before));
    EXPECT_EQ(TextsOf(a->AttString), (Texts{"t2", "t4"}));
    EXPECT_EQ(TextsOf(b->AttString), (Texts{"", ""}));
    ASSERT_EQ(a->ValueCount(), 4);
    EXPECT_EQ(a->NValue[0], 2.25);
}

// base builds the same schema on each call, so every edit below is compared with an untouched copy
// in both argument orders.
TEST(SchemaCompare, EveryDefiningFieldCounts) {
    auto base = [] {
        TEntityClass c = NewNodeSchema();
        TEntityType& t = c.Classs[4];
        SetFormats(t, "RC");
        t.ename = "Zone";
        TAttrib& cat = *t.Attribute(2);
        cat.wcount = 1;
        cat.WorkSheet = std::make_unique<TWorkSheet>();
        cat.WorkSheet->WorkDef[1].subset = "UR";
        c.ResetStringPosList();
        return c;
    };
    const TEntityClass original = base();
    EXPECT_TRUE(SameSchema(original, base()));
    using Edit = void (*)(TEntityClass&);
    const std::pair<const char*, Edit> edits[] = {
        {"type name", [](TEntityClass& c) { c.Classs[4].ename = "Zones"; }},
        {"type alias", [](TEntityClass& c) { c.Classs[4].Alias = "Z"; }},
        {"count", [](TEntityClass& c) { c.Classs[4].atcount = 3; }},
        {"shape", [](TEntityClass& c) { c.Classs[4].shape = 2; }},
        {"pie", [](TEntityClass& c) { c.Classs[4].pielist[1] = 2; }},
        {"attribute name", [](TEntityClass& c) { c.Classs[4].Attribute(1)->atname = "x"; }},
        {"format", [](TEntityClass& c) { c.Classs[4].Attribute(1)->aformat = 'I'; }},
        {"alias", [](TEntityClass& c) { c.Classs[4].Attribute(1)->SetAlias("q"); }},
        {"function", [](TEntityClass& c) { c.Classs[4].Attribute(1)->wftype = wfLogit; }},
        {"range text", [](TEntityClass& c) { c.Classs[4].Attribute(1)->trangestr = "M"; }},
        {"range NaN",
         [](TEntityClass& c) {
             c.Classs[4].Attribute(1)->brange = std::numeric_limits<double>::quiet_NaN();
         }},
        {"hint", [](TEntityClass& c) { c.Classs[4].Attribute(2)->WorkSheet->WorkDef[1].hint = "Urban&&"; }},
        {"dropped worksheet", [](TEntityClass& c) { c.Classs[4].Attribute(2)->WorkSheet.reset(); }},
        {"leftover definition", [](TEntityClass& c) { c.Classs[4].EnsureAttribute(50).atname = "old"; }},
        {"other type", [](TEntityClass& c) { c.Classs[10].hasarrow = true; }},
    };
    // Every listed edit makes the schemas differ, down to a named slot past atcount or a flag on
    // another type. A NaN range still matches its own Duplicate.
    for (const auto& [what, edit] : edits) {
        TEntityClass changed = base();
        edit(changed);
        EXPECT_FALSE(SameSchema(original, changed)) << what;
        EXPECT_FALSE(SameSchema(changed, original)) << what;
        if (std::string(what) == "range NaN") {
            EXPECT_TRUE(SameSchema(changed, changed.Duplicate())) << "NaN compares by its bytes";
        }
    }
}

// The system count is the number of leading non-empty names, capped at kSystemAttributes. A name
// after the first empty one, like attribute 5 here, counts only once the gap is filled.
TEST_F(SchemaEdit, SystemDefinitionsCountLeadingNamesAndKeepStrings) {
    TEntityType& system = net.SystemDef.Classs[1];
    const char* names[] = {"Title", "Region", "Author", ""};
    for (int i = 1; i <= 4; ++i)
        system.Attribute(i)->atname = names[i - 1];
    system.Attribute(5)->atname = "after a gap";
    system.Attribute(2)->aformat = 'S';
    system.Attribute(3)->aformat = 'S';
    system.atcount = 3;
    net.SystemDef.ResetStringPosList();
    net.SystemStrings = StringsFor(system);
    ASSERT_EQ(TextsOf(net.SystemStrings), (Texts{"t2", "t3"}));

    TEntityClass before = net.SystemDef.Duplicate();
    // Attribute 2 stops being a string, and attribute 4 is named and made one, closing the gap.
    // The count becomes 5, and the texts follow their attributes: t3, then a blank.
    system.Attribute(2)->aformat = 'R';
    system.Attribute(4)->atname = "Date";
    system.Attribute(4)->aformat = 'S';
    EXPECT_TRUE(FinishSystemDefinitions(net, before));
    EXPECT_EQ(system.atcount, 5);
    EXPECT_EQ(system.numstrings, 2);
    EXPECT_EQ(TextsOf(net.SystemStrings), (Texts{"t3", ""}));

    // Emptying the first name leaves no system attributes and no strings.
    before = net.SystemDef.Duplicate();
    system.Attribute(1)->atname.clear();
    EXPECT_TRUE(FinishSystemDefinitions(net, before));
    EXPECT_EQ(system.atcount, 0);
    EXPECT_EQ(net.SystemStrings.size(), 0u);

    // All 35 named: the count stops at 35.
    for (int i = 1; i <= kSystemAttributes; ++i)
        system.Attribute(i)->atname = "a" + std::to_string(i);
    before = net.SystemDef.Duplicate();
    FinishSystemDefinitions(net, before);
    EXPECT_EQ(system.atcount, kSystemAttributes);
}

// StoreEntityRow cuts the name to 30 characters, drops blanks from the alias and keeps 10 of its
// characters, and clamps the count to 0..100. It creates missing slots up to the count as 'R'
// without a worksheet and keeps existing names; slot 4 is never made.
TEST(SchemaRows, EntityRowsStoreNamesAliasesAndCounts) {
    TEntityType type;
    type.EnsureAttribute(2).atname = "kept";
    StoreEntityRow(type, TEntityRow{"A name that is longer than thirty chars", 3, " f w y "});
    EXPECT_EQ(type.ename, "A name that is longer than thi");
    EXPECT_EQ(type.Alias, "fwy");
    EXPECT_EQ(type.atcount, 3);
    for (int i = 1; i <= 3; ++i) {
        const TAttrib* a = type.Attribute(i);
        ASSERT_NE(a, nullptr) << i;
        EXPECT_EQ(a->aformat, 'R');
        EXPECT_EQ(a->WorkSheet, nullptr);
    }
    EXPECT_EQ(type.Attribute(2)->atname, "kept");
    EXPECT_EQ(type.Attribute(4), nullptr);
    StoreEntityRow(type, TEntityRow{"x", 250, "abcdefghijkl"});
    EXPECT_EQ(type.atcount, 100);
    EXPECT_EQ(type.Alias, "abcdefghij");
    EXPECT_NE(type.Attribute(100), nullptr);
    StoreEntityRow(type, TEntityRow{"x", -4, ""});
    EXPECT_EQ(type.atcount, 0);
}

TEST(SchemaRows, AttributeRowsKeepVariablesWithinTheFormatsLimit) {
    struct Case {
        char format;
        int variables;
        int stored;
    };
    // Variables are capped by format: 10 for R and I, 8 for C, none for any other format. A
    // negative number stores 0.
    const Case cases[] = {{'R', 10, 10}, {'I', 12, 10}, {'C', 10, 8}, {'C', 3, 3}, {'D', 3, 0},
                          {'X', 1, 0},   {'T', 5, 0},   {'S', 2, 0},  {'R', -1, 0}};
    for (const Case& c : cases) {
        TAttrib a;
        StoreAttributeRow(a, TAttributeRow{"Speed", c.format, c.variables, "s p d"});
        EXPECT_EQ(a.wcount, c.stored) << c.format << c.variables;
        EXPECT_EQ(a.aformat, c.format);
        EXPECT_EQ(a.atname, "Speed");
        // The alias drops its blanks and is also kept in upper case.
        EXPECT_EQ(a.Alias, "spd");
        EXPECT_EQ(a.AliasUp, "SPD");
        EXPECT_EQ(HasWorksheet(c.format), c.format == 'R' || c.format == 'C' || c.format == 'I');
    }
}

TEST(SchemaRows, CommittingKeepsTheSchemasWorksheet) {
    // Variables without an opened worksheet: an empty worksheet, nothing copied.
    TEntityType type;
    TAttrib edited;
    StoreAttributeRow(edited, TAttributeRow{"Cost", 'R', 3, "C"});
    // Slot 4 gets the edited name and count and a new worksheet whose rows are all empty.
    CommitAttribute(type, 4, edited);
    const TAttrib* a = type.Attribute(4);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->wcount, 3);
    EXPECT_EQ(a->atname, "Cost");
    ASSERT_NE(a->WorkSheet, nullptr);
    for (const TWorkDef& row : a->WorkSheet->WorkDef) {
        EXPECT_TRUE(row.wname.empty());
        EXPECT_EQ(row.param, 0.0);
    }

    // No variables and no worksheet: still none.
    TAttrib plain;
    StoreAttributeRow(plain, TAttributeRow{"Name", 'S', 0, ""});
    CommitAttribute(type, 5, plain);
    EXPECT_EQ(type.Attribute(5)->WorkSheet, nullptr);
    EXPECT_EQ(type.Attribute(5)->aformat, 'S');

    // Edited rows 0..wcount reach the schema's own worksheet object; rows beyond stay.
    TWorkSheet* own = type.Attribute(4)->WorkSheet.get();
    own->WorkDef[3].wname = "beyond";
    // rows is a copy holding a separate worksheet. Committing copies rows 0 up to its wcount of 2
    // into the schema's own worksheet object, so "not copied" never arrives and "beyond" stays.
    TAttrib rows = *type.Attribute(4);
    rows.wcount = 2;
    rows.funct = "A1*2";
    rows.WorkSheet->WorkDef[0].param = 1.5;
    rows.WorkSheet->WorkDef[2].wname = "Lanes";
    rows.WorkSheet->WorkDef[3].wname = "not copied";
    CommitAttribute(type, 4, rows);
    a = type.Attribute(4);
    EXPECT_EQ(a->WorkSheet.get(), own);
    EXPECT_EQ(a->wcount, 2);
    EXPECT_EQ(a->funct, "A1*2");
    EXPECT_EQ(a->WorkSheet->WorkDef[0].param, 1.5);
    EXPECT_EQ(a->WorkSheet->WorkDef[2].wname, "Lanes");
    EXPECT_EQ(a->WorkSheet->WorkDef[3].wname, "beyond");
    EXPECT_NE(a->WorkSheet.get(), rows.WorkSheet.get());

    // Slots outside 1..100 are ignored.
    CommitAttribute(type, 0, rows);
    CommitAttribute(type, 101, rows);
    EXPECT_EQ(type.Attribute(0), nullptr);
}

// JoinHints ends each description with && and drops trailing empty ones, so two empty descriptions
// give an empty hint. Inside a description, R&&D is stored as R&D and x&&&y as x&y. GetHintItem(h,
// k) returns the k-th description, blank past the end.
TEST(SchemaRows, HintsJoinUpToTheLastDescription) {
    struct Case {
        Texts descriptions;
        const char* hint;
        Texts items; // what the hint gives back, code by code
    };
    const Case cases[] = {{{"Urban", "Rural"}, "Urban&&Rural&&", {"Urban", "Rural", ""}},
                          {{"a", "", "c", ""}, "a&&&&c&&", {"a", "", "c", ""}},
                          {{"", "b"}, "&&b&&", {"", "b"}},
                          {{"", ""}, "", {"", ""}},
                          {{"R&&D", "x&&&y", "z"}, "R&D&&x&y&&z&&", {"R&D", "x&y", "z"}},
                          {{}, "", {""}}};
    for (const Case& c : cases) {
        EXPECT_EQ(JoinHints(c.descriptions), c.hint);
        for (std::size_t k = 0; k < c.items.size(); ++k)
            EXPECT_EQ(GetHintItem(c.hint, static_cast<int>(k) + 1), c.items[k]) << c.hint << " " << k;
    }
}

} // namespace
} // namespace zan
