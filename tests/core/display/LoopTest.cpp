// The loop through networks without a window: the order of the captions, the compatibility of the
// listed networks, the clock of each frame and the frame sequence with its pause after each pass.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "display/Loop.h"
#include "model/Network.h"
#include "schema/EntityClass.h"

namespace zan {
namespace {

// Names type t of a schema and gives it attributes with the given format letters.
void DefineType(TEntityClass& schema, int t, const std::string& name, const std::string& formats) {
    TEntityType& type = schema.TypeOf(t);
    type.ename = name;
    for (std::size_t i = 0; i < formats.size(); ++i)
        type.EnsureAttribute(static_cast<int>(i) + 1).aformat = formats[i];
    type.atcount = static_cast<std::int32_t>(formats.size());
    schema.ResetStringPosList();
}

// Two node types ("RS", "R") and one link type ("RRD").
void MakeStandard(TNetwork& net) {
    DefineType(net.NodeDef, 1, "Zone", "RS");
    DefineType(net.NodeDef, 2, "Stop", "R");
    DefineType(net.LinkDef, 1, "Road", "RRD");
}

TEST(LoopCaptions, SortedByTheNumberOfTheirDigits) {
    struct Case {
        std::vector<std::string> in;
        std::vector<std::string> out;
    };
    const std::vector<Case> cases = {
        // Digits 10, 2, 1 in the order of creation; a caption without digits comes first.
        {{"Net10.net", "Net2.net", "Net1.net", "Base.net"},
         {"Base.net", "Net1.net", "Net2.net", "Net10.net"}},
        // Digits anywhere in the caption form one number: "a1b2" is 12, after "9".
        {{"a1b2", "x9"}, {"x9", "a1b2"}},
        // Leading zeros do not count; equal keys keep their order; "0" comes after no digits.
        {{"t007", "t7", "zero0", "none"}, {"none", "zero0", "t007", "t7"}},
        // Numbers beyond 64 bits keep their numeric order.
        {{"n123456789012345678901234567890", "n99999999999999999999", "n18446744073709551616"},
         {"n18446744073709551616", "n99999999999999999999", "n123456789012345678901234567890"}},
        {{"only"}, {"only"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SortLoopCaptions(c.in), c.out);
}

TEST(LoopCompatibility, SameLayoutIsCompatible) {
    TNetwork a, b, c;
    MakeStandard(a);
    MakeStandard(b);
    MakeStandard(c);
    // Names differ: only counts and formats matter.
    b.NodeDef.TypeOf(1).ename = "Area";
    EXPECT_TRUE(LoopCompatible({&a, &b, &c}));
    EXPECT_TRUE(LoopCompatible({&a}));
    EXPECT_TRUE(LoopCompatible({}));
}

TEST(LoopCompatibility, DifferencesMakeTheListIncompatible) {
    struct Case {
        const char* what;
        void (*change)(TNetwork&);
    };
    const std::vector<Case> cases = {
        {"one more node type", [](TNetwork& n) { DefineType(n.NodeDef, 3, "Depot", ""); }},
        {"one more link type", [](TNetwork& n) { DefineType(n.LinkDef, 2, "Rail", ""); }},
        {"a link type fewer", [](TNetwork& n) { n.LinkDef.TypeOf(1).ename.clear(); }},
        {"one more attribute", [](TNetwork& n) { DefineType(n.NodeDef, 2, "Stop", "RR"); }},
        {"a link attribute fewer", [](TNetwork& n) { DefineType(n.LinkDef, 1, "Road", "RR"); }},
        {"a different format letter", [](TNetwork& n) { DefineType(n.NodeDef, 1, "Zone", "RR"); }},
        {"a link format letter", [](TNetwork& n) { DefineType(n.LinkDef, 1, "Road", "RRT"); }},
    };
    for (const Case& c : cases) {
        TNetwork a, b;
        MakeStandard(a);
        MakeStandard(b);
        c.change(b);
        EXPECT_FALSE(LoopCompatible({&a, &b})) << c.what;
        EXPECT_FALSE(LoopCompatible({&b, &a})) << c.what;
    }
}

TEST(LoopCompatibility, CaptionWithoutWindowIsIncompatible) {
    TNetwork a;
    MakeStandard(a);
    EXPECT_FALSE(LoopCompatible({&a, nullptr}));
    EXPECT_FALSE(LoopCompatible({nullptr}));
}

TEST(LoopCompatibility, TypesAfterAnUnnamedOneDoNotCount) {
    TNetwork a, b;
    MakeStandard(a);
    MakeStandard(b);
    // Type 4 with type 3 unnamed is not a defined type.
    DefineType(b.NodeDef, 4, "Orphan", "SS");
    EXPECT_TRUE(LoopCompatible({&a, &b}));
}

TEST(LoopClock, HourAndMinuteOfEachFrame) {
    struct Case {
        int hour, minute, interval, index;
        const char* text;
    };
    const std::vector<Case> cases = {
        {23, 50, 5, 0, "23:50"}, {23, 50, 5, 1, "23:55"}, {23, 50, 5, 2, "0:00"}, {0, 5, 5, 0, "0:05"},
        {0, 5, 60, 1, "1:05"},   {12, 0, 60, 36, "0:00"}, {9, 59, 1, 1, "10:00"},
    };
    for (const Case& c : cases) {
        TLoopSettings s;
        s.hour = c.hour;
        s.minute = c.minute;
        s.interval = c.interval;
        EXPECT_EQ(LoopClockText(s, c.index), c.text)
            << c.hour << ":" << c.minute << " + " << c.interval << " x " << c.index;
    }
}

TEST(LoopClock, LoopingCaption) {
    EXPECT_EQ(LoopingCaption("Net2.net", "0:05"), "Looping: Net2.net at 0:05 (Click stop to end.)");
}

// The clocks a run shows over `ticks` ticks; "-" for a paused tick.
std::vector<std::string> RunClocks(const TLoopSettings& s, int frames, int ticks) {
    TLoopRun run(frames);
    std::vector<std::string> shown;
    for (int i = 0; i < ticks; ++i) {
        const std::optional<int> frame = run.Tick();
        shown.push_back(frame ? LoopClockText(s, *frame) : "-");
    }
    return shown;
}

TEST(LoopRun, ThreeFramesThenThreePausedTicks) {
    TLoopSettings s;
    s.hour = 23;
    s.minute = 50;
    s.interval = 5;
    const std::vector<std::string> expected = {"23:50", "23:55", "0:00",  "-",    "-",
                                               "-",     "23:50", "23:55", "0:00", "-"};
    EXPECT_EQ(RunClocks(s, 3, 10), expected);
}

TEST(LoopRun, OneCaptionIsShownAgainAfterThePause) {
    TLoopRun run(1);
    std::vector<std::optional<int>> shown;
    for (int i = 0; i < 9; ++i)
        shown.push_back(run.Tick());
    const std::vector<std::optional<int>> expected = {
        0, std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt, 0};
    EXPECT_EQ(shown, expected);
}

TEST(LoopRun, NoFramesShowsNothing) {
    TLoopRun run(0);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(run.Tick().has_value());
}

} // namespace
} // namespace zan
