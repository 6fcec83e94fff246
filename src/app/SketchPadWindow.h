// A sketch window: one view of a network. It owns its window settings (zoom, scrolling, styles,
// layers, widths, ...) and shares its network with the other views of the same base window. It
// paints through the renderer into an image of its client area and shows that image, with the
// plot cursor drawn over it.
#pragma once

#include <QAbstractScrollArea>
#include <QCursor>
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/PictureFrame.h"
#include "app/WindowTable.h"
#include "calc/CalcProgram.h"
#include "editing/EditModes.h"
#include "files/NetworkFile.h"
#include "files/RecentFiles.h"
#include "geometry/Elevations.h"
#include "geometry/Viewport.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "render/BackgroundPictures.h"
#include "render/Renderer.h"

class QDialog;
class QTouchEvent;
class QWheelEvent;

namespace zan {

class TNetworkLabelPainter;

class TBitmapStore;

// The name of a network that was never saved.
inline const QString kDefaultNetworkName = QString::fromLatin1(kDefaultName);

class TSketchPadWindow : public QAbstractScrollArea {
    Q_OBJECT

public:
    // A window on `network` (a new one when null); `snapDistance` is the distance shared by all
    // windows, kept by the main window.
    TSketchPadWindow(std::shared_ptr<TNetwork> network, const TBitmapStore& bitmaps, const int& snapDistance,
                     QWidget* parent = nullptr);
    ~TSketchPadWindow() override;

    TNetwork& Network() { return *network_; }
    const std::shared_ptr<TNetwork>& SharedNetwork() const { return network_; }
    TWindowSettings& Settings() { return settings_; }
    const TWindowSettings& Settings() const { return settings_; }

    // The window's entry in the main window's window table.
    TWindowId Id = kNoWindow;
    // Full path of the network file, or the default name.
    QString CurrentName = kDefaultNetworkName;
    // The edit mode and the picks of the operation in hand.
    TEditSession Session;
    int currentmode() const { return static_cast<int>(Session.Mode()); }
    QDateTime createtime = QDateTime::currentDateTime();
    bool AutoBackup = true;
    // Which of the six toolbars (Sketch Modes, Sketch Operations, Labels, Widths and Sizes, Snap
    // Controls, Loop) show while this window is active.
    std::array<bool, 6> BarIsVisible{true, true, true, true, true, true};

    // Reads a network file into this (new) window. Returns the report; the caller shows messages.
    TReadReport OpenFile(const QString& path);
    // Writes the network in `version` to `path`; the caller names the windows.
    TWriteReport SaveFile(const QString& path, int version);

    // Makes the window show what its settings say after they changed wholesale (opened file, copied
    // view settings): scroll ranges, bars, zoom, repaint.
    void SettingsChanged();
    // Applies a zoom state (1..18) as the zoom menu does; returns the status text ("1:24").
    QString SetZoomState(int state);
    // The largest zoom state at which the whole sketch pad fits the client area (at least 1).
    int FittingZoomState() const;
    // Zooms to that state with the sketch pad's top-left corner in view: the whole network shows.
    // Zooms to `state` and shows the middle of the sketch pad.
    void ZoomCentred(int state);
    void ZoomToFit();
    // The zoom state's status text.
    QString ZoomText() const;
    // Scroll positions in pixels (kept within the ranges).
    void SetScrollPositions(int horz, int vert);
    // Repaints the whole client area (and drops the triangles shown over it).
    void RefreshNetwork();
    // Draws an elevation mesh's triangles over the network until the network is next repainted.
    void ShowTriangles(const std::vector<TElevationTriangle>& triangles);
    const std::vector<TElevationTriangle>& ShownTriangles() const { return triangles_; }
    // Draws the points of plane row y from column x0 to x1 (a span of points a coverage run counted)
    // in colour 20 over the picture, where they stay until the network is next repainted.
    void DrawCoverageSpan(std::int32_t y, std::int32_t x0, std::int32_t x1);
    // The drawn coverage points over the client area (transparent elsewhere), or a null image.
    const QImage& CoverageMarks() const { return marks_; }
    // The "Entity Longitude/Latitude/Elevation" dialog of a point (Shape Point Open's left click).
    bool OpenGeography(TNetworkPoint& point);

    // Chooses an edit mode as its menu entry or toolbar button does.
    void ChooseMode(sketchstates mode);
    // Shows what an editing step reported: repaints, status text, dialogs it asks for.
    void Apply(const TClickOutcome& outcome);
    void Apply(const TEditResult& result);
    // A click at client pixel `pixel` as the mouse gives it (also Enter and Shift+Enter).
    void ClickAt(QPoint pixel, bool rightButton);
    // Runs one user action as one step of the network's history, named `name`.
    void AsStep(const std::string& name, const std::function<void()>& action);
    // "Finish Node Plot": a right click at the plot cursor, in the plot-cursor modes.
    void FinishNodePlot();
    // The Insert key and the "Undelete Node/Link" button: in Node Restore and in the new-node step of
    // Link Split what the step gives the key, otherwise the newest deletion comes back (in Select
    // Object mode with the links deleted on their own). Marks the network modified and repaints.
    void Undelete();
    // One snap step (hotkey 51 east, 52 west, 53 north, 54 south) of the arrow keys and the Move
    // Cursor buttons: the plot cursor in a plot-cursor mode; in Select Object a drag of the
    // selected point's handle by the snap distance in pixels; otherwise the system pointer.
    void SnapCursor(int hotkey);
    // One zoom step about client pixel `pixel` as a zoom click takes it (also the wheel and a
    // pinch); a refused zoom-in shows its warning.
    void ZoomStepAt(QPoint pixel, bool out);
    // Sets the pointer shape for the pending zoom click, the crosshair, or the sizing pointer over
    // the drag handle. Called whenever the zoom-click flags change.
    void RefreshPointer();
    // The pointer shapes of the pending zoom clicks, drawn by the program.
    static QCursor ZoomCursor(bool in);
    // The entity dialog of a node or link of this window's network (a link opened on its A-end half
    // or its B-end half), with the element's label suppressed while it is open; OK repaints the
    // window and, when the element changed, reports the edit. Returns whether OK was pressed.
    bool OpenEntity(TNode& node);
    bool OpenEntity(TLinkValues& link, bool openedOnAEnd = true);
    // The Attributes dialog of the element's type directly (a right click in Node Open and Link
    // Open); OK writes the values back. Returns whether the element changed.
    bool OpenAttributes(TNode& node);
    bool OpenAttributes(TLinkValues& link);

    // Replaces the run of the entity dialogs (and of the dialogs they open) for tests: receives the
    // dialog and returns its result.
    std::function<int(QDialog&)> DialogHook;

    // The picture of the client area as last painted.
    const QImage& Picture() const { return picture_; }

    // Background pictures of the window's slots, decoded; the window whose network is drawn under
    // this one (none when null or closed); whether both are left out.
    TBackgroundPictures Pictures;
    QPointer<TSketchPadWindow> Underlay;
    bool SuppressAll = false;
    // Loads every picture the settings name (relative names beside the network file); returns the
    // names that could not be loaded.
    std::vector<std::string> LoadPictures();
    // The printable area of the page set-up outlined, with its two handles ("Adjust image shift" at
    // the top-left corner, "Adjust bottom and right margins" at the bottom-right one).
    bool ShowMargins = false;
    // While the Page Setup dialog shows, the outline and the handles are hidden.
    bool PageSetupShowing = false;
    // A right press on a margin handle asks for the Page Setup dialog.
    std::function<void(TSketchPadWindow&)> PageSetupRequested;
    // The selection frame of a background picture, and the object marker on the description box
    // (1), the node legend (2) or the link legend (3); 0 when none.
    TPictureFrame Frame;
    int ActiveObject = 0;
    // Hides the picture frame and the object marker.
    void HideFrames();
    // The Delete key in Select Object mode on a selected picture: empties its slot.
    bool RemoveSelectedPicture();
    // The annotations as the last repaint drew them.
    const TAnnotations& Annotations() const { return annotations_; }
    // The client pixel of a plane point, and back (reals, at the current zoom and scroll).
    QPointF PlaneToPixelF(QPointF plane) const;
    QPointF PixelToPlaneF(QPointF pixel) const;
    // A renderer of the window's picture as the screen shows it: the network shown, its labels, its
    // pictures and the chain of underlay windows under it (a window already in the chain ends it).
    struct TWindowRenderer {
        std::unique_ptr<TNetworkRenderer> main;
        std::vector<std::unique_ptr<TNetworkRenderer>> underlays;
    };
    TWindowRenderer MakeRenderer(QColor background);
    // The network a running loop shows in this window instead of its own (painting only; edits,
    // saving and everything else use the window's own network), or null for its own.
    void ShowNetwork(std::shared_ptr<TNetwork> shown);
    const std::shared_ptr<TNetwork>& ShownNetwork() const { return shown_; }
    // While a loop runs in the window, clicks and editing keys are ignored.
    bool Looping = false;

    // Asked when the window is about to close; returning false keeps it open.
    std::function<bool(TSketchPadWindow&)> CanClose;

    // The window's calculate program (Tools, Calculate...), kept as long as the window.
    TCalcProgram Program;
    // While a calculate program runs, clicks and editing keys are ignored: the run owns the network.
    bool InputLocked = false;

signals:
    void ZoomChanged(const QString& text);
    void PointerMoved(const QString& text);
    void SnapChangeRequested(int distance);
    void ZoomClickModeChanged();
    // The mode panel's text changed (mode name or cursor coordinates).
    void StatusText(const QString& text);
    // After every click: whether the mode panel shows a refused edit (in the alarm colour).
    void StatusAlarm(bool alarm);
    // An edit changed the network: its other views repaint, the window counts as modified.
    void NetworkEdited(TSketchPadWindow* window);
    // A step of the network's history ended (the Undo and Redo entries follow).
    void HistoryChanged(TSketchPadWindow* window);
    // Shape points were freed: the other views drop their references (null: all shape points).
    void PointsFreed(TSketchPadWindow* window, std::vector<const TNetworkPoint*> points, bool all);
    // An edit changed shape point lists or polygons: the other views drop what they can no longer undo.
    void Reshaped(TSketchPadWindow* window, const TEditResult& result);
    void Closed(TSketchPadWindow* window);

protected:
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    template <class Element> bool EditEntity(Element& element, bool openedOnAEnd);
    template <class Element> bool EditAttributes(Element& element);
    void SyncScrollBars();
    QPoint ClientPixel(const QPointF& p) const;
    // The drag handle's square around the selected point, in client pixels, or an empty rectangle.
    QRect HandleRect() const;
    TPoint HandleCentrePlane(QPoint handleCentre) const;

    // Pointer input on the picture frame, the object marker and the margin handles, ahead of the
    // edit mode; each returns whether it took the input.
    bool PressFrames(QPoint pixel, Qt::MouseButton button);
    bool MoveFrames(QPoint pixel);
    bool ReleaseFrames(QPoint pixel);
    // A Select Object click that hit no node or shape point: a picture, then the description box and
    // the legends.
    void SelectObjectAt(QPoint pixel);
    void PaintFrames(QPainter& painter);
    QRect MarkerRect() const;
    QRect MarginHandle(bool top) const;
    void ResetMargins(bool top, QPoint handleTopLeft);

    std::shared_ptr<TNetwork> network_;
    std::shared_ptr<TNetwork> shown_;
    std::unique_ptr<TNetworkLabelPainter> shownLabels_;
    TAnnotations annotations_;
    enum class TFrameDrag { none, marker, topBar, bottomBar } frameDrag_ = TFrameDrag::none;
    QPoint framePress_;  // the pointer at the press
    QPoint frameHandle_; // the dragged margin handle's top-left corner at the press
    TWindowSettings settings_;
    const TBitmapStore& bitmaps_;
    const int& snapDistance_;
    QImage picture_;
    // Draws the labels; keeps their laid-out texts between repaints.
    std::unique_ptr<TNetworkLabelPainter> labels_;
    std::vector<TElevationTriangle> triangles_;
    // Coverage points drawn over the picture; the part of the client area that only they changed,
    // which a repaint copies from the picture instead of rendering again.
    QImage marks_;
    QRect marksDirty_;
    bool marksUpdatePending_ = false;
    QRect lastMarkRun_; // the pixel run drawn last: spans of neighbouring plane rows often repeat it
    // Whether the last repaint drew labels while overlapping ones are hidden: then any repaint
    // covers the whole window, so that which labels give way does not depend on what was repainted.
    bool labelsPlaced_ = false;
    bool syncing_ = false;
    void PressAt(QPoint pixel, Qt::MouseButton button);
    void MoveTo(QPoint pixel);
    void ReleaseAt(QPoint pixel);
    // Touch input: one finger taps and drags as the mouse does; two fingers pinch to zoom.
    bool TouchEvent(QTouchEvent* event);

    QPoint dragOffset_;     // pointer position inside the handle at the press
    bool dragStep_ = false; // a drag's step of the history is open
    // Ends the drag's step once the drag is over.
    void EndDragStep();
    QRect shownHandle_;         // where the drag handle was last drawn, in client pixels
    bool pointerCross_ = false; // the crosshair, once a mode was chosen or the window pressed
    int wheelAngle_ = 0;        // Ctrl+wheel rotation not yet turned into zoom steps
    TPinchZoom pinch_;
    double pinchSpan_ = 0; // a touchpad pinch's imagined distance between the fingers
    // A one-finger touch not yet known to be a tap, a drag or the start of a pinch.
    enum class TTouch { none, pending, mouse, pinch } touch_ = TTouch::none;
    QPoint touchStart_;
};

} // namespace zan
