// The plot, picture and loop commands in the editor: background pictures shown, selected, moved and
// removed; the printable area's handles; printing, clipboard and vector-file plots; looping through
// networks while windows close.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/PlotDialogs.h"
#include "app/SketchPadWindow.h"
#include "files/NetworkFile.h"
#include "model/Network.h"
#include "render/SampleAnnotations.h"

namespace zan {
namespace {

struct TMessage {
    QString caption, text;
};

class PlotCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        main.MessageHook = [this](const QString& caption, const QString& text, int) {
            messages.push_back({caption, text});
            return QMessageBox::Ok;
        };
        main.show();
    }

    // The sample with its annotations and the map beside it, opened in a window.
    TSketchPadWindow* OpenAnnotated(const QString& name = QStringLiteral("annotated.dta"),
                                    bool withMap = true) {
        if (withMap && !QFile::exists(dir.filePath(QStringLiteral("sample-map.jpg")))) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(ZAN_EXAMPLES "/sample-map.jpg"),
                                    dir.filePath(QStringLiteral("sample-map.jpg"))));
        }
        const QString file = dir.filePath(name);
        TNetwork net;
        TWindowSettings window;
        EXPECT_EQ(OpenNetworkFile(ZAN_EXAMPLES "/sample.dta", net, window).code, kFileOK);
        SetSampleAnnotations(window);
        EXPECT_EQ(SaveNetworkFile(file.toStdString(), net, window, kCurrentVersion).code, kFileOK);
        const QList<TSketchPadWindow*> opened = main.OpenFiles({file});
        EXPECT_EQ(opened.size(), 1);
        TSketchPadWindow* w = opened.isEmpty() ? nullptr : opened.front();
        if (w != nullptr) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
            w->SetZoomState(11); // 1:2
            w->SetScrollPositions(0, 0);
            w->repaint();
        }
        return w;
    }

    QImage Shown(TSketchPadWindow& w) {
        w.viewport()->repaint();
        return w.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir dir;
    TZanMainWindow main;
    std::vector<TMessage> messages;
};

TEST_F(PlotCommandsTest, PicturesShowAndAMissingOneIsToldOnce) {
    TSketchPadWindow* w = OpenAnnotated();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(messages.empty());
    EXPECT_NE(w->Pictures.Picture({TPictureFamily::jpeg, 1}), nullptr);
    EXPECT_TRUE(w->Annotations().description.IsThere);
    EXPECT_TRUE(w->Annotations().nodeLegend.IsThere);

    // Reopened without its picture: the user is told which one, the slot keeps its name and place.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("sample-map.jpg"))));
    TSketchPadWindow* again = main.OpenFiles({dir.filePath(QStringLiteral("annotated.dta"))}).front();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Backgrounds"));
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("sample-map.jpg")));
    EXPECT_EQ(again->Settings().Backgrounds.BackgroundName[1], "sample-map.jpg");
    EXPECT_EQ(again->Settings().Backgrounds.BackXScale[1], 5);
    EXPECT_EQ(again->Pictures.Picture({TPictureFamily::jpeg, 1}), nullptr);
}

TEST_F(PlotCommandsTest, APictureIsSelectedMovedAndRemovedInSelectObjectMode) {
    TSketchPadWindow* w = OpenAnnotated();
    ASSERT_NE(w, nullptr);
    w->ChooseMode(sketchstates::noaction);
    TBackgrounds& b = w->Settings().Backgrounds;
    // An empty corner of the map (plane 3400, 2500 is outside the town's drawing there? take the
    // map's middle left edge, away from nodes): plane (30, 1200).
    const QPointF at = w->PlaneToPixelF(QPointF(30, 1200));
    w->SetScrollPositions(0, static_cast<int>(at.y()) - 200);
    const QPoint pixel = w->PlaneToPixelF(QPointF(30, 1200)).toPoint();
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, pixel);
    ASSERT_TRUE(w->Frame.Visible());
    ASSERT_TRUE(w->Frame.Slot());
    EXPECT_EQ(w->Frame.Slot()->slot, 1);
    // Dragging the frame's body moves the picture and keeps its scales.
    w->Network().Modified = false;
    QTest::mousePress(w->viewport(), Qt::LeftButton, {}, pixel);
    QTest::mouseMove(w->viewport(), pixel + QPoint(20, 10));
    QTest::mouseRelease(w->viewport(), Qt::LeftButton, {}, pixel + QPoint(20, 10));
    EXPECT_NEAR(b.BackLeft[1], 40, 1); // 20 pixels at 1:2
    EXPECT_NEAR(b.BackTop[1], 20, 1);
    EXPECT_EQ(b.BackXScale[1], 5);
    EXPECT_TRUE(w->Network().Modified);
    // Delete empties the slot.
    QTest::keyClick(w, Qt::Key_Delete);
    EXPECT_EQ(b.BackgroundName[1], "");
    EXPECT_EQ(b.BackLeft[1], 0);
    EXPECT_EQ(w->Pictures.Picture({TPictureFamily::jpeg, 1}), nullptr);
    EXPECT_FALSE(w->Frame.Visible());
}

TEST_F(PlotCommandsTest, DescriptionBoxIsDraggedByItsMarker) {
    TSketchPadWindow* w = OpenAnnotated();
    ASSERT_NE(w, nullptr);
    w->ChooseMode(sketchstates::noaction);
    // Inside the box, on its text: the marker comes to its anchor (60, 60).
    const QPoint inside = w->PlaneToPixelF(QPointF(120, 90)).toPoint();
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, inside);
    ASSERT_EQ(w->ActiveObject, 1);
    const QPoint anchor = w->PlaneToPixelF(QPointF(60, 60)).toPoint();
    QTest::mousePress(w->viewport(), Qt::LeftButton, {}, anchor);
    QTest::mouseMove(w->viewport(), anchor + QPoint(50, 25));
    QTest::mouseRelease(w->viewport(), Qt::LeftButton, {}, anchor + QPoint(50, 25));
    EXPECT_NEAR(w->Settings().adescription.x, 160, 2); // 50 pixels at 1:2
    EXPECT_NEAR(w->Settings().adescription.y, 110, 2);
    EXPECT_TRUE(w->Network().Modified);
}

TEST_F(PlotCommandsTest, MarginHandlesShiftTheImageAndTheMargins) {
    TSketchPadWindow* w = OpenAnnotated();
    ASSERT_NE(w, nullptr);
    TDisplaySettings& d = w->Settings().Display;
    d.plotlabel.clear();
    d.plotterscale = 96;
    main.Command("view.margins")->trigger();
    ASSERT_TRUE(w->ShowMargins);
    // The outline in red where the printable area's left edge lies: offset 0, at 1:2 pixel 0.
    const QImage shown = Shown(*w);
    const QRgb red = qRgb(255, 0, 0);
    int redPixels = 0;
    const int right = static_cast<int>(std::lround((d.ClipRight - d.ImageLeft) * 96 * 0.5));
    for (int y = 0; y < shown.height(); ++y)
        redPixels += shown.pixel(right, y) == red ? 1 : 0;
    EXPECT_GT(redPixels, 100);
    // The top handle dragged 48 pixels right: the image moves one inch (96 units at 1:2 is 48 px).
    const QPoint top(2, 2);
    QTest::mousePress(w->viewport(), Qt::LeftButton, {}, top);
    QTest::mouseMove(w->viewport(), top + QPoint(48, 0));
    QTest::mouseRelease(w->viewport(), Qt::LeftButton, {}, top + QPoint(48, 0));
    EXPECT_NEAR(d.ImageLeft, 0.5 - 1.0, 1e-9);
    EXPECT_NEAR(d.ImageDown, 0.5, 1e-9);
    EXPECT_TRUE(w->Network().Modified);
    // A right press on a handle opens Page Setup; its OK then does not mark the network modified.
    w->Network().Modified = false;
    bool opened = false;
    main.DialogHook = [&](QDialog& dialog) {
        opened = dynamic_cast<TPlotDB*>(&dialog) != nullptr;
        dialog.accept();
        return int(QDialog::Accepted);
    };
    const QRect bar(w->PlaneToPixelF(QPointF(-10, -10)).toPoint(), QSize(8, 8));
    QTest::mousePress(w->viewport(), Qt::RightButton, {}, bar.center() + QPoint(48, 0));
    EXPECT_TRUE(opened);
    EXPECT_FALSE(w->Network().Modified);
}

TEST_F(PlotCommandsTest, PrintingWritesAPageAndStops) {
    TSketchPadWindow* w = OpenAnnotated();
    ASSERT_NE(w, nullptr);
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    main.PrintHook = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return 1;
    };
    main.Command("file.plot.pen")->trigger();
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(info.readAllStandardOutput().contains("Pages:           1"));
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->Settings().Plotting);

    // An invalid set-up opens Page Setup instead of printing.
    w->Settings().Display.ClipTop = 20;
    bool setup = false;
    main.DialogHook = [&](QDialog& dialog) {
        setup = dynamic_cast<TPlotDB*>(&dialog) != nullptr;
        return int(QDialog::Rejected);
    };
    main.PrintHook = [&](QPrinter&) {
        ADD_FAILURE() << "printed with an invalid page set-up";
        return 0;
    };
    main.Command("file.plot.pen")->trigger();
    EXPECT_TRUE(setup);
}

TEST_F(PlotCommandsTest, ClipboardAndVectorFilePlots) {
    TSketchPadWindow* w = OpenAnnotated();
    ASSERT_NE(w, nullptr);
    w->Settings().Display.plotterscale = 384;
    main.Command("file.plot.clipboard")->trigger();
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasFormat(QStringLiteral("image/svg+xml")));
    EXPECT_TRUE(mime->data(QStringLiteral("image/svg+xml")).contains("<title>ZAN</title>"));

    const QString svg = dir.filePath(QStringLiteral("plot.svg"));
    main.FileDialogHook = [&](const QString& caption) {
        EXPECT_EQ(caption, QStringLiteral("Plot to Windows Metafile"));
        return QStringList{svg};
    };
    main.Command("file.plot.metafile")->trigger();
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<svg"));
    EXPECT_TRUE(messages.empty());

    // A file that cannot be written is reported.
    main.FileDialogHook = [&](const QString&) {
        return QStringList{dir.filePath(QStringLiteral("no/such/dir/x.svg"))};
    };
    main.Command("file.plot.metafile")->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Plot"));
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("Cannot write the picture")));

    // An empty network has nothing to picture.
    TSketchPadWindow* empty = main.NewSketchWindow();
    ASSERT_NE(empty, nullptr);
    empty->Settings().XMax = empty->Settings().XMin - 30;
    main.Command("file.plot.clipboard")->trigger();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].text.contains(QStringLiteral("nothing to plot")));
}

// Three windows of the same schema looped through; closing one of them mid-loop ends the loop and
// gives the looping window back its own network and caption.
TEST_F(PlotCommandsTest, LoopsThroughThreeNetworksAndStopsWhenOneCloses) {
    std::vector<TSketchPadWindow*> windows;
    for (const char* name : {"q1.dta", "q2.dta", "q3.dta"}) {
        TSketchPadWindow* w = OpenAnnotated(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr);
        windows.push_back(w);
    }
    TLoopSettings& s = main.LoopSettings;
    for (TSketchPadWindow* w : windows)
        s.captions.push_back(w->windowTitle().toStdString());
    s.allowed = true;
    s.hour = 23;
    s.minute = 50;
    s.interval = 5;
    TSketchPadWindow* looping = windows[0];
    main.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(looping->parentWidget()));
    const QString own = looping->windowTitle();
    main.LoopPlay();
    ASSERT_EQ(main.LoopWindow(), looping);
    main.LoopTick(); // frame 0: its own network
    EXPECT_EQ(looping->ShownNetwork(), nullptr);
    EXPECT_EQ(main.LoopClock()->text(), QStringLiteral("23:50"));
    main.LoopTick(); // frame 1: the second window's network with this window's settings
    EXPECT_EQ(looping->ShownNetwork(), windows[1]->SharedNetwork());
    EXPECT_EQ(looping->windowTitle(), QStringLiteral("Looping: ") + windows[1]->windowTitle() +
                                          QStringLiteral(" at 23:55 (Click stop to end.)"));
    looping->repaint();
    // Clicks are ignored while looping.
    EXPECT_TRUE(looping->Looping);
    main.LoopTick();
    EXPECT_EQ(main.LoopClock()->text(), QStringLiteral("0:00"));
    EXPECT_EQ(looping->ShownNetwork(), windows[2]->SharedNetwork());
    // The third window closes while its network is on view.
    windows[2]->parentWidget()->close();
    QApplication::processEvents();
    EXPECT_EQ(main.LoopWindow(), nullptr);
    EXPECT_EQ(looping->ShownNetwork(), nullptr);
    EXPECT_EQ(looping->windowTitle(), own);
    EXPECT_FALSE(looping->Looping);
    EXPECT_EQ(main.LoopClock()->text(), QStringLiteral("12:00"));
    looping->repaint();
}

} // namespace
} // namespace zan
