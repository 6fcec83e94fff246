/*
 * A scrolling window draws one network, or another network during a loop, into a cached image. It
 * then lays on top the coverage marks, the triangle mesh, the drag handle, the frames and the plot
 * cursor. Mouse, touch, wheel, gesture and key input become calls on Session, and each result goes
 * through Apply, which repaints the affected area and emits the window's signals. Clicks and key
 * edits each form one undo step through AsStep. A pointer drag opens a step on press, and
 * EndDragStep closes it once the session stops dragging. Scroll and zoom state lives in settings_;
 * SyncScrollBars copies it to the scroll bars, with syncing_ stopping the echo back.
 */
#include "app/SketchPadWindow.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "app/EntityDialog.h"
#include "app/GeographyDialogs.h"
#include "calc/NumberText.h"
#include "display/Styles.h"
#include "display/Widths.h"
#include "editing/Undelete.h"
#include "geometry/Viewport.h"
#include "render/BitmapStore.h"
#include "display/Labels.h"
#include "render/LabelPainter.h"
#include "render/Renderer.h"
#include "render/TextCodec.h"

namespace zan {

// The colour of the points a polygon coverage run counted.
constexpr int kCoverageColor = 20;

// A null network is replaced by an empty one. The frame's mapping callbacks are bound first. Sizes
// and label extents are computed before SettingsChanged, so the first scroll range fits the
// network. AttachWindow is paired with DetachWindow in the destructor.
TSketchPadWindow::TSketchPadWindow(std::shared_ptr<TNetwork> network, const TBitmapStore& bitmaps,
                                   const int& snapDistance, QWidget* parent)
    : QAbstractScrollArea(parent), network_(network ? std::move(network) : std::make_shared<TNetwork>()),
      bitmaps_(bitmaps), snapDistance_(snapDistance),
      labels_(std::make_unique<TNetworkLabelPainter>(*network_, settings_)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWindowTitle(CurrentName);
    Frame.PlaneToPixel = [this](QPointF p) { return PlaneToPixelF(p); };
    Frame.PixelToPlane = [this](QPointF p) { return PixelToPlaneF(p); };
    ComputeWorstSizes(*network_, settings_, bitmaps_);
    ComputeLabelExtents(*network_, settings_);
    SettingsChanged();
    network_->History.AttachWindow(settings_);
}

// A drag step still open when the window closes is ended, so the history is not left inside a
// step.
TSketchPadWindow::~TSketchPadWindow() {
    if (dragStep_)
        network_->History.End();
    network_->History.DetachWindow(settings_);
}

// The inner braces end the step through the guard's destructor before HistoryChanged is emitted,
// so listeners see the finished step.
void TSketchPadWindow::AsStep(const std::string& name, const std::function<void()>& action) {
    {
        TStepGuard step(network_->History, name, TStepScope::elements, &settings_);
        action();
    }
    emit HistoryChanged(this);
}

// Does nothing while the session is still dragging. After a press whose BeginDrag did not start a
// drag, this closes the step opened for it at once.
void TSketchPadWindow::EndDragStep() {
    if (!dragStep_ || Session.Dragging())
        return;
    dragStep_ = false;
    network_->History.End();
    emit HistoryChanged(this);
}

// Builds the stack of renderers through the Underlay links. Each renderer draws over the next one
// down. The walk stops at a window with SuppressAll set, at a null link, at a window already in
// the chain, or after ten windows. For example, A → B → A draws A over B only. The scene owns
// every renderer, so it must outlive the painting.
TSketchPadWindow::TWindowRenderer TSketchPadWindow::MakeRenderer(QColor background) {
    TWindowRenderer scene;
    // A running loop shows another window's network with this window's settings.
    TNetwork& shown = shown_ ? *shown_ : *network_;
    scene.main = std::make_unique<TNetworkRenderer>(shown, settings_, bitmaps_, background);
    scene.main->SetLabelPainter(shown_ ? shownLabels_.get() : labels_.get());
    scene.main->SetBackgrounds(&Pictures);
    scene.main->SetSuppressAll(SuppressAll);
    std::vector<const TSketchPadWindow*> chain{this};
    TNetworkRenderer* above = scene.main.get();
    for (TSketchPadWindow* w = SuppressAll ? nullptr : Underlay.data();
         w != nullptr && std::find(chain.begin(), chain.end(), w) == chain.end() && chain.size() < 10;
         w = w->SuppressAll ? nullptr : w->Underlay.data()) {
        auto r = std::make_unique<TNetworkRenderer>(*w->network_, w->settings_, bitmaps_, background);
        r->SetLabelPainter(w->labels_.get());
        r->SetBackgrounds(&w->Pictures);
        above->SetUnderlay(r.get());
        above = r.get();
        chain.push_back(w);
        scene.underlays.push_back(std::move(r));
    }
    return scene;
}

// The file name is kept only when the read succeeds. The pictures are cleared and the sizes
// recomputed whatever the result.
TReadReport TSketchPadWindow::OpenFile(const QString& path) {
    const TReadReport report = OpenNetworkFile(path.toLocal8Bit().toStdString(), *network_, settings_);
    if (report.code == kFileOK)
        CurrentName = path;
    Pictures.Clear();
    createtime = QDateTime::currentDateTime();
    ComputeWorstSizes(*network_, settings_, bitmaps_);
    ComputeLabelExtents(*network_, settings_);
    SettingsChanged();
    return report;
}

TWriteReport TSketchPadWindow::SaveFile(const QString& path, int version) {
    return SaveNetworkFile(path.toLocal8Bit().toStdString(), *network_, settings_, version);
}

void TSketchPadWindow::SettingsChanged() {
    settings_.ClientWidth = viewport()->width();
    settings_.ClientHeight = viewport()->height();
    SetScrollRange(settings_);
    SyncScrollBars();
    RefreshNetwork();
}

QString TSketchPadWindow::SetZoomState(int state) {
    HideFrames();
    const QString text = QString::fromStdString(ResetZoomCheck(settings_, state));
    SyncScrollBars();
    RefreshNetwork();
    emit ZoomChanged(text);
    return text;
}

// Tries the zoom states from kZoomStates down to 2 and picks the first in which the network's
// extent plus 20 units fits the viewport; otherwise it falls back to state 1. For example, 1000
// units at a factor of 0.5 need 510 pixels, which fits a 600-pixel width.
int TSketchPadWindow::FittingZoomState() const {
    const double w = static_cast<double>(settings_.XMax) - settings_.XMin + 20;
    const double h = static_cast<double>(settings_.YMax) - settings_.YMin + 20;
    for (int state = kZoomStates; state > 1; --state) {
        const double f = ViewportFactor(state);
        if (w * f <= viewport()->width() && h * f <= viewport()->height())
            return state;
    }
    return 1;
}

void TSketchPadWindow::ZoomToFit() {
    // A network without points has nothing to fit; it keeps its zoom.
    if (network_->Hash.PointCount() == 0 || settings_.XMax < settings_.XMin ||
        settings_.YMax < settings_.YMin)
        return;
    SetZoomState(FittingZoomState());
    SetScrollPositions(0, 0);
}

// Scrolls by half of the part of the range that does not fit, so the middle of the range sits in
// the middle of the view.
void TSketchPadWindow::ZoomCentred(int state) {
    SetZoomState(state);
    SetScrollPositions((settings_.HorzRange - viewport()->width()) / 2,
                       (settings_.VertRange - viewport()->height()) / 2);
}

// Shows the zoom as numerator:denominator, for example "1:4".
QString TSketchPadWindow::ZoomText() const {
    const TZoomRow& row = ZoomRow(settings_.ZoomState);
    return QStringLiteral("%1:%2").arg(row.numerator).arg(row.denominator);
}

void TSketchPadWindow::SetScrollPositions(int horz, int vert) {
    zan::SetScrollPositions(settings_, horz, vert);
    SyncScrollBars();
    RefreshNetwork();
}

// Every refresh also drops the coverage marks and the triangle mesh, so they show only until the
// next change of view or network.
void TSketchPadWindow::RefreshNetwork() {
    triangles_.clear();
    marks_ = QImage();
    marksDirty_ = QRect();
    lastMarkRun_ = QRect();
    viewport()->update();
}

// Paints one horizontal span of coverage points from x0 to x1 into the marks_ overlay, which is
// allocated lazily at the viewport's size and starts transparent. Spans with x1 < x0 and rows
// outside the view are ignored. Screen pixels are not repainted at once: the dirty rectangle
// grows, and a single deferred repaint covers it.
void TSketchPadWindow::DrawCoverageSpan(std::int32_t y, std::int32_t x0, std::int32_t x1) {
    if (x1 < x0)
        return;
    const QSize size = viewport()->size();
    if (size.isEmpty())
        return;
    if (marks_.size() != size) {
        marks_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        marks_.fill(Qt::transparent);
        lastMarkRun_ = QRect();
    }
    const double f = settings_.ViewportFactor();
    const TPoint first = PlaneToLogical(settings_, x0, y);
    const TPoint last = PlaneToLogical(settings_, x1, y);
    const std::int32_t row = RealToInt32(static_cast<double>(first.y) * f, -1);
    if (row < 0 || row >= size.height())
        return;
    const int width = size.width();
    auto* line = reinterpret_cast<QRgb*>(marks_.scanLine(row));
    const TColor24 c = StandardColors()[kCoverageColor];
    const QRgb colour = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
    int left = width;
    int right = -1;
    // An identical run drawn just before is skipped. lastMarkRun_ holds only the most recent run.
    if (f <= 1) {
        // Neighbouring points share or touch pixels: the span is one run of pixels.
        if (first.x * f > width || last.x * f < 0)
            return;
        left = std::max(0, RealToInt32(static_cast<double>(first.x) * f, 0));
        right = std::min(width - 1, RealToInt32(static_cast<double>(last.x) * f, width));
        const QRect run(left, row, right - left + 1, 1);
        if (left > right || lastMarkRun_.contains(run))
            return;
        std::fill(line + left, line + right + 1, colour);
        lastMarkRun_ = run;
    } else {
        // Each point is one pixel, f apart: only the points that fall inside the client area.
        const std::int64_t lo =
            std::max<std::int64_t>(first.x, static_cast<std::int64_t>(std::floor(-0.5 / f)));
        const std::int64_t hi =
            std::min<std::int64_t>(last.x, static_cast<std::int64_t>(std::ceil((width - 0.5) / f)));
        for (std::int64_t lx = lo; lx <= hi; ++lx) {
            const std::int32_t px = RealToInt32(static_cast<double>(lx) * f, -1);
            if (px < 0 || px >= width)
                continue;
            line[px] = colour;
            left = std::min(left, px);
            right = std::max(right, px);
        }
        if (left > right)
            return;
    }
    marksDirty_ |= QRect(left, row, right - left + 1, 1);
    // One repaint for all the spans drawn until events next run.
    if (!marksUpdatePending_) {
        marksUpdatePending_ = true;
        QTimer::singleShot(0, this, [this] {
            marksUpdatePending_ = false;
            if (!marksDirty_.isEmpty())
                viewport()->update(marksDirty_);
        });
    }
}

// Replaces the shown mesh. The next RefreshNetwork clears it again.
void TSketchPadWindow::ShowTriangles(const std::vector<TElevationTriangle>& triangles) {
    triangles_ = triangles;
    viewport()->update();
}

// syncing_ makes scrollContentsBy ignore the scroll bar changes made here, so the settings are not
// written back while they are being copied out. Negative ranges are clamped to 0.
void TSketchPadWindow::SyncScrollBars() {
    syncing_ = true;
    const TZoomRow& row = ZoomRow(settings_.ZoomState);
    horizontalScrollBar()->setRange(0, std::max(0, settings_.HorzRange));
    verticalScrollBar()->setRange(0, std::max(0, settings_.VertRange));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
    horizontalScrollBar()->setSingleStep(row.scrollstep);
    verticalScrollBar()->setSingleStep(row.scrollstep);
    horizontalScrollBar()->setValue(settings_.HorzPosition);
    verticalScrollBar()->setValue(settings_.VertPosition);
    syncing_ = false;
}

// The pixel deltas are ignored. The positions are read from the scroll bars, and the network is
// redrawn as a whole.
void TSketchPadWindow::scrollContentsBy(int, int) {
    if (syncing_)
        return;
    zan::SetScrollPositions(settings_, horizontalScrollBar()->value(), verticalScrollBar()->value());
    RefreshNetwork();
}

// Only the client size and scroll range are updated here; the cached picture is rebuilt at the new
// size on the next paint.
void TSketchPadWindow::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    settings_.ClientWidth = viewport()->width();
    settings_.ClientHeight = viewport()->height();
    SetScrollRange(settings_);
    SyncScrollBars();
}

// picture_ keeps the rendered network between paints. A repaint that lies inside the
// coverage-marks rectangle only lays the marks over it. When labels hide overlaps, one label's
// placement depends on all the others, so the whole image is re-rendered. annotations_ keeps where
// the description box and legends were drawn, for SelectObjectAt.
void TSketchPadWindow::paintEvent(QPaintEvent* event) {
    const QSize size = viewport()->size();
    // A repaint asked for only where coverage points were drawn shows the picture as it is.
    const bool marksOnly =
        !marksDirty_.isEmpty() && marksDirty_.contains(event->rect()) && picture_.size() == size;
    marksDirty_ = QRect();
    if (picture_.size() != size) {
        picture_ = QImage(size, QImage::Format_RGB32);
        picture_.fill(palette().color(QPalette::Base));
    }
    QRect clip = event->rect().intersected(picture_.rect());
    if (labelsPlaced_ && settings_.Labels.HideOverlaps && !marksOnly)
        clip = picture_.rect();
    const QColor background = palette().color(QPalette::Base);
    if (!marksOnly) {
        QPainter painter(&picture_);
        painter.setClipRect(clip);
        painter.fillRect(clip, background);
        TWindowRenderer scene = MakeRenderer(background);
        TNetworkRenderer& renderer = *scene.main;
        renderer.Paint(painter, clip);
        labelsPlaced_ = renderer.DrewLabels();
        annotations_ = renderer.Annotations();
    }
    QPainter painter(viewport());
    painter.drawImage(clip, picture_, clip);
    if (marks_.size() == size)
        painter.drawImage(clip, marks_, clip);
    if (const QRect handle = HandleRect(); !handle.isEmpty()) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(handle.adjusted(0, 0, -1, -1));
    }
    if (!triangles_.empty()) {
        // The mesh of the last triangulation, in the colour of the renderer's own marks.
        const TColor24 c = StandardColors()[kMultipleColor];
        painter.setPen(QColor(RedOf(c), GreenOf(c), BlueOf(c)));
        const double f = settings_.ViewportFactor();
        const auto pixel = [&](TPoint p) {
            const TPoint l = PlaneToLogical(settings_, p.x, p.y);
            return QPointF(l.x * f, l.y * f);
        };
        for (const TElevationTriangle& t : triangles_) {
            const QPointF a = pixel(t.a), b = pixel(t.b), c3 = pixel(t.c);
            painter.drawLine(a, b);
            painter.drawLine(b, c3);
            painter.drawLine(c3, a);
        }
    }
    PaintFrames(painter);
    if (IsPlotCursorMode(Session.Mode())) {
        TNetworkRenderer renderer(*network_, settings_, bitmaps_, background);
        TRedrawOptions options;
        options.factor = settings_.ViewportFactor();
        options.horzbarpos = settings_.horzbarpos;
        options.vertbarpos = settings_.vertbarpos;
        renderer.DrawPlotCursor(painter, options);
    }
}

// Uses floor rather than truncation, so −0.5 becomes pixel −1, not 0, and points just left of or
// above the view stay outside it.
QPoint TSketchPadWindow::ClientPixel(const QPointF& p) const {
    return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

void TSketchPadWindow::mousePressEvent(QMouseEvent* event) {
    PressAt(ClientPixel(event->position()), event->button());
}

// Ignored while input is locked or a loop runs. In zoom-click mode, a right press zooms out even
// in zoom-in mode. Frames are tried before the handle, and the handle before a plain click. An
// object or picture is selected only by a left click in no-action mode that left no network point
// selected.
void TSketchPadWindow::PressAt(QPoint pixel, Qt::MouseButton button) {
    if (InputLocked || Looping)
        return;
    if (settings_.NextClickIsInZoom || settings_.NextClickIsOutZoom) {
        ZoomStepAt(pixel, settings_.NextClickIsOutZoom || button == Qt::RightButton);
        return;
    }
    pointerCross_ = true;
    if (PressFrames(pixel, button)) {
        RefreshPointer();
        return;
    }
    // Pressing the drag handle of the selection starts a drag.
    const QRect handle = HandleRect();
    if (button == Qt::LeftButton && handle.contains(pixel)) {
        dragOffset_ = pixel - handle.center();
        const TPoint at = HandleCentrePlane(handle.center());
        // A step is opened only when none is open, so a press during an unfinished drag step does
        // not nest a second one.
        if (!dragStep_) {
            network_->History.Begin("Move", TStepScope::elements, &settings_);
            dragStep_ = true;
        }
        Apply(Session.BeginDrag(*network_, settings_, at.x, at.y));
        EndDragStep();
        RefreshPointer();
        return;
    }
    ClickAt(pixel, button == Qt::RightButton);
    if (Session.Mode() == sketchstates::noaction && button == Qt::LeftButton && Session.Selected() == nullptr)
        SelectObjectAt(pixel);
    else
        HideFrames();
    RefreshPointer();
}

void TSketchPadWindow::ZoomStepAt(QPoint pixel, bool out) {
    HideFrames();
    const TPoint at = ZoomClickPoint(settings_, pixel.x(), pixel.y());
    const int screenWidth = screen() != nullptr ? screen()->size().width() : width();
    const TZoomStepResult result = ZoomToPoint(settings_, at.x, at.y, out, screenWidth);
    SyncScrollBars();
    RefreshNetwork();
    // An empty result still runs Apply's handle update, which moves the handle to the new scale.
    Apply(TEditResult{}); // the drag handle follows the new scale
    emit ZoomChanged(QString::fromStdString(result.StatusText));
    if (result.Refused)
        QMessageBox::warning(this, QStringLiteral("Zoom"),
                             QStringLiteral("Zoom factor too large for network."));
}

// Both cursors are built once and shared. The wide white stroke under the black one keeps the
// glass visible on dark and light backgrounds.
QCursor TSketchPadWindow::ZoomCursor(bool in) {
    // A magnifying glass with a plus or a minus; the hot spot is the centre of the lens.
    static const auto make = [](bool plus) {
        QPixmap picture(32, 32);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(12, 12);
        for (const auto& [colour, width] :
             {std::pair{QColor(Qt::white), 5.0}, std::pair{QColor(Qt::black), 2.0}}) {
            p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(centre, 8.5, 8.5);
            p.drawLine(QPointF(18.5, 18.5), QPointF(28, 28));
            p.drawLine(QPointF(8, 12), QPointF(16, 12));
            if (plus)
                p.drawLine(QPointF(12, 8), QPointF(12, 16));
        }
        return QCursor(picture, 12, 12);
    };
    static const QCursor zoomIn = make(true);
    static const QCursor zoomOut = make(false);
    return in ? zoomIn : zoomOut;
}

// Zoom-click mode wins, then a drag or a pointer over the handle, then the crosshair once any
// press or mode choice has set pointerCross_.
void TSketchPadWindow::RefreshPointer() {
    if (settings_.NextClickIsInZoom || settings_.NextClickIsOutZoom) {
        viewport()->setCursor(ZoomCursor(settings_.NextClickIsInZoom));
        return;
    }
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    if (Session.Dragging() || HandleRect().contains(pointer)) {
        viewport()->setCursor(Qt::SizeAllCursor);
        return;
    }
    if (pointerCross_)
        viewport()->setCursor(Qt::CrossCursor);
    else
        viewport()->unsetCursor();
}

void TSketchPadWindow::FinishNodePlot() {
    if (!IsPlotCursorMode(Session.Mode()))
        return;
    UpdateBarPositions(settings_);
    AsStep(std::string(ModeStatusText(Session.Mode())),
           [&] { Apply(Session.Click(*network_, settings_, settings_.CurPosX, settings_.CurPosY, true)); });
}

// Any hotkey other than east, west or north steps south. The first case that applies is used: move
// the plot cursor, nudge a selected picture, drag the selected handle by one step as a single
// "Move" step, or else move the system pointer.
void TSketchPadWindow::SnapCursor(int hotkey) {
    const int s = snapDistance_;
    const QPoint step = hotkey == kSnapEast    ? QPoint(s, 0)
                        : hotkey == kSnapWest  ? QPoint(-s, 0)
                        : hotkey == kSnapNorth ? QPoint(0, -s)
                                               : QPoint(0, s);
    if (IsPlotCursorMode(Session.Mode())) {
        if (SnapPlotCursor(settings_, hotkey, s)) {
            RefreshNetwork();
            emit StatusText(QString::fromStdString(CoordinatesText(settings_.CurPosX, settings_.CurPosY)));
        }
        return;
    }
    // A selected picture's frame moves by the step.
    if (Frame.Visible() && Session.Mode() == sketchstates::noaction) {
        if (const auto slot = Frame.Slot(); slot && Pictures.SizeOf(*slot)) {
            if (Frame.Nudge(step.x(), step.y(), settings_.Backgrounds, *Pictures.SizeOf(*slot))) {
                RefreshNetwork();
                emit NetworkEdited(this);
            }
            return;
        }
    }
    // The selected point's handle is dragged by the step, as the pointer would drag it.
    if (const QRect handle = HandleRect(); !handle.isEmpty() && !Session.Dragging()) {
        const QPoint from = handle.center();
        AsStep("Move", [&] {
            const TPoint start = HandleCentrePlane(from);
            Apply(Session.BeginDrag(*network_, settings_, start.x, start.y));
            const TPoint to = HandleCentrePlane(from + step);
            Apply(Session.DragTo(*network_, settings_, to.x, to.y));
            Apply(Session.EndDrag(*network_, settings_, to.x, to.y));
        });
        RefreshNetwork();
        return;
    }
    QCursor::setPos(QCursor::pos() + step);
}

// The undo step is named "Select" in no-action mode, and after the mode's status text otherwise.
void TSketchPadWindow::ClickAt(QPoint pixel, bool rightButton) {
    UpdateBarPositions(settings_);
    const TPoint at = PixelToPlane(settings_, pixel.x(), pixel.y());
    const sketchstates mode = Session.Mode();
    AsStep(mode == sketchstates::noaction ? std::string("Select") : std::string(ModeStatusText(mode)),
           [&] { Apply(Session.Click(*network_, settings_, at.x, at.y, rightButton)); });
}

void TSketchPadWindow::ChooseMode(sketchstates mode) {
    HideFrames();
    Apply(Session.ChooseMode(*network_, settings_, mode));
    RefreshNetwork(); // the plot cursor comes or goes with the mode
    // Choosing a mode ends the zoom clicks and shows the crosshair at once.
    pointerCross_ = true;
    RefreshPointer();
}

// Empty unless a point is selected in no-action mode. The square's side comes from the zoom row,
// and its centre is the point's rounded pixel position.
QRect TSketchPadWindow::HandleRect() const {
    const TNetworkPoint* p = Session.Selected();
    if (p == nullptr || Session.Mode() != sketchstates::noaction)
        return QRect();
    const int size = ZoomRow(settings_.ZoomState).handlesize;
    const double f = settings_.ViewportFactor();
    const TPoint logical = PlaneToLogical(settings_, p->x_cent, p->y_cent);
    const QPoint centre(static_cast<int>(std::nearbyint(logical.x * f)),
                        static_cast<int>(std::nearbyint(logical.y * f)));
    return QRect(centre.x() - size / 2, centre.y() - size / 2, size, size);
}

TPoint TSketchPadWindow::HandleCentrePlane(QPoint handleCentre) const {
    return PixelToPlane(settings_, handleCentre.x(), handleCentre.y());
}

// Session.Insert is tried first. Only when it returns nothing does UnDelete run, in no-action mode
// or not as the session's mode says.
void TSketchPadWindow::Undelete() {
    AsStep("Undelete", [&] {
        if (const std::optional<TEditResult> done = Session.Insert(*network_, settings_)) {
            Apply(*done);
            return;
        }
        TEditResult result;
        UnDelete(*network_, settings_, Session.Mode() == sketchstates::noaction, result);
        // The key and the button count as an edit even when there was nothing left to bring back.
        network_->Modified = true;
        result.changed = true;
        Apply(result);
    });
    RefreshNetwork();
}

// Both the old and the new handle areas are repainted with a 2-pixel margin, so no outline is left
// behind when the selection moves.
void TSketchPadWindow::Apply(const TEditResult& result) {
    for (const TRect& r : result.repaint) {
        if (const auto pixels = RefreshRectangle(settings_, r, 1))
            viewport()->update(
                QRect(QPoint(pixels->left, pixels->top), QPoint(pixels->right, pixels->bottom)));
    }
    if (result.repaintAll)
        viewport()->update();
    // The handle follows the selection: off where it was, on where it is.
    viewport()->update(shownHandle_.adjusted(-2, -2, 2, 2));
    shownHandle_ = HandleRect();
    viewport()->update(shownHandle_.adjusted(-2, -2, 2, 2));
    if (result.status)
        emit StatusText(QString::fromStdString(*result.status));
    if (!result.reshapedLinks.empty() || !result.reshapedPolygons.empty())
        emit Reshaped(this, result);
    if (result.changed)
        emit NetworkEdited(this);
}

void TSketchPadWindow::Apply(const TClickOutcome& outcome) {
    Apply(outcome.result);
    emit StatusAlarm(outcome.result.alarm);
    if (!outcome.freed.empty() || outcome.shapePointsFreed)
        emit PointsFreed(this, outcome.freed, outcome.shapePointsFreed);
    // In a plot-cursor mode, the whole view is refreshed after each outcome.
    if (IsPlotCursorMode(Session.Mode()))
        RefreshNetwork(); // the plot cursor moved
    switch (outcome.request) {
    case TClickRequest::nodeOpen:
        if (outcome.node != nullptr && outcome.rightClick)
            OpenAttributes(*outcome.node);
        else if (outcome.node != nullptr)
            OpenEntity(*outcome.node);
        break;
    case TClickRequest::linkOpen:
        // The link was picked from its first node: the half held there is the one opened.
        if (outcome.link != nullptr && outcome.rightClick)
            OpenAttributes(*outcome.link);
        else if (outcome.link != nullptr)
            OpenEntity(*outcome.link,
                       Session.FirstNode() == nullptr || Session.FirstNode() == outcome.link->AEnd);
        break;
    case TClickRequest::shapeLinkOpen:
        if (outcome.link != nullptr)
            OpenEntity(*outcome.link);
        break;
    case TClickRequest::shapeGeography:
        if (outcome.shape != nullptr)
            OpenGeography(*outcome.shape);
        break;
    default:
        break;
    }
}

namespace {

// The services of the dialogs a window opens on its elements: the window's hook, when set, runs them.
TDialogServices ElementDialogServices(const std::function<int(QDialog&)>& hook, QWidget* parent) {
    TDialogServices services = DefaultDialogServices(parent);
    if (hook)
        services.Run = hook;
    return services;
}

} // namespace

// Returns false when the dialog is not accepted; nothing is refreshed or emitted then. A link
// dialog also learns which end it was opened from.
template <class Element> bool TSketchPadWindow::EditEntity(Element& element, bool openedOnAEnd) {
    auto run = [this](TEntityDB& dialog) {
        dialog.Services = ElementDialogServices(DialogHook, &dialog);
        if (dialog.Open() != QDialog::Accepted)
            return false;
        // A changed label, format or value shows here at once; the other views follow through
        // NetworkEdited.
        RefreshNetwork();
        if (dialog.Changed())
            emit NetworkEdited(this);
        return true;
    };
    if constexpr (std::is_same_v<Element, TNode>) {
        TEntityDB dialog(*network_, settings_, element, this);
        return run(dialog);
    } else {
        TEntityDB dialog(*network_, settings_, element, openedOnAEnd, this);
        return run(dialog);
    }
}

// Returns false, with no refresh or signal, when the attribute editing reports no success.
template <class Element> bool TSketchPadWindow::EditAttributes(Element& element) {
    if (!EditElementAttributes(*network_, settings_, element, ElementDialogServices(DialogHook, this), this))
        return false;
    RefreshNetwork();
    emit NetworkEdited(this);
    return true;
}

bool TSketchPadWindow::OpenEntity(TNode& node) {
    return EditEntity(node, true);
}

bool TSketchPadWindow::OpenEntity(TLinkValues& link, bool openedOnAEnd) {
    return EditEntity(link, openedOnAEnd);
}

bool TSketchPadWindow::OpenAttributes(TNode& node) {
    return EditAttributes(node);
}

bool TSketchPadWindow::OpenAttributes(TLinkValues& link) {
    return EditAttributes(link);
}

bool TSketchPadWindow::OpenGeography(TNetworkPoint& point) {
    TPointGeographyCallbacks callbacks;
    // The mesh used is shown even when no elevation could be computed.
    callbacks.ComputeElevation = [this, &point]() -> std::optional<TElevationAnswer> {
        std::vector<TElevationTriangle> mesh;
        const auto answer = ComputePointElevation(*network_, settings_.Elevation, point, &mesh);
        if (!mesh.empty())
            ShowTriangles(mesh);
        if (!answer)
            return std::nullopt;
        return TElevationAnswer{answer->Value, answer->Lock};
    };
    callbacks.OpenLink = [this](TLinkValues& link) { OpenEntity(link); };
    if (!RunPointGeography(this, ElementDialogServices(DialogHook, this), *network_, settings_, point,
                           callbacks))
        return false;
    network_->Modified = true;
    RefreshNetwork();
    emit NetworkEdited(this);
    return true;
}

void TSketchPadWindow::mouseReleaseEvent(QMouseEvent* event) {
    ReleaseAt(ClientPixel(event->position()));
}

// Frames take the release first. For a handle drag, the drop point is the pointer minus the press
// offset, so the point lands where the handle was let go.
void TSketchPadWindow::ReleaseAt(QPoint pixel) {
    if (ReleaseFrames(pixel))
        return;
    if (!Session.Dragging())
        return;
    const QPoint centre = pixel - dragOffset_;
    const TPoint at = HandleCentrePlane(centre);
    Apply(Session.EndDrag(*network_, settings_, at.x, at.y));
    EndDragStep();
    RefreshPointer();
}

void TSketchPadWindow::focusOutEvent(QFocusEvent* event) {
    // A drag whose release never comes ends where it is.
    if (Session.Dragging())
        Apply(Session.CancelDrag(*network_, settings_));
    EndDragStep();
    QAbstractScrollArea::focusOutEvent(event);
}

void TSketchPadWindow::mouseMoveEvent(QMouseEvent* event) {
    MoveTo(ClientPixel(event->position()));
}

// While a frame drag uses the move, only the coordinates are shown; LastMouseX and LastMouseY keep
// their old values.
void TSketchPadWindow::MoveTo(QPoint pixel) {
    if (MoveFrames(pixel)) {
        const TPoint at = PixelToPlane(settings_, pixel.x(), pixel.y());
        emit PointerMoved(QStringLiteral("%1, %2").arg(at.x).arg(at.y));
        return;
    }
    if (Session.Dragging()) {
        const TPoint at = HandleCentrePlane(pixel - dragOffset_);
        Apply(Session.DragTo(*network_, settings_, at.x, at.y));
        RefreshNetwork();
    }
    const TPoint at = PixelToPlane(settings_, pixel.x(), pixel.y());
    settings_.LastMouseX = at.x;
    settings_.LastMouseY = at.y;
    emit PointerMoved(QStringLiteral("%1, %2").arg(at.x).arg(at.y));
    RefreshPointer();
}

// The delta builds up across events, so two 60-unit notches make one 120-unit step. A turn without
// Ctrl resets the count.
void TSketchPadWindow::wheelEvent(QWheelEvent* event) {
    // Ctrl+wheel zooms about the pointer, one zoom state a notch; the wheel alone scrolls.
    if ((event->modifiers() & Qt::ControlModifier) == 0) {
        wheelAngle_ = 0;
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    wheelAngle_ += event->angleDelta().y();
    const QPoint pixel = ClientPixel(event->position()); // wheel turns reach the window through its viewport
    // Each full step zooms once. For example, −240 gives two steps out.
    while (std::abs(wheelAngle_) >= QWheelEvent::DefaultDeltasPerStep) {
        const bool out = wheelAngle_ < 0;
        wheelAngle_ += out ? QWheelEvent::DefaultDeltasPerStep : -QWheelEvent::DefaultDeltasPerStep;
        ZoomStepAt(pixel, out);
    }
}

bool TSketchPadWindow::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::Leave:
        // The pointer position shows only while the pointer is over the window.
        emit PointerMoved(QString());
        break;
    case QEvent::ToolTip: {
        // The drag handle shows its node's label.
        const auto* help = static_cast<QHelpEvent*>(event);
        const TNetworkPoint* p = Session.Selected();
        if (p != nullptr && !p->IsShapePoint() && HandleRect().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), ToQString(p->AsNode()->alabel.str()), viewport());
            return true;
        }
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return TouchEvent(static_cast<QTouchEvent*>(event));
    case QEvent::NativeGesture: {
        // A touchpad's pinch comes as scale changes: they move an imagined pair of fingers.
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        const QPoint at = ClientPixel(gesture->position());
        // The size of an imagined pair of fingers at the start of a pinch. Each scale change
        // multiplies it; for example, a value of 0.1 turns 200 into 220.
        static constexpr double kSpan = 200;
        if (gesture->gestureType() == Qt::BeginNativeGesture) {
            pinchSpan_ = kSpan;
            pinch_.Begin(pinchSpan_, TPoint{at.x(), at.y()});
        } else if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            pinchSpan_ *= 1 + gesture->value();
            const TPinchStep step = pinch_.Update(pinchSpan_, TPoint{at.x(), at.y()});
            for (int i = 0; i < step.Steps; ++i)
                ZoomStepAt(QPoint(step.Centre.x, step.Centre.y), step.Out);
        } else if (gesture->gestureType() == Qt::EndNativeGesture) {
            pinch_.End();
        }
        return true;
    }
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// States: pending after a touch begins, mouse once the finger moves, pinch with two fingers down.
// A cancel or a second finger first cancels any drag the finger started.
bool TSketchPadWindow::TouchEvent(QTouchEvent* event) {
    event->accept();
    const QList<QEventPoint>& points = event->points();
    if (event->type() == QEvent::TouchCancel) {
        if (touch_ == TTouch::mouse && Session.Dragging())
            Apply(Session.CancelDrag(*network_, settings_));
        EndDragStep();
        pinch_.End();
        touch_ = TTouch::none;
        return true;
    }
    int down = 0;
    for (const QEventPoint& p : points)
        down += p.state() != QEventPoint::Released ? 1 : 0;
    if (down >= 2 && points.size() >= 2) {
        // Two fingers: a pinch about the point between them.
        const QPointF a = points[0].position();
        const QPointF b = points[1].position();
        const double distance = std::hypot(a.x() - b.x(), a.y() - b.y());
        const QPoint centre = ClientPixel((a + b) / 2);
        if (touch_ == TTouch::mouse && Session.Dragging())
            Apply(Session.CancelDrag(*network_, settings_));
        EndDragStep();
        if (touch_ != TTouch::pinch) {
            touch_ = TTouch::pinch;
            pinch_.Begin(distance, TPoint{centre.x(), centre.y()});
            return true;
        }
        const TPinchStep step = pinch_.Update(distance, TPoint{centre.x(), centre.y()});
        for (int i = 0; i < step.Steps; ++i)
            ZoomStepAt(QPoint(step.Centre.x, step.Centre.y), step.Out);
        return true;
    }
    if (points.isEmpty())
        return true;
    const QPoint at = ClientPixel(points[0].position());
    switch (event->type()) {
    case QEvent::TouchBegin:
        touch_ = TTouch::pending;
        touchStart_ = at;
        break;
    case QEvent::TouchUpdate:
        // A finger that moves is a drag, as the mouse does it; one that stays may still be joined.
        if (touch_ == TTouch::pending && (at - touchStart_).manhattanLength() > 8) {
            touch_ = TTouch::mouse;
            PressAt(touchStart_, Qt::LeftButton);
        }
        if (touch_ == TTouch::mouse)
            MoveTo(at);
        break;
    case QEvent::TouchEnd:
        // A finger that never moved is pressed and then released at once.
        if (touch_ == TTouch::pending)
            PressAt(touchStart_, Qt::LeftButton); // a tap
        if (touch_ != TTouch::pinch)
            ReleaseAt(at);
        pinch_.End();
        touch_ = TTouch::none;
        break;
    default:
        break;
    }
    return true;
}

void TSketchPadWindow::keyPressEvent(QKeyEvent* event) {
    if (InputLocked || Looping) {
        event->ignore();
        return;
    }
    const int key = event->key();
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    auto zoomed = [this](const std::optional<std::string>& text) {
        if (!text)
            return;
        HideFrames();
        SyncScrollBars();
        RefreshNetwork();
        emit ZoomChanged(QString::fromStdString(*text));
    };
    auto room = [this](bool (*button)(TWindowSettings&)) {
        button(settings_);
        SyncScrollBars();
        RefreshNetwork();
    };
    auto snapStep = [this](int hotkey) { SnapCursor(hotkey); };
    switch (key) {
    case Qt::Key_Plus:
        zoomed(ZoomInKey(settings_));
        return;
    case Qt::Key_Minus:
        zoomed(ZoomOutKey(settings_));
        return;
    case Qt::Key_Left:
        ctrl ? room(&WestButton) : snapStep(kSnapWest);
        return;
    case Qt::Key_Right:
        ctrl ? room(&EastButton) : snapStep(kSnapEast);
        return;
    case Qt::Key_Up:
        ctrl ? room(&NorthButton) : snapStep(kSnapNorth);
        return;
    case Qt::Key_Down:
        ctrl ? room(&SouthButton) : snapStep(kSnapSouth);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int sign = key == Qt::Key_PageUp ? -1 : 1;
        if (shift)
            SetScrollPositions(settings_.HorzPosition + sign * viewport()->width(), settings_.VertPosition);
        else
            SetScrollPositions(settings_.HorzPosition, settings_.VertPosition + sign * viewport()->height());
        return;
    }
    case Qt::Key_Home:
        SetScrollPositions(0, 0);
        return;
    case Qt::Key_End:
        SetScrollPositions(settings_.HorzRange, settings_.VertRange);
        return;
    case Qt::Key_Z:
        settings_.NextClickIsInZoom = !settings_.NextClickIsInZoom;
        settings_.NextClickIsOutZoom = false;
        pointerCross_ = true;
        RefreshPointer();
        emit ZoomClickModeChanged();
        return;
    case Qt::Key_Y:
        settings_.NextClickIsOutZoom = !settings_.NextClickIsOutZoom;
        settings_.NextClickIsInZoom = false;
        pointerCross_ = true;
        RefreshPointer();
        emit ZoomClickModeChanged();
        return;
    case Qt::Key_A:
        emit SnapChangeRequested(10);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A click where the pointer is, when it is over the client area.
        const QPoint pixel = viewport()->mapFromGlobal(QCursor::pos());
        if (pixel.x() >= 0 && pixel.y() >= 0 && pixel.x() <= viewport()->width() &&
            pixel.y() <= viewport()->height())
            ClickAt(pixel, shift);
        return;
    }
    case Qt::Key_Insert:
        Undelete();
        return;
    case Qt::Key_Delete:
        // In no-action mode a selected picture is removed first. Only when there is none does the
        // network delete run.
        if (Session.Mode() == sketchstates::noaction && RemoveSelectedPicture())
            return;
        AsStep("Delete", [&] { Apply(Session.Delete(*network_, settings_)); });
        return;
    default:
        // Digits 1–9 ask for snap distances 1–9; A asks for 10.
        if (key >= Qt::Key_1 && key <= Qt::Key_9) {
            emit SnapChangeRequested(key - Qt::Key_0);
            return;
        }
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TSketchPadWindow::closeEvent(QCloseEvent* event) {
    // A CanClose callback that refuses keeps the window open, and Closed is not emitted.
    if (CanClose && !CanClose(*this)) {
        event->ignore();
        return;
    }
    event->accept();
    emit Closed(this);
}

} // namespace zan
