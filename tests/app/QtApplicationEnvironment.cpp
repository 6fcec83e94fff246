// One QApplication for the whole test program, created before the first test and destroyed after
// the last one (still inside main, so Qt shuts down in the normal order). The tests run with
// QT_QPA_PLATFORM=offscreen and need no display.

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class TQtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Settings the tests write (the recent files) go to Qt's test locations, not the user's.
        QStandardPaths::setTestModeEnabled(true);
        // Each test program keeps them in a folder of its own: tests run in parallel processes and
        // must not see each other's recent files.
        Settings_ = std::make_unique<QTemporaryDir>();
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, Settings_->path());
        App_ = std::make_unique<QApplication>(Argc_, Argv_);
    }
    void TearDown() override {
        App_.reset();
        Settings_.reset();
    }

private:
    char Name_[16] = "zan_test_app";
    char* Argv_[2] = {Name_, nullptr};
    int Argc_ = 1;
    std::unique_ptr<QApplication> App_;
    std::unique_ptr<QTemporaryDir> Settings_;
};

// GoogleTest owns registered environments and deletes them after the run.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtApplicationEnvironment);

} // namespace
