/*
 * Reads and writes the network text files. TFileReader owns the whole text, blanks any CR not
 * followed by LF once, and then reads lines, integers, reals and fixed-width fields from a cursor
 * `pos_`. Lines end at LF, with a CR just before it dropped. TFileWriter collects its output in
 * `out_` and writes reals in a fixed 23-character scientific form; Flush hands the text to a
 * TSafeFile. TSafeFile writes to a new temporary file beside the target, syncs and closes it in
 * Finish, and renames it over the target in Rename. A temporary file that was never renamed is
 * removed when its object is destroyed.
 */
#include "files/FileText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "calc/NumberText.h"

namespace zan {

// ---------------------------------------------------------------------------------------------
// Reader

namespace {

// Turns every CR of data[from, to) that is followed by something else than an LF into a blank; the
// byte after `to` is looked at too, when there is one (a CR at the very end stays).
void BlankLoneCrs(std::string& data, std::size_t from, std::size_t to) {
    // Files normally hold CRs only before LFs: look for any other first, in one branch-free pass.
    const auto* d = reinterpret_cast<const unsigned char*>(data.data());
    // The scan stops one byte before the last, so d[i + 1] is always inside the data: with 10
    // bytes and `to` 10, i runs up to 8 and reads d[9]. Empty data gives no pass at all.
    const std::size_t end = std::min(to, data.size() == 0 ? 0 : data.size() - 1);
    std::size_t lone = 0; // a counting loop the compiler turns into vector code
    for (std::size_t i = from; i < end; ++i)
        lone += static_cast<unsigned>(d[i] == '\r') & static_cast<unsigned>(d[i + 1] != '\n');
    // When no lone CR turned up, the second, writing pass is skipped.
    if (lone == 0)
        return;
    for (std::size_t i = from; i < end; ++i) {
        if (data[i] == '\r' && data[i + 1] != '\n')
            data[i] = ' ';
    }
}

} // namespace

TFileReader::TFileReader(std::string data) : data_(std::move(data)) {
    // Blanking once up front is what lets the line readers treat a CR as part of a line end only.
    BlankLoneCrs(data_, 0, data_.size());
}

void TFileReader::ReleaseBefore(std::size_t offset) {
#if defined(__linux__) && defined(MADV_DONTNEED)
    // Only texts far larger than the heap's own blocks, which the heap maps from the system on their
    // own, and in steps of many pages, to keep the calls few.
    constexpr std::size_t kLeast = std::size_t{64} << 20;
    constexpr std::size_t kStep = std::size_t{8} << 20;
    // Nothing is released for texts under 64 MiB, for an offset past the end, or before the offset
    // is at least 8 MiB beyond the last release.
    if (data_.size() < kLeast || offset > data_.size() || offset < released_ + kStep)
        return;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto base = reinterpret_cast<std::uintptr_t>(data_.data());
    // The start is rounded up and the end down, so only whole pages inside the passed range are
    // dropped. With 4096-byte pages, base + released_ = 5000 and base + offset = 20000, the pages
    // from 8192 to 16384 go.
    const std::uintptr_t from = (base + released_ + page - 1) / page * page;
    const std::uintptr_t to = (base + offset) / page * page;
    // Pages dropped this way read back as zeros, so the text before `offset` must not be read
    // again.
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    // The mark moves even when no whole page was freed, so the next 8 MiB step is measured from
    // here.
    released_ = offset;
#else
    (void)offset;
#endif
}

std::size_t TFileReader::LineEnd() const {
    // A line ends at LF; a CR right before it (or at the end of the data) belongs to the line end.
    const void* lf = std::memchr(data_.data() + pos_, '\n', data_.size() - pos_);
    std::size_t end =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - data_.data()) : data_.size();
    // "ab\r\n" read from 0 finds the LF at 3 and ends the line at 2. A CR left as the very last
    // byte of the data is trimmed the same way.
    if (end > pos_ && data_[end - 1] == '\r')
        --end;
    return end;
}

std::string_view TFileReader::RestOfLine() const {
    return std::string_view(data_).substr(pos_, LineEnd() - pos_);
}

void TFileReader::SkipLine() {
    std::size_t i = LineEnd();
    // The CR and then the LF are stepped over, so the cursor lands at the next line's start, or at
    // the end of the data.
    if (i < data_.size() && data_[i] == '\r')
        ++i;
    if (i < data_.size() && data_[i] == '\n')
        ++i;
    pos_ = i;
}

bool TFileReader::ReadLineView(std::string_view& line) {
    const std::size_t size = data_.size();
    if (pos_ >= size)
        return false;
    const char* base = data_.data();
    const void* lf = std::memchr(base + pos_, '\n', size - pos_);
    const std::size_t next =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) + 1 : size;
    std::size_t end = lf != nullptr ? next - 1 : size;
    if (end > pos_ && base[end - 1] == '\r')
        --end;
    // A line longer than kMaxLineLength fails without moving the cursor.
    if (end - pos_ > kMaxLineLength)
        return false;
    // The view points into `data_` and stays valid only while the reader and its text are
    // unchanged.
    line = std::string_view(base + pos_, end - pos_);
    // After "a\nb" the reader yields "a" and "b" and then reports the end; a final LF does not
    // produce an extra empty line.
    pos_ = next;
    return true;
}

bool TFileReader::ReadLine(std::string& line) {
    std::string_view view;
    if (!ReadLineView(view))
        return false;
    line.assign(view);
    return true;
}

void TFileReader::SkipBlanksAndLineEnds() {
    while (pos_ < data_.size() &&
           (data_[pos_] == ' ' || data_[pos_] == '\r' || data_[pos_] == '\n' || data_[pos_] == '\t')) {
        ++pos_;
    }
}

bool TFileReader::ReadInt(std::int32_t& value) {
    const char* p = data_.data() + pos_;
    const char* const e = data_.data() + data_.size();
    // Blanks and line ends are skipped on a local pointer, so a failed read leaves `pos_` where it
    // was.
    while (p < e && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
        ++p;
    bool negative = false;
    if (p < e && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    const char* const digits = p;
    std::uint64_t v = 0;
    for (; p < e; ++p) {
        const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
        if (d > 9)
            break;
        v = v * 10 + d;
        // The loop stops as soon as the magnitude passes 2147483648, so the 64-bit sum cannot
        // overflow however many digits follow.
        if (v > 2147483648u)
            return false;
    }
    // A sign with no digits fails, and 2147483648 is accepted only as -2147483648; "12ab" reads 12
    // and leaves the cursor on 'a'.
    if (p == digits || (!negative && v > 2147483647u))
        return false;
    value =
        negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v)) : static_cast<std::int32_t>(v);
    pos_ = static_cast<std::size_t>(p - data_.data());
    return true;
}

bool TFileReader::ReadReal(double& value) {
    const std::size_t start = pos_;
    SkipBlanksAndLineEnds();
    std::size_t i = pos_;
    while (i < data_.size() && data_[i] != ' ' && data_[i] != '\r' && data_[i] != '\n' && data_[i] != '\t')
        ++i;
    const std::string_view token = std::string_view(data_).substr(pos_, i - pos_);
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    };
    // The special words match in any case, so the "Nan", "+Inf" and "-Inf" that the writer
    // produces read back.
    const std::string t = lower(token);
    if (t == "nan") {
        value = std::numeric_limits<double>::quiet_NaN();
    } else if (t == "+inf" || t == "inf") {
        value = std::numeric_limits<double>::infinity();
    } else if (t == "-inf") {
        value = -std::numeric_limits<double>::infinity();
    } else if (!ParseReal(token, value)) {
        // On failure the cursor returns to before the skipped blanks and line ends.
        pos_ = start;
        return false;
    }
    pos_ = i;
    return true;
}

std::string TFileReader::ReadText(std::size_t n) {
    const std::size_t end = LineEnd();
    // At most `n` characters are taken and the line end is never crossed, so a short line gives
    // fewer.
    const std::size_t take = std::min(n, end - pos_);
    std::string s = data_.substr(pos_, take);
    pos_ += take;
    return s;
}

void TFileReader::Skip(std::size_t n) {
    pos_ += std::min(n, LineEnd() - pos_);
}

void TFileReader::SkipBlank() {
    // Only a single blank is stepped over.
    if (pos_ < data_.size() && data_[pos_] == ' ')
        ++pos_;
}

std::string TFileReader::ReadFreeText() {
    std::string s(RestOfLine());
    SkipLine();
    return s;
}

// ---------------------------------------------------------------------------------------------
// Writer

namespace {
// Appends the 23-character form of a finite value.
void AppendReal23(std::string& out, double v) {
    char buffer[64];
    // Precision 14 gives a mantissa of 16 characters, "d." plus 14 digits; with the sign, 'E', the
    // exponent sign and 4 exponent digits that makes 23. For example, 1234.5 becomes "
    // 1.23450000000000E+0003".
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, std::abs(v), std::chars_format::scientific, 14);
    const std::string_view s(buffer, static_cast<std::size_t>(r.ptr - buffer));
    // s is d.ddddddddddddddde[+-]xx(x)
    const std::size_t e = s.find('e');
    // Negative zero gets a blank, the same as positive zero.
    out += std::signbit(v) && v != 0 ? '-' : ' ';
    out.append(s.substr(0, e));
    out += 'E';
    out += s[e + 1];
    const std::string_view exp = s.substr(e + 2);
    // The exponent is padded with zeros to 4 digits, so "03" becomes "0003".
    out.append(4 - std::min<std::size_t>(4, exp.size()), '0');
    out.append(exp);
}
} // namespace

std::string FormatReal23(double v) {
    // Non-finite values get fixed words rather than the 23-character width.
    if (std::isnan(v))
        return "Nan";
    if (std::isinf(v))
        return v > 0 ? "+Inf" : "-Inf";
    std::string out;
    AppendReal23(out, v);
    return out;
}

void TFileWriter::Flush() {
    if (file_ == nullptr)
        return;
    file_->Write(out_);
    out_.clear();
}

void TFileWriter::Int(std::int64_t v) {
    // 24 bytes hold any 64-bit integer, whose longest form is 20 characters with its sign.
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out_.append(buffer, r.ptr);
}

void TFileWriter::Real(double v) {
    if (std::isfinite(v)) {
        AppendReal23(out_, v);
    } else {
        out_ += FormatReal23(v);
    }
}

void TFileWriter::ShortReal(double v) {
    // A non-finite value is counted in realErrors_ and written as "0.0".
    if (!std::isfinite(v)) {
        ++realErrors_;
        out_ += "0.0";
        return;
    }
    if (v == 0) {
        out_ += "0.0";
        return;
    }
    const double a = std::abs(v);
    // Whole numbers with a magnitude above 0.9 and below 10000 are written short: 42 becomes
    // "42.0" and -3 becomes "-3.0". Values such as 0.5 or 10000 take the 23-character form.
    if (a > 0.9 && a < 10000 && v == std::trunc(v)) {
        Int(static_cast<std::int64_t>(v));
        out_ += ".0";
        return;
    }
    Real(v);
}

namespace {
void AppendOneLine(std::string& out, std::string_view s) {
    for (char c : s)
        out += (c == '\r' || c == '\n') ? ' ' : c;
}
} // namespace

void TFileWriter::Text(std::string_view s, std::size_t n) {
    const std::string_view cut = s.substr(0, std::min(n, s.size()));
    AppendOneLine(out_, cut);
    // The field is always exactly `n` wide: "abc" with n = 5 becomes "abc  ", and any CR or LF in
    // it turns into a blank.
    out_.append(n - cut.size(), ' ');
}

void TFileWriter::FreeText(std::string_view s) {
    AppendOneLine(out_, s);
}

// ---------------------------------------------------------------------------------------------
// Files

bool LoadFileText(const std::string& path, TFileText& text) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    std::string contents;
    std::error_code ec;
    // The size is only a reserve hint; when it cannot be found, reading still goes ahead.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec)
        contents.reserve(static_cast<std::size_t>(size));
    // A piece at a time, blanking the lone CRs of each piece while it is in the cache; the last
    // byte read waits for the next piece to tell whether an LF follows it.
    std::vector<char> piece(std::size_t{1} << 18);
    std::size_t blanked = 0;
    bool ok = true;
    while (true) {
        const std::size_t n = std::fread(piece.data(), 1, piece.size(), f);
        contents.append(piece.data(), n);
        if (!contents.empty()) {
            // Blanking stops before the last byte and the next pass starts at it, so a CR at a
            // piece boundary is judged by the byte that follows. A CR that ends the file stays.
            BlankLoneCrs(contents, blanked, contents.size() - 1);
            blanked = contents.size() - 1;
        }
        // A short read means the end of the file or an error, and ferror tells the two apart; a
        // file that is an exact multiple of the piece size ends on a read of 0.
        if (n < piece.size()) {
            ok = std::ferror(f) == 0;
            break;
        }
    }
    std::fclose(f);
    // After a read error `text` is left untouched.
    if (!ok)
        return false;
    text.bytes = std::move(contents);
    return true;
}

bool LoadFile(const std::string& path, std::string& data) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    std::string contents;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec)
        contents.reserve(static_cast<std::size_t>(size));
    char buffer[1 << 16];
    bool ok = true;
    while (true) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        contents.append(buffer, n);
        if (n < sizeof buffer) {
            ok = std::ferror(f) == 0;
            break;
        }
    }
    std::fclose(f);
    // After a read error `data` is left untouched.
    if (!ok)
        return false;
    data = std::move(contents);
    return true;
}

TSafeFile::TSafeFile(const std::string& path) : target_(path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device rd;
    for (int attempt = 0; attempt < 10 && fd_ < 0; ++attempt) {
        // The temporary name is the target's name plus ".tmp" and up to six random digits, in the
        // target's own folder.
        temp_ = (folder / (target.filename().string() + ".tmp" + std::to_string(rd() % 1000000))).string();
        // O_EXCL refuses a name that already exists. Only that case is retried, up to 10 times;
        // any other error stops the attempts.
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    ok_ = fd_ >= 0;
}

TSafeFile::~TSafeFile() {
    if (fd_ >= 0)
        ::close(fd_);
    // Whenever the temporary file was created but not renamed, it is deleted, so a failed save
    // leaves the target as it was.
    if (!renamed_ && !temp_.empty()) {
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
    }
}

bool TSafeFile::Write(std::string_view data) {
    std::size_t written = 0;
    while (ok_ && written < data.size()) {
        const ssize_t n = ::write(fd_, data.data() + written, data.size() - written);
        // Partial writes continue from where they stopped and interrupted calls are retried. A
        // failed or zero-byte write clears ok_, and every later Write then returns false at once.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok_ = false;
        else
            written += static_cast<std::size_t>(n);
    }
    return ok_;
}

bool TSafeFile::Finish() {
    if (fd_ < 0)
        return false;
    // The data is synced before the close, so it is on disk before any rename.
    bool ok = ok_ && ::fsync(fd_) == 0;
    if (::close(fd_) != 0)
        ok = false;
    // Setting fd_ to -1 stops the destructor from closing the file again and makes a second Finish
    // return false.
    fd_ = -1;
    ok_ = ok;
    return ok;
}

bool TSafeFile::Rename() {
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    // After a successful rename the destructor no longer deletes the file, which now sits at the
    // target's path.
    renamed_ = !ec;
    return renamed_;
}

bool TSafeFile::Commit() {
    return Finish() && Rename();
}

bool TSafeFile::CommitTogether(std::initializer_list<TSafeFile*> files) {
    bool ok = true;
    // Finish is called before `&& ok`, so every file is finished even after one fails.
    for (TSafeFile* f : files)
        ok = f->Finish() && ok;
    // When any file failed to finish, no target is replaced.
    if (!ok)
        return false; // the temporary files go with their objects
    for (TSafeFile* f : files)
        ok = f->Rename() && ok;
    return ok;
}

bool SaveFileSafely(const std::string& path, std::string_view data) {
    TSafeFile file(path);
    return file.IsOpen() && file.Write(data) && file.Commit();
}

bool NextTextLine(std::string_view text, std::size_t& pos, std::string_view& line) {
    if (pos >= text.size())
        return false;
    // Lines are split at LF only; one trailing CR is dropped, and a text that ends in LF yields no
    // empty last line.
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos)
        end = text.size();
    line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return true;
}

} // namespace zan
