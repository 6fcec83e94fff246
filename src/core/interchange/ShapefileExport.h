// Shapefiles of the network as the window shows it: nodes as PointZ, links as PolyLineZ and the
// zone polygons as PolygonZ records, with longitude and latitude in degrees as X and Y and the
// elevation as Z (M is 0). Only what the display shows is written: drawn elements of a type 1..10,
// on a shown layer, passing the active search. The ".shp", its ".shx" index and, for longitude and
// latitude, a ".prj" naming WGS 84 are written through temporary files and renamed together, so a
// failure leaves no partial files and any earlier files of those names untouched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zan {

class TNetwork;
struct TWindowSettings;

enum class TShapeKind { nodes, links, polygons };

struct TShapeSelection {
    int type = 0;                    // entity type 1..10, or 0 for every type
    bool filterNodesNoLinks = false; // nodes only when at least one of their links is drawn
};

// Whether every drawn point of the kind has a longitude and latitude that are not 0 and lie within
// -180..180 and -90..90 degrees: for nodes every drawn node, for links every drawn shape point and
// every drawn node with a link, for polygons every drawn node that owns one.
bool ShapeCoordinatesValid(const TNetwork& net, TShapeKind kind);

// The ".shx" (".dbf", ".prj") file beside a ".shp": its folder and the file name's complete base
// name (everything before the last ".") with the new suffix.
std::string ShapeSibling(const std::string& shpPath, const std::string& suffix);

struct TShapeWriteResult {
    bool ok = false;
    std::int64_t records = 0;
    std::string failedFile; // the file that could not be created or written
};

// Writes the selected elements of one kind to `shpPath` and its ".shx" (and ".prj" with `withPrj`).
// The network is not changed; the search is read through the network's schemas.
TShapeWriteResult WriteShapefile(TNetwork& net, const TWindowSettings& window, TShapeKind kind,
                                 const TShapeSelection& selection, const std::string& shpPath, bool withPrj);

// "Cannot create " and the file name: the message (caption "Shape File") of a failed export.
std::string ShapeFailureText(const TShapeWriteResult& result);
inline constexpr const char* kShapeFileCaption = "Shape File";

// The status line after a write: the count and " nodes written", " links written" or " polygons
// written".
std::string ShapeStatusText(TShapeKind kind, std::int64_t records);

// One set of files for the elements of one kind and entity type 1..10: `stem` + ".shp", ".shx", a
// ".dbf" with the element's name, its attributes and its two note lines (at most 100 fields), and
// with `withPrj` a ".prj"; all renamed over their targets together, or none.
TShapeWriteResult WriteShapeSet(TNetwork& net, TWindowSettings& window, TShapeKind kind, int type,
                                const std::string& stem, bool filterNodesNoLinks, bool withPrj);

// "Everything": one set of files per entity type that has elements to write, in this order: the
// nodes of each node type, the polygons of each node type, the links of each link type. Each set is a
// ".shp", its ".shx" and a ".dbf" attribute table (the element's name, its attributes and its two
// note lines), all written before any is renamed over its target, so a failed set leaves no partial
// files. The names are the base (the folder and the chosen file name up to its first ".") followed
// by the type's alias (polygons with "P" after it) or "Node", "Polygon" or "Link" and the type
// number. Path separators and control characters in an alias become "_". A set gets a ".prj" naming
// WGS 84 when every point of its kind has a valid longitude and latitude.
struct TEverythingResult {
    bool ok = true;
    std::vector<std::string> written; // the ".shp" files, in writing order
    std::string failedFile;           // the file that could not be created or written
    std::string status;               // what the last writer reported ("12 links written")
};
TEverythingResult ExportEverything(TNetwork& net, TWindowSettings& window, const std::string& chosenPath,
                                   bool filterNodesNoLinks);
// The base of the "Everything" file names for a chosen file: its folder and the file name up to the
// first "." (the whole name when it starts with "." or has none).
std::string EverythingBase(const std::string& chosenPath);

} // namespace zan
