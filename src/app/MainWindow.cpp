/*
 * Runs the program's MDI frame: menus built from the command tables, toolbars, status panels, and
 * commands that act on the active sketch window. Table_ owns window ids, captions and base/view
 * families; Widgets_ maps those ids to TSketchPadWindow widgets. Most edits end in NetworkEdited,
 * which marks the network modified, withdraws permission for a silent close, and repaints every
 * view of the same base. Opening, saving, appending, backups, recent files and closing all go
 * through the table and report through Ask. UpdateCommandStates must run after anything that
 * changes the active window's checks, enabled commands or status panels.
 */
#include "app/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QSettings>
#include <QCloseEvent>
#include <QDataStream>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QCursor>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QToolTip>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <tuple>
#include <limits>
#include <set>

#include "app/CalculateDialog.h"
#include "files/Journal.h"
#include "app/CommandLine.h"
#include "app/CommandRules.h"
#include "app/EntityDialog.h"
#include "app/DialogServices.h"
#include "app/EditDialogs.h"
#include "app/ExtractDialog.h"
#include "app/LabelDialogs.h"
#include "app/StyleDialogs.h"
#include "app/ToolbarIcons.h"
#include "app/WidthDialogs.h"
#include "display/Labels.h"
#include "app/CommandTree.h"
#include "app/PreferencesDialog.h"
#include "app/SchemaDialogs.h"
#include "app/MultipleImportDialog.h"
#include "app/ShapefileExportDialog.h"
#include "app/ShapefileImportDialog.h"
#include "app/TigerImportDialog.h"
#include "app/CoverageDialogs.h"
#include "app/SearchDialogs.h"
#include "app/ShortestPathDialog.h"
#include "app/SketchPadWindow.h"
#include "app/SpliceRulesDialog.h"
#include "app/ToolDialogs.h"
#include "app/ElevationDialogs.h"
#include "app/GeographyDialogs.h"
#include "app/TransformDialogs.h"
#include "geometry/Transforms.h"
#include "app/ViewDialogs.h"
#include "display/Widths.h"
#include "files/NetworkFile.h"
#include "geometry/Viewport.h"
#include "editing/BulkEdit.h"
#include "editing/LinkOperations.h"
#include "editing/NodeOperations.h"
#include "editing/PolygonOperations.h"
#include "editing/Reinitialize.h"
#include "model/Network.h"
#include "render/TextCodec.h"

namespace zan {

namespace {

// Decodes a string_view as UTF-8 using its explicit length, so views without a terminating null
// convert correctly.
QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The Save As file types, newest first; the last keeps the current version.
struct TFileType {
    const char* filter;
    int version;
};
// The order matters. The Save As filter list follows it, SaveAs takes the version of the entry
// whose filter text matches exactly, and the file-dialog hook path reports the first entry. The
// catch-all entry maps to version 9, the same as the first entry.
constexpr TFileType kFileTypes[] = {
    {"ZAN Network (*.dta)", 9},
    {"Version 8 Network (*.dt7)", 8},
    {"Version 7 Network (*.dt6)", 7},
    {"Version 6 Network (*.dt5)", 6},
    {"Version 5.1 Network (*.dt4)", 5},
    {"Version 5 Network (*.dt3)", 4},
    {"Versions 3-4 Network (*.dt2)", 3},
    {"Versions 1-2 Network (*.dt1)", 1},
    {"All Files (*.*)", 9},
};

// A chosen file name with the extension of the version added when it has none.
QString WithVersionExtension(const QString& path, int version) {
    // Any existing suffix is kept, even one that does not match the version. "net" gets
    // ExtensionOfVersion(version) appended, while "net.txt" stays as it is.
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QString::fromLatin1(ExtensionOfVersion(version));
}

// Drawn nodes and links of a network.
std::pair<long, long> DrawnCounts(const TNetwork& net) {
    // Each link appears once in each end node's list. Counting only the A-end half counts a drawn
    // link once, and only the halves listed under drawn nodes are looked at.
    long nodes = 0, links = 0;
    net.Hash.ForEachNode([&](const TNode& n) {
        if (!n.IsDrawnN)
            return;
        ++nodes;
        for (const TLink* half : n.LinkList)
            links += half->IsAEnd() && half->LinkData->IsDrawnL ? 1 : 0;
    });
    return {nodes, links};
}

// The edit modes: menu command, toolbar hint, mode, and whether this build carries it out (the
// shape point geography modes come with their operations).
struct TModeCommand {
    const char* id;
    const char* hint;
    int mode;
    bool works;
};
// mode is the sketchstates value and also the index into ModeButtons_. works decides whether the
// toolbar button starts enabled and whether ConnectCommands binds the menu entry; an unbound entry
// is disabled at the end of ConnectCommands. The table order is the button order on the Sketch
// Modes toolbar.
constexpr TModeCommand kModeCommands[] = {
    {"mode.nodeplot", "Node Plot", 1, true},
    {"mode.linkplot", "Link Plot", 2, true},
    {"mode.nodeopen", "Node Open", 3, true},
    {"mode.linkopen", "Link Open", 4, true},
    {"mode.nodedelete", "Node Delete", 5, true},
    {"mode.linkdelete", "Link Delete", 8, true},
    {"mode.polygoninsert", "Polygon Insert", 6, true},
    {"mode.polygondelete", "Polygon Delete", 7, true},
    {"mode.nodeplotopen", "Node Plot/Open", 9, true},
    {"mode.linkplotopen", "Link Plot/Open", 10, true},
    {"mode.linkdirection", "Link Direction", 12, true},
    {"mode.shapeinsert", "Shape Point Insert", 17, true},
    {"mode.shaperemove", "Shape Point Remove", 19, true},
    {"mode.shapetonode", "Convert Shape Point to a Node", 23, true},
    {"mode.nodetoshape", "Convert Node to a Shape Point", 22, true},
    {"mode.nodemerge", "Node Merge", 24, true},
    {"mode.linkintersect", "Link Intersect", 25, true},
    {"mode.shapeopen", "Shape Point Open", 27, true},
    {"mode.reinit.nodes", "Node Reinitialize", 20, true},
    {"mode.reinit.links", "Link Reinitialize", 21, true},
    {"mode.nodemove", "Node Move", 11, true},
    {"mode.linksplit", "Link Split", 14, true},
    {"mode.linksplice", "Link Splice", 16, true},
    {"mode.polygonmove", "Polygon Move", 26, true},
    {"mode.select", "Select Object", 0, true},
};

// Status bar panel widths.
constexpr std::array<int, 6> kPanelWidths{180, 40, 40, 70, 140, 50};

// Toolbar captions and the View, Tool Bars command of each.
struct TToolBarDef {
    const char* caption;
    const char* hint;
    const char* command;
};
// Index i is the toolbar's slot in ToolBars_, in BarIsVisible and in the place arrays, and its
// object name is toolBar(i + 1). Preference strings and start places refer to toolbars by these
// indices, so the order must not change.
constexpr std::array<TToolBarDef, 6> kToolBars{{
    {"Sketch Modes", "Sketch Pad Mode Buttons", "view.toolbars.modes"},
    {"Sketch Operations", "Sketch Pad Operations", "view.toolbars.operations"},
    {"Labels", "Labels", "view.toolbars.labels"},
    {"Widths and Sizes", "Widths and Sizes", "view.toolbars.widths"},
    {"Snap Controls", "Snap Controls", "view.toolbars.snap"},
    {"Labels", "Loop Settings", "view.toolbars.loop"},
}};

} // namespace

// The window table starts empty, so the frame shows its own menus until a sketch window opens.
TZanMainWindow::TZanMainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Zan"));

    MdiArea_ = new QMdiArea(this);
    MdiArea_->setObjectName(QStringLiteral("mdiArea"));
    MdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(MdiArea_);
    // Activation updates Active_, the table's active id and the toolbar flags; see
    // WindowActivated.
    connect(MdiArea_, &QMdiArea::subWindowActivated, this, &TZanMainWindow::WindowActivated);

    // applicationDirPath needs an application object, so bitmaps load only when one exists.
    if (QCoreApplication::instance() != nullptr)
        Bitmaps_.Load(QCoreApplication::applicationDirPath());
    // Order matters. The status panels and the command actions must exist before the toolbars,
    // which look up toggles and mode entries by id, and before ConnectCommands. UpdateMenus then
    // needs both the menus and the panels.
    CreateStatusBar();
    CreateCommands();
    CreateToolBars();
    ConnectCommands();
    LoadRecentFiles();
    UpdateMenus();
    resize(1024, 720);
    // Every 500 ms the active window shows what the pointer rests on.
    HintTimer_.setInterval(500);
    // ShowHint decides on each tick whether a tooltip is shown; the timer only gives it the
    // rhythm.
    connect(&HintTimer_, &QTimer::timeout, this, &TZanMainWindow::ShowHint);
    HintTimer_.start();
    // Each tick only considers a backup; BackupTick asks BackupDue whether one is due.
    BackupTimer_.setInterval(kBackupIntervalMs);
    connect(&BackupTimer_, &QTimer::timeout, this, &TZanMainWindow::BackupTick);
    BackupTimer_.start();
}

void TZanMainWindow::ShowAtStart() {
    // Window managers maximise; without one the frame still covers the available screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    showMaximized();
}

TZanMainWindow::~TZanMainWindow() {
    // The sub-windows go with the frame's widgets; nothing of theirs may call back into a frame
    // that is half destroyed.
    disconnect(MdiArea_, nullptr, this, nullptr);
    // Each sub-window's signals to the frame are cut.
    for (QMdiSubWindow* sub : MdiArea_->subWindowList()) {
        disconnect(sub, nullptr, this, nullptr);
        if (auto* w = qobject_cast<TSketchPadWindow*>(sub->widget())) {
            // CanClose is cleared so closing a sub-window during destruction never reaches
            // CloseAllowed.
            w->disconnect();
            w->CanClose = nullptr;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Building the frame

void TZanMainWindow::CreateStatusBar() {
    // As used in this file: panel 0 shows the mode or the coordinates, 1 the snap distance, 2 the
    // zoom, 3 the backup note, and 4 the pointer text. The widths come from kPanelWidths by index,
    // so that table needs one width per panel.
    for (std::size_t i = 0; i < Panels_.size(); ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("statusPanel%1").arg(i));
        panel->setAlignment(Qt::AlignCenter);
        panel->setFixedWidth(kPanelWidths[i]);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        statusBar()->addWidget(panel);
        Panels_[i] = panel;
    }
    // The snap panel shows the distance from the start, before any window exists.
    Panels_[1]->setText(QString::number(SnapDistance_));
    // The mode's help line shows beside the panels, never over them.
    HelpLine_ = new QLabel(this);
    HelpLine_->setObjectName(QStringLiteral("statusHelpLine"));
    statusBar()->addWidget(HelpLine_, 1);
    // The help line clears itself when this single-shot timer fires. ChooseMode sets the delay
    // from the line's length.
    HelpLineTimer_ = new QTimer(this);
    HelpLineTimer_->setObjectName(QStringLiteral("helpLineTimer"));
    HelpLineTimer_->setSingleShot(true);
    connect(HelpLineTimer_, &QTimer::timeout, HelpLine_, &QLabel::clear);
    // The filter lets eventFilter watch presses and double clicks on the bar, so a double click
    // can open a dialog chosen by its x position.
    statusBar()->installEventFilter(this);
    ScaleStatusBar();
}

void TZanMainWindow::ScaleStatusBar() {
    // The bar and its text grow with the screen's dots per inch: 20 pixels high and a 12-pixel font
    // at 120 dots per inch.
    const double dpi = screen() != nullptr ? screen()->logicalDotsPerInch() : 96.0;
    const TStatusBarMetrics m = StatusBarMetrics(dpi);
    statusBar()->setMinimumHeight(m.Height);
    QFont font = statusBar()->font();
    font.setPixelSize(m.FontPixels);
    for (QLabel* panel : Panels_)
        panel->setFont(font);
    HelpLine_->setFont(font);
}

void TZanMainWindow::CreateCommands() {
    // build turns one command table into menus. prefix keeps the frame's commands ("frame.") apart
    // from the sketch ones. tops collects the top-level menu actions, which UpdateMenus later
    // swaps into the menu bar.
    auto build = [this](const std::vector<TCommandDef>& defs, const QString& prefix, QList<QAction*>& tops) {
        std::map<QString, QMenu*> menus;
        std::map<QString, QActionGroup*> groups;
        // Walks a path such as "&View/&Toolbars" one level at a time, creating each missing menu
        // once and remembering it under the path so far ("&View", then "&View/&Toolbars"). Only
        // newly created top-level menus join tops, so a top menu appears once however many
        // commands it holds.
        auto menuOf = [&](const QString& path) {
            QMenu* parentMenu = nullptr;
            QString sofar;
            for (const QString& level : path.split(QLatin1Char('/'))) {
                sofar = sofar.isEmpty() ? level : sofar + QLatin1Char('/') + level;
                auto it = menus.find(sofar);
                if (it != menus.end()) {
                    parentMenu = it->second;
                    continue;
                }
                QMenu* menu = parentMenu != nullptr ? parentMenu->addMenu(level) : menuBar()->addMenu(level);
                if (parentMenu == nullptr)
                    tops.append(menu->menuAction());
                menus[sofar] = menu;
                parentMenu = menu;
            }
            return parentMenu;
        };
        for (const TCommandDef& def : defs) {
            const QString menuPath = Q(def.menu);
            QMenu* menu = menuOf(menuPath);
            // Menus_ records the sketch menus only, by path.
            if (prefix.isEmpty())
                Menus_[menuPath.toStdString()] = menu;
            QAction* action = menu->addAction(Q(def.caption));
            action->setObjectName(prefix + Q(def.id));
            if (!def.shortcut.empty())
                action->setShortcut(QKeySequence(Q(def.shortcut)));
            action->setCheckable(def.checkable);
            // Radio commands share one exclusive group per menu path, so checking one entry
            // unchecks the others in the same menu.
            if (def.radio) {
                QActionGroup*& group = groups[menuPath];
                if (group == nullptr)
                    group = new QActionGroup(this);
                group->addAction(action);
            }
            // Commands_ is keyed by the prefixed id. A later definition with the same id replaces
            // the earlier action in the map.
            Commands_[(prefix + Q(def.id)).toStdString()] = action;
            if (def.id == "file.open") {
                // The recent files follow Open.
                QMenu* reopen = menu->addMenu(QStringLiteral("&Reopen"));
                // The Reopen submenu starts disabled. FillReopenMenus finds it by this object name
                // and enables it once recent files exist.
                reopen->setObjectName(prefix + QStringLiteral("file.reopen"));
                reopen->setEnabled(false);
            }
        }
        // Object names the tests and the keyboard reach menus by.
        if (auto it = menus.find(QStringLiteral("&File")); it != menus.end())
            it->second->setObjectName(prefix + QStringLiteral("fileMenu"));
        if (auto it = menus.find(QStringLiteral("&Help")); it != menus.end())
            it->second->setObjectName(prefix + QStringLiteral("helpMenu"));
        if (auto it = menus.find(QStringLiteral("&Window")); it != menus.end())
            WindowMenu_ = it->second;
    };
    // The sketch table is built first. If the frame table also has a &Window menu, that menu
    // replaces the sketch one in WindowMenu_.
    build(SketchCommands(), QString(), SketchMenus_);
    build(FrameCommands(), QStringLiteral("frame."), FrameMenus_);
    if (WindowMenu_ != nullptr) {
        connect(WindowMenu_, &QMenu::aboutToShow, this, [this] {
            // The list of open windows after the arrangement commands.
            for (QAction* a : WindowMenu_->actions()) {
                // Entries added on the last showing carry the windowEntry property and are removed
                // first, so the window list never repeats.
                if (a->property("windowEntry").toBool())
                    WindowMenu_->removeAction(a), a->deleteLater();
            }
            int n = 0;
            for (QMdiSubWindow* sub : MdiArea_->subWindowList()) {
                QAction* entry =
                    WindowMenu_->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
                entry->setProperty("windowEntry", true);
                entry->setCheckable(true);
                entry->setChecked(sub == MdiArea_->activeSubWindow());
                connect(entry, &QAction::triggered, this, [this, sub] { MdiArea_->setActiveSubWindow(sub); });
            }
        });
    }
}

void TZanMainWindow::CreateToolBars() {
    for (std::size_t i = 0; i < kToolBars.size(); ++i) {
        auto* bar = new QToolBar(QString::fromLatin1(kToolBars[i].caption), this);
        bar->setObjectName(QStringLiteral("toolBar%1").arg(i + 1));
        bar->setToolTip(QString::fromLatin1(kToolBars[i].hint));
        ToolBars_[i] = bar;
        // Every toolbar's toggle must exist in the command tables, because it is used here without
        // a null check.
        QAction* toggle = Command(kToolBars[i].command);
        toggle->setChecked(true);
        // The menu entry shows and hides the toolbar; the active window keeps the choice.
        connect(toggle, &QAction::toggled, this, [this, bar, i](bool on) {
            bar->setVisible(on);
            // PlacingToolbars_ marks visibility changes the program makes itself, in PlaceToolbars
            // and ApplyToolbarFlags. Those changes must not be stored as the active window's
            // choice.
            if (PlacingToolbars_)
                return;
            if (TSketchPadWindow* w = ActiveSketch())
                w->BarIsVisible[i] = on;
        });
        connect(bar, &QToolBar::visibilityChanged, toggle, [toggle, this](bool visible) {
            if (!isVisible() || isMinimized() || PlacingToolbars_)
                return; // the frame hiding or the toolbars being placed, not the user closing one
            toggle->setChecked(visible);
        });
    }
    // Start placement: Sketch Modes alone in row 0; Sketch Operations and Snap Controls in row 1;
    // Labels and Widths and Sizes in row 2; the loop toolbar below.
    for (std::size_t i : {0u, 1u, 4u, 2u, 3u, 5u}) {
        if (i == 1 || i == 2 || i == 5)
            addToolBarBreak();
        addToolBar(ToolBars_[i]);
    }
    // The icon, text and tooltip all come from the hint. The object name "button " plus the hint
    // is how UpdateCommandStates finds a button later.
    auto button = [](QToolBar* bar, const char* hint, bool enabled) {
        QAction* a = bar->addAction(ToolbarIcon(QString::fromLatin1(hint)), QString::fromLatin1(hint));
        a->setToolTip(QString::fromLatin1(hint));
        a->setObjectName(QStringLiteral("button ") + QString::fromLatin1(hint));
        a->setEnabled(enabled);
        return a;
    };
    // Sketch Modes: one radio group of mode buttons, as the Modes menu.
    auto* modeGroup = new QActionGroup(this);
    // Modes without a button of their own (chosen by the program, not the user) leave none pressed.
    modeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // The menu entries get their own group, separate from the buttons. UpdateCommandStates checks
    // both groups from the current mode, so they always agree.
    auto* modeMenuGroup = new QActionGroup(this);
    modeMenuGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // Every id in the mode table must exist as a command, since it is used here without a null
    // check.
    for (const TModeCommand& m : kModeCommands) {
        QAction* entry = Command(m.id);
        entry->setCheckable(true);
        entry->setIcon(ToolbarIcon(QString::fromLatin1(m.hint)));
        modeMenuGroup->addAction(entry);
    }
    for (const TModeCommand& m : kModeCommands) {
        QAction* a = button(ToolBars_[0], m.hint, m.works);
        a->setCheckable(true);
        modeGroup->addAction(a);
        // ModeButtons_ is indexed by the mode number, so it must be longer than the highest mode
        // in kModeCommands, which is 27.
        ModeButtons_[static_cast<std::size_t>(m.mode)] = a;
        connect(a, &QAction::triggered, this,
                [this, mode = m.mode] { ChooseMode(static_cast<sketchstates>(mode)); });
    }

    QToolBar* ops = ToolBars_[1];
    struct TRoom {
        const char* hint;
        bool (*apply)(TWindowSettings&);
    };
    for (const TRoom& room : {TRoom{"East Space", &WestButton}, TRoom{"South Space", &NorthButton},
                              TRoom{"North Space", &SouthButton}, TRoom{"West Space", &EastButton}}) {
        QAction* a = button(ops, room.hint, true);
        // Each room button applies its function to the active window's settings, marks the network
        // modified (the settings are saved with it), and lets the window apply the new settings.
        connect(a, &QAction::triggered, this, [this, apply = room.apply] {
            if (TSketchPadWindow* w = ActiveSketch()) {
                apply(w->Settings());
                w->Network().Modified = true;
                w->SettingsChanged();
            }
        });
    }
    // The button starts disabled; UpdateCommandStates enables it while the network's DeleteStack
    // holds something.
    UndeleteButton_ = button(ops, "Undelete Node/Link", false);
    connect(UndeleteButton_, &QAction::triggered, this, [this] {
        if (TSketchPadWindow* w = ActiveSketch())
            w->Undelete();
        UpdateCommandStates();
    });
    connect(button(ops, "Refresh", true), &QAction::triggered, this, [this] {
        if (TSketchPadWindow* w = ActiveSketch())
            w->RefreshNetwork();
    });
    ZoomInButton_ = button(ops, "Zoom In", true);
    ZoomOutButton_ = button(ops, "Zoom Out", true);
    ZoomInButton_->setCheckable(true);
    ZoomOutButton_->setCheckable(true);
    // The buttons set the active window's zoom-click flags; the flags (also switched by the Z and Y
    // keys and by choosing a mode) set the buttons in UpdateCommandStates.
    auto zoomClick = [this](bool in, bool on) {
        TSketchPadWindow* w = ActiveSketch();
        if (w != nullptr) {
            // Setting one flag always clears the other, so at most one zoom click is pending.
            // Releasing either button (on false) clears both flags.
            w->Settings().NextClickIsInZoom = in && on;
            w->Settings().NextClickIsOutZoom = !in && on;
            w->RefreshPointer();
        }
        UpdateCommandStates();
    };
    connect(ZoomInButton_, &QAction::toggled, this, [zoomClick](bool on) { zoomClick(true, on); });
    connect(ZoomOutButton_, &QAction::toggled, this, [zoomClick](bool on) { zoomClick(false, on); });
    connect(button(ops, "Save Network", true), &QAction::triggered, this, [this] {
        if (TSketchPadWindow* w = ActiveSketch())
            Save(*w);
    });
    // UpdateCommandStates enables this button only in plot cursor modes.
    FinishButton_ = button(ops, "Finish Node Plot", false);
    connect(FinishButton_, &QAction::triggered, this, [this] {
        if (TSketchPadWindow* w = ActiveSketch())
            w->FinishNodePlot();
    });

    // Labels and Widths and Sizes: each button works on the active window.
    auto onActive = [this, button](QToolBar* bar, const char* hint, auto&& f) {
        connect(button(bar, hint, true), &QAction::triggered, this, [this, f] {
            if (TSketchPadWindow* w = ActiveSketch())
                f(*w);
        });
    };
    QToolBar* labels = ToolBars_[2];
    // Entity labels belong to the network, so every view is recomputed and repainted.
    onActive(labels, "Reset All Entity Labels", [this](TSketchPadWindow& w) {
        ResetAllEntityLabels(w.Network());
        DisplayChanged(w, true);
    });
    onActive(labels, "Node Labels", [this](TSketchPadWindow& w) {
        TDialogServices services = ToolDialogServices(this);
        if (RunEntityLabels(services, this, w.Network(), w.Settings(), true))
            DisplayChanged(w, false);
    });
    onActive(labels, "Link Labels", [this](TSketchPadWindow& w) {
        TDialogServices services = ToolDialogServices(this);
        if (RunEntityLabels(services, this, w.Network(), w.Settings(), false))
            DisplayChanged(w, false);
    });
    onActive(labels, "Format", [this](TSketchPadWindow& w) {
        TDialogServices services = ToolDialogServices(this);
        if (RunLabelsFormat(services, this, w.Settings()))
            DisplayChanged(w, false);
    });
    onActive(labels, "Clear Labels", [this](TSketchPadWindow& w) {
        ClearLabels(w.Settings().Labels);
        DisplayChanged(w, false);
    });

    QToolBar* widths = ToolBars_[3];
    onActive(widths, "Width Status", [this](TSketchPadWindow& w) {
        TDialogServices services = ToolDialogServices(this);
        TWidthStatusCallbacks callbacks;
        // services lives only inside this slot, so the callbacks may be used only while
        // RunWidthStatus is running.
        callbacks.ChooseFont = [this, &services, &w](int slot) {
            return ChooseLabelFont(services, this, w.Settings().Labels, slot);
        };
        callbacks.ViewBitmaps = [this, &services](bool nodes) {
            ViewBitmaps(services, this, Bitmaps_, nodes);
        };
        if (RunWidthStatus(services, this, w.Network(), w.Settings(), callbacks))
            DisplayChanged(w, false);
    });
    struct TExpressionButton {
        const char* hint;
        TWidthExpressionKind kind;
    };
    for (const TExpressionButton& b : {TExpressionButton{"Node Expressions", TWidthExpressionKind::nodes},
                                       TExpressionButton{"Link Expressions", TWidthExpressionKind::links}}) {
        onActive(widths, b.hint, [this, kind = b.kind](TSketchPadWindow& w) {
            TDialogServices services = ToolDialogServices(this);
            if (RunWidthExpressions(services, this, w.Network(), w.Settings(), kind))
                DisplayChanged(w, false);
        });
    }
    for (const bool nodes : {true, false}) {
        onActive(widths, nodes ? "Node Intervals" : "Link Intervals", [this, nodes](TSketchPadWindow& w) {
            TDialogServices services = ToolDialogServices(this);
            if (RunWidthIntervals(services, this, w.Settings(), nodes))
                DisplayChanged(w, false);
        });
    }
    // No repaint follows Put Widths.
    onActive(widths, "Put Widths", [this](TSketchPadWindow& w) {
        TDialogServices services = ToolDialogServices(this);
        PutWidths(services, w.Settings());
    });
    onActive(widths, "Clear Widths", [this](TSketchPadWindow& w) {
        ClearWidths(w.Network(), w.Settings(), Bitmaps_);
        DisplayChanged(w, false);
    });
    onActive(widths, "Get Widths", [this](TSketchPadWindow& w) {
        TDialogServices services = ToolDialogServices(this);
        if (GetWidths(services, w.Settings()))
            DisplayChanged(w, false);
    });
    onActive(widths, "Desire Line Expressions", [this](TSketchPadWindow& w) {
        TDialogServices services = ToolDialogServices(this);
        if (RunWidthExpressions(services, this, w.Network(), w.Settings(), TWidthExpressionKind::desire))
            DisplayChanged(w, false);
    });

    QToolBar* snap = ToolBars_[4];
    struct TMove {
        const char* hint;
        int hotkey;
    };
    for (const TMove& move : {TMove{"Move Cursor North", kSnapNorth}, TMove{"Move Cursor South", kSnapSouth},
                              TMove{"Move Cursor East", kSnapEast}, TMove{"Move Cursor West", kSnapWest}}) {
        connect(button(snap, move.hint, true), &QAction::triggered, this, [this, hotkey = move.hotkey] {
            if (TSketchPadWindow* w = ActiveSketch())
                w->SnapCursor(hotkey);
        });
    }
    auto* edit = new QSpinBox(snap);
    edit->setObjectName(QStringLiteral("SnapDistanceEdit"));
    edit->setRange(kMinSnapDistance, kMaxSnapDistance);
    edit->setValue(SnapDistance_);
    edit->setToolTip(QStringLiteral("Snap Distance"));
    snap->addWidget(edit);
    // setsnap writes the value back into this box with its signals blocked. The equality check and
    // the blocker together stop the box and setsnap from calling each other in a loop.
    connect(edit, &QSpinBox::valueChanged, this, [this](int v) {
        if (v != SnapDistance_)
            setsnap(v);
    });

    for (const char* hint : {"Loop Stop", "Loop though Networks Settings", "Loop Play"})
        button(ToolBars_[5], hint, false);
    auto* clock = new QLabel(QStringLiteral("12:00"), ToolBars_[5]);
    clock->setObjectName(QStringLiteral("LoopClock"));
    ToolBars_[5]->addWidget(clock);
    // The start places for the first kPrefToolbars toolbars come from kStartToolbarPlaces. The
    // snap controls then go to row 1 at position 266, and the loop toolbar to row 3 at position 0.
    std::array<TToolbarPlace, 6> start{};
    for (int i = 0; i < kPrefToolbars; ++i)
        start[static_cast<std::size_t>(i)] = kStartToolbarPlaces[static_cast<std::size_t>(i)];
    start[4] = TToolbarPlace{true, 1, 266};
    start[5] = TToolbarPlace{true, 3, 0};
    PlaceToolbars(start);
}

void TZanMainWindow::ConnectCommands() {
    // Collects every command id that received a slot. At the end of this method every other
    // command is disabled, except the toolbar toggles.
    std::set<std::string> done;
    // Every command runs as one step of the active network's history (those that can change it).
    auto on = [&](const std::string& id, auto&& slot) {
        const std::function<void()> run = slot;
        // One slot serves both the sketch id and its "frame." twin, so the command works from
        // either menu bar. RunCommandStep always gets the unprefixed id.
        for (const std::string& key : {id, "frame." + id}) {
            if (QAction* a = Command(key)) {
                connect(a, &QAction::triggered, this, [this, id, run] { RunCommandStep(id, run); });
                done.insert(key);
            }
        }
    };
    // Wraps a per-window action so it does nothing while no sketch window is active.
    auto withActive = [this](auto&& f) {
        return [this, f] {
            if (TSketchPadWindow* w = ActiveSketch())
                f(*w);
        };
    };
    on("file.new.schema", [this] { NewSketchWindow(); });
    on("file.new.view", [this] { NewView(); });
    on("file.open", [this] {
        const QStringList files = ChooseFiles(QStringLiteral("Open"), false, true);
        if (!files.isEmpty())
            OpenFiles(files);
    });
    on("file.save", withActive([this](TSketchPadWindow& w) { Save(w); }));
    on("file.saveas", withActive([this](TSketchPadWindow& w) { SaveAs(w); }));
    on("file.append", withActive([this](TSketchPadWindow& w) { Append(w); }));
    on("file.close", withActive([](TSketchPadWindow& w) { w.parentWidget()->close(); }));
    on("file.autobackup",
       withActive([this](TSketchPadWindow& w) { w.AutoBackup = Command("file.autobackup")->isChecked(); }));
    on("file.exit", [this] { close(); });
    // Zoom states run from 1 to kZoomStates, each with its own id from ZoomCommandId. The text
    // returned by SetZoomState goes to the zoom panel.
    for (int state = 1; state <= kZoomStates; ++state) {
        on(std::string(ZoomCommandId(state)),
           withActive([this, state](TSketchPadWindow& w) { Panels_[2]->setText(w.SetZoomState(state)); }));
    }
    on("view.darkcursor", withActive([](TSketchPadWindow& w) {
           w.Settings().DarkCursor = !w.Settings().DarkCursor;
           w.RefreshNetwork();
       }));
    on("view.refresh", withActive([](TSketchPadWindow& w) { w.RefreshNetwork(); }));
    // The ghost flag is part of the window settings saved with the network, which is why the
    // network is marked modified.
    on("view.search.ghost", withActive([](TSketchPadWindow& w) {
           w.Settings().Display.GhostDrawLinks = !w.Settings().Display.GhostDrawLinks;
           w.Network().Modified = true;
           w.RefreshNetwork();
       }));
    // A changed search: the views repaint (every view of the network when its schema's ranges
    // changed, else the window), the network counts as modified, and the status bar tells how many
    // nodes and links the window now shows.
    auto searchChanged = [this](TSketchPadWindow& w, bool allViews) {
        w.RefreshNetwork();
        if (allViews) {
            // The window itself was repainted above, so it is skipped among its views.
            for (TWindowId id : Table_.SameBase(w.Id))
                if (TSketchPadWindow* view = WidgetOf(id); view != nullptr && view != &w)
                    view->RefreshNetwork();
        }
        NetworkEdited(&w);
        HelpLine_->setText(ToQString(FoundCountsText(CountFound(w.Network(), w.Settings()))));
    };
    // Node and link searches repaint every view of the network; a polygon search repaints only
    // this window.
    for (const bool nodes : {true, false}) {
        on(nodes ? "view.search.nodes" : "view.search.links",
           withActive([this, nodes, searchChanged](TSketchPadWindow& w) {
               if (RunEntitySearch(w.Network(), nodes, ToolDialogServices(this), this))
                   searchChanged(w, true);
           }));
    }
    on("view.search.polygon", withActive([this, searchChanged](TSketchPadWindow& w) {
           if (RunPolygonSearch(w.Network(), w.Settings(), ToolDialogServices(this), this))
               searchChanged(w, false);
       }));
    // Clearing always repaints, marks the network edited and reports the counts, even when no
    // search was set.
    on("view.search.clear", withActive([searchChanged](TSketchPadWindow& w) {
           ClearSearch(w.Network(), w.Settings());
           searchChanged(w, true);
       }));
    // The style dialogs: entity styles belong to the network (every view shows them), the rest to
    // the window.
    auto styleCommand = [&](const std::string& id, bool allViews, auto&& run) {
        on(id, withActive([this, allViews, run](TSketchPadWindow& w) {
               TDialogServices services = ToolDialogServices(this);
               if (run(services, w))
                   DisplayChanged(w, allViews);
           }));
    };
    styleCommand("schema.styles.nodes", true, [this](TDialogServices& s, TSketchPadWindow& w) {
        return RunNodeStyles(s, this, w.Network(), w.Settings(), Bitmaps_);
    });
    styleCommand("schema.styles.links", true, [this](TDialogServices& s, TSketchPadWindow& w) {
        return RunLinkStyles(s, this, w.Network(), w.Settings(), Bitmaps_);
    });
    styleCommand("view.shapes", false, [this](TDialogServices& s, TSketchPadWindow& w) {
        return RunShapes(s, this, w.Settings());
    });
    styleCommand("view.polygons.styles", false, [this](TDialogServices& s, TSketchPadWindow& w) {
        return RunPolygonStyles(s, this, w.Settings(), Bitmaps_);
    });
    styleCommand("view.polygons.nodes", false, [this](TDialogServices& s, TSketchPadWindow& w) {
        return RunNodePolygons(s, this, w.Network(), w.Settings());
    });
    styleCommand("view.palettes", false, [this](TDialogServices& s, TSketchPadWindow& w) {
        return RunColorPalettes(s, this, w.Settings());
    });
    styleCommand("view.layers", false, [this](TDialogServices& s, TSketchPadWindow& w) {
        return RunLayers(s, this, w.Settings());
    });
    on("view.polygons.after", withActive([](TSketchPadWindow& w) {
           w.Settings().Display.PolygonLayerIsFirst = !w.Settings().Display.PolygonLayerIsFirst;
           w.Network().Modified = true;
           w.RefreshNetwork();
       }));
    on("view.polygons.opaque", withActive([](TSketchPadWindow& w) {
           w.Settings().Display.PolygonsAreOpaque = !w.Settings().Display.PolygonsAreOpaque;
           w.Network().Modified = true;
           w.RefreshNetwork();
       }));
    // Only this window's settings change, so only this window applies them.
    on("transform.trim", withActive([](TSketchPadWindow& w) {
           Trim(w.Settings(), w.Network().Hash);
           w.SettingsChanged();
       }));
    on("transform.status", withActive([this](TSketchPadWindow& w) {
           // The drawn counts and the allocated memory are read at the moment the box opens.
           const auto [nodes, links] = DrawnCounts(w.Network());
           Ask(QString::fromLatin1(kNetworkStatusCaption),
               QString::fromStdString(NetworkStatusText(nodes, links, AllocatedMemoryBytes())),
               QMessageBox::Ok, QMessageBox::Information);
       }));
    on("file.preferences", withActive([this](TSketchPadWindow& w) {
           TPreferencesDB dialog(w.Settings(), this);
           dialog.Network = &w.Network();
           dialog.SetWarningHook([this](QWidget*, const QString& caption, const QString& text) {
               Ask(caption, text, QMessageBox::Ok, QMessageBox::Warning);
           });
           // w and dialog are captured by reference, so this hook can run only while the dialog is
           // open. Its own messages use the dialog as parent.
           dialog.SetComputeLongLat([this, &w, &dialog] { ComputeLongLat(w, &dialog); });
           dialog.SetUndoMemory(UndoMemoryMiB);
           // Only an accepted dialog with a different undo budget changes it; SetUndoMemory
           // applies it to every window and stores it.
           if (RunDialog(dialog) == QDialog::Accepted && dialog.UndoMemory() != UndoMemoryMiB)
               SetUndoMemory(dialog.UndoMemory());
       }));
    on("transform.extents", withActive([this](TSketchPadWindow& w) {
           const TWindowSettings& s = w.Settings();
           TExtentsDB dialog(s.YMin, s.YMax, s.XMin, s.XMax, this);
           dialog.Network = &w.Network();
           dialog.Services = ToolDialogServices(&dialog);
           if (dialog.exec() == QDialog::Accepted) {
               ApplyExtents(dialog, w.Settings());
               w.SettingsChanged();
           }
       }));
    // A double click on the status bar emits this signal. It also works without an active window,
    // and then the dialog gets no network.
    connect(this, &TZanMainWindow::SnapDialogRequested, this, [this] {
        TSnapDB dialog(SnapDistance_, this);
        dialog.Services = ToolDialogServices(&dialog);
        if (TSketchPadWindow* w = ActiveSketch())
            dialog.Network = &w->Network();
        if (dialog.exec() == QDialog::Accepted)
            setsnap(dialog.SnapDistance());
    });
    // Needs an active window. OK moves the window's cursor position and writes it to panel 0 as
    // "x,y".
    connect(this, &TZanMainWindow::CoordinatesDialogRequested, this, [this] {
        TSketchPadWindow* w = ActiveSketch();
        if (w == nullptr)
            return;
        TCoordinates dialog(w->Settings().CurPosX, w->Settings().CurPosY, this);
        dialog.Network = &w->Network();
        dialog.Services = ToolDialogServices(&dialog);
        if (dialog.exec() == QDialog::Accepted) {
            ApplyCoordinates(dialog, w->Settings());
            Panels_[0]->setText(
                QStringLiteral("%1,%2").arg(w->Settings().CurPosX).arg(w->Settings().CurPosY));
            w->RefreshNetwork();
        }
    });
    on("window.tilehorizontal", [this] { Tile(false); });
    on("window.tilevertical", [this] { Tile(true); });
    on("window.arrange", [this] { ArrangeIcons(); });
    on("tools.namereplace.nodes", withActive([this](TSketchPadWindow& w) { NameReplace(w, true); }));
    on("tools.shortestpath", withActive([this](TSketchPadWindow& w) { MarkShortestPaths(w); }));
    // Polygon coverage and overlay area: while a run lets events through, no window may close.
    auto runningGuard = [this](bool wasBusy) {
        // While running, Busy is true. Afterwards it goes back to what it was when the dialog
        // opened, so an outer busy state survives. Each change refreshes the command states.
        return [this, wasBusy](bool running) {
            Busy = running || wasBusy;
            UpdateCommandStates();
        };
    };
    on("tools.coverage", withActive([this, runningGuard](TSketchPadWindow& w) {
           TPolygonCoverageDB dialog(w.Network(), w.Settings(), this);
           dialog.Services = ToolDialogServices(&dialog);
           // The drawing and change hooks capture w by reference; the dialog exists only inside
           // this slot.
           dialog.Draw = [&w](std::int32_t y, std::int32_t x0, std::int32_t x1) {
               w.DrawCoverageSpan(y, x0, x1);
           };
           dialog.Refresh = [&w] { w.RefreshNetwork(); };
           dialog.ExpressionsChanged = [this, &w] { DisplayChanged(w, false); };
           // The other views show the written values; this one keeps its drawn points.
           dialog.NetworkChanged = [this, &w] { NetworkEdited(&w); };
           dialog.Running = runningGuard(Busy);
           // An accepted dialog whose network is modified goes through NetworkEdited once more,
           // even if a run already reported the change.
           if (RunDialog(dialog) == QDialog::Accepted && w.Network().Modified)
               NetworkEdited(&w);
       }));
    on("tools.overlay", withActive([this, runningGuard](TSketchPadWindow& w) {
           TOverlayAreaDB dialog(w.Network(), w.Settings(), this);
           dialog.Running = runningGuard(Busy);
           RunDialog(dialog);
       }));
    on("tools.namereplace.links", withActive([this](TSketchPadWindow& w) { NameReplace(w, false); }));
    on("tools.extract", withActive([this](TSketchPadWindow& w) { ExtractUpdate(w); }));
    on("tools.calculate", withActive([this](TSketchPadWindow& w) { Calculate(w); }));
    on("tools.exportshapefile", withActive([this](TSketchPadWindow& w) { ExportShapefile(w); }));
    on("tools.import.shapefile", withActive([this](TSketchPadWindow& w) { ImportShapefile(w); }));
    on("tools.import.tiger", withActive([this](TSketchPadWindow& w) { ImportCensus(w); }));
    on("tools.import.multiple", [this] { MultipleImport(); });
    // Schema, Definitions: OK repaints the window, and a schema that changed marks the network modified.
    auto schemaDefined = [this](TSketchPadWindow& w, const TSchemaEditOutcome& outcome) {
        if (!outcome.accepted)
            return;
        w.RefreshNetwork();
        if (outcome.changed)
            NetworkEdited(&w);
    };
    on("schema.definitions.nodes", withActive([this, schemaDefined](TSketchPadWindow& w) {
           schemaDefined(w, DefineEntities(w.Network(), TSchemaKind::Nodes, ToolDialogServices(this), this));
       }));
    on("schema.definitions.links", withActive([this, schemaDefined](TSketchPadWindow& w) {
           schemaDefined(w, DefineEntities(w.Network(), TSchemaKind::Links, ToolDialogServices(this), this));
       }));
    on("schema.definitions.system", withActive([this, schemaDefined](TSketchPadWindow& w) {
           schemaDefined(w, DefineSystemAttributes(w.Network(), ToolDialogServices(this), this));
       }));
    on("window.cascade", [this] { MdiArea_->cascadeSubWindows(); });
    // Only modes this build carries out are bound. The rest stay unbound and are disabled by the
    // sweep at the end.
    for (const TModeCommand& m : kModeCommands) {
        if (m.works)
            on(m.id, [this, mode = m.mode] { ChooseMode(static_cast<sketchstates>(mode)); });
    }
    // The templates new elements copy; an OK that changed nothing leaves the network unmodified.
    on("tools.initattributes.nodes", withActive([this](TSketchPadWindow& w) {
           TEntityDB dialog(w.Network(), w.Settings(), w.Network().InitialNode, this);
           dialog.Services = ToolDialogServices(&dialog);
           if (dialog.Open() == QDialog::Accepted && dialog.Changed())
               NetworkEdited(&w);
       }));
    on("tools.initattributes.links", withActive([this](TSketchPadWindow& w) {
           TEntityDB dialog(w.Network(), w.Settings(), w.Network().InitialLink, true, this);
           dialog.Services = ToolDialogServices(&dialog);
           if (dialog.Open() == QDialog::Accepted && dialog.Changed())
               NetworkEdited(&w);
       }));
    on("schema.system", withActive([this](TSketchPadWindow& w) {
           if (!EditSystemAttributes(w.Network(), w.Settings(), ToolDialogServices(this), this))
               return;
           w.RefreshNetwork();
           NetworkEdited(&w);
       }));
    on("tools.initattributes.clear", withActive([this](TSketchPadWindow& w) {
           ClearTemplates(w.Network());
           NetworkEdited(&w);
       }));
    on("tools.openbyname.nodes", withActive([this](TSketchPadWindow& w) { OpenByName(w, true); }));
    on("tools.openbyname.links", withActive([this](TSketchPadWindow& w) { OpenByName(w, false); }));
    on("mode.splicerules", withActive([this](TSketchPadWindow& w) {
           TSpliceRulesDB dialog(w.Settings().SpliceRules, this);
           RunDialog(dialog);
       }));
    on("mode.undoshaperemove", withActive([this](TSketchPadWindow& w) {
           TEditResult result;
           // UndoShapeRemove fills result, and the window applies it only when something was
           // undone. The command states are refreshed either way, because the undo record may now
           // be gone.
           if (UndoShapeRemove(w.Network(), w.Settings(), result))
               w.Apply(result);
           UpdateCommandStates();
       }));
    // Reinitialize: the undo puts the newest reinitialized element back; "all undefined" resets
    // every drawn element of type 0.
    on("mode.reinit.undo", withActive([this](TSketchPadWindow& w) {
           if (!ReinitializeUndo(w.Network(), w.Network().ReinitializeStack))
               return;
           w.RefreshNetwork();
           NetworkEdited(&w);
       }));
    on("mode.reinit.options", withActive([this](TSketchPadWindow& w) { ReinitializeOptions(w); }));
    for (const bool nodes : {true, false}) {
        on(nodes ? "tools.reinitundefined.nodes" : "tools.reinitundefined.links",
           withActive([this, nodes](TSketchPadWindow& w) {
               TNetwork& net = w.Network();
               // changed is the number of elements reset. Zero means no repaint and no edit.
               const std::int64_t changed =
                   nodes ? ReinitializeUndefinedNodes(net, w.Settings().Reinitialize, net.ReinitializeStack)
                         : ReinitializeUndefinedLinks(net, w.Settings().Reinitialize, net.ReinitializeStack);
               if (changed == 0)
                   return;
               w.RefreshNetwork();
               NetworkEdited(&w);
           }));
    }
    on("transform.deletelayers", withActive([this](TSketchPadWindow& w) { DeleteMany(w, true); }));
    on("transform.deletesearch", withActive([this](TSketchPadWindow& w) { DeleteMany(w, false); }));
    on("transform.movelayer", withActive([this](TSketchPadWindow& w) { MoveNodesToLayer(w); }));
    // The three transforms that need a dialog share one path. RunTransformDialog returns no
    // request when the dialog is cancelled, and then nothing happens.
    const std::pair<const char*, TTransformDialogKind> transformDialogs[] = {
        {"transform.scale", TTransformDialogKind::scale},
        {"transform.translate", TTransformDialogKind::translate},
        {"transform.rotate", TTransformDialogKind::rotate}};
    for (const auto& [id, kind] : transformDialogs) {
        on(id, withActive([this, kind = kind](TSketchPadWindow& w) {
               if (const auto request = RunTransformDialog(this, ToolDialogServices(this), kind, w.Network()))
                   TransformNetwork(w, request->Action, request->X, request->Y, request->Exempt);
           }));
    }
    on("tools.geography.longlat", withActive([this](TSketchPadWindow& w) { ComputeLongLat(w, this); }));
    on("tools.geography.elevations", withActive([this](TSketchPadWindow& w) {
           const bool stored = RunComputeElevations(
               this, ToolDialogServices(this), w.Network(), w.Settings(),
               [&w](const std::vector<TElevationTriangle>& triangles) { w.ShowTriangles(triangles); });
           // The elevations computed stay whether the dialog was confirmed or not.
           if (w.Network().Modified || stored)
               NetworkEdited(&w);
       }));
    // Fixed factors with no exemption: 2 in both axes here, 0.5 in both axes below.
    on("transform.scaletwo", withActive([this](TSketchPadWindow& w) {
           TransformNetwork(w, TransformAction::ReScaleIt, 2, 2, false);
       }));
    on("transform.scalehalf", withActive([this](TSketchPadWindow& w) {
           TransformNetwork(w, TransformAction::ReScaleIt, 0.5, 0.5, false);
       }));
    // TakeStack with zero factors undoes the last transform from the network's TransformStack. The
    // command is enabled only while that stack is not empty.
    on("transform.undo", withActive([this](TSketchPadWindow& w) {
           TransformNetwork(w, TransformAction::TakeStack, 0, 0, false);
       }));
    on("help.contents", [this] { ShowHelp(); });
    on("help.about", [this] { ShowAbout(); });
    // The plot and history commands are connected elsewhere and return their ids. Adding those ids
    // to done keeps the sweep below from disabling them.
    for (const std::string& id : ConnectPlotCommands())
        done.insert(id);
    for (const std::string& id : ConnectHistoryCommands())
        done.insert(id);
    for (const auto& [id, action] : Commands_) {
        // rfind at position 0 is a prefix test, so the view.toolbars toggles always stay enabled.
        const bool toolbar = id.rfind("view.toolbars.", 0) == 0;
        if (!done.count(id) && !toolbar)
            action->setEnabled(false);
    }
}

// ---------------------------------------------------------------------------------------------
// State of menus and commands

QAction* TZanMainWindow::Command(const std::string& id) const {
    // Returns null for an unknown id. The many callers that dereference the result directly rely
    // on the id being in the command tables.
    const auto it = Commands_.find(id);
    return it == Commands_.end() ? nullptr : it->second;
}

TSketchPadWindow* TZanMainWindow::ActiveSketch() const {
    // The table's active id comes first. Next is the MDI area's active sub-window. When the area
    // has windows but none of them is active, the window last activated through WindowActivated or
    // AddSketchWindow (Active_) is used.
    if (TSketchPadWindow* w = WidgetOf(Table_.Active()))
        return w;
    QMdiSubWindow* sub = MdiArea_->activeSubWindow();
    if (sub == nullptr && !MdiArea_->subWindowList().isEmpty())
        return Active_;
    return sub != nullptr ? qobject_cast<TSketchPadWindow*>(sub->widget()) : nullptr;
}

QList<TSketchPadWindow*> TZanMainWindow::SketchWindows() const {
    QList<TSketchPadWindow*> windows;
    // Windows come in the table's id order; ids without a widget are skipped.
    for (TWindowId id : Table_.Ids()) {
        if (TSketchPadWindow* w = WidgetOf(id))
            windows.append(w);
    }
    return windows;
}

void TZanMainWindow::UpdateMenus() {
    // The menu bar holds the menus of the sketch windows while one is open, else the frame's own
    // (a hidden menu would still answer its access key).
    const bool any = !SketchWindows().isEmpty();
    const QList<QAction*>& wanted = any ? SketchMenus_ : FrameMenus_;
    // The bar is rebuilt only when its action list differs, so most activations leave it
    // untouched.
    if (menuBar()->actions() != wanted) {
        for (QAction* a : menuBar()->actions())
            menuBar()->removeAction(a);
        menuBar()->addActions(wanted);
    }
    UpdateCommandStates();
}

void TZanMainWindow::UpdateCommandStates() {
    TSketchPadWindow* w = ActiveSketch();
    // The blockers stop the setChecked calls below from firing the zoom buttons' toggled slots.
    // Those slots would write the flags back and call this method again.
    const QSignalBlocker blockIn(ZoomInButton_), blockOut(ZoomOutButton_);
    // With no window, panel 1 keeps showing the snap distance and every other panel is cleared.
    if (w == nullptr) {
        for (std::size_t i = 0; i < 6; ++i)
            Panels_[i]->setText(i == 1 ? QString::number(SnapDistance_) : QString());
        ZoomInButton_->setChecked(false);
        ZoomOutButton_->setChecked(false);
        FinishButton_->setEnabled(false);
        UndeleteButton_->setEnabled(false);
        Command("mode.reinit.undo")->setEnabled(false);
        ColourModePanel(false);
        UpdateHistoryStates();
        return;
    }
    ZoomInButton_->setChecked(w->Settings().NextClickIsInZoom);
    ZoomOutButton_->setChecked(w->Settings().NextClickIsOutZoom);
    const TWindowSettings& s = w->Settings();
    // The zoom commands form a radio group, so checking the current state releases the other
    // entries.
    if (QAction* zoom = Command(std::string(ZoomCommandId(s.ZoomState))))
        zoom->setChecked(true);
    Command("view.darkcursor")->setChecked(s.DarkCursor);
    Command("view.margins")->setChecked(w->ShowMargins);
    Command("view.backgrounds.jpegtop")->setChecked(!s.Backgrounds.JpegFirst);
    Command("view.backgrounds.suppress")->setChecked(w->SuppressAll);
    Command("view.search.ghost")->setChecked(s.Display.GhostDrawLinks);
    Command("view.polygons.after")->setChecked(!s.Display.PolygonLayerIsFirst);
    Command("view.polygons.opaque")->setChecked(s.Display.PolygonsAreOpaque);
    Command("file.autobackup")->setChecked(w->AutoBackup);
    // Undo Shape Remove needs a link held in the window's shape point undo record.
    Command("mode.undoshaperemove")->setEnabled(s.shapepointhold.TheLink != nullptr);
    UpdateHistoryStates();
    // What the network holds decides the node, link, system and transform commands that exist.
    const TCommandStates states = CommandStates(w->Network());
    // The node and link label and expression buttons are hidden, not just disabled, when the
    // network offers no node or link commands.
    for (const char* hint : {"Node Labels", "Node Expressions"}) {
        if (auto* a = findChild<QAction*>(QStringLiteral("button ") + QLatin1String(hint)))
            a->setVisible(states.NodeCommands);
    }
    for (const char* hint : {"Link Labels", "Link Expressions"}) {
        if (auto* a = findChild<QAction*>(QStringLiteral("button ") + QLatin1String(hint)))
            a->setVisible(states.LinkCommands);
    }
    // The current mode's button is pressed and its menu entry checked; every other is released.
    const sketchstates mode = w->Session.Mode();
    FinishButton_->setEnabled(IsPlotCursorMode(mode));
    UndeleteButton_->setEnabled(!w->Network().DeleteStack.empty());
    Command("mode.reinit.undo")->setEnabled(!w->Network().ReinitializeStack.Empty());
    for (const char* id : {"transform.scale", "transform.translate", "transform.rotate", "transform.scaletwo",
                           "transform.scalehalf"})
        Command(id)->setEnabled(states.Transforms);
    Command("transform.undo")->setEnabled(!w->Network().TransformStack.empty());
    // The mode panel turns red while the window reports an alarm, or in either reinitialize mode.
    ColourModePanel(ModeAlarm_ || mode == sketchstates::nodereinitialize ||
                    mode == sketchstates::linkreinitialize);
    for (const TModeCommand& m : kModeCommands) {
        const bool current = m.mode == static_cast<int>(mode);
        Command(m.id)->setChecked(current);
        ModeButtons_[static_cast<std::size_t>(m.mode)]->setChecked(current);
    }
    // Plot cursor modes show the cursor coordinates in panel 0; every other mode shows its status
    // text.
    Panels_[0]->setText(IsPlotCursorMode(mode)
                            ? QString::fromStdString(CoordinatesText(s.CurPosX, s.CurPosY))
                            : QString::fromUtf8(ModeStatusText(mode).data(),
                                                static_cast<qsizetype>(ModeStatusText(mode).size())));
    Panels_[1]->setText(QString::number(SnapDistance_));
    Panels_[2]->setText(w->ZoomText());
}

void TZanMainWindow::WindowActivated(QMdiSubWindow* sub) {
    // A null sub-window (no window active) leaves Active_ and any loop as they are; only the menus
    // are refreshed.
    if (sub != nullptr) {
        if (auto* w = qobject_cast<TSketchPadWindow*>(sub->widget())) {
            // A window that loses the focus to another forgets its pending zoom click.
            if (Active_ != nullptr && Active_ != w) {
                Active_->Settings().NextClickIsInZoom = false;
                Active_->Settings().NextClickIsOutZoom = false;
                Active_->RefreshPointer();
            }
            // A loop ends when its window is left.
            if (Looping_ != nullptr && Looping_ != w)
                LoopStop();
            Active_ = w;
            // The table's active id is what ActiveSketch checks first, so it must follow every
            // activation.
            Table_.Activate(w->Id);
            // Each window keeps its own toolbar visibility; activating a window shows that
            // window's choice.
            ApplyToolbarFlags(*w);
        }
    }
    UpdateMenus();
}

void TZanMainWindow::setsnap(int snap) {
    // The value is clamped before it is stored and shown. The spin box is then updated with its
    // signals blocked, so its valueChanged slot does not run again.
    SnapDistance_ = ClampSnapDistance(snap);
    Panels_[1]->setText(QString::number(SnapDistance_));
    if (auto* edit = findChild<QSpinBox*>(QStringLiteral("SnapDistanceEdit"))) {
        const QSignalBlocker block(edit);
        edit->setValue(SnapDistance_);
    }
}

// ---------------------------------------------------------------------------------------------
// Sketch windows

TSketchPadWindow* TZanMainWindow::WidgetOf(TWindowId id) const {
    // Returns null for ids with no widget, for example after WindowClosed has erased the id.
    const auto it = Widgets_.find(id);
    return it == Widgets_.end() ? nullptr : it->second;
}

TSketchPadWindow* TZanMainWindow::AddSketchWindow(std::optional<TWindowId> id) {
    // An empty id means the table refused another window. The user is warned and no window is
    // created.
    if (!id) {
        Ask(QString::fromLatin1(kWindowLimitCaption), QString::fromLatin1(kWindowLimitText), QMessageBox::Ok,
            QMessageBox::Warning);
        return nullptr;
    }
    // The table has just created this id, so the entry exists. The window is built on the entry's
    // network.
    const TWindowEntry& entry = *Table_.Find(*id);
    auto* window = new TSketchPadWindow(entry.Network, Bitmaps_, SnapDistance_);
    window->Id = *id;
    window->setWindowTitle(QString::fromStdString(entry.Caption));
    Widgets_[*id] = window;
    QMdiSubWindow* sub = MdiArea_->addSubWindow(window);
    // WA_DeleteOnClose makes closing the sub-window destroy it, together with the sketch window
    // inside. That is why its destroyed signal schedules UpdateMenus below.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Every close request goes through CloseAllowed. DiscardWindow and closeEvent clear CanClose
    // to close without asking.
    window->CanClose = [this](TSketchPadWindow& w) { return CloseAllowed(w); };
    window->PageSetupRequested = [this](TSketchPadWindow& w) { PageSetup(w, false); };
    connect(window, &TSketchPadWindow::Closed, this, &TZanMainWindow::WindowClosed);
    connect(window, &TSketchPadWindow::ZoomChanged, this, [this](const QString& text) {
        Panels_[2]->setText(text);
        UpdateCommandStates();
    });
    connect(window, &TSketchPadWindow::PointerMoved, Panels_[4], &QLabel::setText);
    connect(window, &TSketchPadWindow::ZoomClickModeChanged, this, &TZanMainWindow::UpdateCommandStates);
    connect(window, &TSketchPadWindow::StatusText, Panels_[0], &QLabel::setText);
    // Alarms from a window that is not active are ignored, so the mode panel always reflects the
    // active window.
    connect(window, &TSketchPadWindow::StatusAlarm, this, [this, window](bool alarm) {
        if (window != ActiveSketch())
            return;
        ModeAlarm_ = alarm;
        const sketchstates mode = window->Session.Mode();
        ColourModePanel(alarm || mode == sketchstates::nodereinitialize ||
                        mode == sketchstates::linkreinitialize);
    });
    connect(window, &TSketchPadWindow::NetworkEdited, this, &TZanMainWindow::NetworkEdited);
    connect(window, &TSketchPadWindow::HistoryChanged, this, [this] { UpdateHistoryStates(); });
    // The budget is the MiB value shifted left by 20 bits: 64 MiB gives 67,108,864 bytes.
    window->Network().History.SetBudget(static_cast<std::size_t>(UndoMemoryMiB) << 20);
    connect(window, &TSketchPadWindow::PointsFreed, this, &TZanMainWindow::PointsFreed);
    connect(window, &TSketchPadWindow::Reshaped, this,
            [this](TSketchPadWindow* from, const TEditResult& result) {
                // Each view keeps its own removal to undo; an edit in one view makes the others' stale.
                // A polygon search follows its polygon to a new owner and ends with the polygon.
                for (TWindowId id : Table_.SameBase(from->Id)) {
                    if (TSketchPadWindow* view = WidgetOf(id); view != nullptr && view != from) {
                        ForgetStaleShapeUndo(view->Settings(), result);
                        KeepPolygonSearch(view->Settings(), result);
                    }
                }
                UpdateCommandStates();
            });
    connect(window, &TSketchPadWindow::SnapChangeRequested, this, &TZanMainWindow::setsnap);
    // The menus update on the next turn of the event loop, after the destroyed sub-window has left
    // the area's list.
    connect(sub, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, [this] { UpdateMenus(); }); });
    sub->resize(640, 480);
    sub->show();
    MdiArea_->setActiveSubWindow(sub);
    // Active_ is set here as well as in WindowActivated, so the new window is at once the fallback
    // that ActiveSketch uses.
    Active_ = window;
    UpdateMenus();
    return window;
}

void TZanMainWindow::ChooseMode(sketchstates mode) {
    TSketchPadWindow* w = ActiveSketch();
    if (w == nullptr)
        return;
    w->ChooseMode(mode);
    ModeAlarm_ = false;
    // The help line stays 100 ms for each of its characters.
    const std::string_view help = ModeHelpLine(mode);
    HelpLine_->setText(QString::fromUtf8(help.data(), static_cast<qsizetype>(help.size())));
    // For example, a 42-character help line stays 4.2 seconds, and an empty one gives 0 ms, so the
    // line is cleared at once.
    HelpLineTimer_->start(static_cast<int>(help.size()) * 100);
    UpdateCommandStates();
}

void TZanMainWindow::OpenByName(TSketchPadWindow& w, bool nodes) {
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, nodes ? QStringLiteral("Open Node") : QStringLiteral("Open Link"),
                              QStringLiteral("Enter name:"), QLineEdit::Normal, QString(), &ok);
    // Cancel leaves everything unchanged.
    if (!ok)
        return;
    const std::string pattern = FromQString(name);
    if (nodes) {
        if (TNode* n = w.Network().Hash.FindNodeByName(pattern, false, w.Settings()))
            w.OpenEntity(*n);
    } else if (TLink* l = w.Network().Hash.FindLinkByName(pattern, false, w.Settings())) {
        // For a link, the half that was found decides which end opens (IsAEnd). A name that finds
        // nothing does nothing.
        w.OpenEntity(*l->LinkData, l->IsAEnd());
    }
}

void TZanMainWindow::ShowHint() {
    TSketchPadWindow* w = ActiveSketch();
    // A hint shows only while the active window has focus and the pointer is over its viewport;
    // otherwise the tooltip is left as it is.
    if (w == nullptr || !w->hasFocus() || !w->viewport()->underMouse())
        return;
    const std::optional<std::string> hint = w->Session.GenerateHint(w->Network(), w->Settings());
    // When there is no hint, any tooltip already showing is hidden.
    if (hint)
        QToolTip::showText(QCursor::pos(), ToQString(*hint), w->viewport());
    else
        QToolTip::hideText();
}

void TZanMainWindow::NetworkEdited(TSketchPadWindow* window) {
    // A loop never shows a network that changed after its check.
    if (Looping_ != nullptr) {
        // The loop stops when any window showing the edited network has a title listed among the
        // loop's captions.
        for (TSketchPadWindow* w : SketchWindows())
            if (&w->Network() == &window->Network() &&
                std::find(LoopSettings.captions.begin(), LoopSettings.captions.end(),
                          FromQString(w->windowTitle())) != LoopSettings.captions.end())
                LoopStop();
    }
    // Windows that show this network as their underlay follow it.
    for (TSketchPadWindow* w : SketchWindows())
        if (w->Underlay != nullptr && &w->Underlay->Network() == &window->Network())
            w->RefreshNetwork();
    window->Network().Modified = true;
    // This records unsaved work. BackupTick counts a window whose close is not allowed as
    // modified, and the table's close decision reads the same flag.
    Table_.SetAllowClose(window->Id, false);
    UpdateCommandStates(); // "Undo Shape Remove" follows the window's undo record
    // The Undo entry names the step once it has ended.
    QTimer::singleShot(0, this, [this] { UpdateHistoryStates(); });
    // Every other view of the same base repaints; the editing window itself is skipped.
    for (TWindowId id : Table_.SameBase(window->Id)) {
        TSketchPadWindow* view = WidgetOf(id);
        if (view != nullptr && view != window)
            view->RefreshNetwork();
    }
}

void TZanMainWindow::PointsFreed(TSketchPadWindow* window, const std::vector<const TNetworkPoint*>& points,
                                 bool all) {
    // Each other view forgets the freed points (or all its shape points when all is set) before
    // repainting, so no view keeps a pick on a freed point. The window that freed the points is
    // skipped.
    for (TWindowId id : Table_.SameBase(window->Id)) {
        TSketchPadWindow* view = WidgetOf(id);
        if (view == nullptr || view == window)
            continue;
        if (all)
            view->Session.ForgetShapePoints(view->Settings());
        for (const TNetworkPoint* p : points)
            view->Session.Forget(view->Settings(), p);
        view->RefreshNetwork();
    }
}

void TZanMainWindow::TransformNetwork(TSketchPadWindow& window, TransformAction action, double x, double y,
                                      bool exempt) {
    // The wait cursor covers only the transform itself. An empty result means nothing changed, and
    // no window is touched.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const std::optional<TAppliedTransform> done =
        Transform(window.Network(), window.Settings(), action, x, y, exempt);
    QGuiApplication::restoreOverrideCursor();
    if (!done)
        return;
    window.SettingsChanged();
    for (TWindowId id : Table_.SameBase(window.Id)) {
        TSketchPadWindow* view = WidgetOf(id);
        if (view == nullptr || view == &window)
            continue;
        // Every other view follows the applied transform, using the transformed window's settings.
        FollowTransform(*done, window.Settings(), view->Settings());
        view->SettingsChanged();
    }
    NetworkEdited(&window);
    UpdateCommandStates();
}

void TZanMainWindow::NetworkRebuilt(TSketchPadWindow& window) {
    window.SettingsChanged();
    for (TWindowId id : Table_.SameBase(window.Id)) {
        TSketchPadWindow* view = WidgetOf(id);
        if (view == nullptr || view == &window)
            continue;
        TWindowSettings& v = view->Settings();
        const TWindowSettings& s = window.Settings();
        // Only the four extents are copied from the rebuilt window; each view keeps its other
        // settings.
        std::tie(v.XMin, v.YMin, v.XMax, v.YMax) = std::tie(s.XMin, s.YMin, s.XMax, s.YMax);
        view->SettingsChanged();
    }
    NetworkEdited(&window);
}

void TZanMainWindow::ComputeLongLat(TSketchPadWindow& window, QWidget* parent) {
    // "Compute XY from Long/Lat" moves points: every view takes the new extents.
    const auto changed = [this, &window] { NetworkRebuilt(window); };
    // The projection settings are saved with the network.
    if (RunComputeLongLat(parent, ToolDialogServices(parent), window.Network(), window.Settings(), changed)) {
        window.Network().Modified = true;
        NetworkEdited(&window);
    }
}

void TZanMainWindow::DisplayChanged(TSketchPadWindow& window, bool allViews) {
    // Display settings are saved with the network, so it is marked modified and a silent close is
    // no longer allowed.
    window.Network().Modified = true;
    Table_.SetAllowClose(window.Id, false);
    std::vector<TSketchPadWindow*> views{&window};
    if (allViews) {
        for (TWindowId id : Table_.SameBase(window.Id))
            if (TSketchPadWindow* view = WidgetOf(id); view != nullptr && view != &window)
                views.push_back(view);
    }
    // Each affected view recomputes its worst sizes and label extents before repainting, so its
    // drawing matches the new settings.
    for (TSketchPadWindow* view : views) {
        ComputeWorstSizes(view->Network(), view->Settings(), Bitmaps_);
        ComputeLabelExtents(view->Network(), view->Settings());
        view->RefreshNetwork();
    }
    UpdateCommandStates();
}

TSketchPadWindow* TZanMainWindow::NewSketchWindow() {
    // Create may return no id, and then no window is made. After a window is created, MakeWayFor
    // may close untouched, unmodified windows.
    TSketchPadWindow* w = AddSketchWindow(Table_.Create(kDefaultName));
    if (w != nullptr) {
        ComputeWorstSizes(w->Network(), w->Settings(), Bitmaps_);
        MakeWayFor(*w);
    }
    return w;
}

TSketchPadWindow* TZanMainWindow::NewView() {
    TSketchPadWindow* active = ActiveSketch();
    if (active == nullptr)
        return nullptr;
    // A view of a view copies its base. When the base has no widget, the active window is the
    // source.
    TSketchPadWindow* base = WidgetOf(Table_.BaseOf(active->Id));
    if (base == nullptr)
        base = active;
    TSketchPadWindow* view = AddSketchWindow(Table_.CreateView(active->Id));
    if (view == nullptr)
        return nullptr;
    // The view starts looking like its base; its minimum corner 10 units inside the window.
    TWindowSettings& s = view->Settings();
    s = base->Settings();
    // For example, with XMin = -500, XScroll becomes 510 and CurPosX becomes -490.
    s.XScroll = 10 - s.XMin;
    s.YScroll = 10 - s.YMin;
    s.CurPosX = s.XMin + 10;
    s.CurPosY = s.YMin + 10;
    s.HorzPosition = s.VertPosition = 0;
    // What the base was in the middle of is the base's own: the view starts with no picks, no
    // drag, no pending zoom click and nothing to undo.
    s.LastNode = nullptr;
    s.LastSp = nullptr;
    s.currentpolygon = nullptr;
    s.Dragged = nullptr;
    s.NextClickIsInZoom = s.NextClickIsOutZoom = false;
    s.shapepointhold = TShapePointUndo{};
    view->CurrentName = base->CurrentName;
    view->SuppressAll = base->SuppressAll;
    view->ShowMargins = base->ShowMargins;
    view->Underlay = base->Underlay;
    view->LoadPictures(); // the base told which pictures are missing
    view->setWindowTitle(QString::fromStdString(Table_.Find(view->Id)->Caption));
    view->SettingsChanged();
    MakeWayFor(*view);
    UpdateCommandStates();
    return view;
}

QList<TSketchPadWindow*> TZanMainWindow::OpenFiles(const QStringList& paths, bool ask) {
    QList<TSketchPadWindow*> opened;
    for (const QString& path : paths) {
        TSketchPadWindow* w = AddSketchWindow(Table_.Create(path.toStdString()));
        // Once the table refuses a window, the remaining paths are not opened.
        if (w == nullptr)
            break;
        // FileOperation_ tells BackupTick that a file operation is running while the file is read.
        FileOperation_ = true;
        const TReadReport report = w->OpenFile(path);
        FileOperation_ = false;
        // A failed read gives false, and its window is discarded without asking. An out-of-memory
        // read gives true, and its partial network stays open.
        if (!ReadMessages(report, QStringLiteral("Open/Append"))) {
            DiscardWindow(w->Id);
            continue;
        }
        // A partial network (memory ran out) must never be saved over the whole file, so it takes
        // the default name and a Save asks for one.
        QString name = report.code == kFileOK ? path : kDefaultNetworkName;
        const auto [nodes, links] = DrawnCounts(w->Network());
        // Only a complete file holding no drawn nodes or links asks this question, and only when
        // ask is set. No gives the window the default name; Yes and Cancel keep the path.
        if (report.code == kFileOK && nodes == 0 && links == 0 && ask &&
            Ask(QStringLiteral("Open"), QStringLiteral("Later save to this file name?"),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                QMessageBox::Question) == QMessageBox::No)
            name = kDefaultNetworkName;
        SetNetworkName(*w, name);
        LoadPictures(*w);
        w->ZoomToFit();
        if (report.code == kFileOK) {
            // Journals an editor that stopped left for this file are offered before this editor's
            // own journal starts; what is recovered goes into it.
            const std::vector<std::string> orphans = TJournal::Orphans(path.toLocal8Bit().toStdString());
            StartJournal(*w, path);
            if (!orphans.empty())
                OfferRecovery(*w, path, orphans);
        }
        opened.append(w);
        MakeWayFor(*w);
    }
    UpdateMenus();
    return opened;
}

void TZanMainWindow::Reopen(int n) {
    const TRecentFile* entry = Recent_.Entry(n);
    if (entry == nullptr || !QFileInfo::exists(QString::fromStdString(entry->Name)))
        return;
    // The preference string is copied first, because opening can close other windows, and their
    // WindowClosed updates the recent list this entry points into.
    const std::string prefs = entry->PrefString;
    const QList<TSketchPadWindow*> opened = OpenFiles({QString::fromStdString(entry->Name)});
    if (!opened.isEmpty())
        UsePrefString(*opened.front(), prefs);
}

void TZanMainWindow::DiscardWindow(TWindowId id) {
    TSketchPadWindow* w = WidgetOf(id);
    if (w == nullptr)
        return;
    // With CanClose cleared, the close skips CloseAllowed and any question about saving.
    w->CanClose = nullptr;
    w->parentWidget()->close();
}

void TZanMainWindow::WindowClosed(TSketchPadWindow* window) {
    // A loop stops when its window or a window it shows closes; windows drawn over this one lose it.
    if (window == Looping_ ||
        (Looping_ != nullptr && std::find(LoopSettings.captions.begin(), LoopSettings.captions.end(),
                                          FromQString(window->windowTitle())) != LoopSettings.captions.end()))
        LoopStop();
    for (TSketchPadWindow* other : SketchWindows()) {
        if (other != window && other->Underlay == window) {
            other->Underlay = nullptr;
            other->RefreshNetwork();
        }
    }
    const TWindowId id = window->Id;
    // An id already gone from the table needs no bookkeeping; closeEvent relies on this after
    // setting ids to kNoWindow.
    if (Table_.Find(id) == nullptr)
        return;
    // The file and the window's look are recorded for Reopen before the table entry goes.
    UpdateReopen(*window);
    Widgets_.erase(id);
    // A base takes its views with it.
    for (TWindowId removed : Table_.Remove(id)) {
        if (removed != id)
            DiscardWindow(removed);
    }
    QTimer::singleShot(0, this, [this] { UpdateMenus(); });
}

// ---------------------------------------------------------------------------------------------
// Recent files, preference strings and backups

namespace {

// The user's settings store for the recent files, under the organisation's name and group.
class TQtSettingsStore final : public TSettingsStore {
public:
    // Every key lives under kRecentFilesGroup. ValueNames lists only that group's direct keys.
    TQtSettingsStore() : settings_(QString::fromLatin1(kRecentFilesOrganisation), QStringLiteral("zanwin")) {
        settings_.beginGroup(QString::fromLatin1(kRecentFilesGroup));
    }
    bool Get(const std::string& name, std::string& value) const override {
        const QVariant v = settings_.value(QString::fromStdString(name));
        // A missing value, or one that cannot convert to a string, returns false and leaves value
        // untouched.
        if (!v.isValid() || !v.canConvert<QString>())
            return false;
        value = FromQString(v.toString());
        return true;
    }
    void Set(const std::string& name, const std::string& value) override {
        settings_.setValue(QString::fromStdString(name), ToQString(value));
    }
    std::vector<std::string> ValueNames() const override {
        std::vector<std::string> names;
        for (const QString& key : settings_.childKeys())
            names.push_back(key.toStdString());
        return names;
    }
    void Sync() { settings_.sync(); }

private:
    mutable QSettings settings_;
};

} // namespace

void TZanMainWindow::LoadRecentFiles() {
    const TQtSettingsStore store;
    Recent_.Load(store);
    std::string memory;
    if (store.Get("UndoMemoryMiB", memory)) {
        const long mebibytes = std::strtol(memory.c_str(), nullptr, 10);
        // Values outside 16 to 1,048,576 MiB (1 << 20) are ignored and the default is kept. "8" is
        // one example; "abc" is another, since strtol turns it into 0.
        if (mebibytes >= 16 && mebibytes <= (1 << 20))
            UndoMemoryMiB = static_cast<int>(mebibytes);
    }
    FillReopenMenus();
}

void TZanMainWindow::SetUndoMemory(int mebibytes) {
    UndoMemoryMiB = mebibytes;
    // The new budget applies to every open window's history at once and is stored right away, not
    // at exit.
    for (TSketchPadWindow* w : SketchWindows())
        w->Network().History.SetBudget(static_cast<std::size_t>(mebibytes) << 20);
    TQtSettingsStore store;
    store.Set("UndoMemoryMiB", std::to_string(mebibytes));
    store.Sync();
    UpdateHistoryStates();
}

void TZanMainWindow::SaveRecentFiles() const {
    TQtSettingsStore store;
    Recent_.Save(store);
    store.Sync();
}

void TZanMainWindow::FillReopenMenus() {
    // Both the sketch and the frame Reopen menus are rebuilt. Each entry reopens its 1-based
    // number, and an empty list disables the menu.
    for (const QString& name : {QStringLiteral("file.reopen"), QStringLiteral("frame.file.reopen")}) {
        auto* menu = findChild<QMenu*>(name);
        if (menu == nullptr)
            continue;
        menu->clear();
        menu->setEnabled(Recent_.Count() > 0);
        for (int n = 1; n <= Recent_.Count(); ++n) {
            QAction* a = menu->addAction(ToQString(Recent_.ReopenCaption(n)));
            connect(a, &QAction::triggered, this, [this, n] { Reopen(n); });
        }
    }
}

std::string TZanMainWindow::PrefStringOf(TSketchPadWindow& window) const {
    const TWindowSettings& s = window.Settings();
    TPrefFields f;
    f.ZoomState = s.ZoomState;
    f.DarkCursor = s.DarkCursor;
    f.ShowMargins = window.ShowMargins;
    f.HorzPosition = s.HorzPosition;
    f.VertPosition = s.VertPosition;
    // The snap distance belongs to the frame, not to the window, but it is saved with each
    // window's string.
    f.SnapDistance = SnapDistance_;
    f.Mode = window.currentmode();
    f.AutoBackup = window.AutoBackup;
    // Only the first kPrefToolbars toolbar places go into the string.
    const std::array<TToolbarPlace, 6> places = ToolbarPlaces();
    for (int i = 0; i < kPrefToolbars; ++i)
        f.Toolbars[static_cast<std::size_t>(i)] = places[static_cast<std::size_t>(i)];
    return CreatePrefString(f);
}

void TZanMainWindow::UsePrefString(TSketchPadWindow& window, const std::string& text) {
    const TPrefFields f = ParsePrefString(text);
    window.Settings().DarkCursor = f.DarkCursor;
    window.ShowMargins = f.ShowMargins;
    Panels_[2]->setText(window.SetZoomState(f.ZoomState));
    window.SetScrollPositions(f.HorzPosition, f.VertPosition);
    setsnap(f.SnapDistance);
    // ModeToApply decides whether the saved mode is restored at all.
    if (const std::optional<std::int32_t> mode = ModeToApply(f))
        window.ChooseMode(static_cast<sketchstates>(*mode));
    // The saved places replace the current ones for the first kPrefToolbars toolbars and also set
    // this window's visibility flags. The other toolbars keep their current places.
    std::array<TToolbarPlace, 6> places = ToolbarPlaces();
    for (int i = 0; i < kPrefToolbars; ++i) {
        const TToolbarPlace& place = f.Toolbars[static_cast<std::size_t>(i)];
        places[static_cast<std::size_t>(i)] = place;
        window.BarIsVisible[static_cast<std::size_t>(i)] = place.Shown;
    }
    PlaceToolbars(places);
    ApplyToolbarFlags(window);
    window.AutoBackup = f.AutoBackup;
    UpdateCommandStates();
}

void TZanMainWindow::UpdateReopen(TSketchPadWindow& window) {
    if (Table_.Find(window.Id) == nullptr)
        return;
    // A view records its base's file with its own look, as the base does.
    if (Recent_.UpdateReopen(window.CurrentName.toStdString(), PrefStringOf(window)))
        FillReopenMenus();
}

void TZanMainWindow::BackupTick() {
    TSketchPadWindow* w = ActiveSketch();
    if (w == nullptr)
        return;
    const TWindowEntry* entry = Table_.Find(w->Id);
    TBackupState state;
    // A modified network counts as unsaved work, and so does a window that may not close without
    // asking.
    state.Modified = w->Network().Modified || (entry != nullptr && !entry->AllowClose);
    state.AutoBackup = w->AutoBackup;
    state.SecondsSinceCreate = w->createtime.secsTo(QDateTime::currentDateTime());
    state.FileOperationInProgress = FileOperation_;
    // Modal boxes, file operations and long runs are all passed to BackupDue, which decides
    // whether a backup is taken.
    state.ModalBoxOpen = QApplication::activeModalWidget() != nullptr;
    state.LongOperationInProgress = Busy;
    if (!BackupDue(state))
        return;
    const std::optional<std::string> name = BackupName(w->CurrentName.toStdString());
    // Without a backup name, no backup is written.
    if (!name)
        return;
    Panels_[3]->setText(QStringLiteral("Backup"));
    FileOperation_ = true;
    // The backup leaves the window's name, its creation time and its modified state as they are.
    const bool modified = w->Network().Modified;
    const TWriteReport report = w->SaveFile(QString::fromStdString(*name), kCurrentVersion);
    w->Network().Modified = modified;
    FileOperation_ = false;
    Panels_[3]->clear();
    WriteMessages(report);
}

bool TZanMainWindow::ReadMessages(const TReadReport& report, const QString& caption) {
    // Dropped links are reported even when the read succeeds.
    const std::string dropped = DroppedLinksMessage(report);
    if (!dropped.empty())
        Ask(caption, QString::fromStdString(dropped), QMessageBox::Ok, QMessageBox::Critical);
    // Out of memory gives a warning whose title has no code number, and the function returns true
    // so the caller keeps the partial network. Any other failure gives a critical box with the
    // code in its title and returns false.
    if (report.code == kFileOK)
        return true;
    const std::string message = ReadErrorMessage(report);
    const QString title =
        QStringLiteral("Network Read Error") +
        (report.code == kFileOutOfMemory ? QString() : QStringLiteral(" %1").arg(report.code));
    Ask(title, QString::fromStdString(message), QMessageBox::Ok,
        report.code == kFileOutOfMemory ? QMessageBox::Warning : QMessageBox::Critical);
    return report.code == kFileOutOfMemory;
}

bool TZanMainWindow::WriteMessages(const TWriteReport& report) {
    if (!report.created) {
        Ask(QStringLiteral("Cannot Write File"), QStringLiteral("File creation error"), QMessageBox::Ok,
            QMessageBox::Critical);
        return false;
    }
    // Real number errors only warn; the write still succeeds if its code is OK.
    if (report.realErrors > 0)
        Ask(QStringLiteral("Cannot Write File"), QStringLiteral("Real number errors converted to 0"),
            QMessageBox::Ok, QMessageBox::Warning);
    if (report.code != kFileOK) {
        Ask(QStringLiteral("Cannot Write File"), QStringLiteral("Network write error %1").arg(report.code),
            QMessageBox::Ok, QMessageBox::Critical);
        return false;
    }
    return true;
}

bool TZanMainWindow::Write(TSketchPadWindow& window, const QString& path, int version) {
    FileOperation_ = true;
    const TWriteReport report = window.SaveFile(path, version);
    FileOperation_ = false;
    if (!WriteMessages(report))
        return false;
    // The network now lives in that file, whichever of its windows saved it.
    SetNetworkName(window, path);
    const QDateTime now = QDateTime::currentDateTime();
    // Every view of the base gets the new creation time, which BackupTick measures from.
    for (TWindowId id : Table_.SameBase(window.Id)) {
        if (TSketchPadWindow* w = WidgetOf(id))
            w->createtime = now;
    }
    window.Network().Modified = false;
    window.Network().History.MarkSaved();
    StartJournal(window, path); // the journal starts again from the saved file
    Table_.SetAllowClose(window.Id, true);
    return true;
}

bool TZanMainWindow::Save(TSketchPadWindow& window) {
    // A window still carrying the default name has no file yet, so Save becomes Save As.
    if (window.CurrentName == kDefaultNetworkName)
        return SaveAs(window);
    return Write(window, window.CurrentName, kCurrentVersion);
}

bool TZanMainWindow::SaveTo(TSketchPadWindow& window, const QString& path) {
    // The extension is compared, lowercased, with each listed version's extension, and the last
    // match wins. An unknown extension writes the current version.
    const QString suffix = QStringLiteral(".") + QFileInfo(path).suffix().toLower();
    int version = kCurrentVersion;
    for (const TFileType& type : kFileTypes) {
        if (suffix == QLatin1String(ExtensionOfVersion(type.version)))
            version = type.version;
    }
    return Write(window, path, version);
}

bool TZanMainWindow::SaveAs(TSketchPadWindow& window) {
    QString filter;
    const QStringList chosen = ChooseFiles(QStringLiteral("Save As"), true, false, &filter);
    if (chosen.isEmpty())
        return false;
    // The version comes from the exact text of the chosen filter. "All Files" writes version 9,
    // and a name without a suffix gets that version's extension.
    int version = kCurrentVersion;
    for (const TFileType& type : kFileTypes) {
        if (filter == QLatin1String(type.filter))
            version = type.version;
    }
    return Write(window, WithVersionExtension(chosen.front(), version), version);
}

void TZanMainWindow::SetNetworkName(TSketchPadWindow& window, const QString& name) {
    // The table's name changes once for the whole family. Each window of the same base then takes
    // the name and the caption the table now gives it.
    Table_.SetName(window.Id, name.toStdString());
    for (TWindowId id : Table_.SameBase(window.Id)) {
        if (TSketchPadWindow* w = WidgetOf(id)) {
            w->CurrentName = name;
            w->setWindowTitle(QString::fromStdString(Table_.Find(id)->Caption));
        }
    }
}

bool TZanMainWindow::Append(TSketchPadWindow& window) {
    // Which system attribute values stay: Escape keeps the window's own.
    bool useAppended = false;
    // With the message hook, only Yes chooses the appended values.
    if (MessageHook) {
        useAppended = MessageHook(QStringLiteral("System Attribute Disposition"),
                                  QStringLiteral("Use Appended Network System Attribute Values"),
                                  QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    } else {
        QMessageBox box(QMessageBox::Question, QStringLiteral("System Attribute Disposition"),
                        QStringLiteral("System Attribute Disposition"), QMessageBox::NoButton, this);
        QPushButton* existing =
            box.addButton(QStringLiteral("Use Existing System Attribute Values"), QMessageBox::RejectRole);
        QPushButton* appended = box.addButton(QStringLiteral("Use Appended Network System Attribute Values"),
                                              QMessageBox::AcceptRole);
        // Escape presses Use Existing, so closing the box keeps the window's own values.
        box.setEscapeButton(existing);
        box.exec();
        useAppended = box.clickedButton() == appended;
    }
    const QStringList chosen = ChooseFiles(QStringLiteral("Append"), false, false);
    if (chosen.isEmpty())
        return false;
    return AppendFile(window, chosen.front(), useAppended);
}

bool TZanMainWindow::AppendFile(TSketchPadWindow& window, const QString& path, bool useAppendedSystemValues) {
    FileOperation_ = true;
    const TReadReport report = AppendNetworkFile(path.toLocal8Bit().toStdString(), window.Network(),
                                                 window.Settings(), useAppendedSystemValues);
    FileOperation_ = false;
    if (report.code != kFileOK) {
        // Nothing was appended: the window and its network stay exactly as they were.
        Ask(QStringLiteral("Network Read Error %1").arg(report.code),
            QString::fromStdString(AppendErrorMessage(report)), QMessageBox::Ok, QMessageBox::Critical);
        return false;
    }
    // Only a successful append reaches this point. ReadMessages is still called so that dropped
    // links are reported.
    ReadMessages(report, QStringLiteral("Open/Append"));
    ComputeWorstSizes(window.Network(), window.Settings(), Bitmaps_);
    window.Network().Modified = true;
    Table_.SetAllowClose(window.Id, false);
    UpdateCommandStates();
    // Every window of the network shows the appended elements.
    for (TWindowId id : Table_.SameBase(window.Id)) {
        if (TSketchPadWindow* w = WidgetOf(id))
            w->SettingsChanged();
    }
    return true;
}

bool TZanMainWindow::CloseAllowed(TSketchPadWindow& window) {
    // A modified network first withdraws any permission for a silent close. The table then chooses
    // among closing, refusing with a message, and asking.
    if (window.Network().Modified)
        Table_.SetAllowClose(window.Id, false);
    const TCloseDecision decision = Table_.DecideClose(window.Id, Busy);
    switch (decision.Action) {
    case TCloseAction::Close:
        return true;
    case TCloseAction::Refuse:
        Ask(QString::fromStdString(decision.Caption), QString::fromStdString(decision.Text), QMessageBox::Ok,
            QMessageBox::Critical);
        return false;
    case TCloseAction::Ask:
        break;
    }
    const int answer = Ask(QString::fromStdString(decision.Caption), QString::fromStdString(decision.Text),
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::No)
        return true;
    // Yes saves, through Save As when the table asks for it, and the window closes only if that
    // save succeeds. No closes without saving; Cancel keeps the window open.
    return Table_.SaveOnClose(window.Id) == TSaveOnClose::SaveAs ? SaveAs(window) : Save(window);
}

bool TZanMainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == statusBar()) {
        // The press records x, and the double click that follows uses that x. The event still
        // passes on to QMainWindow.
        if (event->type() == QEvent::MouseButtonPress)
            StatusPressX_ = static_cast<QMouseEvent*>(event)->position().toPoint().x();
        else if (event->type() == QEvent::MouseButtonDblClick)
            StatusDoubleClicked(StatusPressX_);
    }
    return QMainWindow::eventFilter(watched, event);
}

void TZanMainWindow::StatusDoubleClicked(int x) {
    TSketchPadWindow* w = ActiveSketch();
    if (w == nullptr)
        return;
    // x counts from the status bar's left edge; 0 to 180 is the first panel's width in
    // kPanelWidths. Each range is tested separately, so one double click may start more than one
    // action.
    if (x >= 130 && x <= 220)
        emit SnapDialogRequested();
    if (x >= 0 && x <= 180 &&
        (w->currentmode() == 1 || w->currentmode() == 9 || w->currentmode() == 13 || w->currentmode() == 15))
        emit CoordinatesDialogRequested();
    if (x >= 0 && x <= 180 &&
        (w->Session.Mode() == sketchstates::nodereinitialize ||
         w->Session.Mode() == sketchstates::linkreinitialize))
        ReinitializeOptions(*w);
    // In Link Splice mode the mode panel opens the splice rules, as the menu entry does.
    if (x >= 0 && x <= 180 && w->currentmode() == static_cast<int>(sketchstates::linkfusemode))
        Command("mode.splicerules")->trigger();
}

void TZanMainWindow::OpenCommandLineFile(const QString& path) {
    if (QFileInfo::exists(path))
        OpenFiles({path});
}

void TZanMainWindow::closeEvent(QCloseEvent* event) {
    // Every window is asked first; one that stays open keeps everything open.
    std::vector<TSketchPadWindow*> order;
    std::vector<std::pair<std::string, std::string>> closing; // name and preference string, in window order
    // The names and preference strings are collected before Shutdown asks any window.
    for (TWindowId id : Table_.Ids()) {
        TSketchPadWindow* w = WidgetOf(id);
        order.push_back(w);
        closing.emplace_back(w->CurrentName.toStdString(), PrefStringOf(*w));
    }
    const TShutdownResult result =
        Table_.Shutdown([this](const TWindowEntry& entry) { return CloseAllowed(*WidgetOf(entry.Id)); });
    // Any refusal ignores the close event, and every window stays open.
    if (!result.Proceed) {
        event->ignore();
        return;
    }
    for (const auto& [name, prefs] : closing)
        Recent_.UpdateReopen(name, prefs);
    // Each window leaves Widgets_ and gets kNoWindow before it closes, so WindowClosed looks up
    // kNoWindow in the table. With CanClose cleared, no window asks again.
    for (TSketchPadWindow* w : order) {
        Widgets_.erase(w->Id);
        w->Id = kNoWindow;
        w->CanClose = nullptr;
        w->parentWidget()->close();
    }
    // The recent list is written once, after every window's entry has been updated.
    SaveRecentFiles();
    event->accept();
}

// ---------------------------------------------------------------------------------------------
// Dialogs

int TZanMainWindow::Ask(const QString& caption, const QString& text, int buttons, int icon) {
    // MessageHook replaces the box entirely and gets no icon. Otherwise the result is the standard
    // button that exec returns.
    if (MessageHook)
        return MessageHook(caption, text, buttons);
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), caption, text,
                    static_cast<QMessageBox::StandardButtons>(buttons), this);
    return box.exec();
}

QStringList TZanMainWindow::ChooseFiles(const QString& caption, bool save, bool many, QString* filter) {
    if (FileDialogHook) {
        QStringList chosen = FileDialogHook(caption);
        // Through the hook, filter reports the first file type, so SaveAs writes version 9.
        if (filter != nullptr)
            *filter = QString::fromLatin1(kFileTypes[0].filter);
        return chosen;
    }
    if (save) {
        QStringList filters;
        for (const TFileType& type : kFileTypes)
            filters << QString::fromLatin1(type.filter);
        TSketchPadWindow* w = ActiveSketch();
        // The dialog proposes the active window's current name, and the chosen filter text comes
        // back through filter.
        const QString proposed = w != nullptr ? w->CurrentName : QString();
        const QString path =
            QFileDialog::getSaveFileName(this, caption, proposed, filters.join(QStringLiteral(";;")), filter);
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
    // One filter offers every network extension when opening or appending.
    const QString networks = QStringLiteral("ZAN Network (*.dta *.dt1 *.dt2 *.dt3 *.dt4 *.dt5 *.dt6 *.dt7);;"
                                            "All Files (*)");
    if (many)
        return QFileDialog::getOpenFileNames(this, caption, QString(), networks);
    const QString path = QFileDialog::getOpenFileName(this, caption, QString(), networks);
    return path.isEmpty() ? QStringList() : QStringList{path};
}

void TZanMainWindow::ShowHelp() {
    const QString page = QCoreApplication::applicationDirPath() + QStringLiteral("/help/index.html");
    const QString fallback = QStringLiteral(ZAN_SOURCE_DIR "/docs/help/index.html");
    // Help beside the executable is used first, then the copy under the source directory fixed at
    // build time. If no viewer opens the page, its path is shown in a box instead.
    const QString target = QFileInfo::exists(page) ? page : fallback;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(target)))
        Ask(QStringLiteral("Help"), QStringLiteral("The help pages are in ") + target, QMessageBox::Ok,
            QMessageBox::Information);
}

void TZanMainWindow::ShowAbout() {
    TAboutBox box(this);
    RunDialog(box);
}

int TZanMainWindow::RunDialog(QDialog& dialog) {
    // DialogHook replaces exec for every dialog run through the frame.
    return DialogHook ? DialogHook(dialog) : dialog.exec();
}

TDialogServices TZanMainWindow::ToolDialogServices(QWidget* dialogParent) {
    // Starts from the default services, then routes messages, dialog runs, and file, colour and
    // font choices through the frame's hooks. When a hook is unset, the default captured by value
    // is used.
    TDialogServices services = DefaultDialogServices(dialogParent);
    services.Message = [this](const QString& caption, const QString& text, int buttons, int icon) {
        return Ask(caption, text, buttons, icon);
    };
    services.ChooseFile = [this, choose = services.ChooseFile](const TFileRequest& request) {
        if (!FileDialogHook)
            return choose(request);
        const QStringList chosen = FileDialogHook(request.caption);
        return chosen.isEmpty() ? QString() : chosen.front();
    };
    services.Run = [this](QDialog& dialog) { return RunDialog(dialog); };
    services.ChooseColor = [this, choose = services.ChooseColor](const QColor& initial,
                                                                 const std::array<QColor, 16>& custom,
                                                                 const QString& caption) {
        return ColorHook ? ColorHook(caption) : choose(initial, custom, caption);
    };
    services.ChooseFont = [this, choose = services.ChooseFont](const QFont& initial, const QString& caption) {
        return FontHook ? FontHook(caption) : choose(initial, caption);
    };
    return services;
}

// ---------------------------------------------------------------------------------------------
// Tools

void TZanMainWindow::ColourModePanel(bool red) {
    // Repeated calls with the same state do nothing. The normal colour is taken from the frame's
    // own palette.
    if (red == ModePanelRed_)
        return;
    ModePanelRed_ = red;
    QPalette palette = Panels_[0]->palette();
    palette.setColor(QPalette::WindowText,
                     red ? QColor(Qt::red) : this->palette().color(QPalette::WindowText));
    Panels_[0]->setPalette(palette);
}

void TZanMainWindow::ReinitializeOptions(TSketchPadWindow& window) {
    TReinitializeOptionsDB dialog(window.Settings().Reinitialize, this);
    if (RunDialog(dialog) == QDialog::Accepted)
        window.Settings().Reinitialize = dialog.Options();
}

void TZanMainWindow::DeleteMany(TSketchPadWindow& window, bool layers) {
    const QString caption = layers ? tr("Delete Layers") : tr("Delete by Search");
    const QString text = layers ? tr("All nodes on unseen layers will be deleted.")
                                : tr("All elements NOT shown by search will be deleted.");
    if (Ask(caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Critical) != QMessageBox::Ok)
        return;
    // The figure shows after half a second; Stop ends the command where it is.
    QProgressDialog progress(caption, tr("Stop"), 0, 1000, this);
    progress.setWindowTitle(caption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    const TBulkProgress report = [this, &progress](std::int64_t done, std::int64_t total) {
        if (ProgressHook)
            return ProgressHook(done, total);
        // Progress is in thousandths: 250 done of 1,000 gives 250, and a total of 0 shows as
        // complete. The product is computed in 64 bits. Returning false stops the command.
        progress.setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 1000);
        return !progress.wasCanceled();
    };
    // No window may close under the run.
    const bool wasBusy = Busy;
    Busy = true;
    const TWaitCursor wait;
    const TBulkOutcome outcome = layers ? DeleteLayers(window.Network(), window.Settings(), report)
                                        : DeleteBySearch(window.Network(), window.Settings(), report);
    Busy = wasBusy;
    // The dialog is reset before any repaint, so it never stays over the updated views.
    progress.reset();
    // If nothing was deleted, nothing is repainted and no edit is recorded.
    if (!outcome.Any())
        return;
    window.RefreshNetwork();
    NetworkEdited(&window); // the other views repaint, the undelete button comes on
}

void TZanMainWindow::MoveNodesToLayer(TSketchPadWindow& window) {
    TMoveToLayerDB dialog(window.Settings().layernames, this);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    if (!MoveToLayer(window.Network(), window.Settings(), dialog.Layer()).Any())
        return;
    window.RefreshNetwork();
    NetworkEdited(&window);
}

void TZanMainWindow::RunProgram(TSketchPadWindow& window, TCalcProgram& program, TCalcRunState& state,
                                const TCalcCallbacks& callbacks) {
    // Each view of the network is locked against input during the run, and Busy keeps windows from
    // closing. Both go back to their earlier state afterwards.
    std::vector<TSketchPadWindow*> views{&window};
    for (TWindowId id : Table_.SameBase(window.Id)) {
        TSketchPadWindow* view = WidgetOf(id);
        if (view != nullptr && view != &window)
            views.push_back(view);
    }
    // A Draw given by the caller is kept; only a missing one is replaced by a repaint of every
    // view.
    TCalcCallbacks run = callbacks;
    // DRAW shows what the program stored so far in every view.
    if (!run.Draw)
        run.Draw = [&views] {
            for (TSketchPadWindow* view : views)
                view->RefreshNetwork();
        };
    const bool wasBusy = Busy;
    Busy = true;
    for (TSketchPadWindow* view : views)
        view->InputLocked = true;
    // CalculateHook replaces the whole run.
    if (CalculateHook)
        CalculateHook(window, program, state);
    else
        RunCalculate(window.Network(), window.Settings(), program, state, this, run);
    for (TSketchPadWindow* view : views)
        view->InputLocked = false;
    Busy = wasBusy;
    // Intersections consume shape points: no view may keep a pick or an undo record on one.
    if (state.ShapePointsFreed) {
        for (TSketchPadWindow* view : views) {
            view->Session.ForgetShapePoints(view->Settings());
            view->Settings().shapepointhold = {};
        }
    }
    for (TSketchPadWindow* view : views)
        view->RefreshNetwork();
    if (window.Network().Modified)
        NetworkEdited(&window);
    UpdateCommandStates();
}

void TZanMainWindow::Calculate(TSketchPadWindow& window) {
    TCalculateDB dialog(window.Network(), window.Settings(), window.Program, this);
    dialog.Services = ToolDialogServices(&dialog);
    // Each run stores the program on the window, so a program that has run stays with the window
    // even if the dialog is cancelled later.
    dialog.RunRequested = [this, &window](TCalcProgram& program) {
        TCalcRunState state;
        RunProgram(window, program, state);
        window.Program = program;
    };
    RunDialog(dialog);
    // The program stays with the window however the dialog was closed.
    window.Program = dialog.Program();
}

void TZanMainWindow::NameReplace(TSketchPadWindow& window, bool nodes) {
    TNameReplaceDB dialog(nodes, this);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    // Zero replacements means no repaint and no edit.
    if (window.Network().Hash.ReplaceNames(dialog.FromText(), dialog.ToText(), nodes) == 0)
        return;
    window.RefreshNetwork();
    NetworkEdited(&window);
}

void TZanMainWindow::MarkShortestPaths(TSketchPadWindow& window) {
    TShortestPathDB dialog(window.Network(), window.Settings(), this);
    dialog.Warn = [this](const QString& caption, const QString& text) {
        Ask(caption, text, QMessageBox::Ok, QMessageBox::Warning);
    };
    // A run repaints every window of the network; so does a new search.
    dialog.Refresh = [this, &window] {
        window.RefreshNetwork();
        for (TWindowId id : Table_.SameBase(window.Id)) {
            if (TSketchPadWindow* view = WidgetOf(id))
                view->RefreshNetwork();
        }
    };
    // No window may close under a run.
    const bool wasBusy = Busy;
    Busy = true;
    const int result = RunDialog(dialog);
    Busy = wasBusy;
    // Only an accepted dialog counts as an edit.
    if (result == QDialog::Accepted)
        NetworkEdited(&window);
}

void TZanMainWindow::ExtractUpdate(TSketchPadWindow& window) {
    TExtractDB dialog(window.Network(), window.Settings(), this);
    dialog.Services = ToolDialogServices(&dialog);
    // An update may add and move elements: every view takes the new extents.
    dialog.Edited = [this, &window] { NetworkRebuilt(window); };
    dialog.Status = [this](const QString& text) {
        StatusPanel(4)->setText(text);
        // processEvents lets the status panel repaint while the dialog works, without taking user
        // input.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    RunDialog(dialog);
}

void TZanMainWindow::ExportShapefile(TSketchPadWindow& window) {
    TShapefileExportDB dialog(window.Network(), window.Settings(), this);
    dialog.Services = ToolDialogServices(&dialog);
    dialog.Edited = [this, &window] { NetworkEdited(&window); };
    RunDialog(dialog);
}

void TZanMainWindow::ImportShapefile(TSketchPadWindow& window) {
    const bool wasBusy = Busy;
    Busy = true;
    RunShapefileImport(this, ToolDialogServices(this), window.Network(), window.Settings(), [this, &window] {
        // The rebuild hook resets the creation time that backups measure from, then gives every
        // view the new extents.
        window.createtime = QDateTime::currentDateTime();
        NetworkRebuilt(window);
    });
    Busy = wasBusy;
    // OK stores the projection settings, which are saved with the network.
    if (window.Network().Modified)
        NetworkEdited(&window);
}

void TZanMainWindow::ImportCensus(TSketchPadWindow& window) {
    const bool wasBusy = Busy;
    Busy = true;
    RunTigerImport(this, ToolDialogServices(this), window.Network(), window.Settings(),
                   [this, &window] { NetworkRebuilt(window); });
    Busy = wasBusy;
    if (window.Network().Modified)
        NetworkEdited(&window);
}

// The multiple-import script's actions on the program's windows: the active window is the current
// network, "Open Network" opens a window that becomes active.
class TWindowImportHost : public TImportHost {
public:
    explicit TWindowImportHost(TZanMainWindow& main) : main_(main) {}
    bool HasNetwork() const override { return main_.ActiveSketch() != nullptr; }
    TImportStepResult Perform(TImportAction action, const std::string& file) override {
        TImportStepResult result;
        const QString path = QString::fromLocal8Bit(file);
        // window is the window active before this step. OpenNetwork makes the newly opened window
        // active for the steps that follow.
        TSketchPadWindow* window = main_.ActiveSketch();
        switch (action) {
        case TImportAction::OpenNetwork: {
            // false means no "save to this name?" question during a script.
            const QList<TSketchPadWindow*> opened = main_.OpenFiles({path}, false);
            if (opened.isEmpty()) {
                result.ok = false; // the reader's message was shown
                return result;
            }
            // The new window takes the import settings of the window that was active before.
            if (window != nullptr)
                CopyImportSettings(window->Settings(), opened.front()->Settings());
            main_.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(opened.front()->parentWidget()));
            return result;
        }
        case TImportAction::AppendNetwork:
            result.ok = main_.AppendFile(*window, path, false);
            return result;
        case TImportAction::SaveAs:
        case TImportAction::SaveAsClose:
            result.ok = main_.SaveTo(*window, path);
            if (result.ok && action == TImportAction::SaveAsClose) {
                // The running script keeps the user from closing windows, not itself.
                const bool busy = main_.Busy;
                main_.Busy = false;
                window->parentWidget()->close();
                main_.Busy = busy;
            }
            return result;
        default:
            // All other actions work on the active network. A change gives every view the new
            // extents.
            result = PerformNetworkAction(action, file, window->Network(), window->Settings());
            if (action == TImportAction::ShapefileImport && result.changed)
                window->createtime = QDateTime::currentDateTime();
            if (result.changed)
                main_.NetworkRebuilt(*window);
            return result;
        }
    }

private:
    TZanMainWindow& main_;
};

TMultipleImportDB* TZanMainWindow::MultipleImport() {
    // The dialog is created once and kept; later calls show and raise the same dialog.
    if (MultipleImport_ == nullptr) {
        MultipleImport_ = new TMultipleImportDB(this);
        MultipleImport_->Services = ToolDialogServices(MultipleImport_);
        // Each run gets a fresh host bound to this frame.
        MultipleImport_->MakeHost = [this]() -> std::unique_ptr<TImportHost> {
            return std::make_unique<TWindowImportHost>(*this);
        };
        MultipleImport_->Events = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
        MultipleImport_->Running = [this](bool running) {
            // Busy is set directly here, not saved and restored as in the other runs.
            Busy = running;
            // A script changes networks outside any step: their histories no longer describe them.
            if (!running) {
                for (TSketchPadWindow* w : SketchWindows())
                    w->Network().History.Forget();
            }
            UpdateCommandStates();
        };
    }
    MultipleImport_->show();
    MultipleImport_->raise();
    return MultipleImport_;
}

// ---------------------------------------------------------------------------------------------
// Toolbars and window arrangement

std::array<TToolbarPlace, 6> TZanMainWindow::ToolbarPlaces() const {
    // Rows count the distinct heights of the shown toolbars of the top area, from the top.
    std::vector<int> rows;
    for (const QToolBar* bar : ToolBars_) {
        // Only shown toolbars of the top area define rows. For example, bars at y 0, 0, 30 and 60
        // give rows [0, 30, 60], and a bar at y 30 is row 1.
        if (!bar->isHidden() && toolBarArea(bar) == Qt::TopToolBarArea)
            rows.push_back(bar->y());
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::array<TToolbarPlace, 6> places{};
    for (std::size_t i = 0; i < ToolBars_.size(); ++i) {
        const QToolBar* bar = ToolBars_[i];
        if (bar->isHidden())
            continue;
        const auto row = std::find(rows.begin(), rows.end(), bar->y());
        places[i].Shown = true;
        // A shown toolbar whose y matches no row, such as one in another area, gets row 0.
        // Negative x is clamped to 0.
        places[i].Row = row == rows.end() ? 0 : static_cast<std::int32_t>(row - rows.begin());
        places[i].Position = std::max(0, bar->x());
    }
    return places;
}

void TZanMainWindow::PlaceToolbars(const std::array<TToolbarPlace, 6>& places) {
    // PlacingToolbars_ stays set until the end, so the toggles changed here never write into a
    // window's flags.
    PlacingToolbars_ = true;
    // Rows of toolbars in order, each ordered by position; a hidden toolbar keeps a place at the
    // end of the last row, where it takes no room.
    struct TItem {
        std::size_t bar;
        std::int64_t row;
        std::int32_t position;
    };
    std::vector<TItem> items;
    // Hidden toolbars get the largest row so they sort last; stable_sort keeps index order among
    // equal places.
    for (std::size_t i = 0; i < ToolBars_.size(); ++i) {
        const TToolbarPlace& p = places[i];
        items.push_back(
            {i, p.Shown ? p.Row : std::numeric_limits<std::int64_t>::max(), p.Shown ? p.Position : 0});
    }
    std::stable_sort(items.begin(), items.end(), [](const TItem& a, const TItem& b) {
        return a.row != b.row ? a.row < b.row : a.position < b.position;
    });
    // Every toolbar is removed and added again, so the rows and breaks are rebuilt from scratch.
    for (QToolBar* bar : ToolBars_)
        removeToolBar(bar);
    for (std::size_t k = 0; k < items.size(); ++k) {
        // A break comes before each new row, but not before the hidden group, which joins the last
        // row.
        if (k > 0 && items[k].row != items[k - 1].row &&
            items[k].row != std::numeric_limits<std::int64_t>::max())
            addToolBarBreak();
        QToolBar* bar = ToolBars_[items[k].bar];
        addToolBar(bar);
        const bool shown = places[items[k].bar].Shown;
        bar->setVisible(shown);
        // Each toolbar's menu toggle is set to match its visibility.
        Command(kToolBars[items[k].bar].command)->setChecked(shown);
    }
    // A toolbar's position in its row is the room the toolbar before it takes: the main window
    // keeps that room in its saved layout state, as the size of the earlier toolbar.
    QByteArray state = saveState();
    // Finds the toolbar's name, as QDataStream writes a QString, in the saved state. It returns
    // the offset of the 4-byte size that follows the 1-byte flag and the 4-byte position, or -1
    // when the name is missing or the state is too short.
    auto sizeField = [&state](const QToolBar* bar) -> qsizetype {
        QByteArray name;
        QDataStream out(&name, QIODevice::WriteOnly);
        out << bar->objectName();
        const qsizetype at = state.indexOf(name);
        // The name is followed by the shown flag (1 byte), the position and the size (4 bytes each).
        if (at < 0 || at + name.size() + 9 > state.size())
            return -1;
        return at + name.size() + 5;
    };
    bool patched = false;
    for (std::size_t k = 0; k + 1 < items.size(); ++k) {
        const TItem& a = items[k];
        const TItem& b = items[k + 1];
        if (a.row != b.row || a.row == std::numeric_limits<std::int64_t>::max())
            continue;
        // A position inside the earlier toolbar leaves both packed: the earlier one is never cut.
        if (b.position - a.position < ToolBars_[a.bar]->sizeHint().width())
            continue;
        const qsizetype field = sizeField(ToolBars_[a.bar]);
        if (field < 0)
            continue;
        QByteArray size;
        QDataStream out(&size, QIODevice::WriteOnly);
        // For example, with the first toolbar at 0 and the next at 266, the first toolbar's stored
        // size becomes 266 when its size hint is narrower. That pushes the next toolbar to
        // position 266.
        out << static_cast<qint32>(b.position - a.position);
        state.replace(field, 4, size);
        patched = true;
    }
    // The layout is restored only when some size was changed.
    if (patched)
        restoreState(state);
    PlacingToolbars_ = false;
}

void TZanMainWindow::ApplyToolbarFlags(TSketchPadWindow& window) {
    // Shows the window's own toolbar choice. PlacingToolbars_ stops the toggled slots from writing
    // the choice back.
    PlacingToolbars_ = true;
    for (std::size_t i = 0; i < ToolBars_.size(); ++i) {
        Command(kToolBars[i].command)->setChecked(window.BarIsVisible[i]);
        ToolBars_[i]->setVisible(window.BarIsVisible[i]);
    }
    PlacingToolbars_ = false;
}

void TZanMainWindow::MakeWayFor(TSketchPadWindow& created) {
    // Windows the table lists as untouched are closed without asking, except the new window's own
    // family and any window whose network is modified.
    const std::vector<TWindowId> family = Table_.SameBase(created.Id);
    for (TWindowId id : Table_.UntouchedWindows(created.Id)) {
        if (std::find(family.begin(), family.end(), id) != family.end())
            continue;
        TSketchPadWindow* w = WidgetOf(id);
        if (Table_.Find(id) != nullptr && w != nullptr && !w->Network().Modified)
            DiscardWindow(id);
    }
}

void TZanMainWindow::Tile(bool sideBySide) {
    QList<QMdiSubWindow*> subs;
    // Only visible, non-minimised sub-windows are tiled, in creation order, and TileWindows gives
    // one rectangle to each.
    for (QMdiSubWindow* sub : MdiArea_->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized() && sub->isVisible())
            subs.append(sub);
    }
    const QSize area = MdiArea_->viewport()->size();
    const std::vector<TTile> tiles =
        TileWindows(static_cast<int>(subs.size()), area.width(), area.height(), sideBySide);
    for (qsizetype i = 0; i < subs.size(); ++i) {
        const TTile& t = tiles[static_cast<std::size_t>(i)];
        // A maximised window is restored first so that setGeometry takes effect.
        if (subs[i]->isMaximized())
            subs[i]->showNormal();
        subs[i]->setGeometry(t.x, t.y, t.width, t.height);
    }
}

void TZanMainWindow::ArrangeIcons() {
    // The minimised windows in a row along the bottom, from the left, wrapping upwards.
    const QSize area = MdiArea_->viewport()->size();
    int x = 0;
    int y = area.height();
    int rowHeight = 0;
    for (QMdiSubWindow* sub : MdiArea_->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized())
            continue;
        const QSize size = sub->size();
        // A window that does not fit starts a new row above the current one, unless it is the
        // first in its row. Each row is as tall as its first window. With an 800-pixel area and
        // 300-pixel icons, the third icon starts the second row.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        if (rowHeight == 0)
            rowHeight = size.height();
        sub->move(x, y - rowHeight);
        x += size.width();
    }
}

} // namespace zan
