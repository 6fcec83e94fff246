// A main window with one new sketch window, shown, for tests that click on the sketch pad: plane
// points become client pixels through the window's scroll offsets.
#pragma once

#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/SketchPadWindow.h"
#include "model/WindowSettings.h"

namespace zan {

class SketchWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        main.MessageHook = [](const QString&, const QString&, int) { return QMessageBox::No; };
        main.show();
        w = main.NewSketchWindow();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }

    // The client pixel of a plane point.
    QPoint Pixel(int x, int y) const {
        const TWindowSettings& s = w->Settings();
        return QPoint(x + s.XScroll - s.horzbarpos, y + s.YScroll - s.vertbarpos);
    }
    void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(w->viewport(), button, {}, Pixel(x, y));
    }

    TZanMainWindow main;
    TSketchPadWindow* w = nullptr;
};

} // namespace zan
