// TXBase: the program's small engine for dBASE tables. A ".dbf" data file in the dBASE III layout with
// an optional ".dbt" memo file; values are exchanged as text through a one-record buffer.
//
// Tables written by other programs (dBASE IV, FoxPro, Visual FoxPro) open as long as every field holds
// text (types C, D, N, F, L and M); their memo files (".dbt" of dBASE IV, ".fpt" of FoxPro) can be read
// but not written. No index is kept and no index file is read.
//
// Every file is treated as untrusted: a header, descriptor, record or memo that does not fit the file
// raises EXBaseException and never reads outside the file or allocates from an unchecked count.
//
// A table created here (BuildFieldStructure, BuildWriteHeader, WriteFieldStructures) is written to
// temporary files in the target's folder; closing it (WriteFieldStructures(true) or SetActive(false))
// renames them over the target ".dbf" and ".dbt". Discard, or destroying the object before the table
// was closed, removes them and leaves any previous table untouched.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zan {

// The error type of the engine; what() is one of the messages below.
class EXBaseException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace xbase_msg {
inline constexpr const char* kReadHeader = "Error Reading Header Info.";
inline constexpr const char* kReadRecord = "Error Reading Record";
inline constexpr const char* kWriteRecord = "Error Writing Record";
inline constexpr const char* kReadMemo = "Error Reading Memo Record";
inline constexpr const char* kNotOpen = "Data File Not Open";
inline constexpr const char* kRecordRange = "Record Number Out of Range";
inline constexpr const char* kFieldNumber = "Invalid Field Number";
inline constexpr const char* kFieldName = "Invalid Field Name";
inline constexpr const char* kOverflow = "Data Overflow";
} // namespace xbase_msg

struct TdbfDate {
    std::uint8_t Year = 0; // years since 1900
    std::uint8_t Month = 0;
    std::uint8_t Day = 0;
};

// The 32 bytes at the start of a ".dbf" file. Bytes 12..31 are kept as read so that writing the header
// of another program's table leaves its flags and language driver alone.
struct THeader {
    std::uint8_t VersionNumber = 3;
    TdbfDate LastUpdated;
    std::uint32_t NumRecords = 0;
    std::uint16_t HeaderLen = 0;
    std::uint16_t RecordLen = 0;
    std::array<std::uint8_t, 20>
        Rest{}; // Reserved, IncTrans, EncFlag, Reserved2, MdxFlag, LangDriver, Reserved3
};

struct TFieldDescriptor {
    std::string Name;      // at most 11 bytes, without the NUL padding
    char FieldType = 'C';  // type letter
    std::int32_t Position; // 1-based position of the field's first byte in the record
    std::uint8_t Length = 0;
    std::uint8_t Decimals = 0;
};

// The first block of a memo file.
struct TDBTHeader {
    std::uint32_t NextBlock = 1;
    std::uint32_t BlockSize = 512;
};

class TXBase {
public:
    static constexpr int kMaxFields = 1000;
    static constexpr int kMaxRecordLen = 10000;
    static constexpr std::uint32_t kMemoBlock = 512;

    using TAllowEvent = std::function<void(TXBase& sender, bool& allow)>;
    using TNotifyEvent = std::function<void(TXBase& sender)>;

    TXBase();
    ~TXBase();
    TXBase(const TXBase&) = delete;
    TXBase& operator=(const TXBase&) = delete;

    // --- Opening and closing
    // The table's path; its extension is removed (".dbf" and ".dbt" are appended). While active, the
    // table is reopened under the new name.
    void SetFilename(const std::string& name);
    const std::string& GetFilename() const { return FFileName; }
    // Opens (true) or closes (false) the table. Opening a missing file leaves the table closed and
    // GetActive false. Closing a table under creation keeps it (renames its temporary files).
    void SetActive(bool value);
    bool GetActive() const { return FActive; }
    bool GetIsOpen() const { return IsOpen; }
    // Removes a table under creation without keeping it; closes any other table.
    void Discard();
    // For a table under creation that belongs with other files (a shapefile's .shp and .shx): writes
    // what is pending, flushes and closes its temporary files without renaming them yet. False (and
    // the table discarded) when anything failed. KeepFinished then renames them over their targets.
    bool FinishCreated();
    bool KeepFinished();

    // --- Creating a table
    // Adds field WhichField (NumFields + 1) or replaces an existing one. The name is cut to 11 bytes,
    // the type letter is one of C, D, N, F, L, M; lengths are 1..255.
    void BuildFieldStructure(int WhichField, int ALength, int Decim, const std::string& AName, char AType);
    // Creates the table's file(s) under FFileName (as temporary files until the table is closed) and
    // writes the header: version 3, or 131 with a memo file when a field is a memo.
    void BuildWriteHeader();
    // Writes the field descriptors and the terminator. With shutfile the table is closed (and kept);
    // otherwise it stays open, empty, for AppendBlank.
    void WriteFieldStructures(bool shutfile);
    void SetName(int afield, const std::string& aname);
    void SetDecimals(int afield, int numdecimals);

    // --- Records
    void AppendBlank();
    void PostChanges();
    void GotoBOF();
    void GotoEOF();
    void GotoNext();
    void GotoPrev();
    void GotoRecord(std::int32_t Recnum);
    void RefreshRecord();
    // Removes the deleted records (pending changes of the current record are written first). The
    // table is rewritten through a temporary file; afterwards the first record is current.
    void Pack();
    bool GetBof() const;
    bool GetEof() const;
    bool GetDeleted() const;
    void SetDeleted(bool Value);

    // --- Fields (1-based numbers)
    int GetNumFields() const { return NumFields; }
    std::string GetFieldName(int FieldNo) const;
    int GetFieldType(int FieldNo) const; // 1 C, 2 D, 3 N, 4 L, 5 M, 0 other
    int GetFieldSize(int FieldNo) const;
    int GetFieldDecimals(int FieldNo) const;
    std::string GetFieldByNumber(int FieldNum);
    std::string GetFieldByName(const std::string& FieldName);
    // The field read as a number (leading blanks allowed); false when blank or not a number.
    bool GetFieldReal(int FieldNum, double& value);
    void PutFieldByNumber(int FieldNum, std::string_view Data);
    void PutFieldByName(const std::string& FieldName, std::string_view Data);

    // --- State
    std::int32_t GetCurrentRecord() const { return FCurrentRecord; }
    std::uint32_t GetRecordCount() const { return Header.NumRecords; }
    bool GetModified() const { return FModified; }
    const THeader& GetHeader() const { return Header; }
    const TDBTHeader& GetDBTHeader() const { return DBTHeader; }
    bool HasMemoFile() const;

    bool FMoveOnAppend = true;
    bool FSkipDeleted = false;
    TAllowEvent FOnChanging;
    TAllowEvent FOnDeleting;
    TNotifyEvent FOnAppended;

private:
    class TFile;
    enum class TMemoKind { None, DBase3, DBase4, FoxPro };

    void Open();
    void Close(bool keepCreated);
    void ResetState();
    void ReadHeaderAndFields();
    void OpenMemoFile(bool required);
    void ReadRecord();
    void WriteHeader();
    void WriteDBTHeader();
    bool AllowChange();
    void MoveTo(std::int32_t recnum);
    bool IsDeletedAt(std::int32_t recnum);
    std::int64_t RecordOffset(std::int64_t recnum) const;
    const TFieldDescriptor& CheckedField(int FieldNum) const;
    const TFieldDescriptor& NamedField(int FieldNo) const;
    std::string ReadMemo(std::int64_t block);
    void WriteMemo(const TFieldDescriptor& field, std::string_view text);

    std::string FFileName;
    bool FActive = false;
    bool IsOpen = false;
    bool FModified = false;
    std::int32_t FCurrentRecord = 0;
    int NumFields = 0;
    THeader Header;
    std::vector<TFieldDescriptor> FieldStruct;
    std::string RecordBuffer;
    TDBTHeader DBTHeader;
    TMemoKind MemoKind = TMemoKind::None;
    std::unique_ptr<TFile> DBFile;
    std::unique_ptr<TFile> MemoFile;
    // Set while a table built here lives in temporary files; cleared when it was kept or removed.
    bool Creating = false;
    // Records appended to a table under creation and not yet written: record PendingFirst onward.
    // Writing them in large blocks keeps an export of millions of records from paying a system call
    // per field change; anything that reads the file or closes the table writes them first.
    std::string Pending;
    std::int64_t PendingFirst = 0;
    bool Finished = false; // FinishCreated succeeded; the files wait for KeepFinished
    bool InPending(std::int64_t recnum) const;
    void FlushPending();
    std::string DbfPath;  // the data file actually opened
    std::string MemoPath; // the memo file actually opened
};

} // namespace zan
