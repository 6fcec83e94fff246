// The extract: every selected node and link of a network written by its type's report format, one
// line (or dBase record) per element, to a columnar, comma-separated or tab-separated text file or
// to a dBase table. Text files end their lines with CR LF; texts in the comma and tab forms are
// quoted, with a quote inside doubled and line breaks made blanks, so that the update and other
// programs read every value back in its own column.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/WindowSettings.h"

namespace zan {

class TNetwork;
class TXBase;

struct TExtractRequest {
    // reports[0][i] node type i, reports[1][i] link type i (i = 1..10), as typed; empty: not written.
    std::array<std::array<std::string, kLastEntityType + 1>, 2> reports;
    TExtractFormat format = TExtractFormat::fixed;
    std::string path;
    bool filterNodes = false;  // nodes only when at least one of their links is drawn
    bool polygonsOnly = false; // nodes only when they own a polygon
    bool translated = false;   // the reports hold translated codes already
    // When set (dBase form only), the table is built in this object and left finished but not yet
    // renamed (TXBase::FinishCreated), for a caller that keeps it together with other files.
    TXBase* deferredTable = nullptr;
};

struct TExtractResult {
    bool ok = false;
    std::int64_t records = 0;
};

// Writes the extract. The network is not changed; `window` supplies the layers, the search, the
// width expressions (SIZE1, WIDTH2, ...) and the network scale, and records which entity types the
// extract covered (ExtractNodeTypes, ExtractLinkTypes). Any failure to create or write the file
// leaves no file and any earlier file of that name untouched.
TExtractResult RunExtract(TNetwork& net, TWindowSettings& window, const TExtractRequest& request);

inline constexpr const char* kExtractCaption = "Extract";
inline constexpr const char* kExtractFailure = "Cannot create extract file.";
// The count and " Records written".
std::string ExtractStatusText(std::int64_t records);

// A real number in general form with `digits` significant digits, shortest form, an exponent ("E")
// when needed.
std::string GeneralNumber(double v, int digits);
// The general form with `width` significant digits fitted to `width` characters: fewer significant
// digits when it is too long, then the digits after the point cut (rounded) so that the text with
// its exponent fits, "XXXX..." when nothing fits; padded with blanks on the right.
std::string FitNumber(double v, int width);

} // namespace zan
