// A main window with a copy of the bundled sample town open and shown, for tests of commands that
// work on a whole network. Message boxes are answered OK.
#pragma once

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/SketchPadWindow.h"

namespace zan {

class SampleWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QString copy = dir.filePath(QStringLiteral("town.dta"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZAN_EXAMPLES "/sample.dta"), copy));
        main.MessageHook = [](const QString&, const QString&, int) { return QMessageBox::Ok; };
        main.show();
        w = main.OpenFiles({copy}).front();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        ASSERT_FALSE(w->Network().Modified);
    }

    QTemporaryDir dir;
    TZanMainWindow main;
    TSketchPadWindow* w = nullptr;
};

} // namespace zan
