/*
 * Tests TXBase, which creates, writes, reads, navigates and packs dBASE-style tables (.dbf) with
 * optional memo files (.dbt), by checking its API results against the raw bytes it writes and
 * against hand-built or foreign tables. Each TEST_F works in its own fresh temporary folder;
 * helpers read and patch raw bytes there. Creating a table needs a fixed order of calls:
 * SetFilename, one BuildFieldStructure per field, BuildWriteHeader, WriteFieldStructures, then
 * AppendBlank, PutField* and PostChanges for each record, and SetActive(false) to finish the
 * files. The last test has Python's dbfread read a TXBase table and compares its output.
 */
#include "interchange/XBase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;
using zan::EXBaseException;
using zan::TXBase;

namespace {

// Reads the whole file as bytes; a missing file gives an empty string, since the stream then
// yields nothing.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first, so the file holds exactly the given bytes, even when the old one was longer.
void WriteBytes(const fs::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Decodes a little-endian 32-bit value at byte offset at, e.g. bytes 01 00 00 00 give 1; header
// offset 4 holds the record count.
std::uint32_t Le32At(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24);
}

// Only EXBaseException is caught; any other exception still fails the test. The "(no exception)"
// text makes a missing throw show up as a plain string mismatch.
std::string ExceptionMessage(const std::function<void()>& action) {
    try {
        action();
    } catch (const EXBaseException& e) {
        return e.what();
    }
    return "(no exception)";
}

class XBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and different tests out of each
        // other's folders; remove_all clears anything left by an earlier crashed run.
        dir = fs::temp_directory_path() / ("zan_xbase_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Gives the folder path plus a bare name, e.g. "mixed", which TXBase turns into "mixed.dbf"
    // and "mixed.dbt".
    std::string Base(const std::string& name) const { return (dir / name).string(); }

    // Files in the test folder other than the given ones (temporary files left behind).
    std::vector<std::string> OtherFiles(const std::vector<std::string>& expected) const {
        std::vector<std::string> extra;
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            // Any name not in expected is reported, so callers check that no temporary or backup
            // file is left after closing or discarding.
            if (std::find(expected.begin(), expected.end(), name) == expected.end())
                extra.push_back(name);
        }
        return extra;
    }

    // A table with the fields NAME C10, AMOUNT N8.2, BORN D8, OK L1, NOTE M10, open and empty.
    void CreateMixed(TXBase& t, const std::string& base) {
        // The field sizes give a record length of 1 + 10 + 8 + 8 + 1 + 10 = 38; the first byte is
        // the deletion flag. The memo field makes TXBase also write a .dbt file.
        t.SetFilename(base);
        t.BuildFieldStructure(1, 10, 0, "name", 'C');
        t.BuildFieldStructure(2, 8, 2, "amount", 'N');
        t.BuildFieldStructure(3, 8, 0, "born", 'D');
        t.BuildFieldStructure(4, 1, 0, "ok", 'L');
        t.BuildFieldStructure(5, 10, 0, "note", 'M');
        t.BuildWriteHeader();
        t.WriteFieldStructures(false);
    }

    fs::path dir;
};

// One record's field values as text, in CreateMixed order, plus the deletion flag.
struct Row {
    std::string name, amount, born, ok, note;
    bool deleted;
};

// 1300 letters cycling a to z, then "END": 1303 characters, more than two 512-byte memo blocks.
const std::string kLongMemo = [] {
    std::string s;
    for (int i = 0; i < 1300; ++i)
        s += static_cast<char>('a' + i % 26);
    return s + "END";
}();

// The second row is deleted, so Pack and the skip-deleted checks have something to drop.
// "99999.99" fills all 8 places of AMOUNT, Bob's memo is empty and Carol's memo holds a CR LF
// pair.
const std::vector<Row> kRows = {
    {"Alice", "12.50", "19870301", "T", kLongMemo, false},
    {"Deleted", "-3.25", "19791222", "F", "gone", true},
    {"Bob", "0.00", "19801112", "F", "", false},
    {"Carol x", "99999.99", "20240229", "T", "short memo\r\nline two", false},
};

void AppendRows(TXBase& t, const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        t.AppendBlank();
        // Field names are given in mixed case ("NAME", "Note") while created as "name" and "note",
        // which tests case-insensitive lookup by name.
        t.PutFieldByName("NAME", r.name);
        t.PutFieldByNumber(2, r.amount);
        t.PutFieldByNumber(3, r.born);
        t.PutFieldByNumber(4, r.ok);
        t.PutFieldByName("Note", r.note);
        t.SetDeleted(r.deleted);
        // PostChanges is called after SetDeleted so the flag is stored with the rest of the
        // record.
        t.PostChanges();
    }
}

TEST_F(XBaseTest, CreatedLayoutAndFieldPadding) {
    TXBase t;
    t.SetFilename(Base("layout"));
    t.BuildFieldStructure(1, 10, 0, "TEXT", 'C');
    t.BuildFieldStructure(2, 5, 0, "NUM", 'N');
    t.BuildWriteHeader();
    t.WriteFieldStructures(false);
    // 97 = 32 header bytes + 2 field descriptors of 32 + 1 terminator byte; 16 = 1 deletion flag +
    // 10 + 5. Without a memo field the version byte is 3.
    EXPECT_EQ(t.GetHeader().HeaderLen, 97);
    EXPECT_EQ(t.GetHeader().RecordLen, 16);
    EXPECT_EQ(t.GetHeader().VersionNumber, 3);
    EXPECT_EQ(t.GetCurrentRecord(), 0);
    t.AppendBlank();
    t.PutFieldByNumber(1, "ab");
    t.PutFieldByNumber(2, "12");
    // Six characters do not fit the 5-wide numeric field.
    EXPECT_EQ(ExceptionMessage([&] { t.PutFieldByNumber(2, "123456"); }), "Data Overflow");
    EXPECT_EQ(ExceptionMessage([&] { t.PutFieldByNumber(3, "x"); }), "Invalid Field Number");
    // Field numbers start at 1, so 0 is rejected by number as well, with the number in the
    // message.
    EXPECT_EQ(ExceptionMessage([&] { t.GetFieldName(0); }), "Invalid Field Number: 0");
    EXPECT_EQ(ExceptionMessage([&] { t.PutFieldByName("NOPE", "x"); }), "Invalid Field Name");
    // Only one record exists, so record 2 is out of range.
    EXPECT_EQ(ExceptionMessage([&] { t.GotoRecord(2); }), "Record Number Out of Range");
    t.PostChanges();
    t.SetActive(false);
    EXPECT_EQ(ExceptionMessage([&] { t.GotoNext(); }), "Data File Not Open");
    // On a closed table a field read gives an empty string instead of throwing.
    EXPECT_EQ(t.GetFieldByNumber(1), "");

    const std::string bytes = ReadBytes(dir / "layout.dbf");
    // Header, one 16-byte record and the closing 0x1A byte.
    ASSERT_EQ(bytes.size(), 97u + 16u + 1u);
    EXPECT_EQ(Le32At(bytes, 4), 1u);
    // Field positions count from 1 and include the deletion flag: the flag is at 1, TEXT at 2 and
    // NUM at 2 + 10 = 12.
    EXPECT_EQ(Le32At(bytes, 32 + 12), 2u);  // first field position
    EXPECT_EQ(Le32At(bytes, 64 + 12), 12u); // second field position
    EXPECT_EQ(bytes[96], '\x0D');
    // The first byte is the blank deletion flag; "ab" is padded right to 10 and "12" padded left
    // to 5.
    EXPECT_EQ(bytes.substr(97, 16), " ab           12"); // text left, number right
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_TRUE(OtherFiles({"layout.dbf"}).empty());

    t.SetFilename(Base("layout.txt")); // the extension is replaced by ".dbf"
    t.SetActive(true);
    ASSERT_TRUE(t.GetIsOpen());
    EXPECT_EQ(t.GetFieldByNumber(1), "ab");
    // The character field comes back without its trailing pad but the numeric field keeps its
    // leading spaces.
    EXPECT_EQ(t.GetFieldByNumber(2), "   12");
    double v = 0;
    EXPECT_TRUE(t.GetFieldReal(2, v));
    EXPECT_EQ(v, 12.0);
    EXPECT_EQ(t.GetFieldName(2), "NUM");
    // Type codes seen in these tests are 1 for C, 2 for D, 3 for N, 4 for L and 5 for M.
    EXPECT_EQ(t.GetFieldType(2), 3);
    EXPECT_EQ(t.GetFieldSize(1), 10);
}

TEST_F(XBaseTest, RoundTripEveryFieldTypeMemosAndPack) {
    {
        TXBase t;
        CreateMixed(t, Base("mixed"));
        // With a memo field the version byte is 131 instead of 3.
        EXPECT_EQ(t.GetHeader().VersionNumber, 131);
        AppendRows(t, kRows);
        t.SetActive(false);
    }
    EXPECT_TRUE(OtherFiles({"mixed.dbf", "mixed.dbt"}).empty());

    TXBase t;
    t.SetFilename(Base("mixed.dbf"));
    t.SetActive(true);
    ASSERT_TRUE(t.GetIsOpen());
    ASSERT_TRUE(t.HasMemoFile());
    ASSERT_EQ(t.GetRecordCount(), kRows.size());
    // Field order is C, N, D, L, M, hence codes 1, 3, 2, 4, 5.
    const int types[] = {1, 3, 2, 4, 5};
    for (int f = 1; f <= 5; ++f)
        EXPECT_EQ(t.GetFieldType(f), types[f - 1]);
    EXPECT_EQ(t.GetFieldName(5), "NOTE");
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        t.GotoRecord(static_cast<std::int32_t>(i + 1));
        const Row& r = kRows[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(t.GetFieldByNumber(1), r.name);
        // AMOUNT is read back right-aligned to width 8, e.g. "12.50" as "   12.50".
        EXPECT_EQ(t.GetFieldByNumber(2), std::string(8 - r.amount.size(), ' ') + r.amount);
        EXPECT_EQ(t.GetFieldByName("born"), r.born);
        EXPECT_EQ(t.GetFieldByNumber(4), r.ok);
        EXPECT_EQ(t.GetFieldByNumber(5), r.note);
        EXPECT_EQ(t.GetDeleted(), r.deleted);
    }
    // The 1303-character memo takes three blocks, so the next one starts at block 4.
    EXPECT_EQ(ReadBytes(dir / "mixed.dbf").substr(t.GetHeader().HeaderLen + t.GetHeader().RecordLen + 28, 10),
              "         4");

    // Pack drops the deleted record, rewrites the file with three records and moves to record 1.
    t.Pack();
    EXPECT_EQ(t.GetRecordCount(), 3u);
    EXPECT_EQ(t.GetCurrentRecord(), 1);
    std::vector<std::string> names;
    // GetEof is already true on the last record rather than past it, so the loop reads first and
    // checks after, visiting each record once.
    for (t.GotoBOF();; t.GotoNext()) {
        names.push_back(t.GetFieldByNumber(1) + "/" + t.GetFieldByNumber(5).substr(0, 5));
        if (t.GetEof())
            break;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alice/abcde", "Bob/", "Carol x/short"}));
    const std::string bytes = ReadBytes(dir / "mixed.dbf");
    // The rewritten file has no space left where the dropped record was.
    EXPECT_EQ(bytes.size(), t.GetHeader().HeaderLen + 3u * t.GetHeader().RecordLen + 1u);
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_EQ(Le32At(bytes, 4), 3u);
    EXPECT_TRUE(OtherFiles({"mixed.dbf", "mixed.dbt"}).empty());
}

TEST_F(XBaseTest, PackOfAllDeletedLeavesAnEmptyTable) {
    TXBase t;
    CreateMixed(t, Base("gone"));
    // Both rows are deleted, so Pack must leave zero records.
    AppendRows(t, {{"a", "1", "", "", "m", true}, {"b", "2", "", "", "", true}});
    t.Pack();
    EXPECT_EQ(t.GetRecordCount(), 0u);
    EXPECT_EQ(t.GetCurrentRecord(), 0);
    t.GotoNext();
    // With no records, moving forward keeps the current record at 0.
    EXPECT_EQ(t.GetCurrentRecord(), 0);
    t.SetActive(false);
    const std::string bytes = ReadBytes(dir / "gone.dbf");
    // 5 * 32 + 33 = 193 header bytes for five fields, no records, then 0x1A.
    ASSERT_EQ(bytes.size(), 5u * 32u + 33u + 1u);
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_EQ(Le32At(bytes, 4), 0u);

    // Reopening the empty packed table keeps record 0 as current too.
    t.SetFilename(Base("gone"));
    t.SetActive(true);
    ASSERT_TRUE(t.GetIsOpen());
    EXPECT_EQ(t.GetCurrentRecord(), 0);
    t.GotoNext();
    EXPECT_EQ(t.GetCurrentRecord(), 0);
}

TEST_F(XBaseTest, NavigationSkipsDeletedAndHooksMayRefuse) {
    TXBase t;
    int appended = 0;
    // Counts appends; AppendRows adds five records, so the count must be 5 before navigation
    // starts.
    t.FOnAppended = [&](TXBase&) { ++appended; };
    CreateMixed(t, Base("nav"));
    // Records 1, 2 and 5 deleted; 3 and 4 live.
    AppendRows(t, {{"r1", "", "", "", "", true},
                   {"r2", "", "", "", "", true},
                   {"r3", "", "", "", "", false},
                   {"r4", "", "", "", "", false},
                   {"r5", "", "", "", "", true}});
    EXPECT_EQ(appended, 5);

    struct Move {
        const char* what;
        std::function<void()> go;
        std::int32_t from, expected;
    };
    // With FSkipDeleted, moves pass over deleted records but stop on the first or last record even
    // when it is deleted, as the "stops at" moves show.
    t.FSkipDeleted = true;
    // Each move starts from its from record. GotoBOF from 5 lands on 3, the first live record;
    // GotoEOF lands on 4, the last live record.
    const std::vector<Move> moves = {
        {"BOF skips forward", [&] { t.GotoBOF(); }, 5, 3},
        {"EOF skips backward", [&] { t.GotoEOF(); }, 1, 4},
        {"next from 3", [&] { t.GotoNext(); }, 3, 4},
        {"next from 4 stops at the last record", [&] { t.GotoNext(); }, 4, 5},
        {"prior from 4", [&] { t.GotoPrev(); }, 4, 3},
        {"prior from 3 stops at the first record", [&] { t.GotoPrev(); }, 3, 1},
        {"next at the end does nothing", [&] { t.GotoNext(); }, 5, 5},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        t.GotoRecord(m.from);
        m.go();
        EXPECT_EQ(t.GetCurrentRecord(), m.expected);
    }
    t.GotoRecord(5);
    // GetEof and GetBof depend on position, not on the deletion flag: records 5 and 1 are deleted
    // here yet still report the ends.
    EXPECT_TRUE(t.GetEof());
    t.GotoRecord(1);
    EXPECT_TRUE(t.GetBof());

    // A refused change leaves the record where it was, also after an append.
    t.GotoRecord(3);
    // The changing hook vetoes moves: GotoNext and GotoRecord(1) both keep record 3. AppendBlank
    // still adds record 6 and fires FOnAppended, but the position stays on 3.
    t.FOnChanging = [](TXBase&, bool& allow) { allow = false; };
    t.GotoNext();
    t.GotoRecord(1);
    t.AppendBlank();
    EXPECT_EQ(t.GetCurrentRecord(), 3);
    EXPECT_EQ(t.GetRecordCount(), 6u);
    EXPECT_EQ(appended, 6);
    // Clearing the hook lets later moves work again.
    t.FOnChanging = nullptr;

    // A refused deletion leaves the record live.
    t.FOnDeleting = [](TXBase& sender, bool& allow) { allow = sender.GetFieldByNumber(1) != "r3"; };
    t.SetDeleted(true);
    EXPECT_FALSE(t.GetDeleted());
    t.GotoRecord(4);
    t.SetDeleted(true);
    EXPECT_TRUE(t.GetDeleted());
    // Undeleting needs no permission here, and the hook still allows r4.
    t.SetDeleted(false);
    EXPECT_FALSE(t.GetDeleted());
}

TEST_F(XBaseTest, MemoFileBoundariesAndStalePointers) {
    {
        TXBase t;
        CreateMixed(t, Base("memo"));
        // Two short memos fill blocks 1 and 2 after the header block 0, giving a 3 * 512-byte
        // .dbt.
        AppendRows(t, {{"a", "", "", "", "first", false}, {"b", "", "", "", "second", false}});
        t.SetActive(false);
    }
    // Block 1: 511 characters, then 26 at the block's last byte and 26 as the first byte of block 2.
    // Block 2 goes on with other text that is not part of the memo; the second record's memo moves to
    // block 3.
    std::string dbt = ReadBytes(dir / "memo.dbt");
    ASSERT_EQ(dbt.size(), 3u * 512u);
    // Block 1 is rebuilt as 511 x's with a 0x8D byte at index 100, then 0x1A as its last byte; the
    // second 0x1A opens block 2, so the end mark spans the block boundary.
    std::string blocks(511, 'x');
    blocks[100] = static_cast<char>(0x8D); // soft line break
    blocks += '\x1A';
    blocks += std::string("\x1A") + "NOT THIS";
    blocks.resize(1024, '\0');
    // Block 3 gets the second memo, ending with two 0x1A bytes; resizing to 1536 makes blocks 1 to
    // 3, so the .dbt has four blocks in all.
    blocks += std::string("second\x1A\x1A");
    blocks.resize(1536, '\0');
    dbt.replace(512, std::string::npos, blocks);
    // Only the low byte of the little-endian next-block value at offset 0 is cleared.
    dbt[0] = 0; // NextBlock 0: the next memo must not overwrite the header block
    WriteBytes(dir / "memo.dbt", dbt);
    std::string dbf = ReadBytes(dir / "memo.dbf");
    // 193 = 5 * 32 + 33, 38 is the record length from CreateMixed, and 28 = 1 + 10 + 8 + 8 + 1 is
    // where NOTE starts within a record. The replace points record 2's memo at block 3.
    const std::size_t headerLen = 5 * 32 + 33, recordLen = 38, memoAt = 28;
    dbf.replace(headerLen + recordLen + memoAt, 10, "         3");
    WriteBytes(dir / "memo.dbf", dbf);

    TXBase t;
    t.SetFilename(Base("memo"));
    t.SetActive(true);
    ASSERT_TRUE(t.GetIsOpen());
    std::string expected(511, 'x');
    expected[100] = '\r';
    // The memo stops at the 0x1A pair across the block boundary, and the 0x8D byte comes back as a
    // carriage return.
    EXPECT_EQ(t.GetFieldByNumber(5), expected);
    t.PutFieldByNumber(5, "third");
    // With the next block stored as 0, the new memo goes after the four existing blocks, to block
    // 4, and the next free block becomes 5.
    t.PostChanges();
    const std::string after = ReadBytes(dir / "memo.dbt");
    EXPECT_EQ(after.substr(0, 4 * 512),
              dbt.substr(0, 4 * 512).replace(0, 4, after.substr(0, 4))); // old memos kept
    // A written memo ends with two 0x1A bytes, as in the blocks built above.
    EXPECT_EQ(after.substr(4 * 512, 7), "third\x1A\x1A");
    EXPECT_EQ(Le32At(after, 0), 5u);
    t.GotoRecord(2);
    EXPECT_EQ(t.GetFieldByNumber(5), "second");
    t.GotoRecord(1);
    EXPECT_EQ(t.GetFieldByNumber(5), "third");

    // A pointer beyond the memo file is a read error, not a read past its end.
    t.PutFieldByNumber(5, "x");
    // The bytes are read before closing and written back after it, so the patched pointer in
    // record 1 is on disk when the table reopens.
    std::string rec = ReadBytes(dir / "memo.dbf");
    t.SetActive(false);
    // Block 99999 lies far beyond the end of the .dbt file.
    rec.replace(headerLen + memoAt, 10, "     99999");
    WriteBytes(dir / "memo.dbf", rec);
    t.SetActive(true);
    EXPECT_EQ(ExceptionMessage([&] { t.GetFieldByNumber(5); }), "Error Reading Memo Record");

    // A memo table without its memo file does not open.
    t.SetActive(false);
    fs::remove(dir / "memo.dbt");
    // Opening fails as a header error when a memo field exists but the .dbt is missing.
    EXPECT_EQ(ExceptionMessage([&] { t.SetActive(true); }), "Error Reading Header Info.");
    EXPECT_FALSE(t.GetIsOpen());
}

TEST_F(XBaseTest, AbandonedCreationKeepsThePreviousTable) {
    {
        TXBase t;
        CreateMixed(t, Base("keep"));
        AppendRows(t, {{"old", "1", "", "", "old memo", false}});
        t.SetActive(false);
    }
    const std::string oldDbf = ReadBytes(dir / "keep.dbf");
    const std::string oldDbt = ReadBytes(dir / "keep.dbt");
    {
        TXBase t;
        CreateMixed(t, Base("keep"));
        AppendRows(t, {{"new", "2", "", "", "new memo", false}});
        // Destroyed without being closed, as when an export fails half-way.
    }
    {
        TXBase t;
        CreateMixed(t, Base("keep"));
        t.Discard();
    }
    EXPECT_EQ(ReadBytes(dir / "keep.dbf"), oldDbf);
    EXPECT_EQ(ReadBytes(dir / "keep.dbt"), oldDbt);
    // Neither the destructor without SetActive(false) nor Discard replaced keep.dbf or keep.dbt,
    // and no temporary file remains beside them.
    EXPECT_TRUE(OtherFiles({"keep.dbf", "keep.dbt"}).empty());
}

TEST_F(XBaseTest, NamesWithDotsInFolders) {
    // The dot in "v1.2" must not be taken for the start of an extension.
    fs::create_directories(dir / "v1.2");
    const std::string base = (dir / "v1.2" / "roads").string();
    {
        TXBase t;
        t.SetFilename(base);
        t.BuildFieldStructure(1, 4, 0, "ID", 'N');
        t.BuildWriteHeader();
        // WriteFieldStructures(true) writes the empty table to disk and leaves it closed, as the
        // next check shows.
        t.WriteFieldStructures(true);
        EXPECT_FALSE(t.GetIsOpen());
    }
    ASSERT_TRUE(fs::exists(base + ".dbf"));
    TXBase t;
    t.SetFilename(base + ".dbf");
    // SetFilename strips only the ".dbf" of the file name, not the folder's dot.
    EXPECT_EQ(t.GetFilename(), base);
    t.SetActive(true);
    EXPECT_TRUE(t.GetIsOpen());
    EXPECT_EQ(t.GetRecordCount(), 0u);
    TXBase missing;
    missing.SetFilename((dir / "none.dbf").string());
    // A missing file gives no exception here; the table just stays inactive.
    missing.SetActive(true);
    EXPECT_FALSE(missing.GetActive());
}

// --- Tables written by other programs

const std::string kFixtures = ZAN_FIXTURES;

// The tables under the ZAN_FIXTURES folder were written by other programs. In invalid_value the
// date field holds text that is not a date, and TXBase returns it as stored.
TEST(XBaseFixtures, DBase3PeopleAndInvalidDate) {
    for (const char* file : {"people", "invalid_value"}) {
        SCOPED_TRACE(file);
        TXBase t;
        t.SetFilename(kFixtures + "/dbf-dbfread/" + file + ".dbf");
        t.SetActive(true);
        ASSERT_TRUE(t.GetIsOpen());
        ASSERT_EQ(t.GetRecordCount(), 3u);
        EXPECT_EQ(t.GetFieldName(2), "BIRTHDATE");
        EXPECT_EQ(t.GetFieldType(2), 2);
        std::vector<std::string> live, deleted;
        for (t.GotoBOF();; t.GotoNext()) {
            // GetFieldName gives "BIRTHDATE", yet "BirthDate" also finds it, so lookup by name
            // ignores case.
            const std::string row = t.GetFieldByName("name") + " " + t.GetFieldByName("BirthDate");
            (t.GetDeleted() ? deleted : live).push_back(row);
            if (t.GetEof())
                break;
        }
        const std::string first = std::string(file) == "people" ? "19870301" : "NotAYear";
        EXPECT_EQ(live, (std::vector<std::string>{"Alice " + first, "Bob 19801112"}));
        EXPECT_EQ(deleted, (std::vector<std::string>{"Deleted Guy 19791222"}));
        t.FSkipDeleted = true;
        // The third record is deleted, so with skipping on, GotoEOF goes back to Bob.
        t.GotoEOF();
        EXPECT_EQ(t.GetFieldByNumber(1), "Bob");
    }
}

TEST(XBaseFixtures, VisualFoxProMemoTable) {
    TXBase t;
    t.SetFilename(kFixtures + "/dbf-dbfread/memotest.dbf");
    t.SetActive(true);
    ASSERT_TRUE(t.GetIsOpen());
    EXPECT_EQ(t.GetNumFields(), 3);
    // Field 3 is a memo field (type 5) whose text comes from the table's memo file.
    EXPECT_EQ(t.GetFieldType(3), 5);
    std::vector<std::string> rows;
    for (t.GotoBOF();; t.GotoNext()) {
        rows.push_back(std::string(t.GetDeleted() ? "*" : "") + t.GetFieldByNumber(1) + "|" +
                       t.GetFieldByNumber(2) + "|" + t.GetFieldByName("MEMO"));
        if (t.GetEof())
            break;
    }
    // Memo text is read for deleted records too.
    EXPECT_EQ(rows, (std::vector<std::string>{"Alice|19870301|Alice memo", "Bob|19801112|Bob memo",
                                              "*Deleted Guy|19791222|Deleted Guy memo"}));

    TXBase noMemo;
    noMemo.SetFilename(kFixtures + "/dbf-dbfread/no_memofile.dbf");
    // no_memofile has a memo field but no memo file beside it, so opening fails as in the memo
    // test.
    EXPECT_EQ(ExceptionMessage([&] { noMemo.SetActive(true); }), "Error Reading Header Info.");
    EXPECT_FALSE(noMemo.GetIsOpen());
}

TEST(XBaseFixtures, ZipCodesWithFloatFields) {
    TXBase t;
    t.SetFilename(kFixtures + "/dbf-npm-node-dbf/bayarea_zipcodes.dbf");
    t.SetActive(true);
    ASSERT_TRUE(t.GetIsOpen());
    ASSERT_EQ(t.GetNumFields(), 5);
    const char* names[] = {"ZIP", "PO_NAME", "STATE", "AREA__", "LENGTH__"};
    const int sizes[] = {5, 28, 2, 19, 19};
    for (int f = 1; f <= 5; ++f) {
        EXPECT_EQ(t.GetFieldName(f), names[f - 1]);
        EXPECT_EQ(t.GetFieldSize(f), sizes[f - 1]);
    }
    // AREA__ is 19 wide with 11 decimals.
    EXPECT_EQ(t.GetFieldDecimals(4), 11);
    int count = 0, matches = 0;
    for (t.GotoBOF();; t.GotoNext()) {
        ++count;
        if (t.GetFieldByName("ZIP") == "94111") {
            ++matches;
            EXPECT_EQ(t.GetFieldByName("PO_NAME"), "SAN FRANCISCO");
            EXPECT_EQ(t.GetFieldByName("STATE"), "CA");
            EXPECT_FALSE(t.GetDeleted());
            double area = 0, length = 0;
            // GetFieldReal returns whether the text parsed and puts the value in its second
            // argument.
            ASSERT_TRUE(t.GetFieldReal(4, area));
            ASSERT_TRUE(t.GetFieldReal(5, length));
            EXPECT_GT(area, 0.0);
            EXPECT_GT(length, 0.0);
        }
        if (t.GetEof())
            break;
    }
    // The loop counts every record once, deleted or not, since FSkipDeleted is not set.
    EXPECT_EQ(count, 187);
    EXPECT_EQ(matches, 1);
}

// --- Hostile headers

struct FieldDef {
    // Written into the descriptor: name at offset 0, type at 11, length at 16.
    std::string name;
    char type;
    unsigned char length;
};

// Builds raw .dbf bytes without TXBase. Only the low byte of the record count is written, so
// records must stay below 256. For two fields of 10 and 5 the header is 2 * 32 + 33 = 97 and a
// record 1 + 15 = 16 bytes.
std::string BuildTable(std::uint8_t version, const std::vector<FieldDef>& fields, int records) {
    int recordLen = 1;
    for (const auto& f : fields)
        recordLen += f.length;
    const int headerLen = 32 * static_cast<int>(fields.size()) + 33;
    std::string s(32, '\0');
    s[0] = static_cast<char>(version);
    s[4] = static_cast<char>(records);
    s[8] = static_cast<char>(headerLen & 0xFF);
    s[9] = static_cast<char>(headerLen >> 8);
    s[10] = static_cast<char>(recordLen & 0xFF);
    s[11] = static_cast<char>(recordLen >> 8);
    for (const auto& f : fields) {
        std::string d(32, '\0');
        d.replace(0, f.name.size(), f.name);
        d[11] = f.type;
        d[16] = static_cast<char>(f.length);
        s += d;
    }
    s += '\x0D';
    // Each record is a blank deletion flag followed by 'x' in every field byte.
    for (int r = 0; r < records; ++r)
        s += std::string(static_cast<std::size_t>(recordLen), 'x').replace(0, 1, " ");
    return s + '\x1A';
}

// Stores v as a 16-bit little-endian value, e.g. 360 as 68 01.
void Set16(std::string& s, std::size_t at, int v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

TEST_F(XBaseTest, HostileHeadersFailCleanly) {
    const std::vector<FieldDef> two = {{"A", 'C', 10}, {"B", 'N', 5}};
    // A valid two-record table that each case below damages in one place.
    const std::string good = BuildTable(3, two, 2);
    struct Case {
        const char* what;
        std::string bytes;
    };
    auto with = [&](const std::function<void(std::string&)>& change) {
        std::string s = good;
        change(s);
        return s;
    };
    // Offsets used: 4 record count, 8 header length, 10 record length, 32 + 16 and 64 + 16 the two
    // field lengths, 64 + 11 the second field's type, 96 the terminator. A header length of 65
    // fits only one descriptor, and a record length of 15 is below 1 + 10 + 5.
    const std::vector<Case> cases = {
        {"truncated header", good.substr(0, 20)},
        {"file shorter than the header length", good.substr(0, 80)},
        {"header length below 33", with([](std::string& s) { Set16(s, 8, 32); })},
        {"header length too small for the fields", with([](std::string& s) { Set16(s, 8, 65); })},
        {"record length below the field lengths", with([](std::string& s) { Set16(s, 10, 15); })},
        {"record length above 10000", with([](std::string& s) { Set16(s, 10, 10001); })},
        {"record count far beyond the file",
         with([](std::string& s) { s.replace(4, 4, "\xFF\xFF\xFF\xFF"); })},
        {"record count one beyond the file", with([](std::string& s) { s[4] = 3; })},
        {"unknown version byte", with([](std::string& s) { s[0] = 0x07; })},
        {"dBASE 7 version byte", with([](std::string& s) { s[0] = static_cast<char>(0x8C); })},
        {"field of length zero", with([](std::string& s) { s[32 + 16] = 0; })},
        {"field longer than the record", with([](std::string& s) { s[64 + 16] = static_cast<char>(255); })},
        {"missing terminator", with([](std::string& s) { s[96] = ' '; })},
        {"binary field type", with([](std::string& s) { s[64 + 11] = 'I'; })},
        {"memo field without a memo file", with([](std::string& s) { s[64 + 11] = 'M'; })},
        {"no fields at all", BuildTable(3, {}, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir / "bad.dbf", c.bytes);
        TXBase t;
        t.SetFilename(Base("bad"));
        EXPECT_EQ(ExceptionMessage([&] { t.SetActive(true); }), "Error Reading Header Info.");
        EXPECT_FALSE(t.GetIsOpen());
        // A failed open must leave the file byte for byte as it was.
        EXPECT_EQ(ReadBytes(dir / "bad.dbf"), c.bytes); // nothing written
    }

    // The same table unharmed, and with a gap after the terminator as Visual FoxPro leaves, opens.
    std::string gap = good;
    // Header length 360 = 97 + 263 zero bytes after the terminator, so records start at 360.
    Set16(gap, 8, 97 + 263);
    gap.insert(97, std::string(263, '\0'));
    for (const std::string& bytes : {good, gap}) {
        WriteBytes(dir / "ok.dbf", bytes);
        TXBase t;
        t.SetFilename(Base("ok"));
        t.SetActive(true);
        ASSERT_TRUE(t.GetIsOpen());
        EXPECT_EQ(t.GetNumFields(), 2);
        t.GotoEOF();
        EXPECT_EQ(t.GetCurrentRecord(), 2);
        // The B field of record 2 is all 'x', showing records are read from the stated header
        // length.
        EXPECT_EQ(t.GetFieldByName("B"), "xxxxx");
    }

    // A file cut short after opening gives a record read error.
    WriteBytes(dir / "cut.dbf", good);
    TXBase t;
    t.SetFilename(Base("cut"));
    t.SetActive(true);
    ASSERT_TRUE(t.GetIsOpen());
    // 97 + 16 + 4 keeps record 1 whole and only 4 bytes of record 2.
    fs::resize_file(dir / "cut.dbf", 97 + 16 + 4);
    EXPECT_EQ(ExceptionMessage([&] { t.GotoRecord(2); }), "Error Reading Record");
}

// Records appended to a table under creation are written in blocks: reading, changing and
// finishing in between still see every record where it belongs.
TEST_F(XBaseTest, ManyRecordsAppendedWhileCreatingReadBackInPlace) {
    // Used both as the record count and as the text stored in the last record.
    constexpr int kRecords = 60000; // more than one block of pending records
    auto value = [](TXBase& t) {
        const std::string field = t.GetFieldByNumber(1);
        // Strips the left padding of the numeric field; on an all-blank field find_first_not_of
        // gives npos, and min turns that into size, so the result is empty.
        return field.substr(std::min(field.find_first_not_of(' '), field.size()));
    };
    {
        TXBase t;
        t.SetFilename(Base("many"));
        t.BuildFieldStructure(1, 20, 0, "n", 'N');
        t.BuildWriteHeader();
        t.WriteFieldStructures(false);
        for (int i = 1; i <= kRecords; ++i) {
            t.AppendBlank();
            t.PutFieldByNumber(1, std::to_string(i));
            t.PostChanges();
        }
        // Reads and changes record 2 long after it was appended, while the table is still being
        // created.
        t.GotoRecord(2);
        EXPECT_EQ(value(t), "2");
        t.PutFieldByNumber(1, "-2");
        t.PostChanges();
        t.GotoRecord(kRecords);
        EXPECT_EQ(value(t), std::to_string(kRecords));
        t.AppendBlank(); // left blank
        // The table is not at its final path until closed.
        EXPECT_FALSE(fs::exists(dir / "many.dbf"));
        t.SetActive(false);
    }
    // 65 = 32 + 32 + 1 header bytes for one field, 21 = 1 + 20 bytes per record for 60001 records,
    // and 1 for 0x1A.
    EXPECT_EQ(fs::file_size(dir / "many.dbf"), 65u + 21u * (kRecords + 1) + 1u);
    TXBase t;
    t.SetFilename(Base("many"));
    t.SetActive(true);
    ASSERT_EQ(t.GetRecordCount(), static_cast<std::uint32_t>(kRecords + 1));
    for (const auto& [record, expected] :
         std::vector<std::pair<int, std::string>>{{1, "1"},
                                                  {2, "-2"},
                                                  {40000, "40000"},
                                                  {kRecords, std::to_string(kRecords)},
                                                  {kRecords + 1, ""}}) {
        t.GotoRecord(record);
        EXPECT_EQ(value(t), expected) << record;
    }
    EXPECT_TRUE(OtherFiles({"many.dbf"}).empty());
}

// --- A second reader agrees

TEST_F(XBaseTest, DbfreadReadsTheSameValues) {
    // The first candidate that can import dbfread is used; std::system returns 0 only when the
    // probe command succeeds.
    std::string python;
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const std::string probe = std::string(candidate) + " -c \"import dbfread\" >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) {
            python = candidate;
            break;
        }
    }
    ASSERT_FALSE(python.empty())
        << "python3 with the dbfread module is needed (Debian package python3-dbfread; "
           "run scripts/setup.sh)";
    {
        TXBase t;
        CreateMixed(t, Base("cross"));
        AppendRows(t, kRows);
        t.SetActive(false);
    }
    const fs::path script = dir / "read.py";
    // The script prints live records and then deleted ones, with AMOUNT in two decimals, BORN as
    // an ISO date and NOTE via repr, one line each, deleted ones marked with "*".
    WriteBytes(script, "import sys, dbfread\n"
                       "t = dbfread.DBF(sys.argv[1], encoding='latin-1')\n"
                       "def show(r, mark):\n"
                       "    r = {k.upper(): v for k, v in r.items()}\n"
                       "    born = r['BORN'].isoformat() if r['BORN'] else 'None'\n"
                       "    print(mark + '|'.join([r['NAME'], '%.2f' % r['AMOUNT'], born, str(r['OK']),\n"
                       "          repr(r['NOTE'])]))\n"
                       "for r in t.records: show(r, '')\n"
                       "for r in t.deleted: show(r, '*')\n");
    const fs::path out = dir / "out.txt";
    const std::string command =
        python + " " + script.string() + " " + (dir / "cross.dbf").string() + " > " + out.string() + " 2>&1";
    // On failure the output file, holding the script's error text through 2>&1, is shown.
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadBytes(out);

    // Builds the expected script line for a row, escaping CR and LF the way repr shows them inside
    // single quotes.
    auto line = [](const Row& r, const std::string& born, const std::string& ok) {
        std::string note = "'";
        for (char c : r.note)
            note += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
        return std::string(r.deleted ? "*" : "") + r.name + "|" + r.amount + "|" + born + "|" + ok + "|" +
               note + "'\n";
    };
    // dbfread lists deleted records after live ones, so the deleted second row comes last.
    const std::string expected = line(kRows[0], "1987-03-01", "True") +
                                 line(kRows[2], "1980-11-12", "False") +
                                 line(kRows[3], "2024-02-29", "True") + line(kRows[1], "1979-12-22", "False");
    EXPECT_EQ(ReadBytes(out), expected);
}

} // namespace
