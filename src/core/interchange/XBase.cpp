/*
 * Reads and writes dBase tables (.dbf) with their memo files (.dbt or .fpt) through TXBase, which
 * uses TFile for positioned reads and writes on a file descriptor. Open reads the 32-byte header
 * and the field descriptors, then loads record 1 into RecordBuffer. The Goto methods move
 * FCurrentRecord and reload that buffer, the Put methods edit it and set FModified, and
 * PostChanges writes it back with the header. A new table is built by calling BuildFieldStructure
 * for each field, then BuildWriteHeader, then WriteFieldStructures; its appended records gather in
 * Pending, and both files are temporaries that replace their targets only when Close(true), or
 * FinishCreated followed by KeepFinished, succeeds. Failures are thrown as EXBaseException.
 */
#include "interchange/XBase.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <limits>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "calc/NumberText.h"

namespace zan {

namespace {

// The first byte of every record holds one of these two marks; GetDeleted, SetDeleted and Pack
// look only at that byte.
constexpr char kDeletedMark = '*';
constexpr char kLiveMark = ' ';
// Written after the last record on each append and flush, and used as a doubled pair to end a
// dBASE III memo.
constexpr char kEndOfData = 0x1A;
// Ends the descriptor array. With 2 fields the descriptors sit at 32 and 64, the terminator at 96,
// and HeaderLen is 97.
constexpr char kHeaderEnd = 0x0D;
constexpr std::size_t kDescriptorSize = 32;
// Size of the memo header area read on open and written on create, whatever block size the file
// uses.
constexpr std::size_t kMemoHeaderSize = 512;

// Every failure in this file leaves through here; callers that must undo state either catch
// EXBaseException or clean up and rethrow.
[[noreturn]] void Fail(const char* message) {
    throw EXBaseException(message);
}

// Assembles little-endian bytes, as the dBase header and descriptors store them: bytes 0x34, 0x12
// give 0x1234.
std::uint16_t Le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Big-endian readers, used for the numbers in the FoxPro memo header and in FoxPro block heads.
std::uint32_t Be32(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
std::uint16_t Be16(const unsigned char* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
void PutLe16(char* p, std::uint16_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}
void PutLe32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Views the bytes as unsigned so that values above 127 do not sign-extend when they are shifted
// into a number.
const unsigned char* Bytes(const std::string& s, std::size_t at = 0) {
    return reinterpret_cast<const unsigned char*>(s.data() + at);
}

// Changes only ASCII letters, so field names compare without any dependence on locale.
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string UpperText(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = Upper(c);
    return out;
}
// Fields are stored space-padded. Only trailing spaces are stripped, so the leading spaces of a
// right-aligned number stay.
std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// These are the only field types accepted on read and on build; any other type makes a header
// unreadable or makes a build fail.
bool IsTextFieldType(char t) {
    return t == 'C' || t == 'D' || t == 'N' || t == 'F' || t == 'L' || t == 'M';
}

// Version bytes of the dBASE III, dBASE IV, FoxBASE, FoxPro and Visual FoxPro families, whose header
// and 32-byte descriptors share the dBASE III layout.
bool KnownVersion(std::uint8_t v) {
    switch (v) {
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x83:
    case 0x84:
    case 0x8B:
    case 0x8E:
    case 0xCB:
    case 0xF5:
    case 0xFB:
        return true;
    default:
        return false;
    }
}
// The FoxPro families use .fpt memo files with big-endian heads. Of them, only the Visual FoxPro
// versions may keep a memo block number as a 4-byte integer.
bool FoxProVersion(std::uint8_t v) {
    return v == 0x30 || v == 0x31 || v == 0x32 || v == 0xF5 || v == 0xFB;
}
bool VisualFoxProVersion(std::uint8_t v) {
    return v == 0x30 || v == 0x31 || v == 0x32;
}
bool DBase4Version(std::uint8_t v) {
    return v == 0x8B || v == 0xCB || v == 0x8E;
}
// These versions make Open look for a memo file even when no field is 'M'; in that case a missing
// memo file is not an error.
bool AnnouncesMemo(std::uint8_t v) {
    return v == 131 || v == 132;
}

// The header date is the year since 1900 clamped to a byte, the month 1-12 and the day. A failed
// local-time conversion leaves all three bytes zero.
TdbfDate Today() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (localtime_r(&now, &parts) == nullptr)
        return {};
    return {static_cast<std::uint8_t>(std::clamp(parts.tm_year, 0, 255)),
            static_cast<std::uint8_t>(parts.tm_mon + 1), static_cast<std::uint8_t>(parts.tm_mday)};
}

// Lays out the 32-byte file header: version, date, record count at 4, header length at 8, record
// length at 10, and the bytes kept in Rest from 12 on.
std::string EncodeHeader(const THeader& h) {
    std::string out(32, '\0');
    out[0] = static_cast<char>(h.VersionNumber);
    out[1] = static_cast<char>(h.LastUpdated.Year);
    out[2] = static_cast<char>(h.LastUpdated.Month);
    out[3] = static_cast<char>(h.LastUpdated.Day);
    PutLe32(&out[4], h.NumRecords);
    PutLe16(&out[8], h.HeaderLen);
    PutLe16(&out[10], h.RecordLen);
    std::copy(h.Rest.begin(), h.Rest.end(), out.begin() + 12);
    return out;
}

// Builds one 32-byte descriptor: the name in at most 11 bytes with zero fill, the type at 11, the
// field's position in the record at 12, the length at 16 and the decimals at 17. All other bytes
// stay zero.
std::string EncodeDescriptor(const TFieldDescriptor& f) {
    std::string out(kDescriptorSize, '\0');
    std::copy_n(f.Name.begin(), std::min<std::size_t>(f.Name.size(), 11), out.begin());
    out[11] = f.FieldType;
    PutLe32(&out[12], static_cast<std::uint32_t>(f.Position));
    out[16] = static_cast<char>(f.Length);
    out[17] = static_cast<char>(f.Decimals);
    return out;
}

} // namespace

// A file read and written at explicit offsets. A temporary file made by CreateTemp is removed when the
// object goes away unless Keep renamed it over its target.
class TXBase::TFile {
public:
    // A non-empty target marks the file as temporary, so the destructor deletes it unless Keep has
    // cleared temp_.
    TFile(int fd, std::string path, std::string target)
        : fd_(fd), path_(std::move(path)), target_(std::move(target)), temp_(!target_.empty()) {}
    ~TFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (temp_) {
            std::error_code ec;
            std::filesystem::remove(path_, ec);
        }
    }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // Opens an existing file for reading and writing, or for reading only when writing is refused.
    static std::unique_ptr<TFile> Open(const std::string& path) {
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        return std::make_unique<TFile>(fd, path, std::string());
    }

    // Creates a new temporary file in the folder of target.
    static std::unique_ptr<TFile> CreateTemp(const std::string& target) {
        namespace fs = std::filesystem;
        const fs::path t(target);
        // A bare file name has no parent, so the temporary goes into the current folder. Keeping
        // it beside the target means Keep renames it within one folder.
        const fs::path folder = t.has_parent_path() ? t.parent_path() : fs::path(".");
        std::random_device rd;
        // O_EXCL makes creation fail when the name is taken; only that case retries with a new
        // random suffix, up to 20 times. Any other error gives up at once and returns null.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const std::string temp =
                (folder / (t.filename().string() + ".tmp" + std::to_string(rd() % 1000000))).string();
            const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0)
                return std::make_unique<TFile>(fd, temp, target);
            if (errno != EEXIST)
                break;
        }
        return nullptr;
    }

    const std::string& Path() const { return path_; }
    const std::string& Target() const { return target_; }
    bool IsTemp() const { return temp_; }

    // Returns -1 once the descriptor is closed (after Finish) or when fstat fails.
    std::int64_t Size() const {
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0)
            return -1;
        return static_cast<std::int64_t>(st.st_size);
    }

    // Reads up to n bytes at offset; returns the count read (short at the end of the file), -1 on error.
    std::int64_t ReadAt(std::int64_t offset, char* buf, std::size_t n) const {
        std::size_t done = 0;
        // pread may return fewer bytes than asked or be interrupted. The loop retries on EINTR and
        // continues until n bytes are read or the end of the file is reached (0).
        while (done < n) {
            const ssize_t r =
                ::pread(fd_, buf + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return -1;
            if (r == 0)
                break;
            done += static_cast<std::size_t>(r);
        }
        return static_cast<std::int64_t>(done);
    }
    // Negative offsets and short reads both count as failure, so a truncated table fails instead
    // of leaving a partly filled buffer.
    bool ReadFully(std::int64_t offset, char* buf, std::size_t n) const {
        return offset >= 0 && ReadAt(offset, buf, n) == static_cast<std::int64_t>(n);
    }
    bool WriteAt(std::int64_t offset, std::string_view data) {
        if (offset < 0)
            return false;
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t r = ::pwrite(fd_, data.data() + done, data.size() - done,
                                       static_cast<off_t>(offset) + static_cast<off_t>(done));
            if (r < 0 && errno == EINTR)
                continue;
            // A write of zero bytes would make no progress, so it fails like an error.
            if (r <= 0)
                return false;
            done += static_cast<std::size_t>(r);
        }
        return true;
    }

    // Flushes the temporary file to disk and closes it; true on success. The file is not renamed yet.
    bool Finish() {
        // A second Finish fails because the descriptor is already -1.
        if (fd_ < 0)
            return false;
        bool ok = ::fsync(fd_) == 0;
        // Close is attempted even after a failed fsync, so the descriptor is always released.
        if (::close(fd_) != 0)
            ok = false;
        fd_ = -1;
        return ok;
    }
    // Renames a finished temporary file over its target.
    bool Keep() {
        std::error_code ec;
        std::filesystem::rename(path_, target_, ec);
        if (ec)
            return false;
        // Only after a successful rename does the destructor stop trying to remove path_.
        temp_ = false;
        return true;
    }
    // Opens the file at Path() again (after it was replaced by a rename).
    bool Reopen() {
        if (fd_ >= 0)
            ::close(fd_);
        // Opens for reading and writing only, so a table that could be opened read-only makes this
        // fail.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        return fd_ >= 0;
    }

private:
    int fd_ = -1;
    std::string path_;
    std::string target_;
    bool temp_ = false;
};

TXBase::TXBase() = default;

// Close(false) discards a table still being created: its temporary files are removed, not renamed
// over their targets.
TXBase::~TXBase() {
    Close(false);
}

bool TXBase::HasMemoFile() const {
    return MemoFile != nullptr;
}

// --- Opening and closing

void TXBase::SetFilename(const std::string& name) {
    // Drops the extension, because FFileName holds the base name to which Open and the memo search
    // add their extensions. Example: "net/roads.dbf" becomes "net/roads".
    std::filesystem::path p(name);
    p.replace_extension();
    // An active table is closed, keeping one that is being created, and then reopened under the
    // new name.
    const bool reopen = FActive;
    if (reopen)
        Close(true);
    FFileName = p.string();
    if (reopen)
        Open();
}

void TXBase::SetActive(bool value) {
    if (value) {
        if (!IsOpen)
            Open();
    } else {
        // Deactivating keeps a table that is being created, whereas Discard drops it.
        Close(true);
    }
}

void TXBase::Discard() {
    Close(false);
}

// Releasing the file objects closes their descriptors and removes any temporary not yet kept.
// Header, FieldStruct and NumFields are not cleared here.
void TXBase::ResetState() {
    Pending.clear();
    PendingFirst = 0;
    Finished = false;
    DBFile.reset();
    MemoFile.reset();
    IsOpen = false;
    FActive = false;
    FModified = false;
    FCurrentRecord = 0;
    Creating = false;
    MemoKind = TMemoKind::None;
    RecordBuffer.clear();
    DbfPath.clear();
    MemoPath.clear();
}

// This is the first half of a two-step save. It flushes pending records and syncs both files but
// leaves them as temporaries, so that KeepFinished can place them. Any failure discards the table
// and returns false; so does a call when nothing is being created or the table is already
// finished.
bool TXBase::FinishCreated() {
    if (!Creating || !DBFile || Finished) {
        Close(false);
        return false;
    }
    try {
        FlushPending();
    } catch (const EXBaseException&) {
        Close(false);
        return false;
    }
    bool ok = DBFile->Finish();
    if (MemoFile && !MemoFile->Finish())
        ok = false;
    if (!ok) {
        Close(false);
        return false;
    }
    // DBFile and MemoFile stay held so that KeepFinished can rename them, while the table itself
    // counts as closed.
    Finished = true;
    IsOpen = false;
    FActive = false;
    return true;
}

bool TXBase::KeepFinished() {
    if (!Finished)
        return false;
    // The memo file is renamed before the table. ResetState then removes whichever temporary was
    // not renamed.
    bool ok = !MemoFile || MemoFile->Keep();
    if (ok)
        ok = DBFile->Keep();
    ResetState();
    return ok;
}

// Pending holds whole records numbered from PendingFirst to PendingFirst + count - 1. Example: 150
// bytes of 50-byte records from 11 make records 11 to 13 pending.
bool TXBase::InPending(std::int64_t recnum) const {
    if (Pending.empty() || Header.RecordLen == 0)
        return false;
    const auto count = static_cast<std::int64_t>(Pending.size() / Header.RecordLen);
    return recnum >= PendingFirst && recnum < PendingFirst + count;
}

// Writes the batch at the offset of the first pending record, followed by the end-of-data byte,
// and then writes the header, whose NumRecords already counts these records. Pending is emptied
// even when the write fails.
void TXBase::FlushPending() {
    if (Pending.empty())
        return;
    Pending += kEndOfData;
    const bool ok = DBFile && DBFile->WriteAt(RecordOffset(PendingFirst), Pending);
    Pending.clear();
    PendingFirst = 0;
    if (!ok)
        Fail(xbase_msg::kWriteRecord);
    WriteHeader();
}

void TXBase::Close(bool keepCreated) {
    if (Creating && keepCreated && DBFile && !Finished) {
        // A table built here is kept only when both files were written, flushed and closed.
        bool ok = true;
        try {
            FlushPending();
        } catch (const EXBaseException&) {
            ok = false;
        }
        // Finish is called even after a failed flush, so the descriptors are closed either way.
        ok = DBFile->Finish() && ok;
        if (MemoFile && !MemoFile->Finish())
            ok = false;
        // As in KeepFinished, the memo file is renamed before the table.
        if (ok && MemoFile)
            ok = MemoFile->Keep();
        if (ok)
            ok = DBFile->Keep();
        ResetState(); // removes whatever temporary file was not renamed
        // The exception is thrown after ResetState, so by the time it reaches the caller the
        // object is closed and its temporaries are gone.
        if (!ok)
            Fail(xbase_msg::kWriteRecord);
        return;
    }
    ResetState();
}

// When neither .dbf nor .DBF exists, the object becomes inactive without an exception. A table
// that exists but cannot be parsed throws after all state is reset.
void TXBase::Open() {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string path = FFileName + ".dbf";
    if (!fs::is_regular_file(path, ec)) {
        path = FFileName + ".DBF";
        if (!fs::is_regular_file(path, ec)) {
            FActive = false;
            return;
        }
    }
    // Any table open before, including one being created, is discarded.
    Close(false);
    DBFile = TFile::Open(path);
    if (!DBFile) {
        FActive = false;
        return;
    }
    DbfPath = path;
    try {
        ReadHeaderAndFields();
        IsOpen = true;
        FActive = true;
        // An empty table still gets a blank buffer. FCurrentRecord then stays 0, which GetEof
        // reports as the end.
        RecordBuffer.assign(Header.RecordLen, ' ');
        if (Header.NumRecords > 0) {
            FCurrentRecord = 1;
            ReadRecord();
        }
    } catch (...) {
        // ResetState drops the descriptors, so a table that was half read never stays open.
        ResetState();
        throw;
    }
}

void TXBase::ReadHeaderAndFields() {
    const std::int64_t size = DBFile->Size();
    std::string head(32, '\0');
    if (size < 32 || !DBFile->ReadFully(0, head.data(), head.size()))
        Fail(xbase_msg::kReadHeader);
    const unsigned char* b = Bytes(head);
    THeader h;
    h.VersionNumber = b[0];
    h.LastUpdated = {b[1], b[2], b[3]};
    h.NumRecords = Le32(b + 4);
    h.HeaderLen = Le16(b + 8);
    h.RecordLen = Le16(b + 10);
    std::copy_n(b + 12, h.Rest.size(), h.Rest.begin());

    // A HeaderLen of at least 33 leaves room for the 32-byte header and the terminator; a
    // RecordLen of at least 2 leaves room for the deletion mark and one field byte.
    if (!KnownVersion(h.VersionNumber) || h.HeaderLen < 33 || h.RecordLen < 2 ||
        h.RecordLen > kMaxRecordLen || size < h.HeaderLen)
        Fail(xbase_msg::kReadHeader);

    // The descriptors run up to the terminator; the header length bounds how many there can be.
    std::string area(h.HeaderLen, '\0');
    if (!DBFile->ReadFully(0, area.data(), area.size()))
        Fail(xbase_msg::kReadHeader);
    // Example: HeaderLen 97 gives (97 - 33) / 32 = 2 descriptors at most.
    const std::size_t maxFields = std::min<std::size_t>(kMaxFields, (h.HeaderLen - 33) / kDescriptorSize);
    std::vector<TFieldDescriptor> fields;
    // Field positions are 1-based within the record and start at 2, because byte 1 is the deletion
    // mark.
    std::int64_t position = 2;
    for (std::size_t n = 0;; ++n) {
        const std::size_t at = kDescriptorSize * (n + 1);
        // Running off the header area before a terminator is found fails.
        if (at >= area.size())
            Fail(xbase_msg::kReadHeader);
        if (area[at] == kHeaderEnd)
            break;
        // This is checked after the terminator test, so exactly maxFields descriptors followed by
        // a terminator are still accepted.
        if (n == maxFields)
            Fail(xbase_msg::kReadHeader);
        const unsigned char* d = Bytes(area, at);
        TFieldDescriptor f;
        const char* name = area.data() + at;
        // The name ends at its first zero byte or after 11 bytes.
        f.Name.assign(name, static_cast<std::size_t>(std::find(name, name + 11, '\0') - name));
        f.FieldType = static_cast<char>(d[11]);
        f.Length = d[16];
        f.Decimals = d[17];
        if (!IsTextFieldType(f.FieldType) || f.Length == 0)
            Fail(xbase_msg::kReadHeader);
        f.Position = static_cast<std::int32_t>(position);
        position += f.Length;
        // Fields may not run past the record. With RecordLen 11, a single field of length 10 moves
        // position to 12, and 12 - 1 = 11 fits.
        if (position - 1 > h.RecordLen)
            Fail(xbase_msg::kReadHeader);
        fields.push_back(std::move(f));
    }
    if (fields.empty())
        Fail(xbase_msg::kReadHeader);

    // The declared records must lie in the file.
    if (h.NumRecords > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) ||
        static_cast<std::int64_t>(h.HeaderLen) + static_cast<std::int64_t>(h.NumRecords) * h.RecordLen > size)
        Fail(xbase_msg::kReadHeader);

    // Nothing is stored until every check has passed.
    Header = h;
    FieldStruct = std::move(fields);
    NumFields = static_cast<int>(FieldStruct.size());

    const bool hasMemoFields =
        std::any_of(FieldStruct.begin(), FieldStruct.end(), [](const auto& f) { return f.FieldType == 'M'; });
    // The memo format is chosen from the version byte alone.
    if (FoxProVersion(h.VersionNumber))
        MemoKind = TMemoKind::FoxPro;
    else if (DBase4Version(h.VersionNumber))
        MemoKind = TMemoKind::DBase4;
    else
        MemoKind = TMemoKind::DBase3;
    // A missing memo file is an error only when some field is 'M'.
    if (hasMemoFields || AnnouncesMemo(h.VersionNumber))
        OpenMemoFile(hasMemoFields);
    // Without a memo file MemoKind is None, so ReadMemo and WriteMemo fail.
    if (!MemoFile)
        MemoKind = TMemoKind::None;
}

void TXBase::OpenMemoFile(bool required) {
    const bool fox = MemoKind == TMemoKind::FoxPro;
    // The lower-case extension is tried first, then the upper-case one; the first file that opens
    // is used.
    const std::string candidates[] = {FFileName + (fox ? ".fpt" : ".dbt"),
                                      FFileName + (fox ? ".FPT" : ".DBT")};
    for (const std::string& path : candidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) {
            MemoFile = TFile::Open(path);
            if (MemoFile) {
                MemoPath = path;
                break;
            }
        }
    }
    if (!MemoFile) {
        if (required)
            Fail(xbase_msg::kReadHeader);
        return;
    }
    std::string first(kMemoHeaderSize, '\0');
    if (!MemoFile->ReadFully(0, first.data(), first.size()))
        Fail(xbase_msg::kReadHeader);
    const unsigned char* b = Bytes(first);
    // FoxPro keeps the next free block big-endian at 0 and the block size at 6. dBASE IV keeps the
    // block size at 20 and falls back to kMemoBlock when that is zero.
    switch (MemoKind) {
    case TMemoKind::FoxPro:
        DBTHeader.NextBlock = Be32(b);
        DBTHeader.BlockSize = Be16(b + 6);
        break;
    case TMemoKind::DBase4:
        DBTHeader.NextBlock = Le32(b);
        DBTHeader.BlockSize = Le16(b + 20) != 0 ? Le16(b + 20) : kMemoBlock;
        break;
    default:
        // dBASE III memo files always use 512-byte blocks, whatever the header says.
        DBTHeader.NextBlock = Le32(b);
        DBTHeader.BlockSize = kMemoBlock;
        break;
    }
    // A zero size would put every memo at offset 0 in ReadMemo.
    if (DBTHeader.BlockSize == 0)
        Fail(xbase_msg::kReadHeader);
}

// --- Creating a table

void TXBase::BuildFieldStructure(int WhichField, int ALength, int Decim, const std::string& AName,
                                 char AType) {
    // Building a structure first closes any open table, discarding one being created. Fields are
    // numbered from 1: WhichField may replace an existing field or add the next one, and 1 starts
    // a new list.
    if (IsOpen || DBFile)
        Close(false);
    if (WhichField == 1) {
        FieldStruct.clear();
        NumFields = 0;
    }
    // Example: with 3 fields, 4 appends a field and 2 replaces one, while 5 throws kFieldNumber.
    if (WhichField < 1 || WhichField > NumFields + 1 || WhichField > kMaxFields)
        Fail(xbase_msg::kFieldNumber);
    if (ALength < 1 || ALength > 255 || Decim < 0 || Decim > 255)
        Fail(xbase_msg::kOverflow);
    // Only the case of the type is normalized; an unknown type fails.
    const char type = Upper(AType);
    if (!IsTextFieldType(type))
        Fail(xbase_msg::kWriteRecord);
    TFieldDescriptor f;
    f.Name = AName.substr(0, 11);
    f.FieldType = type;
    f.Length = static_cast<std::uint8_t>(ALength);
    f.Decimals = static_cast<std::uint8_t>(Decim);
    // Positions are assigned by BuildWriteHeader once all fields are known.
    f.Position = 0;
    if (WhichField == NumFields + 1) {
        FieldStruct.push_back(std::move(f));
        NumFields = static_cast<int>(FieldStruct.size());
    } else {
        FieldStruct[static_cast<std::size_t>(WhichField - 1)] = std::move(f);
    }
}

// Out-of-range field numbers are ignored here, unlike in BuildFieldStructure. Names are cut to the
// 11 bytes a descriptor holds.
void TXBase::SetName(int afield, const std::string& aname) {
    if (afield >= 1 && afield <= NumFields)
        FieldStruct[static_cast<std::size_t>(afield - 1)].Name = aname.substr(0, 11);
}

// Clamped to 0-255 to fit the descriptor's single byte.
void TXBase::SetDecimals(int afield, int numdecimals) {
    if (afield >= 1 && afield <= NumFields)
        FieldStruct[static_cast<std::size_t>(afield - 1)].Decimals =
            static_cast<std::uint8_t>(std::clamp(numdecimals, 0, 255));
}

// Computes positions the same way ReadHeaderAndFields does, then creates a temporary .dbf, plus a
// .dbt when any field is 'M', beside FFileName. It writes a header with zero records;
// WriteFieldStructures must follow to write the descriptors.
void TXBase::BuildWriteHeader() {
    if (IsOpen || DBFile)
        Close(false);
    if (FFileName.empty() || NumFields < 1)
        Fail(xbase_msg::kWriteRecord);
    std::int64_t position = 2;
    bool memo = false;
    for (TFieldDescriptor& f : FieldStruct) {
        f.Position = static_cast<std::int32_t>(position);
        position += f.Length;
        memo = memo || f.FieldType == 'M';
    }
    // Example: fields of 10 and 8 bytes get positions 2 and 12, and RecordLen is 20 - 1 = 19.
    if (position - 1 > kMaxRecordLen)
        Fail(xbase_msg::kOverflow);
    Header = THeader{};
    // 131 is among the versions AnnouncesMemo lists, so the table reopens together with its memo
    // file.
    Header.VersionNumber = memo ? 131 : 3;
    Header.NumRecords = 0;
    // 32 bytes per descriptor plus the 32-byte header and the terminator: 2 fields give 97.
    Header.HeaderLen = static_cast<std::uint16_t>(kDescriptorSize * static_cast<std::size_t>(NumFields) + 33);
    Header.RecordLen = static_cast<std::uint16_t>(position - 1);

    DBFile = TFile::CreateTemp(FFileName + ".dbf");
    if (!DBFile)
        Fail(xbase_msg::kWriteRecord);
    Creating = true;
    DbfPath = DBFile->Path();
    if (memo) {
        MemoFile = TFile::CreateTemp(FFileName + ".dbt");
        std::string first(kMemoHeaderSize, '\0');
        DBTHeader = TDBTHeader{};
        // The memo header receives the TDBTHeader default values; later, WriteDBTHeader rewrites
        // only its first 4 bytes.
        PutLe32(&first[0], DBTHeader.NextBlock);
        PutLe32(&first[4], DBTHeader.BlockSize);
        // A failed memo creation also discards the temporary .dbf already made.
        if (!MemoFile || !MemoFile->WriteAt(0, first)) {
            Close(false);
            Fail(xbase_msg::kWriteRecord);
        }
        MemoPath = MemoFile->Path();
        // New memo files use the dBASE III layout, the only one WriteMemo writes.
        MemoKind = TMemoKind::DBase3;
    }
    try {
        WriteHeader();
    } catch (...) {
        Close(false);
        throw;
    }
}

// Writes every descriptor right after the 32-byte header and ends them with the terminator. With
// shutfile, the table is finished and kept at once with no records; otherwise it stays open for
// AppendBlank with no current record.
void TXBase::WriteFieldStructures(bool shutfile) {
    if (!DBFile)
        Fail(xbase_msg::kNotOpen);
    std::string area;
    area.reserve(kDescriptorSize * FieldStruct.size() + 1);
    for (const TFieldDescriptor& f : FieldStruct)
        area += EncodeDescriptor(f);
    area += kHeaderEnd;
    if (!DBFile->WriteAt(kDescriptorSize, area)) {
        Close(false);
        Fail(xbase_msg::kWriteRecord);
    }
    if (shutfile) {
        Close(true);
        return;
    }
    IsOpen = true;
    FActive = true;
    FCurrentRecord = 0;
    FModified = false;
    RecordBuffer.assign(Header.RecordLen, ' ');
}

// --- Records

std::int64_t TXBase::RecordOffset(std::int64_t recnum) const {
    return static_cast<std::int64_t>(Header.HeaderLen) +
           (recnum - 1) * static_cast<std::int64_t>(Header.RecordLen);
}

void TXBase::ReadRecord() {
    // A pending record is taken from memory. Any other record first forces the pending batch to
    // disk, so file reads never miss it. Edits not yet posted are replaced.
    if (InPending(FCurrentRecord)) {
        const auto at = static_cast<std::size_t>(FCurrentRecord - PendingFirst) * Header.RecordLen;
        RecordBuffer.assign(Pending, at, Header.RecordLen);
        FModified = false;
        return;
    }
    FlushPending();
    std::string buffer(Header.RecordLen, '\0');
    if (FCurrentRecord < 1 || !DBFile->ReadFully(RecordOffset(FCurrentRecord), buffer.data(), buffer.size()))
        Fail(xbase_msg::kReadRecord);
    RecordBuffer = std::move(buffer);
    FModified = false;
}

void TXBase::WriteHeader() {
    // Every header write stamps today's date.
    Header.LastUpdated = Today();
    if (!DBFile || !DBFile->WriteAt(0, EncodeHeader(Header)))
        Fail(xbase_msg::kWriteRecord);
}

void TXBase::WriteDBTHeader() {
    // Only dBASE III memo headers are rewritten, and only their first 4 bytes, which hold the next
    // free block.
    if (!MemoFile || MemoKind != TMemoKind::DBase3)
        return;
    std::string next(4, '\0');
    PutLe32(next.data(), DBTHeader.NextBlock);
    if (!MemoFile->WriteAt(0, next))
        Fail(xbase_msg::kWriteRecord);
}

void TXBase::PostChanges() {
    if (!IsOpen)
        Fail(xbase_msg::kNotOpen);
    // A pending record is updated inside the batch and reaches disk, header included, with the
    // next flush. Any other record is written in place together with both headers. With
    // FCurrentRecord 0, no record is written but the headers still are.
    if (InPending(FCurrentRecord)) {
        const auto at = static_cast<std::size_t>(FCurrentRecord - PendingFirst) * Header.RecordLen;
        Pending.replace(at, Header.RecordLen, RecordBuffer);
        WriteDBTHeader();
        FModified = false;
        return; // the header follows with the pending records
    }
    if (FCurrentRecord >= 1 && !DBFile->WriteAt(RecordOffset(FCurrentRecord), RecordBuffer))
        Fail(xbase_msg::kWriteRecord);
    WriteDBTHeader();
    WriteHeader();
    FModified = false;
}

void TXBase::AppendBlank() {
    if (!IsOpen)
        Fail(xbase_msg::kNotOpen);
    if (Header.NumRecords >= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        Fail(xbase_msg::kWriteRecord);
    // During creation, blank records gather in Pending and are flushed once 1 << 20 bytes have
    // built up. Otherwise each blank is written at once past the last record, followed by a new
    // end-of-data byte and the header.
    if (Creating) {
        constexpr std::size_t kPendingLimit = 1 << 20;
        if (Pending.size() >= kPendingLimit)
            FlushPending();
        if (Pending.empty())
            PendingFirst = static_cast<std::int64_t>(Header.NumRecords) + 1;
        Pending.append(Header.RecordLen, ' ');
        // NumRecords counts pending records too, so InPending, the moves and GetEof see them
        // before they are flushed.
        ++Header.NumRecords;
        // The move to the new record can be vetoed by FOnChanging, but FOnAppended is called
        // whether or not the move took place.
        if (FMoveOnAppend && AllowChange())
            MoveTo(static_cast<std::int32_t>(Header.NumRecords));
        if (FOnAppended)
            FOnAppended(*this);
        return;
    }
    std::string blank(Header.RecordLen, ' ');
    blank += kEndOfData;
    if (!DBFile->WriteAt(RecordOffset(static_cast<std::int64_t>(Header.NumRecords) + 1), blank))
        Fail(xbase_msg::kWriteRecord);
    ++Header.NumRecords;
    WriteHeader();
    if (FMoveOnAppend && AllowChange())
        MoveTo(static_cast<std::int32_t>(Header.NumRecords));
    if (FOnAppended)
        FOnAppended(*this);
}

// An FOnChanging handler can veto any move by clearing allow; with no handler every move is
// allowed.
bool TXBase::AllowChange() {
    bool allow = true;
    if (FOnChanging)
        FOnChanging(*this, allow);
    return allow;
}

// Performs no range or veto checks; the Goto methods do those.
void TXBase::MoveTo(std::int32_t recnum) {
    FCurrentRecord = recnum;
    ReadRecord();
}

void TXBase::GotoBOF() {
    if (!IsOpen)
        Fail(xbase_msg::kNotOpen);
    const auto count = static_cast<std::int32_t>(Header.NumRecords);
    if (count == 0 || !AllowChange())
        return;
    // With FSkipDeleted, deleted records are passed over, but the walk stops at the last record,
    // so a table holding only deleted records ends on a deleted one.
    MoveTo(1);
    while (FSkipDeleted && GetDeleted() && FCurrentRecord < count)
        MoveTo(FCurrentRecord + 1);
}

void TXBase::GotoEOF() {
    if (!IsOpen)
        Fail(xbase_msg::kNotOpen);
    const auto count = static_cast<std::int32_t>(Header.NumRecords);
    if (count == 0 || !AllowChange())
        return;
    // The backward walk stops at record 1 even when that record is deleted.
    MoveTo(count);
    while (FSkipDeleted && GetDeleted() && FCurrentRecord > 1)
        MoveTo(FCurrentRecord - 1);
}

// Skipping forward stops at the last record even when it is deleted: moving back from there would
// leave a loop "until GetEof" circling for ever.
void TXBase::GotoNext() {
    if (!IsOpen)
        Fail(xbase_msg::kNotOpen);
    const auto count = static_cast<std::int32_t>(Header.NumRecords);
    if (FCurrentRecord >= count || !AllowChange())
        return;
    MoveTo(FCurrentRecord + 1);
    while (FSkipDeleted && GetDeleted() && FCurrentRecord < count)
        MoveTo(FCurrentRecord + 1);
}

void TXBase::GotoPrev() {
    if (!IsOpen)
        Fail(xbase_msg::kNotOpen);
    if (FCurrentRecord <= 1 || !AllowChange())
        return;
    // The walk back stops at record 1 even when that record is deleted.
    MoveTo(FCurrentRecord - 1);
    while (FSkipDeleted && GetDeleted() && FCurrentRecord > 1)
        MoveTo(FCurrentRecord - 1);
}

void TXBase::GotoRecord(std::int32_t Recnum) {
    if (!IsOpen)
        Fail(xbase_msg::kNotOpen);
    // Unlike the other moves, an out-of-range number throws kRecordRange, while a vetoed move is
    // silent.
    if (Recnum < 1 || static_cast<std::uint32_t>(Recnum) > Header.NumRecords)
        Fail(xbase_msg::kRecordRange);
    if (AllowChange())
        MoveTo(Recnum);
}

void TXBase::RefreshRecord() {
    if (!IsOpen)
        Fail(xbase_msg::kNotOpen);
    if (Header.NumRecords == 0)
        return;
    // Reloads the current record from disk or from Pending, dropping edits not yet posted; record
    // 0 becomes 1.
    MoveTo(FCurrentRecord < 1 ? 1 : FCurrentRecord);
}

bool TXBase::GetBof() const {
    return IsOpen && FCurrentRecord == 1;
}

bool TXBase::GetEof() const {
    // End means being on the last record, not past it: with 5 records, GetEof is true at record 5.
    // An empty table is at its end because 0 equals its count of 0.
    return IsOpen && static_cast<std::uint32_t>(std::max(FCurrentRecord, 0)) == Header.NumRecords;
}

bool TXBase::GetDeleted() const {
    return IsOpen && !RecordBuffer.empty() && RecordBuffer[0] == kDeletedMark;
}

void TXBase::SetDeleted(bool Value) {
    if (!IsOpen || RecordBuffer.empty())
        return;
    // Undeleting never asks FOnDeleting, while a delete can be vetoed, in which case the live mark
    // is written. The change stays in RecordBuffer until PostChanges.
    bool allow = Value;
    if (Value && FOnDeleting)
        FOnDeleting(*this, allow);
    RecordBuffer[0] = allow ? kDeletedMark : kLiveMark;
    FModified = true;
}

void TXBase::Pack() {
    if (!IsOpen)
        Fail(xbase_msg::kNotOpen);
    // Posted edits and pending records are written first so that the copy sees them. The header
    // area, descriptors included, is copied unchanged, then live records are written in 1 <<
    // 20-byte chunks.
    if (FModified)
        PostChanges();
    FlushPending();
    // The kept records go to a new file next to the current one, which replaces it when complete.
    std::unique_ptr<TFile> packed = TFile::CreateTemp(DbfPath);
    if (!packed)
        Fail(xbase_msg::kWriteRecord);
    std::string area(Header.HeaderLen, '\0');
    if (!DBFile->ReadFully(0, area.data(), area.size()))
        Fail(xbase_msg::kReadRecord);
    std::string out = area;
    std::int64_t written = 0;
    std::uint32_t kept = 0;
    std::string record(Header.RecordLen, '\0');
    constexpr std::size_t kChunk = 1 << 20;
    for (std::uint32_t r = 1; r <= Header.NumRecords; ++r) {
        if (!DBFile->ReadFully(RecordOffset(r), record.data(), record.size()))
            Fail(xbase_msg::kReadRecord);
        if (record[0] == kDeletedMark)
            continue;
        out += record;
        ++kept;
        if (out.size() >= kChunk) {
            if (!packed->WriteAt(written, out))
                Fail(xbase_msg::kWriteRecord);
            written += static_cast<std::int64_t>(out.size());
            out.clear();
        }
    }
    out += kEndOfData;
    THeader h = Header;
    h.NumRecords = kept;
    h.LastUpdated = Today();
    // The temporary file replaces DbfPath only after every write and the sync have succeeded. On
    // an earlier failure the unique_ptr removes it and the table is left unchanged.
    if (!packed->WriteAt(written, out) || !packed->WriteAt(0, EncodeHeader(h)) || !packed->Finish() ||
        !packed->Keep())
        Fail(xbase_msg::kWriteRecord);
    // The open descriptor still refers to the replaced file.
    if (!DBFile->Reopen()) {
        ResetState();
        Fail(xbase_msg::kReadHeader);
    }
    // Example: 10 records of which 3 are deleted leave NumRecords 7, and the current record
    // returns to 1.
    Header = h;
    FCurrentRecord = 0;
    RecordBuffer.assign(Header.RecordLen, ' ');
    FModified = false;
    if (kept > 0)
        MoveTo(1);
}

// --- Fields

const TFieldDescriptor& TXBase::CheckedField(int FieldNum) const {
    // Field numbers are 1-based.
    if (FieldNum < 1 || FieldNum > NumFields)
        Fail(xbase_msg::kFieldNumber);
    return FieldStruct[static_cast<std::size_t>(FieldNum - 1)];
}

const TFieldDescriptor& TXBase::NamedField(int FieldNo) const {
    // Makes the same check as CheckedField, but the message also names the field number.
    if (FieldNo < 1 || FieldNo > NumFields)
        throw EXBaseException(std::string(xbase_msg::kFieldNumber) + ": " + std::to_string(FieldNo));
    return FieldStruct[static_cast<std::size_t>(FieldNo - 1)];
}

std::string TXBase::GetFieldName(int FieldNo) const {
    // Names are returned in upper case, which is what GetFieldByName and PutFieldByName compare
    // against.
    return UpperText(NamedField(FieldNo).Name);
}

int TXBase::GetFieldType(int FieldNo) const {
    // C gives 1, D 2, N 3, L 4 and M 5; F and any other type give 0.
    switch (NamedField(FieldNo).FieldType) {
    case 'C':
        return 1;
    case 'D':
        return 2;
    case 'N':
        return 3;
    case 'L':
        return 4;
    case 'M':
        return 5;
    default:
        return 0;
    }
}

int TXBase::GetFieldSize(int FieldNo) const {
    return NamedField(FieldNo).Length;
}

int TXBase::GetFieldDecimals(int FieldNo) const {
    return NamedField(FieldNo).Decimals;
}

std::string TXBase::GetFieldByNumber(int FieldNum) {
    // A closed table gives an empty string. Other fields come back with trailing spaces removed. A
    // memo field holds a block number; a number that does not parse, or one of 0 or less, gives an
    // empty string.
    if (!IsOpen)
        return {};
    const TFieldDescriptor& f = CheckedField(FieldNum);
    const std::string_view raw =
        std::string_view(RecordBuffer).substr(static_cast<std::size_t>(f.Position - 1), f.Length);
    if (f.FieldType != 'M')
        return std::string(TrimRight(raw));
    std::int64_t block = 0;
    if (MemoKind == TMemoKind::FoxPro && VisualFoxProVersion(Header.VersionNumber) && f.Length == 4) {
        // Visual FoxPro keeps the block number as a 4-byte integer.
        block = Le32(reinterpret_cast<const unsigned char*>(raw.data()));
    } else {
        std::int32_t number = 0;
        if (!ParseInt32(TrimRight(raw), number, true))
            return {};
        block = number;
    }
    if (block <= 0)
        return {};
    return ReadMemo(block);
}

std::string TXBase::GetFieldByName(const std::string& FieldName) {
    // A linear search over upper-cased names; an unknown name throws kFieldName.
    const std::string wanted = UpperText(FieldName);
    for (int i = 1; i <= NumFields; ++i)
        if (GetFieldName(i) == wanted)
            return GetFieldByNumber(i);
    Fail(xbase_msg::kFieldName);
}

bool TXBase::GetFieldReal(int FieldNum, double& value) {
    const std::string text = GetFieldByNumber(FieldNum);
    // Returns false when the field text does not parse as a number.
    return ParseReal(text, value, true);
}

void TXBase::PutFieldByNumber(int FieldNum, std::string_view Data) {
    if (!IsOpen)
        return;
    const TFieldDescriptor& f = CheckedField(FieldNum);
    if (f.FieldType == 'M') {
        WriteMemo(f, Data);
        return;
    }
    // Text longer than the field, once trailing spaces are dropped, throws kOverflow instead of
    // being cut. N and F fields are right-aligned and the others left-aligned. Example: "42" in an
    // N field of length 5 becomes "   42".
    const std::string_view text = TrimRight(Data);
    if (text.size() > f.Length)
        Fail(xbase_msg::kOverflow);
    const std::size_t pad = f.Length - text.size();
    const bool right = f.FieldType == 'N' || f.FieldType == 'F';
    const auto cell = RecordBuffer.begin() + (f.Position - 1);
    std::fill(cell, cell + f.Length, ' ');
    std::copy(text.begin(), text.end(), cell + static_cast<std::ptrdiff_t>(right ? pad : 0));
    FModified = true;
}

void TXBase::PutFieldByName(const std::string& FieldName, std::string_view Data) {
    // A linear search over upper-cased names; an unknown name throws kFieldName.
    const std::string wanted = UpperText(FieldName);
    for (int i = 1; i <= NumFields; ++i)
        if (GetFieldName(i) == wanted) {
            PutFieldByNumber(i, Data);
            return;
        }
    Fail(xbase_msg::kFieldName);
}

// --- Memos

std::string TXBase::ReadMemo(std::int64_t block) {
    if (!MemoFile)
        Fail(xbase_msg::kReadMemo);
    const std::int64_t size = MemoFile->Size();
    // The memo starts at block * BlockSize; an offset at or past the end of the file fails.
    const std::int64_t offset = block * static_cast<std::int64_t>(DBTHeader.BlockSize);
    if (size < 0 || offset >= size)
        Fail(xbase_msg::kReadMemo);
    std::string text;
    char head[8];
    // A short head read is tolerated here, since the dBASE III scan below does not need it; the
    // FoxPro branch fails on it.
    const bool haveHead = MemoFile->ReadFully(offset, head, sizeof head);
    const auto* h = reinterpret_cast<const unsigned char*>(head);
    if (MemoKind == TMemoKind::FoxPro) {
        // FoxPro: block type and text length, both big-endian, then the text.
        const std::int64_t length = haveHead ? Be32(h + 4) : -1;
        // Example: with 64-byte blocks, the text of block 3 starts at 3 * 64 + 8 = 200 and must
        // end within the file.
        if (length < 0 || offset + 8 + length > size)
            Fail(xbase_msg::kReadMemo);
        text.resize(static_cast<std::size_t>(length));
        if (!MemoFile->ReadFully(offset + 8, text.data(), text.size()))
            Fail(xbase_msg::kReadMemo);
    } else if (MemoKind == TMemoKind::DBase4 && haveHead && h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 &&
               h[3] == 0x00) {
        // dBASE IV: a marker and the length of the memo including these 8 bytes.
        const std::int64_t length = Le32(h + 4);
        if (length < 8 || offset + length > size)
            Fail(xbase_msg::kReadMemo);
        text.resize(static_cast<std::size_t>(length - 8));
        if (!MemoFile->ReadFully(offset + 8, text.data(), text.size()))
            Fail(xbase_msg::kReadMemo);
    } else {
        // dBASE III: the text runs up to the pair 26, 26, which may straddle two blocks, or to the end
        // of the file. A lone 26 is no part of the text.
        constexpr std::size_t kChunk = 4096;
        std::int64_t at = offset;
        std::size_t end = std::string::npos;
        while (end == std::string::npos) {
            const std::size_t before = text.size();
            text.resize(before + kChunk);
            const std::int64_t got = MemoFile->ReadAt(at, text.data() + before, kChunk);
            if (got < 0)
                Fail(xbase_msg::kReadMemo);
            text.resize(before + static_cast<std::size_t>(got));
            at += got;
            // Each search starts one byte before the new chunk, so a pair split across two reads
            // is still found.
            end = text.find("\x1A\x1A", before > 0 ? before - 1 : 0);
            // A short read means the end of the file, and the text then runs to that end.
            if (static_cast<std::size_t>(got) < kChunk)
                break;
        }
        if (end != std::string::npos)
            text.resize(end);
        // Lone end-of-data bytes are removed from the text.
        std::erase(text, kEndOfData);
    }
    // Character 141 is a soft line break.
    std::replace(text.begin(), text.end(), static_cast<char>(0x8D), '\r');
    return text;
}

void TXBase::WriteMemo(const TFieldDescriptor& field, std::string_view text) {
    // Only dBASE III memo files are written. Each write places the memo in fresh blocks after the
    // last one used, so the blocks of an earlier memo are not reused.
    if (!MemoFile || MemoKind != TMemoKind::DBase3)
        Fail(xbase_msg::kWriteRecord);
    const std::int64_t size = MemoFile->Size();
    if (size < 0)
        Fail(xbase_msg::kWriteRecord);
    // Never the header block; and never over memos that lie beyond a stale NextBlock.
    std::int64_t block = std::max<std::int64_t>(1, DBTHeader.NextBlock);
    // If NextBlock lags behind the file, writing starts at the first whole block past its end.
    // Example: with NextBlock 2 and a 2000-byte file, 2 * 512 < 2000, so writing starts at block
    // (2000 + 511) / 512 = 4.
    if (block * kMemoBlock < size)
        block = (size + kMemoBlock - 1) / kMemoBlock;
    const std::string number = std::to_string(block);
    // The block number must fit the field as decimal digits.
    if (number.size() > field.Length)
        Fail(xbase_msg::kOverflow);
    std::string data(text);
    data += "\x1A\x1A";
    // The text plus its two terminators is padded with zeros to whole blocks: 600 bytes of text
    // become 602, which take two blocks.
    const std::int64_t blocks = (static_cast<std::int64_t>(data.size()) + kMemoBlock - 1) / kMemoBlock;
    if (block + blocks > std::numeric_limits<std::uint32_t>::max())
        Fail(xbase_msg::kWriteRecord);
    data.resize(static_cast<std::size_t>(blocks * kMemoBlock), '\0');
    if (!MemoFile->WriteAt(block * kMemoBlock, data))
        Fail(xbase_msg::kWriteRecord);
    DBTHeader.NextBlock = static_cast<std::uint32_t>(block + blocks);
    WriteDBTHeader();
    // The block number is stored right-aligned and space-padded, in the form GetFieldByNumber
    // parses. The record still needs PostChanges to reach the file.
    std::string cell(field.Length, ' ');
    std::copy(number.begin(), number.end(),
              cell.begin() + static_cast<std::ptrdiff_t>(field.Length - number.size()));
    RecordBuffer.replace(static_cast<std::size_t>(field.Position - 1), field.Length, cell);
    FModified = true;
}

} // namespace zan
