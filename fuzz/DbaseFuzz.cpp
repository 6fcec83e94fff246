// Fuzz target for the dBase table reader: a table and its memo file, as any program may have written
// them, must open or fail with the engine's exception, and every record and field must read without
// a crash, a hang or a sanitizer report.
//
// An input is a 4-byte little-endian length n, then n bytes of ".dbf", then the memo file's bytes
// (written as both ".dbt" and ".fpt", so that every memo kind finds its file).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "interchange/XBase.h"

namespace {

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    std::size_t tableSize =
        data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::size_t>(data[3]) << 24);
    data += 4;
    size -= 4;
    if (tableSize > size)
        tableSize = size;
    static const std::string base = "/tmp/zan-fuzz-dbase-" + std::to_string(getpid());
    WriteFile(base + ".dbf", data, tableSize);
    WriteFile(base + ".dbt", data + tableSize, size - tableSize);
    WriteFile(base + ".fpt", data + tableSize, size - tableSize);

    zan::TXBase table;
    try {
        table.SetFilename(base + ".dbf");
        table.SetActive(true);
        if (!table.GetIsOpen())
            return 0;
        table.GotoBOF();
        // Every record once (the count is what the header says, checked against the file).
        for (std::uint32_t r = 0; r < table.GetRecordCount() && !table.GetEof(); ++r) {
            for (int f = 1; f <= table.GetNumFields(); ++f) {
                (void)table.GetFieldByNumber(f);
                double value = 0;
                (void)table.GetFieldReal(f, value);
            }
            (void)table.GetDeleted();
            table.GotoNext();
        }
    } catch (const zan::EXBaseException&) {
        // A table the engine refuses, with its message.
    }
    return 0;
}
