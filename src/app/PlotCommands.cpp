// The frame's commands for the maps analysts hand to others: page set-up, printing, clipboard and
// vector-file plots, the description box, background pictures and the underlay network, and the
// loop through networks.
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QToolBar>

#include "app/BackgroundDialogs.h"
#include "app/DescriptionDialog.h"
#include "app/DialogServices.h"
#include "app/LoopDialog.h"
#include "app/MainWindow.h"
#include "app/PlotDialogs.h"
#include "app/SketchPadWindow.h"
#include "display/PageSetup.h"
#include "render/PlotPage.h"
#include "render/TextCodec.h"

namespace zan {

namespace {

constexpr const char* kPlotCaption = "Plot";
// Shown when ClipPlotGeometry yields no picture.
constexpr const char* kEmptyPlotText = "There is nothing to plot: the picture would be empty.";

double ScreenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Falls back to 96 dots per inch when there is no primary screen.
    return screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
}

} // namespace

// Wires each command under its plain id and its "frame."-prefixed id, and returns the keys found.
// Each handler acts on the active sketch window and does nothing when there is none.
std::vector<std::string> TZanMainWindow::ConnectPlotCommands() {
    std::vector<std::string> connected;
    const auto on = [this, &connected](const char* id, auto&& f) {
        for (const std::string& key : {std::string(id), "frame." + std::string(id)}) {
            if (QAction* a = Command(key)) {
                connected.push_back(key);
                connect(a, &QAction::triggered, this, [this, f] {
                    if (TSketchPadWindow* w = ActiveSketch())
                        f(*w);
                });
            }
        }
    };
    on("file.description", [this](TSketchPadWindow& w) { Description(w); });
    on("file.pagesetup", [this](TSketchPadWindow& w) { PageSetup(w, true); });
    on("file.plot.pen", [this](TSketchPadWindow& w) { PenPlot(w); });
    on("file.plot.clipboard", [this](TSketchPadWindow& w) { ClipboardPlot(w); });
    on("file.plot.metafile", [this](TSketchPadWindow& w) { MetafilePlot(w); });
    on("file.plottersetup", [this](TSketchPadWindow&) {
        // The printer is created on first use and shared with PenPlot, so a page set up here is
        // the one printed.
        if (!Printer_)
            Printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPageSetupDialog dialog(Printer_.get(), this);
        RunDialog(dialog);
    });
    on("view.margins", [this](TSketchPadWindow& w) {
        w.ShowMargins = !w.ShowMargins;
        // ShowMargins belongs to the window, and the menu check is made to mirror it.
        Command("view.margins")->setChecked(w.ShowMargins);
        w.viewport()->update();
    });
    on("view.backgrounds.jpeg", [this](TSketchPadWindow& w) { BackgroundPictures(w, TPictureFamily::jpeg); });
    on("view.backgrounds.metafile",
       [this](TSketchPadWindow& w) { BackgroundPictures(w, TPictureFamily::metafile); });
    on("view.backgrounds.underlay", [this](TSketchPadWindow& w) { UnderlayNetwork(w); });
    on("view.backgrounds.jpegtop", [this](TSketchPadWindow& w) {
        // The order of the picture families is a window setting, so the network is marked edited.
        w.Settings().Backgrounds.JpegFirst = !w.Settings().Backgrounds.JpegFirst;
        w.RefreshNetwork();
        NetworkEdited(&w);
    });
    on("view.backgrounds.suppress", [this](TSketchPadWindow& w) {
        w.SuppressAll = !w.SuppressAll;
        // Frames are hidden while every background is suppressed, so no frame stays around an
        // undrawn picture.
        if (w.SuppressAll)
            w.HideFrames();
        w.RefreshNetwork();
        NetworkEdited(&w);
    });

    // The loop toolbar: its buttons and the clock.
    for (QAction* a : ToolBars_[5]->actions()) {
        const QString hint = a->toolTip();
        if (hint == QLatin1String("Loop Play"))
            connect(a, &QAction::triggered, this, [this] { LoopPlay(); });
        else if (hint == QLatin1String("Loop Stop"))
            connect(a, &QAction::triggered, this, [this] { LoopStop(); });
        else if (hint == QLatin1String("Loop though Networks Settings"))
            connect(a, &QAction::triggered, this, [this] { LoopSettingsDialog(); });
        else
            continue;
        a->setEnabled(true);
    }
    // The toolbar's first QLabel child serves as the loop clock. It may be absent, so every use
    // checks for null.
    LoopClock_ = ToolBars_[5]->findChild<QLabel*>();
    if (LoopClock_ != nullptr)
        LoopClock_->setObjectName(QStringLiteral("LoopClock"));
    connect(&LoopTimer_, &QTimer::timeout, this, [this] { LoopTick(); });
    return connected;
}

void TZanMainWindow::LoadPictures(TSketchPadWindow& window) {
    // LoadPictures returns the names that failed to load, and one box lists them all.
    const std::vector<std::string> missing = window.LoadPictures();
    if (!missing.empty())
        Ask(QStringLiteral("Backgrounds"), ToQString(MissingPicturesText(missing)), QMessageBox::Ok,
            QMessageBox::Information);
}

// ---------------------------------------------------------------------------------------------
// Page set-up and plots

bool TZanMainWindow::PageSetup(TSketchPadWindow& window, bool fromMenu) {
    TPlotDB dialog(window.Settings(), this);
    dialog.Services = ToolDialogServices(&dialog);
    dialog.FromMenu = fromMenu;
    // With a FontHook, the dialog's font choice goes to it under the caption "Title Font" and the
    // current font is not passed on.
    if (FontHook)
        dialog.ChooseFont = [this](const QFont&) { return FontHook(QStringLiteral("Title Font")); };
    // The flag is set only while the dialog runs, and the viewport is repainted on both changes so
    // the window can show it.
    window.PageSetupShowing = true;
    window.viewport()->update();
    const bool accepted = RunDialog(dialog) == QDialog::Accepted;
    window.PageSetupShowing = false;
    window.viewport()->update();
    // Only menu calls mark the network edited; PlotAllowed also passes true.
    if (accepted && fromMenu)
        NetworkEdited(&window);
    return accepted;
}

bool TZanMainWindow::PlotAllowed(TSketchPadWindow& window) {
    if (PageSetupIsValid(window.Settings()))
        return true;
    // An invalid page set-up opens the dialog and abandons the plot even if it is accepted, so the
    // plot must be started again.
    PageSetup(window, true);
    return false;
}

void TZanMainWindow::PenPlot(TSketchPadWindow& window) {
    // Printing_ blocks a second plot started from the events that the stop callback lets run.
    if (Printing_ || !PlotAllowed(window))
        return;
    if (!Printer_)
        Printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Reset before the dialog, so a count from an earlier plot is not offered again.
    Printer_->setCopyCount(1);
    int copies = 0;
    if (PrintHook) {
        // PrintHook returns the number of copies; fewer than 1 cancels below.
        copies = PrintHook(*Printer_);
    } else {
        QPrintDialog dialog(Printer_.get(), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        copies = std::max(1, Printer_->copyCount());
    }
    if (copies < 1)
        return;
    // The copies are printed one document each.
    Printer_->setCopyCount(1);
    Printing_ = true;
    StopPrinting = false;
    Panels_[3]->setText(QStringLiteral("Plotting"));
    // The other windows of the network neither take input nor paint while the page is drawn.
    std::vector<QPointer<TSketchPadWindow>> views;
    // QPointer turns a window closed during processEvents into null, so it is skipped when the
    // windows are restored.
    for (TWindowId id : Table_.SameBase(window.Id))
        if (TSketchPadWindow* view = WidgetOf(id))
            views.emplace_back(view);
    for (const auto& view : views) {
        view->setEnabled(false);
        if (view != &window)
            view->Settings().Plotting = true;
    }
    // The range 0..0 gives a busy indicator rather than a percentage.
    QProgressDialog progress(QStringLiteral("Plotting ") + window.windowTitle(), QStringLiteral("Stop"), 0, 0,
                             this);
    progress.setWindowTitle(QString::fromLatin1(kPlotCaption));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.show();
    // PlotPage calls this during drawing. Running pending events lets the Stop button, and
    // anything that sets StopPrinting, take effect.
    const auto stop = [this, &progress] {
        QApplication::processEvents();
        return StopPrinting || progress.wasCanceled();
    };
    bool failed = false;
    // Each copy is its own print job, begun and ended by its own painter.
    for (int copy = 0; copy < copies && !StopPrinting && !progress.wasCanceled(); ++copy) {
        Printer_->setDocName(QStringLiteral("ZAN: ") + window.windowTitle());
        QPainter painter;
        if (!painter.begin(Printer_.get())) {
            failed = true;
            break;
        }
        TPageDevice page;
        page.dpiX = Printer_->logicalDpiX();
        page.dpiY = Printer_->logicalDpiY();
        const QRectF paper = Printer_->paperRect(QPrinter::DevicePixel);
        const QRectF printable = Printer_->pageRect(QPrinter::DevicePixel);
        // The printable area's offset inside the paper, in device pixels; the page size is cut to
        // whole pixels.
        page.offX = printable.left() - paper.left();
        page.offY = printable.top() - paper.top();
        page.width = static_cast<int>(printable.width());
        page.height = static_cast<int>(printable.height());
        TSketchPadWindow::TWindowRenderer scene = window.MakeRenderer(Qt::white);
        // A false result means the user stopped the plot. The job is aborted and no more copies
        // follow, and the stop is not reported as a failure.
        if (!PlotPage(painter, *scene.main, window.Network(), window.Settings(), page, stop)) {
            Printer_->abort();
            painter.end();
            break;
        }
        if (!painter.end())
            failed = true;
    }
    // The windows are restored whether the plot finished, stopped or failed.
    for (const auto& view : views) {
        if (view == nullptr)
            continue;
        view->setEnabled(true);
        view->Settings().Plotting = false;
        view->RefreshNetwork();
    }
    Panels_[3]->clear();
    Printing_ = false;
    if (failed)
        Ask(QString::fromLatin1(kPlotCaption), QStringLiteral("The printer could not print the page."),
            QMessageBox::Ok, QMessageBox::Warning);
}

void TZanMainWindow::ClipboardPlot(TSketchPadWindow& window) {
    if (!PlotAllowed(window))
        return;
    const std::optional<TClipPlot> plot =
        ClipPlotGeometry(window.Settings(), window.ShowMargins, ScreenDpi());
    if (!plot) {
        Ask(QString::fromLatin1(kPlotCaption), QString::fromLatin1(kEmptyPlotText), QMessageBox::Ok,
            QMessageBox::Information);
        return;
    }
    TSketchPadWindow::TWindowRenderer scene = window.MakeRenderer(Qt::white);
    const QByteArray svg =
        ClipPlotSvg(*scene.main, window.Network(), window.Settings(), *plot, window.windowTitle());
    const QImage image = ClipPlotImage(*scene.main, window.Network(), window.Settings(), *plot);
    auto mime = std::make_unique<QMimeData>();
    // Each format is added only if it was produced, so the clipboard offers whatever rendering
    // succeeded.
    if (!svg.isEmpty())
        mime->setData(QStringLiteral("image/svg+xml"), svg);
    if (!image.isNull())
        mime->setImageData(image);
    // Ownership of the MIME data passes to the clipboard.
    QGuiApplication::clipboard()->setMimeData(mime.release());
    window.RefreshNetwork();
}

void TZanMainWindow::MetafilePlot(TSketchPadWindow& window) {
    if (!PlotAllowed(window))
        return;
    QString filter = QStringLiteral("SVG Picture (*.svg);;All Files (*)");
    const QStringList chosen = ChooseFiles(QStringLiteral("Plot to Windows Metafile"), true, false, &filter);
    if (chosen.isEmpty())
        return;
    QString path = chosen.front();
    // A bare name gets ".svg": "map" becomes "map.svg". A name with any suffix keeps it, but is
    // still written as SVG.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".svg");
    const std::optional<TClipPlot> plot =
        ClipPlotGeometry(window.Settings(), window.ShowMargins, ScreenDpi());
    if (!plot) {
        Ask(QString::fromLatin1(kPlotCaption), QString::fromLatin1(kEmptyPlotText), QMessageBox::Ok,
            QMessageBox::Information);
        return;
    }
    TSketchPadWindow::TWindowRenderer scene = window.MakeRenderer(Qt::white);
    const QByteArray svg =
        ClipPlotSvg(*scene.main, window.Network(), window.Settings(), *plot, window.windowTitle());
    window.RefreshNetwork();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(path);
    // An empty SVG shortcuts to the same message, before the file is ever opened.
    if (svg.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size() ||
        !file.commit()) {
        Ask(QString::fromLatin1(kPlotCaption),
            QStringLiteral("Cannot write the picture %1: %2").arg(path, file.errorString()), QMessageBox::Ok,
            QMessageBox::Warning);
    }
}

// ---------------------------------------------------------------------------------------------
// Description box, background pictures, underlay

void TZanMainWindow::Description(TSketchPadWindow& window) {
    TDescriptionDB dialog(window.Settings().adescription, window.Settings().Labels, this);
    // Only an accepted dialog redraws the window and marks the network edited.
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    window.RefreshNetwork();
    NetworkEdited(&window);
}

void TZanMainWindow::BackgroundPictures(TSketchPadWindow& window, TPictureFamily family) {
    // Frames are hidden first because the slots may change while the dialog runs.
    window.HideFrames();
    // The folder of the network's file, in local 8-bit encoding, against which picture names are
    // resolved.
    const std::string folder = QFileInfo(window.CurrentName).absolutePath().toLocal8Bit().toStdString();
    TBackgroundDB dialog(family, window.Settings().Backgrounds, this);
    dialog.Services = ToolDialogServices(&dialog);
    // A probe loads into a throwaway TBackgroundPictures at slot 1 of the family. Nothing loaded
    // there is kept.
    dialog.CanLoad = [folder](TPictureFamily f, const std::string& name) {
        TBackgroundPictures probe;
        return probe.Load({f, 1}, name, folder);
    };
    if (FileDialogHook)
        dialog.ChooseFile = [this](const QString& title, const QString&) {
            const QStringList files = FileDialogHook(title);
            return files.isEmpty() ? QString() : files.front();
        };
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    // After acceptance, the window's loaded pictures are brought in line with the edited slots.
    window.Pictures.Reconcile(window.Settings().Backgrounds, folder);
    // Slots that name the clipboard take the SVG picture it holds now, if any.
    if (family == TPictureFamily::metafile) {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        for (const int k : dialog.ChangedSlots()) {
            // Only changed slots whose name is exactly "Clipboard" take the clipboard's picture.
            if (window.Settings().Backgrounds.WBackgroundName[static_cast<std::size_t>(k)] != "Clipboard")
                continue;
            std::unique_ptr<TPicture> pasted;
            // Without an SVG on the clipboard, pasted stays null and the slot is set empty under
            // the name "Clipboard".
            if (mime != nullptr && mime->hasFormat(QStringLiteral("image/svg+xml")))
                pasted =
                    TPicture::Decode(mime->data(QStringLiteral("image/svg+xml")), TPictureFamily::metafile);
            window.Pictures.Set({TPictureFamily::metafile, k}, std::move(pasted), "Clipboard");
        }
    }
    window.RefreshNetwork();
    NetworkEdited(&window);
}

void TZanMainWindow::UnderlayNetwork(TSketchPadWindow& window) {
    const QList<TSketchPadWindow*> windows = SketchWindows();
    QStringList captions;
    for (TSketchPadWindow* w : windows)
        captions << w->windowTitle();
    const int current =
        window.Underlay != nullptr ? static_cast<int>(windows.indexOf(window.Underlay.data())) + 1 : 0;
    TUnderlayDB dialog(captions, current, this);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    const int chosen = dialog.Chosen();
    if (chosen == 0)
        window.Underlay = nullptr;
    else if (chosen <= windows.size() && windows[chosen - 1] != &window)
        window.Underlay = windows[chosen - 1];
    window.RefreshNetwork();
}

// ---------------------------------------------------------------------------------------------
// Loop through networks

void TZanMainWindow::LoopSettingsDialog() {
    TLoopDB dialog(LoopSettings, this);
    dialog.Services = ToolDialogServices(&dialog);
    std::vector<std::string> captions;
    for (TSketchPadWindow* w : SketchWindows())
        captions.push_back(FromQString(w->windowTitle()));
    dialog.Show(captions, [this](const std::string& caption) -> const TNetwork* {
        const TNetwork* found = nullptr;
        for (TSketchPadWindow* w : SketchWindows())
            if (FromQString(w->windowTitle()) == caption)
                found = &w->Network();
        return found;
    });
    RunDialog(dialog);
}

void TZanMainWindow::LoopPlay() {
    TSketchPadWindow* w = ActiveSketch();
    // Only one loop runs at a time, and only after the settings were allowed.
    if (w == nullptr || Looping_ != nullptr || !LoopSettings.allowed)
        return;
    const std::vector<std::string>& captions = LoopSettings.captions;
    // The active window must itself be one of the loop's captions.
    if (std::find(captions.begin(), captions.end(), FromQString(w->windowTitle())) == captions.end())
        return;
    // The networks may have changed since the settings were confirmed.
    std::vector<const TNetwork*> networks;
    for (const std::string& caption : captions) {
        const TNetwork* found = nullptr;
        for (TSketchPadWindow* other : SketchWindows())
            if (FromQString(other->windowTitle()) == caption)
                found = &other->Network();
        // Captions with no window now are dropped before the compatibility test.
        if (found != nullptr)
            networks.push_back(found);
    }
    if (!LoopCompatible(networks)) {
        Ask(QStringLiteral("Loop"), QStringLiteral("Schemas not compatible, looping will not occur!"),
            QMessageBox::Ok, QMessageBox::Critical);
        // Play stays refused until the settings are confirmed again.
        LoopSettings.allowed = false;
        return;
    }
    Looping_ = w;
    // The run is sized by all captions, including those without a window now; their frames are
    // skipped in LoopTick.
    LoopRun_.emplace(static_cast<int>(captions.size()));
    // The window's own caption is kept so each tick and LoopStop can restore it.
    LoopCaptionHold_ = w->windowTitle();
    w->Looping = true;
    w->HideFrames();
    // The rate is clamped to 1..10 steps of 250 ms: rate 4 gives one tick per second, and the
    // range is 250 to 2500 ms.
    LoopTimer_.start(std::clamp(LoopSettings.rate, 1, 10) * 250);
}

void TZanMainWindow::LoopTick() {
    // A tick with no loop running stops the timer cleanly.
    if (Looping_ == nullptr || !LoopRun_) {
        LoopStop();
        return;
    }
    const std::optional<int> frame = LoopRun_->Tick();
    // Nothing means no new frame is due on this tick.
    if (!frame)
        return;
    // The title is restored first because frames are looked up by window title, and the looping
    // window's changed title would not match its own caption.
    Looping_->setWindowTitle(LoopCaptionHold_);
    const std::string& caption = LoopSettings.captions[static_cast<std::size_t>(*frame)];
    TSketchPadWindow* found = nullptr;
    for (TSketchPadWindow* w : SketchWindows())
        if (FromQString(w->windowTitle()) == caption)
            found = w;
    if (found == nullptr)
        return; // the frame is skipped
    const std::string clock = LoopClockText(LoopSettings, *frame);
    Looping_->setWindowTitle(ToQString(LoopingCaption(caption, clock)));
    if (LoopClock_ != nullptr)
        LoopClock_->setText(ToQString(clock));
    // The looping window's own frame passes nullptr, the same call LoopStop uses.
    Looping_->ShowNetwork(found == Looping_ ? nullptr : found->SharedNetwork());
}

void TZanMainWindow::LoopStop() {
    LoopTimer_.stop();
    LoopRun_.reset();
    if (LoopClock_ != nullptr)
        LoopClock_->setText(QStringLiteral("12:00"));
    if (Looping_ == nullptr)
        return;
    TSketchPadWindow* w = Looping_;
    // Cleared before the window is restored, so a tick arriving later finds no loop and only stops
    // again.
    Looping_ = nullptr;
    w->setWindowTitle(LoopCaptionHold_);
    w->Looping = false;
    w->ShowNetwork(nullptr);
}

} // namespace zan
