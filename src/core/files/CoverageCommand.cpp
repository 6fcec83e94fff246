/*
 * Runs polygon coverage from the command line. It reads a network, applies the options on top of
 * the coverage settings saved in the window, runs RunPolygonCoverage, writes the network out and
 * prints a one-line summary. Zone choices of the form TYPE:INPUT[:OUTPUT] go through
 * ApplyZoneChoice. That function resolves the node type by number or name, the input by keyword or
 * attribute and the optional output attribute, and stores them in PolygonCoverageList. Any failure
 * writes a reason to `err`, and the change callback returns false.
 */
#include "files/CoverageCommand.h"

#include <algorithm>

#include "analysis/PolygonCoverage.h"
#include "calc/NumberText.h"
#include "model/Network.h"

namespace zan {

namespace {

constexpr const char* kCoverageCaption = "Polygon Coverage";

// Only ASCII a to z are changed; every other byte passes through as it is.
std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return s;
}

// Empty fields are kept: "a::b" gives {"a", "", "b"}, "a:" gives {"a", ""} and "" gives {""}.
std::vector<std::string> Split(const std::string& s, char by) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(by, from);
        parts.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

// Attribute 1..atcount of `type` named `name` (its name or alias, any case); 0 when none.
std::int32_t AttributeNamed(const TEntityType& type, const std::string& name) {
    // The wanted name is uppercased and compared with the uppercased attribute name or with
    // AliasUp as stored; an empty alias never matches, and the first matching attribute wins.
    const std::string want = Upper(name);
    for (std::int32_t i = 1; i <= type.atcount; ++i) {
        const TAttrib* a = type.Attribute(i);
        if (a != nullptr && (Upper(a->atname) == want || (!a->AliasUp.empty() && a->AliasUp == want)))
            return i;
    }
    return 0;
}

} // namespace

// The position in kWords is the kind number, so polygon is 0 and blunt is 4; matching is exact and
// case-sensitive.
std::optional<std::int32_t> BufferKindNamed(const std::string& word) {
    static const char* const kWords[] = {"polygon", "circle", "pearls", "sausage", "blunt"};
    for (std::int32_t k = 0; k < 5; ++k) {
        if (word == kWords[k])
            return k;
    }
    return std::nullopt;
}

bool ApplyZoneChoice(const TNetwork& net, const std::string& choiceText, TCoverageSettings& settings,
                     std::string& why) {
    // "3:area:Cover" splits into three parts; "3" (one part) and "3:a:b:c" (four parts) are
    // rejected.
    const std::vector<std::string> parts = Split(choiceText, ':');
    if (parts.size() < 2 || parts.size() > 3) {
        why = "a zone choice is TYPE:INPUT[:OUTPUT], got '" + choiceText + "'";
        return false;
    }
    std::int32_t type = 0;
    // A number from 1 to kLastEntityType is taken directly. Anything else, an out-of-range number
    // included, is looked up by type name ignoring case, and the last matching type wins because
    // the loop does not stop.
    if (!ParseInt32(parts[0], type) || type < 1 || type > kLastEntityType) {
        type = 0;
        for (std::int32_t t = 1; t <= kLastEntityType; ++t) {
            if (!net.NodeDef.TypeOf(t).ename.empty() && Upper(net.NodeDef.TypeOf(t).ename) == Upper(parts[0]))
                type = t;
        }
    }
    if (type == 0) {
        why = "no node type '" + parts[0] + "'";
        return false;
    }
    const TEntityType& t = net.NodeDef.TypeOf(type);
    // The keywords are case-sensitive and are checked before attribute names, so an attribute
    // named "area" can only be chosen under a different spelling.
    static const char* const kInputs[] = {"size1", "size2", "area", "touched", "majority", "whole"};
    std::int32_t input = 0;
    for (std::int32_t k = 0; k < 6; ++k) {
        if (parts[1] == kInputs[k])
            input = t.atcount + 1 + k;
    }
    if (input == 0) {
        input = AttributeNamed(t, parts[1]);
        if (!IsCoverageAttribute(t, input)) {
            why = "'" + parts[1] + "' is not an Integer or Real attribute of node type " +
                  std::to_string(type) + " nor one of size1, size2, area, touched, majority, whole";
            return false;
        }
    }
    // Without a third part the output stays 0, and that 0 is what gets stored.
    std::int32_t output = 0;
    if (parts.size() == 3) {
        output = AttributeNamed(t, parts[2]);
        if (!IsCoverageAttribute(t, output)) {
            why =
                "'" + parts[2] + "' is not an Integer or Real attribute of node type " + std::to_string(type);
            return false;
        }
    }
    // Inputs sit at index `type` and outputs at 10 + type; type 3 fills slots 3 and 13.
    settings.PolygonCoverageList[static_cast<std::size_t>(type)] = input;
    settings.PolygonCoverageList[static_cast<std::size_t>(10 + type)] = output;
    return true;
}

int CoverageCommand(const std::string& in, const std::string& out, int version,
                    const TCoverageOptions& options, std::ostream& report, std::ostream& err,
                    TWhenDone whenDone) {
    // The result lives outside the callback so the summary can be printed after ReadChangeWrite
    // returns.
    TCoverageResult result;
    const int status =
        ReadChangeWrite(in, out, version, err, whenDone, [&](TNetwork& net, TWindowSettings& window) {
            TCoverageRequest request;
            // The saved settings are the base and only options that were given replace them,
            // except `intersect`, which is always applied and so turns intersection off when the
            // flag is absent.
            request.settings = window.Coverage;
            if (options.kind)
                request.settings.BufferType = *options.kind;
            if (options.radius)
                request.settings.PolygonBuffer = *options.radius;
            request.settings.OnlyIntersectingBuffers = options.intersect;
            // The first zone choice that fails stops the run before any coverage is computed.
            for (const std::string& choiceText : options.zones) {
                std::string why;
                if (!ApplyZoneChoice(net, choiceText, request.settings, why)) {
                    err << "zanwin: " << why << "\n";
                    return false;
                }
            }
            // Names given with --element replace the saved ones entirely; a list whose first name
            // is empty counts as no names.
            request.names = options.elements.empty() ? window.Display.CoverageNameList : options.elements;
            if (request.names.empty() || request.names.front().empty()) {
                err << "zanwin: no coverage element names: the network saves none and no --element was "
                       "given\n";
                return false;
            }
            result = RunPolygonCoverage(net, window, request);
            if (result.outcome != TCoverageOutcome::done) {
                err << CoverageStatusText(result) << " (" << kCoverageCaption << ")\n";
                return false;
            }
            return true;
        });
    // The summary is printed only when reading, coverage and writing all succeeded.
    if (status == 0)
        report << "total " << FormatReal(result.total) << " over " << result.zones << " zones, "
               << result.written << " values written\n";
    return status;
}

} // namespace zan
