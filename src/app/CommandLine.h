#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include "files/CoverageCommand.h"
#include "files/NetworkCommands.h"

namespace zan {

// What the command line asks the program to do.
struct TCommandLine {
    enum class EAction {
        Run,             // start the editor
        ShowHelp,        // print the usage and exit
        ShowVersion,     // print the version and exit
        Info,            // print a summary of File and exit
        SaveAs,          // read File, write it to Output in Version, and exit
        Plot,            // read File, draw it into the picture Output of PlotSize pixels, and exit
        Screenshot,      // start the editor (with File), save a picture of its window to Output, and exit
        ShortestPath,    // read File, mark shortest paths (from PathFrom, to PathTo), write Output, exit
        Coverage,        // read File, run polygon coverage (Coverage), write Output, exit
        ExportShapefile, // read File, write its elements of ShapeKind as the shapefile Output, exit
        Extract,         // read File, write the extract of its saved report formats to Output, exit
        Search,          // read File, print the names of the nodes or links (SearchKind) its search shows
        Calculate,       // read File, run the calculate program Program over it, write Output, exit
        PutWidths,       // read File, write its width settings to the width file Output, exit
        Update,          // read File, update it from the table Table, write Output, exit
        ImportShapefile, // read File (or start a new network), import the shapefile Import, write Output
        ImportCensus, // read File (or start a new network), import the census files of Import, write Output
        ImportScript, // run the multiple-import script Import, exit
        Error,        // print ErrorMessage and the usage to stderr, exit with 1
    };

    EAction Action = EAction::Run;
    QString File;               // network file named on the command line, empty when none
    QString ErrorMessage;       // set when Action is Error
    QString Output;             // SaveAs: the file to write
    int Version = 9;            // SaveAs: the network file version to write
    QSize PlotSize{1920, 1080}; // Plot: the picture's size in pixels
    QString PlotPaper;          // Plot: a print-ready PDF page on this paper (A3, A4, letter)
    int PlotDpi = 300;          // Plot: the page's resolution
    bool DpiGiven = false;
    QString PathFrom;       // ShortestPath: the starting node's name (empty: the saved starts)
    QString PathTo;         // ShortestPath: the ending node's name
    bool HasPathTo = false; // whether --to was given
    QString ShapeKind = QStringLiteral("links"); // ExportShapefile: nodes, links, polygons or everything
    bool KindGiven = false;                      // whether --kind was given (Extract: both kinds if not)
    QString ExtractForm;                         // Extract: columnar, comma, tab or dbase; empty: saved
    QString Program;                             // Calculate: the program file (.pgm)
    QString SearchKind;                          // Search: nodes or links
    QString Table;                               // Update: the table to read
    QString Import;                              // imports: the shapefile, census file or script
    bool Suggest = false;                        // ImportShapefile: settings from the file's box
    TCoverageOptions Coverage;                   // Coverage: elements, kind, radius, zone choices
    // SaveAs and Plot: display changes made to the network read, in this order.
    bool ClearWidths = false;
    QString WidthFile;             // Get Widths from this width file
    QString LinkWidths, NodeSizes; // width statuses by name (empty: unchanged)
    bool ClearLabels = false;
    bool ResetEntityLabels = false;
    // Then the projection settings and the geometry steps, in the order given.
    std::optional<std::int32_t> ProjectionMethod;
    std::optional<std::string> PivotNodeName;
    std::optional<double> PixelsPerDegree;
    std::vector<TGeometryStep> Geometry;
    bool HasDisplayEdits() const {
        return ClearWidths || !WidthFile.isEmpty() || !LinkWidths.isEmpty() || !NodeSizes.isEmpty() ||
               ClearLabels || ResetEntityLabels || ProjectionMethod || PivotNodeName || PixelsPerDegree ||
               !Geometry.empty();
    }
    int ZoomState = 0; // Run and Screenshot: open at this zoom state (1..18), centred; 0: fit the network
};

// Reads the arguments that follow the program name. Options Qt itself handles when the
// application starts (such as -platform NAME or -style NAME) are accepted and left to Qt.
// Nothing here needs a display, so --help and --version work on a machine without one.
TCommandLine ParseCommandLine(const QStringList& args);

// "Usage: zanwin ..." followed by the options, ending with a newline.
QString UsageText();

// "zanwin <version>" followed by a newline.
QString VersionText();

// The version of this build, e.g. "0.1.0".
QString ProgramVersion();

// The display edits the command line asks for, for the core commands.
TDisplayEdits DisplayEditsOf(const TCommandLine& commandLine);

} // namespace zan
