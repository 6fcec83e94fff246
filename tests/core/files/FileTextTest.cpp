/*
 * Tests the text layer used for data files. It covers fixed-width real formatting and the writer's
 * short real form, and a cursor-based reader of lines, integers, reals and fixed-width text. It
 * also covers releasing memory already passed in a large reader, loading a file with lone carriage
 * returns blanked, and saving by replacement so a failed save leaves the target as it was. Each
 * test builds its own reader, writer or temporary path, so the tests share no state. The file
 * tests put the process id in their paths and remove what they create.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <limits>

#include <unistd.h>

#include "files/FileText.h"

namespace zan {
namespace {

// Each case pairs a value with its long form and the form ShortReal writes. In these cases whole
// numbers below 10000 in magnitude come out as N.0, while fractions and 10000 and up fall back to
// the long form. An infinity writes 0.0 and counts one real error.
TEST(FileText, RealFormsAreExact) {
    struct Case {
        double v;
        const char* real;
        const char* shortReal;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The long form is sign or blank, one digit, point, 14 decimals, E, exponent sign and four
    // exponent digits: 1+1+1+14+1+1+4 = 23 characters. The smallest subnormal 5e-324 still gets a
    // full mantissa and a four-digit exponent.
    const Case cases[] = {
        {1.5, " 1.50000000000000E+0000", " 1.50000000000000E+0000"},
        {-0.0025, "-2.50000000000000E-0003", "-2.50000000000000E-0003"},
        {0.0, " 0.00000000000000E+0000", "0.0"},
        {12, " 1.20000000000000E+0001", "12.0"},
        {-5, "-5.00000000000000E+0000", "-5.0"},
        {1, " 1.00000000000000E+0000", "1.0"},
        {9999, " 9.99900000000000E+0003", "9999.0"},
        {10000, " 1.00000000000000E+0004", " 1.00000000000000E+0004"},
        {20000, " 2.00000000000000E+0004", " 2.00000000000000E+0004"},
        {0.5, " 5.00000000000000E-0001", " 5.00000000000000E-0001"},
        {1e300, " 1.00000000000000E+0300", " 1.00000000000000E+0300"},
        {5e-324, " 4.94065645841247E-0324", " 4.94065645841247E-0324"},
        {inf, "+Inf", "0.0"},
        {-inf, "-Inf", "0.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatReal23(c.v), c.real) << c.v;
        // Among these cases only the infinities break the fixed width: +Inf and -Inf are 4
        // characters.
        EXPECT_EQ(std::string(FormatReal23(c.v)).size(), std::isinf(c.v) ? 4u : 23u);
        // A fresh writer per case, so Data and RealErrors reflect this one value alone.
        TFileWriter w;
        w.ShortReal(c.v);
        EXPECT_EQ(w.Data(), c.shortReal) << c.v;
        EXPECT_EQ(w.RealErrors(), std::isinf(c.v) ? 1 : 0);
    }
    EXPECT_EQ(FormatReal23(std::numeric_limits<double>::quiet_NaN()), "Nan");
}

// One reader walks a mixed text. ReadLine takes a line without its CR LF, and ReadInt and ReadReal
// step over blanks and line ends between tokens. ReadText takes a fixed width, and ReadFreeText
// takes the rest of the line. Alongside the long form, ReadReal accepts Nan and an upper-case
// -INF.
TEST(FileText, ReaderFollowsLayouts) {
    TFileReader r("ZAN 1.09\r\n  12 -7\r\n\r\n 3 NAME      rest of line\r\n"
                  " 1.50000000000000E+0000 Nan -INF\nshort\r\nlast");
    std::string line;
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, "ZAN 1.09");
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
    ASSERT_TRUE(r.ReadInt(a));
    ASSERT_TRUE(r.ReadInt(b));
    ASSERT_TRUE(r.ReadInt(c)); // across an empty line
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, -7);
    EXPECT_EQ(c, 3);
    // SkipBlank leaves the cursor on NAME, so the 10-character field starts there and keeps its
    // trailing blanks.
    r.SkipBlank();
    EXPECT_EQ(r.ReadText(10), "NAME      ");
    EXPECT_EQ(r.ReadFreeText(), "rest of line");
    double x = 0;
    double y = 0;
    double z = 0;
    ASSERT_TRUE(r.ReadReal(x));
    ASSERT_TRUE(r.ReadReal(y));
    ASSERT_TRUE(r.ReadReal(z));
    EXPECT_EQ(x, 1.5);
    EXPECT_TRUE(std::isnan(y));
    EXPECT_EQ(z, -std::numeric_limits<double>::infinity());
    // The line of reals ends in a bare LF, which SkipLine treats as a line end just like CR LF.
    r.SkipLine();
    EXPECT_EQ(r.ReadText(30), "short"); // fewer characters when the line ends
    r.SkipLine();
    EXPECT_FALSE(r.ReadInt(a)); // "last" is no number; the cursor stays
    EXPECT_EQ(r.ReadFreeText(), "last");
    // The last line has no line end. Once ReadFreeText consumes it the reader is at its end, and
    // ReadLine then reports false.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_FALSE(r.ReadLine(line));
}

// 2147483648 overflows int32 and fails, while -2147483648 fits as the minimum. Empty input, a sign
// apart from its digits, trailing letters and a hexadecimal float all fail. A line one character
// past kMaxLineLength fails ReadLine.
TEST(FileText, ReaderRefusesWhatDoesNotFit) {
    std::int32_t v = 0;
    double d = 0;
    EXPECT_FALSE(TFileReader("2147483648").ReadInt(v));
    EXPECT_TRUE(TFileReader("-2147483648").ReadInt(v));
    EXPECT_EQ(v, std::numeric_limits<std::int32_t>::min());
    EXPECT_FALSE(TFileReader("").ReadInt(v));
    EXPECT_FALSE(TFileReader("- 5").ReadInt(v));
    EXPECT_FALSE(TFileReader("25ft").ReadReal(d));
    EXPECT_FALSE(TFileReader("0x1p3").ReadReal(d));
    std::string line;
    EXPECT_FALSE(TFileReader(std::string(TFileReader::kMaxLineLength + 1, 'x')).ReadLine(line));
}

// Resident memory of the process in bytes.
std::size_t Resident() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    statm >> size >> resident;
    // statm's second field counts resident pages; multiplying by the page size gives bytes (Linux
    // only).
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST(FileText, ALargeTextReadOnceGivesBackWhatWasReadAndKeepsTheRest) {
    // 80 MiB of numbered lines, read as a large network file is: releasing what is behind the
    // reader as it goes, the page it stands in included.
    constexpr std::int32_t kLines = 10'000'000;
    std::string text;
    // Each line is an eight-digit number from 10000000 to 19999999 plus LF, 9 bytes, so the text
    // is 90,000,000 bytes.
    text.reserve(std::size_t{kLines} * 9);
    for (std::int32_t i = 0; i < kLines; ++i) {
        const std::string number = std::to_string(10'000'000 + i);
        text.append(number.data(), number.size()).push_back('\n');
    }
    TFileReader reader(std::move(text));
    // Measured after the text has been moved into the reader, so the baseline holds the whole
    // text.
    const std::size_t before = Resident();
    std::int32_t wrong = 0;
    for (std::int32_t i = 0; i < kLines; ++i) {
        std::int32_t v = 0;
        // Mismatches are summed into one figure that is checked once after the loop.
        wrong += reader.ReadInt(v) && v == 10'000'000 + i ? 0 : 1;
        if (i % 1000 == 0)
            reader.ReleaseBefore(reader.Position());
    }
    EXPECT_EQ(wrong, 0);
    // After every 1000 reads, ReleaseBefore(Position()) has dropped what lies behind the cursor,
    // so the resident size must end more than 60 MiB below the baseline.
    EXPECT_LT(Resident() + (std::size_t{60} << 20), before) << "most of the text went back";
}

TEST(FileText, LoadingAFileBlanksItsLoneCrsAsAReaderDoes) {
    namespace fs = std::filesystem;
    const fs::path path = fs::temp_directory_path() / ("zan_crs_" + std::to_string(::getpid()) + ".txt");
    // Lone CRs and CR LFs everywhere, and around the places where a file is read piece by piece.
    std::string bytes(800'000, 'a');
    for (std::size_t i = 0; i < bytes.size(); i += 97)
        bytes[i] = '\r';
    for (std::size_t i = 5; i < bytes.size(); i += 89)
        bytes[i] = '\n';
    // CR LF pairs are split across the 256 KiB and 512 KiB offsets (1 << 18 and 2 << 18), with a
    // lone CR 99 bytes past each split.
    for (const std::size_t piece : {std::size_t{1} << 18, std::size_t{2} << 18}) {
        bytes[piece - 1] = '\r'; // the next piece starts with an LF: kept
        bytes[piece] = '\n';
        bytes[piece + 99] = '\r'; // a lone one just before the next piece starts
    }
    bytes[(std::size_t{3} << 18) - 1] = '\r';
    bytes.back() = '\r'; // at the very end: kept
    ASSERT_TRUE(SaveFileSafely(path.string(), bytes));

    // The expected text blanks each CR not followed by LF. The loop stops one byte short, so the
    // final CR stays.
    std::string expected = bytes;
    for (std::size_t i = 0; i + 1 < expected.size(); ++i) {
        if (expected[i] == '\r' && expected[i + 1] != '\n')
            expected[i] = ' ';
    }
    TFileText text;
    ASSERT_TRUE(LoadFileText(path.string(), text));
    EXPECT_TRUE(text.bytes == expected);
    // Offset 262143 is the CR of a pair split at 1 << 18 and survives; offset 786431 is lone and
    // becomes a blank.
    EXPECT_EQ(text.bytes[(std::size_t{1} << 18) - 1], '\r');
    EXPECT_EQ(text.bytes[(std::size_t{3} << 18) - 1], ' ');
    fs::remove(path);
    // Once the file is removed, loading the missing path fails.
    EXPECT_FALSE(LoadFileText(path.string(), text));
}

TEST(FileText, WriterKeepsFieldsOnOneLine) {
    // Text pads or cuts to its width and blanks line breaks: "Main\r\nStreet" at width 8 gives
    // "Main  St". Line blanks an inner LF, and both Line and EndLine end with CR LF.
    TFileWriter w;
    w.Text("Main\r\nStreet", 8);
    w.Blank();
    w.Text("ab", 4);
    w.Int(-42);
    w.EndLine();
    w.Line("two\nlines");
    EXPECT_EQ(w.Data(), "Main  St ab  -42\r\ntwo lines\r\n");
    // A CR inside a line reads as the blank the writer would store.
    TFileReader r("Main\rStreet\r\nnext\r");
    std::string line;
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, "Main Street");
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, "next");
}

TEST(FileText, SavingReplacesOnlyAfterACompleteWrite) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zan_save_test_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string target = (dir / "net.dta").string();

    // The second save must replace the first, which the load below confirms.
    ASSERT_TRUE(SaveFileSafely(target, "first\r\n"));
    ASSERT_TRUE(SaveFileSafely(target, "second\r\n"));
    std::string data;
    ASSERT_TRUE(LoadFile(target, data));
    EXPECT_EQ(data, "second\r\n");

    // A target that cannot be replaced (a folder with contents) is left alone, with no stray files.
    const fs::path blocked = dir / "blocked.dta";
    fs::create_directories(blocked / "inside");
    // A target that is a directory with contents makes the save fail and leaves the directory
    // intact, and so does a target in a directory that does not exist.
    EXPECT_FALSE(SaveFileSafely(blocked.string(), "x"));
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    EXPECT_FALSE(SaveFileSafely((dir / "missing" / "net.dta").string(), "x"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++entries;
    // Exactly two entries remain, so neither failed save left a temporary file behind.
    EXPECT_EQ(entries, 2u); // net.dta and blocked.dta
    // Loading a path that does not exist fails.
    EXPECT_FALSE(LoadFile((dir / "nothing").string(), data));
    fs::remove_all(dir);
}

} // namespace
} // namespace zan
