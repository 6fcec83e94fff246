#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QPrinter;

#include <array>
#include <QColor>
#include <QFont>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "app/WindowTable.h"
#include "display/BackgroundFrame.h"
#include "display/Loop.h"
#include "calc/CalcRun.h"
#include "editing/EditModes.h"
#include "files/RecentFiles.h"
#include "render/BitmapStore.h"

class QAction;
class QDialog;
class QDockWidget;
class QListWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace zan {

class TSketchPadWindow;
class TNetwork;
class TMultipleImportDB;
class TWindowImportHost;
struct TDialogServices;
struct TReadReport;
struct TWriteReport;

// The editor's frame: the menus of the active sketch window (or its own short menu when none is
// open), six toolbars, the six-panel status bar and the MDI area in which every sketch window and
// view of a network is a sub-window.
class TZanMainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit TZanMainWindow(QWidget* parent = nullptr);
    ~TZanMainWindow() override;

    // Shows the frame as the program starts: over the whole available screen, maximised.
    void ShowAtStart();

    QMdiArea* MdiArea() const { return MdiArea_; }
    // The sketch window every command applies to, or null.
    TSketchPadWindow* ActiveSketch() const;
    // The open sketch windows in creation order.
    QList<TSketchPadWindow*> SketchWindows() const;
    // The action of a command of the command tree ("file.open"), or null.
    QAction* Command(const std::string& id) const;
    // Status bar panel 0..5.
    QLabel* StatusPanel(int i) const { return Panels_[static_cast<std::size_t>(i)]; }
    // Where the mode's help line shows, beside the panels.
    QLabel* HelpLine() const { return HelpLine_; }
    int SnapDistance() const { return SnapDistance_; }
    // Sketch Modes, Sketch Operations, Labels, Widths and Sizes, Snap Controls, Loop.
    const std::array<QToolBar*, 6>& ToolBars() const { return ToolBars_; }
    const TBitmapStore& Bitmaps() const { return Bitmaps_; }

    // A new empty sketch window (File, New, Schema), or null at the window limit.
    TSketchPadWindow* NewSketchWindow();
    // A view of the active window, or null.
    TSketchPadWindow* NewView();
    // Opens each file into a new window; returns the windows that stayed open. `ask` asks "Later
    // save to this file name?" for an empty network.
    QList<TSketchPadWindow*> OpenFiles(const QStringList& paths, bool ask = true);
    // File, Save and Save As of the active window; they return whether the network was written.
    bool Save(TSketchPadWindow& window);
    bool SaveAs(TSketchPadWindow& window);
    // File, Append: the elements of another network file into the window's network.
    bool Append(TSketchPadWindow& window);
    // Appends the network file `path` with the program's messages; whether anything was appended.
    bool AppendFile(TSketchPadWindow& window, const QString& path, bool useAppendedSystemValues);
    // Writes the window's network to `path` in the version its extension names (".dt1" .. ".dt7",
    // else the current one); on success the network takes the name. Whether it was written.
    bool SaveTo(TSketchPadWindow& window, const QString& path);

    // The file named on the command line: opened when it exists (an untouched first window makes
    // way for it), ignored otherwise.
    void OpenCommandLineFile(const QString& path);

    // Opens entry n (1..4) of the recent files; a file that no longer exists is ignored.
    void Reopen(int n);
    const TRecentFiles& RecentFiles() const { return Recent_; }
    // One tick of the backup timer (every 15 minutes): backs up the active window when it is due.
    void BackupTick();
    // Set while a calculation runs: no window may close.
    bool Busy = false;
    // The memory the undo history of each network may take (Preferences), in MiB; the oldest
    // steps go first beyond it.
    int UndoMemoryMiB = 512;
    void SetUndoMemory(int mebibytes);

    // Switches the active window to an edit mode (menu entry or toolbar button).
    void ChooseMode(sketchstates mode);

    // Stores the snap distance (1..1000) and shows it.
    void setsnap(int snap);

    // Replaces message boxes for tests: receives caption and text and returns the button pressed
    // (a QMessageBox::StandardButton). Unset, real message boxes are shown.
    std::function<int(const QString& caption, const QString& text, int buttons)> MessageHook;
    // Replaces the file dialogs for tests: receives the caption and returns the chosen path(s).
    std::function<QStringList(const QString& caption)> FileDialogHook;
    // Replaces the run of the frame's own dialogs (Name Replace) for tests: receives the dialog and
    // returns its result.
    std::function<int(QDialog&)> DialogHook;
    // Replaces the progress dialog of long commands for tests: receives what is done of how much and
    // returns false to stop, as the dialog's Stop button does.
    std::function<bool(std::int64_t done, std::int64_t total)> ProgressHook;
    // Replace the system colour and font pickers for tests: receive the caption, return the choice
    // (nothing: cancelled).
    std::function<std::optional<QColor>(const QString& caption)> ColorHook;
    std::function<std::optional<QFont>(const QString& caption)> FontHook;

    // Transform, Delete Layers... (`layers`) or Delete by Search: after the user's OK, deletes the
    // nodes on unseen layers or everything the search does not show, with a progress figure that can
    // be stopped; what was deleted can be undeleted. Repaints every view once when anything went.
    void DeleteMany(TSketchPadWindow& window, bool layers);
    // Transform, Move to Layer...: the nodes the window shows go to the chosen layer.
    void MoveNodesToLayer(TSketchPadWindow& window);
    // Modes, ReInitialize, Options... (and the mode panel in the reinitialize modes).
    void ReinitializeOptions(TSketchPadWindow& window);

    // Tools, Name Replace, Nodes... (nodes) or Links...: replaces text in the names of the active
    // window's drawn nodes or links; a changed name marks the network modified and repaints it.
    void NameReplace(TSketchPadWindow& window, bool nodes);
    // Tools, Mark Shortest Path...: the dialog on the active window; OK marks the network modified.
    void MarkShortestPaths(TSketchPadWindow& window);
    // Tools, Extract/Update...: the extract and update dialog on the window's settings.
    void ExtractUpdate(TSketchPadWindow& window);
    // Tools, Calculate...: the window's program in the Calculate dialog; Start runs it over the
    // network with every window of the network locked, and the dialog's program stays the window's.
    void Calculate(TSketchPadWindow& window);
    // Runs `program` over the network of `window` with the status window (or, for tests, the
    // callbacks given): windows of the network neither close nor take clicks meanwhile; afterwards
    // every view repaints and drops what the run may have freed.
    void RunProgram(TSketchPadWindow& window, TCalcProgram& program, TCalcRunState& state,
                    const TCalcCallbacks& callbacks = {});
    // Replaces the status window of a calculate run for tests: given the run state, runs the program.
    std::function<void(TSketchPadWindow&, TCalcProgram&, TCalcRunState&)> CalculateHook;
    // Tools, Export Shapefile...: the shapefile export dialog on the window.
    void ExportShapefile(TSketchPadWindow& window);
    // Tools, Import, ArcGIS Shapefile and TIGER 2000: the import dialogs on the window; an import
    // that changed the network repaints every view of it and marks it modified.
    void ImportShapefile(TSketchPadWindow& window);
    void ImportCensus(TSketchPadWindow& window);
    // Tools, Import, Multiple Shapefiles...: shows the modeless script window (made once).
    TMultipleImportDB* MultipleImport();

    // Where each of the six toolbars is: shown or not, its dock row (counting the rows of shown
    // toolbars from the top) and its position in the row, in pixels.
    std::array<TToolbarPlace, 6> ToolbarPlaces() const;
    // Puts the toolbars in those rows at those positions (a toolbar never overlaps the one before
    // it in its row) and shows or hides them.
    void PlaceToolbars(const std::array<TToolbarPlace, 6>& places);

    // File, Pa&ge Setup... (and a right press on a margin handle, `fromMenu` false: then OK does not
    // mark the network modified). Returns whether OK was pressed.
    bool PageSetup(TSketchPadWindow& window, bool fromMenu = true);
    // File, Plot/Print: the pen plot through the print dialog (PrintHook for tests), the clipboard
    // plot (an image and the SVG picture) and the metafile plot (an SVG file). Each opens the Page
    // Setup dialog instead when the set-up cannot be plotted.
    void PenPlot(TSketchPadWindow& window);
    void ClipboardPlot(TSketchPadWindow& window);
    void MetafilePlot(TSketchPadWindow& window);
    // Replaces the print dialog for tests: may set the printer up (a PDF file) and returns the
    // number of copies, 0 when cancelled. While a print runs, StopPrinting asks it to stop.
    std::function<int(QPrinter& printer)> PrintHook;
    bool StopPrinting = false;
    // File, Description...; View, Backgrounds, JPEG.../Metafile... and Network Underlay....
    void Description(TSketchPadWindow& window);
    void BackgroundPictures(TSketchPadWindow& window, TPictureFamily family);
    void UnderlayNetwork(TSketchPadWindow& window);
    // Loop through networks: the program-wide settings; play, one tick and stop act on the active
    // window (a tick on the looping one).
    TLoopSettings LoopSettings;
    void LoopSettingsDialog();
    void LoopPlay();
    void LoopTick();
    void LoopStop();
    TSketchPadWindow* LoopWindow() const { return Looping_; }
    QLabel* LoopClock() const { return LoopClock_; }

public slots:
    void ShowAbout();

signals:
    // A double click on the status bar asked for the Snap or the Coordinates dialog.
    void SnapDialogRequested();
    void CoordinatesDialogRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateStatusBar();
    void ScaleStatusBar();
    // Shows the toolbars the window keeps shown, hides the others.
    void ApplyToolbarFlags(TSketchPadWindow& window);
    // Closes the windows that were never touched, except `created` and its views and base.
    void MakeWayFor(TSketchPadWindow& created);
    // Window, Tile Horizontal and Tile Vertical; Arrange lines the minimised windows up along the
    // bottom of the area.
    void Tile(bool sideBySide);
    void ArrangeIcons();
    int RunDialog(QDialog& dialog);
    void CreateCommands();
    void CreateToolBars();
    void ConnectCommands();
    // Edit, Undo/Redo and the History dock; returns the ids connected.
    std::vector<std::string> ConnectHistoryCommands();
    // What a menu command records in the history of the active window's network.
    enum class TCommandStep { none, settings, schemas, positions, whole };
    static TCommandStep CommandStepKind(const std::string& id);
    static std::string ZoomCommandIdPrefix();
    // Runs a menu command as one step of the active network's history.
    void RunCommandStep(const std::string& id, const std::function<void()>& run);
    // Undoes or redoes the network of `window` until `position` steps are done.
    void MoveInHistory(TSketchPadWindow& window, std::size_t position);
    void UpdateHistoryStates();
    // Starts the recovery journal of the window's network, read from or saved to `file`.
    void StartJournal(TSketchPadWindow& window, const QString& file);
    // Asks whether to replay the journals `orphans` that a stopped editor left for `file`, replays
    // them into the window's network on Yes and removes them either way.
    void OfferRecovery(TSketchPadWindow& window, const QString& file,
                       const std::vector<std::string>& orphans);
    // Connects the plot, picture, description and loop commands; returns the ids connected.
    std::vector<std::string> ConnectPlotCommands();
    // Loads a window's pictures and tells once which could not be loaded.
    void LoadPictures(TSketchPadWindow& window);
    // Whether a plot may start: a valid page set-up (else the Page Setup dialog opens).
    bool PlotAllowed(TSketchPadWindow& window);
    void UpdateMenus();
    void UpdateCommandStates();
    TSketchPadWindow* AddSketchWindow(std::optional<TWindowId> id);
    TSketchPadWindow* WidgetOf(TWindowId id) const;
    void DiscardWindow(TWindowId id);
    void WindowClosed(TSketchPadWindow* window);
    // Writes the window's network with the program's messages; on success the network (all its
    // windows) takes the name and counts as saved.
    bool Write(TSketchPadWindow& window, const QString& path, int version);
    // The messages of a finished write; whether it succeeded.
    bool WriteMessages(const TWriteReport& report);
    // Names the network of the window: it and every window of the same base, captions included.
    void SetNetworkName(TSketchPadWindow& window, const QString& name);
    void UpdateReopen(TSketchPadWindow& window);
    std::string PrefStringOf(TSketchPadWindow& window) const;
    void UsePrefString(TSketchPadWindow& window, const std::string& text);
    void LoadRecentFiles();
    void SaveRecentFiles() const;
    void FillReopenMenus();
    void NetworkEdited(TSketchPadWindow* window);
    // After a command that added or moved many elements (imports, updates, Compute XY): every view
    // of the network takes the new extents, repaints, and the network counts as modified.
    void NetworkRebuilt(TSketchPadWindow& window);
    friend class TWindowImportHost;
    // A display setting of the window (or, with allViews, of its network: every view) changed:
    // the network is modified, the symbol and label reaches are recomputed and the views repaint.
    void DisplayChanged(TSketchPadWindow& window, bool allViews);
    // "Compute Long/Lat..." (also from the Preferences dialog, `parent`).
    void ComputeLongLat(TSketchPadWindow& window, QWidget* parent);
    // Transforms the window's network (Transform menu) and brings every view along.
    void TransformNetwork(TSketchPadWindow& window, TransformAction action, double x, double y, bool exempt);
    void OpenByName(TSketchPadWindow& window, bool nodes);
    void ShowHint();
    void PointsFreed(TSketchPadWindow* window, const std::vector<const TNetworkPoint*>& points, bool all);
    bool CloseAllowed(TSketchPadWindow& window);
    bool ReadMessages(const TReadReport& report, const QString& caption);
    void StatusDoubleClicked(int x);
    void WindowActivated(QMdiSubWindow* sub);
    int Ask(const QString& caption, const QString& text, int buttons, int icon);
    // Message boxes, file dialogs and dialog runs of a tool dialog, through the hooks above.
    TDialogServices ToolDialogServices(QWidget* dialogParent);
    QStringList ChooseFiles(const QString& caption, bool save, bool many, QString* filter = nullptr);
    void ShowHelp();

    QMdiArea* MdiArea_ = nullptr;
    TBitmapStore Bitmaps_;
    int SnapDistance_ = 1;
    std::array<QLabel*, 6> Panels_{};
    // Panel 0 is red in the reinitialize modes and after a refused edit until the next click or mode.
    bool ModeAlarm_ = false;
    bool ModePanelRed_ = false;
    void ColourModePanel(bool red);
    std::map<std::string, QAction*> Commands_;
    std::map<std::string, QMenu*> Menus_;
    QList<QAction*> SketchMenus_; // top-level menus of the sketch-window command tree
    QList<QAction*> FrameMenus_;  // the short menu
    std::array<QToolBar*, 6> ToolBars_{};
    std::array<QAction*, kModeCount> ModeButtons_{};
    QMenu* WindowMenu_ = nullptr;
    QAction* ZoomInButton_ = nullptr;
    QAction* ZoomOutButton_ = nullptr;
    QLabel* HelpLine_ = nullptr;      // the mode's help line, right of the panels
    QTimer* HelpLineTimer_ = nullptr; // clears the help line
    QTimer HintTimer_;
    QPointer<TSketchPadWindow> Active_;
    TWindowTable Table_;
    std::map<TWindowId, TSketchPadWindow*> Widgets_;
    TRecentFiles Recent_;
    QTimer BackupTimer_;
    bool FileOperation_ = false;
    TMultipleImportDB* MultipleImport_ = nullptr; // owned as a child of the frame
    int StatusPressX_ = -1;
    QAction* FinishButton_ = nullptr;
    QAction* UndeleteButton_ = nullptr; // enabled while the active window has deletions to undo
    bool PlacingToolbars_ = false;      // toolbars hidden and shown while they are placed
    std::unique_ptr<QPrinter> Printer_; // the printer set up by Plotter Setup and the print dialog
    bool Printing_ = false;
    QTimer LoopTimer_;
    QPointer<TSketchPadWindow> Looping_;
    std::optional<TLoopRun> LoopRun_;
    QString LoopCaptionHold_;
    QLabel* LoopClock_ = nullptr;
    QDockWidget* HistoryDock_ = nullptr;
    QListWidget* HistoryList_ = nullptr;
};

} // namespace zan
