// An editor killed while it works: the test starts itself again as a child process that opens a
// network, makes edits and is killed with SIGKILL in the middle of one more; opening the network
// again offers to recover the edits, and recovers exactly those whose steps had ended.
#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/MainWindow.h"
#include "app/SketchPadWindow.h"
#include "editing/EditModes.h"
#include "files/Journal.h"
#include "files/NetworkFile.h"
#include "model/History.h"

extern char** environ;

namespace zan {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Text(TSketchPadWindow& w) {
    int realErrors = 0;
    return WriteNetworkText(w.Network(), w.Settings(), 8, realErrors);
}

// The drawn nodes in table order.
std::vector<TNode*> Nodes(TSketchPadWindow& w) {
    std::vector<TNode*> nodes;
    w.Network().Hash.ForEachNode([&](TNode& n) {
        if (n.IsDrawnN)
            nodes.push_back(&n);
    });
    return nodes;
}

// The edits both processes make, each one step of the window's history.
void MakeEdits(TSketchPadWindow& w) {
    TNetwork& net = w.Network();
    TWindowSettings& s = w.Settings();
    w.AsStep("Node Plot", [&] {
        w.Session.ChooseMode(net, s, sketchstates::nodeplotmode);
        w.Session.Click(net, s, 1234, 2345, false);
        w.Session.Click(net, s, 1234, 2345, true);
    });
    const std::vector<TNode*> nodes = Nodes(w);
    ASSERT_GE(nodes.size(), 3u);
    w.AsStep("Node Delete", [&] {
        w.Session.ChooseMode(net, s, sketchstates::nodedeletemode);
        w.Session.Click(net, s, nodes[2]->x_cent, nodes[2]->y_cent, false);
    });
    w.AsStep("Attributes", [&] {
        net.History.TouchNode(*nodes[0]);
        nodes[0]->alabel = "Recovered";
    });
    w.Session.ChooseMode(net, s, sketchstates::noaction);
}

class CrashRecovery : public ::testing::Test {};

// Runs only as the child the next test starts.
TEST_F(CrashRecovery, Child) {
    const char* dir = std::getenv("ZAN_CRASH_CHILD");
    if (dir == nullptr)
        GTEST_SKIP() << "the child process of KilledEditorsEndedStepsAreRecovered";
    TZanMainWindow main;
    main.MessageHook = [](const QString&, const QString&, int) { return QMessageBox::No; };
    main.show();
    const QList<TSketchPadWindow*> opened =
        main.OpenFiles({QString::fromStdString((fs::path(dir) / "net.dta").string())});
    ASSERT_EQ(opened.size(), 1);
    TSketchPadWindow& w = *opened.front();
    MakeEdits(w);
    // One more edit that never ends: its step is still open when the process is killed.
    TNode* moving = Nodes(w).front();
    w.Network().History.Begin("Move", TStepScope::elements, &w.Settings());
    w.Network().History.TouchNode(*moving);
    moving->alabel = "Lost";
    std::ofstream(fs::path(dir) / "progress") << "open step";
    for (;;)
        QTest::qWait(100);
}

TEST_F(CrashRecovery, KilledEditorsEndedStepsAreRecovered) {
    const fs::path dir = fs::temp_directory_path() / ("zan-crash-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "net.dta";
    fs::copy_file(fs::path(ZAN_EXAMPLES) / "sample.dta", file);
    fs::copy_file(file, dir / "reference.dta");

    // The child: this test program, running only the test above.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=CrashRecovery.Child";
    std::vector<char*> argv{self.data(), filter.data(), nullptr};
    std::vector<std::string> env{"ZAN_CRASH_CHILD=" + dir.string(), "QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string(*e).rfind("ZAN_CRASH_CHILD=", 0) != 0 &&
            std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    const auto start = std::chrono::steady_clock::now();
    while (ReadAll(dir / "progress") != "open step") {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the child ended before it was killed";
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(TJournal::Orphans(file.string()).size(), 1u);

    // The same edits made here give the network to expect.
    std::string expected;
    {
        TZanMainWindow main;
        main.MessageHook = [](const QString&, const QString&, int) { return QMessageBox::No; };
        const QList<TSketchPadWindow*> opened =
            main.OpenFiles({QString::fromStdString((dir / "reference.dta").string())});
        ASSERT_EQ(opened.size(), 1);
        MakeEdits(*opened.front());
        expected = Text(*opened.front());
    }
    ASSERT_NE(expected.find("Recovered"), std::string::npos);

    // Opening the killed editor's network offers its edits.
    TZanMainWindow main;
    std::vector<QString> asked;
    main.MessageHook = [&](const QString&, const QString& text, int) {
        asked.push_back(text);
        return text == QStringLiteral("Recover unsaved edits?") ? QMessageBox::Yes : QMessageBox::Ok;
    };
    const QList<TSketchPadWindow*> opened = main.OpenFiles({QString::fromStdString(file.string())});
    ASSERT_EQ(opened.size(), 1);
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], QStringLiteral("Recover unsaved edits?"));
    EXPECT_EQ(asked[1], QStringLiteral("3 edits recovered."));
    TSketchPadWindow& w = *opened.front();
    EXPECT_EQ(Text(w), expected);
    EXPECT_EQ(Text(w).find("Lost"), std::string::npos);
    EXPECT_TRUE(w.Network().Modified);
    EXPECT_EQ(w.Network().History.Count(), 3u);
    // The recovered edits are this editor's now: the old journal is gone, its own has them.
    EXPECT_TRUE(TJournal::Orphans(file.string()).empty());
    EXPECT_TRUE(fs::exists(TJournal::PathFor(file.string(), ::getpid())));
    main.MessageHook = [](const QString&, const QString&, int) { return QMessageBox::No; };
    w.parentWidget()->close();
    QApplication::processEvents();
    fs::remove_all(dir);
}

} // namespace
} // namespace zan
