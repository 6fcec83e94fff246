// Shapefile import: the geometry of a ".shp" (points, multipoints, polylines and polygons in their
// plain, Z and M forms) into a network. Points become nodes, polylines links with shape points
// between end nodes shared by their source coordinates, polygons owner nodes with vertex nodes.
// Coordinates are turned into the integer plane by one of four methods (Linear, Equidistant,
// Transverse Mercator, Lambert Conformal) with the window's import settings. Attribute values are
// not read here: the elements are named after their record numbers ("N12", "L12", "L12-2"), which
// an update with assumed names matches row by row.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zan {

class TNetwork;
struct TWindowSettings;

// The 100-byte main header of a ".shp".
struct TShapeHeader {
    std::int32_t FileCode = 0;   // 9994
    std::int32_t FileLength = 0; // in 16-bit words
    std::int32_t Version = 0;    // 1000
    std::int32_t ShapeType = 0;
    double Xmin = 0, Ymin = 0, Xmax = 0, Ymax = 0;
};

// Reads the header of `path`: false when the file cannot be opened, is shorter than 100 bytes or its
// file code is not 9994.
bool ReadShapeHeader(const std::string& path, TShapeHeader& header);

struct TShapeImportResult {
    bool ok = false;               // false: kShapeImportFailure (nothing or only part was read)
    bool changed = false;          // something was imported: re-bucketed and marked modified
    std::int64_t records = 0;      // records read (null shapes included)
    std::int64_t nullShapes = 0;   // records of type 0
    std::int64_t nodesMade = 0;    // nodes inserted (polygon owners included)
    std::int64_t linksMade = 0;    // links inserted
    std::int64_t shapePoints = 0;  // shape points inserted
    std::int64_t polygons = 0;     // polygon owners made
    std::int64_t badPoints = 0;    // points skipped because a coordinate was not finite
    std::int64_t partsSkipped = 0; // polyline parts that made no link (closed, or the link existed)
    bool settingsRejected = false; // kTransformValuesError: a scale is 0, a value is not a number or
                                   // the projection is undefined there; nothing was read
    bool cancelled = false;        // the progress callback stopped the import (ok stays true)
    bool networkFull = false;      // the network could take no more nodes (ok is false)
};

// Called now and then with the records read so far; returning false stops the import (what was
// read stays, consistent).
using TShapeProgress = std::function<bool(std::int64_t records)>;

// Imports `path` into the network with the window's settings (w.Geo.ProjectionMethod, ShapeYScale,
// ShapeXTranslate, ShapeYTranslate, w.ShapeImport.ShapeXScale; w.Geo.InterpolationRange and
// OnlyFreeNodes for the long/lat interpolation afterwards). A file that cannot be opened, is not a
// shapefile, has another version or a record that passes the end or does not fit gives ok = false;
// on every exit after anything was imported the network is re-bucketed and marked modified.
TShapeImportResult ImportShapefile(TNetwork& net, TWindowSettings& window, const std::string& path,
                                   const TShapeProgress& progress = {});

// "Suggest": settings proposed from the header box of `path` into the window (translations, and
// the X and Y scales from w.ShapeImport.MilesPerDegLat and ShapeScale for a box in degrees, else
// 32000 / extent, the Y scale negative so that north is up). False when the header cannot be read.
bool SuggestShapeSettings(const std::string& path, TWindowSettings& window);

// "Compute": miles per degree of latitude at the centre (-X translate, -Y translate) by the
// Transverse Mercator projection, rounded to 0.01.
double ComputeMilesPerDegLat(double xTranslate, double yTranslate);

// The summary printed by the command line: elements made and points skipped.
std::string ShapeImportSummary(const TShapeImportResult& result);

inline constexpr const char* kShapeImportFailure = "Valid update file not found.";
inline constexpr const char* kShapeImportCaption = "Shape File";
inline constexpr const char* kTransformValuesError = "Error in transform values.";

} // namespace zan
