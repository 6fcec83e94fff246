// What the attribute dialogs check and compute: page captions, typed texts by format, category codes
// and hints, date parts, and the presets of real worksheet variables.
#include <gtest/gtest.h>

#include <cmath>

#include "core/model/NetworkFixture.h"
#include "schema/AttributeEdit.h"
#include "schema/AttributeValues.h"

namespace zan {
namespace {

// Each page covers ten codes, and each letter holds 35 codes: 1-9 then a-z. Page 3 covers codes
// 31-40, Av-Az then B1-B5, cut at the row count: 33 rows stop at Ax and 37 at B2. A page starting
// past the last row, page 1 of 10, has an empty caption.
TEST(AttributeEdit, PageCaptionsNameTheirCodes) {
    struct Case {
        int page, rows;
        const char* caption;
    };
    const Case cases[] = {
        {0, 100, "A1-Aa"}, {1, 100, "Ab-Ak"}, {3, 100, "Av-Az,B1-B5"},
        {4, 100, "B6-Bf"}, {7, 100, "C1-Ca"}, {9, 100, "Cl-Cu"},
        {0, 7, "A1-A7"},   {3, 33, "Av-Ax"},  {3, 37, "Av-Az,B1-B2"},
        {3, 35, "Av-Az"},  {1, 10, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AttributePageCaption(c.page, c.rows), c.caption) << c.page << " of " << c.rows;
}

// A category of two variables: size (S, M, L) and colour (r, g).
TAttrib Category() {
    TAttrib a;
    a.aformat = 'C';
    a.atname = "Kind";
    a.wcount = 2;
    a.WorkSheet = std::make_unique<TWorkSheet>();
    a.WorkSheet->WorkDef[1].subset = "SML";
    a.WorkSheet->WorkDef[1].hint = "small&&medium&&large&&";
    a.WorkSheet->WorkDef[2].subset = "rg";
    a.WorkSheet->WorkDef[2].hint = "red&&green&&";
    return a;
}

TEST(AttributeEdit, TypedTextsAreCheckedByFormat) {
    const TAttrib kind = Category();
    // The evaluator passed in reports an error position only for "2*". It returns 7 for "2*3.5"
    // and 2.5 for any other text.
    auto evaluate = [](const std::string& text, int& errorPos) {
        errorPos = text == "2*" ? 3 : 0;
        return text == "2*3.5" ? 7.0 : 2.5;
    };
    struct Case {
        char format;
        const char* text;
        bool ok;
        const char* message;
    };
    // A category text needs a valid code for both variables, so "M" alone and the x in "Mx" fail.
    // Extra characters, an empty text and one starting with blanks all pass.
    const Case cases[] = {
        {'C', "Mg", true, nullptr},
        {'C', "Mgxyz", true, nullptr},
        {'C', "Mx", false, kCategoryError},
        {'C', "M", false, kCategoryError},
        {'C', "", true, nullptr},
        {'C', "  x", true, nullptr},
        {'R', "2*3.5", true, nullptr},
        {'R', "2*", false, kRealError},
        {'I', "2.5", true, nullptr},
        {'X', "3/5/2024", true, nullptr},
        {'X', "3/x/2024", false, kDateError},
        {'T', "13:05:00", true, nullptr},
        {'S', "any text", true, nullptr},
    };
    for (const Case& c : cases) {
        TAttrib a = c.format == 'C' ? Category() : TAttrib();
        a.aformat = c.format;
        const TFieldCheck r = CheckAttributeText(a, c.text, evaluate);
        EXPECT_EQ(r.ok, c.ok) << c.format << " " << c.text;
        if (!c.ok) {
            EXPECT_STREQ(r.message, c.message) << c.text;
        }
    }
    // Characters after the variables become blanks; an integer keeps the fraction it was given and
    // shows it rounded.
    EXPECT_EQ(CodeToText(CheckAttributeText(kind, "Mgxyz", evaluate).value), "Mg      ");
    TAttrib integer;
    integer.aformat = 'I';
    const double kept = CheckAttributeText(integer, "2.5", evaluate).value;
    EXPECT_EQ(kept, 2.5);
    EXPECT_EQ(AttributeFieldText(integer, kept, {}), "2");
    const MyDateTime d = DoubleToDate(CheckAttributeText(
                                          [] {
                                              TAttrib a;
                                              a.aformat = 'X';
                                              return a;
                                          }(),
                                          "3/5/2024", evaluate)
                                          .value);
    // Dates are read month first, and Year counts from 1900, so 2024 is stored as 124.
    EXPECT_EQ(d.Year + 1900, 2024);
    EXPECT_EQ(d.Month, 3);
    EXPECT_EQ(d.Day, 5);
    TAttrib text;
    text.aformat = 'S';
    // String texts are cut to 255 characters.
    EXPECT_EQ(CheckAttributeText(text, std::string(300, 'x'), evaluate).text.size(), 255u);
}

TEST(AttributeEdit, CategoryHintsAndEntries) {
    const TAttrib kind = Category();
    // The tooltip pairs each code character with its description, one line per variable. A
    // character outside the subset shows as Invalid, and a short text is read as ending in blanks.
    EXPECT_EQ(CategoryTooltip(kind, "Lg"), "L=large\ng=green");
    EXPECT_EQ(CategoryTooltip(kind, "Xr"), "X=Invalid\nr=red");
    EXPECT_EQ(CategoryTooltip(kind, "S"), "S=small\n =Invalid");
    // An entry keeps the old character wherever it types something that is not a code.
    EXPECT_EQ(CategoryFromEntry(kind, "Lq", "Sg"), "Lg");
    EXPECT_EQ(CategoryFromEntry(kind, "?r", "Mg"), "Mr");
    EXPECT_EQ(CategoryFromEntry(kind, "", "Mg"), "Mg");
    // A missing choice, given as '\0', becomes a blank.
    EXPECT_EQ(CategoryFromChoices({'M', '\0'}), "M ");
}

// The six parts are month, day, year, hour, minute and second, and each bad flag marks the part
// that failed. February 29 passes in 2004 and fails in 2001, April 31 fails, hour 24 and minute 60
// fail, and years 1899 and 2156 are rejected.
TEST(AttributeEdit, DatePartsFollowTheCalendar) {
    struct Case {
        std::array<std::string, 6> parts;
        std::array<bool, 6> bad;
    };
    const Case cases[] = {
        {{"2", "29", "2004", "0", "0", "0"}, {}},
        {{"2", "29", "2001", "0", "0", "0"}, {false, true, false, false, false, false}},
        {{"4", "31", "2000", "12", "30", "59"}, {false, true, false, false, false, false}},
        {{"12", "31", "2156", "24", "60", "x"}, {false, false, true, true, true, true}},
        {{"13", "1", "1899", "23", "59", "59"}, {true, false, true, false, false, false}},
    };
    for (const Case& c : cases) {
        MyDateTime date{};
        date.MSec = 7;
        std::array<bool, 6> bad{};
        // A case counts as valid exactly when it expects no bad part.
        const bool valid = c.bad == std::array<bool, 6>{};
        EXPECT_EQ(CheckDateParts(c.parts, date, bad), valid) << c.parts[0] << "/" << c.parts[1];
        EXPECT_EQ(bad, c.bad) << c.parts[0] << "/" << c.parts[1] << "/" << c.parts[2];
    }
    MyDateTime date{};
    date.MSec = 7;
    std::array<bool, 6> bad{};
    ASSERT_TRUE(CheckDateParts({"2", "29", "2004", "13", "5", "9"}, date, bad));
    // Year 2004 is stored as 104 and the preset MSec of 7 is untouched.
    EXPECT_EQ(date, (MyDateTime{104, 2, 29, 13, 5, 9, 7})); // the milliseconds stay
    EXPECT_EQ(DatePartTexts(date), (std::array<std::string, 6>{"2", "29", "2004", "13", "5", "9"}));
}

using WorksheetPresets = testing::NetworkFixture;

// values holds attribute values by position, so <1> reads values[0] and <a>, the tenth code, reads
// values[9].
TEST_F(WorksheetPresets, ComeFromTheElementOrTheLastValues) {
    TNode* a = Node(0, 0);
    TNode* b = Node(300, 400);
    TLinkValues* link = Link(a, b);
    std::vector<double> values(12, 0.0);
    values[0] = 11;  // attribute 1
    values[9] = 110; // attribute 10
    auto preset = [&](const char* name, int rows, const TNode* node, const TLinkValues* l) {
        TWorkDef row;
        row.wname = name;
        row.varab = -1;
        return WorksheetPreset(row, rows, node, l, 4, values, 1.0);
    };
    EXPECT_EQ(preset("<1>", 12, a, nullptr), 11);
    EXPECT_EQ(preset("<a>", 12, a, nullptr), 110);
    EXPECT_EQ(preset("<A>", 10, a, nullptr), 110); // few rows: upper case reads as lower
    EXPECT_EQ(preset("<A>", 12, a, nullptr), -1);
    // <0> yields the number passed as WorksheetPreset's fifth argument.
    EXPECT_EQ(preset("<0>", 12, a, nullptr), 4);
    // The link runs 300 across and 400 down, a length of 500. <@> gives its bearing as atan2(dx,
    // -dy) in degrees, clockwise from up.
    EXPECT_EQ(preset("<L>", 12, nullptr, link), 500);
    EXPECT_EQ(preset("<l>", 10, nullptr, link), 500);
    EXPECT_EQ(preset("<L>", 12, a, nullptr), -1); // a node has no length
    EXPECT_NEAR(preset("<@>", 12, nullptr, link), std::atan2(300.0, -400.0) * 180 / M_PI, 1e-9);
    // A name that is not a bracketed code presets nothing and yields -1.
    EXPECT_EQ(preset("speed", 12, a, nullptr), -1);
}

} // namespace
} // namespace zan
