// The "&Update" button of the "Extract and Update" dialog, driven headless: the confirmation, the
// transform check, the file dialog, the run with its progress, the failure and the error summary.
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ExtractDialog.h"
#include "interchange/Update.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {
namespace {

namespace fs = std::filesystem;

// One message box as the dialog asked for it: caption, text, buttons and icon as the values
// passed.
struct Shown {
    QString caption, text;
    int buttons, icon;
};

// Zones (node type 1) with a real attribute "Pop", three of them named; the dialog over the network
// with its questions answered by the test.
class UpdateDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name in the directory name keep parallel runs and different
        // tests from sharing files.
        dir = fs::temp_directory_path() / ("zan-updatedb-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything an earlier run of the same test left behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Node type 1 gets one real attribute aliased Pop, the name the format lines use.
        TEntityType& zone = net.NodeDef.TypeOf(1);
        zone.ename = "Zone";
        zone.atcount = 1;
        zone.EnsureAttribute(1).aformat = 'R';
        zone.Attribute(1)->SetAlias("Pop");
        net.InitialNode.NType = 1;
        // The inserted nodes take one value slot, which reads 0 until an update writes it.
        net.InitialNode.ResizeValues(1);
        for (const char* name : {"Alpha", "Beta", "Gamma"}) {
            THashEntry* cell = nullptr;
            // Nodes at x 0, 100 and 200, all at y 50, labelled Alpha, Beta and Gamma; nodes keeps
            // them in that order for the checks.
            TNode* n = net.Hash.InsertNode(static_cast<std::int32_t>(nodes.size()) * 100, 50, 0, true, cell);
            ASSERT_NE(n, nullptr);
            n->alabel = name;
            nodes.push_back(n);
        }
        // The stored format line: a label column, then the Pop value.
        window.Extract.reports[0][1] = "NNAME,Pop";
        window.Extract.extractform = TExtractFormat::commas;
        // Cleared so that any later Modified comes from the update alone.
        net.Modified = false;
        dialog = std::make_unique<TExtractDB>(net, window);
        // Every box is logged and answered with answer, which a test can set to Cancel before
        // clicking.
        dialog->Services.Message = [this](const QString& caption, const QString& text, int buttons,
                                          int icon) {
            shown.push_back({caption, text, buttons, icon});
            return answer;
        };
        // Each file request is logged and answered with file, which a test sets to the file to
        // read.
        dialog->Services.ChooseFile = [this](const TFileRequest& request) {
            asked.push_back(request);
            return file;
        };
        dialog->Edited = [this] { ++edits; };
        dialog->Status = [this](const QString& text) {
            status.push_back(text);
            // The button waits while the update runs.
            EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("Update"))->isEnabled());
        };
    }
    void TearDown() override {
        // The dialog is destroyed before its directory is removed.
        dialog.reset();
        fs::remove_all(dir);
    }

    QString Write(const char* name, const std::string& content) {
        // Binary mode writes the content byte for byte, so the \r\n line ends stay as written.
        std::ofstream(dir / name, std::ios::binary) << content;
        return QString::fromStdString((dir / name).string());
    }
    void ClickUpdate() {
        QPushButton* update = dialog->findChild<QPushButton*>(QStringLiteral("Update"));
        ASSERT_NE(update, nullptr);
        // The update has to be enabled, or the click would do nothing and the checks would pass
        // for the wrong reason.
        ASSERT_TRUE(update->isEnabled());
        QTest::mouseClick(update, Qt::LeftButton);
    }

    fs::path dir;
    TNetwork net;
    TWindowSettings window;
    std::vector<TNode*> nodes;
    std::unique_ptr<TExtractDB> dialog;
    std::vector<Shown> shown;
    std::vector<TFileRequest> asked;
    std::vector<QString> status;
    // OK by default, so the confirmation goes ahead unless a test says otherwise.
    int answer = QMessageBox::Ok;
    QString file;
    int edits = 0;
};

TEST_F(UpdateDialog, CancelledConfirmationChangesNothing) {
    file = Write("in.txt", "\"Alpha\",5\n");
    // Cancel at the confirmation: no file is asked for and no value, flag or edit count changes.
    answer = QMessageBox::Cancel;
    ClickUpdate();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Update");
    EXPECT_EQ(shown[0].text, "Network in memory will be modified.");
    EXPECT_EQ(shown[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(nodes[0]->NValue[0], 0);
    EXPECT_FALSE(net.Modified);
    EXPECT_EQ(edits, 0);
}

TEST_F(UpdateDialog, CommaTableUpdatesTwoNodes) {
    // The dialog's own lines count, not the window's: the separation and format as typed.
    dialog->FormatLine(0, 1)->setText(QStringLiteral("NNAME,BLANK,Pop"));
    file = Write("in.txt", "\"Alpha\",x,12.5\r\n\"Gamma\",y,-3\r\n");
    ClickUpdate();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Update");
    EXPECT_EQ(asked[0].filters, "Text files (*.txt);;DBase files (*.dbf);;All files (*)");
    EXPECT_EQ(asked[0].selectedFilter, "Text files (*.txt)");
    EXPECT_FALSE(asked[0].save);
    // Alpha gets 12.5 and Gamma -3; Beta is not in the file and keeps 0.
    EXPECT_EQ(nodes[0]->NValue[0], 12.5);
    EXPECT_EQ(nodes[1]->NValue[0], 0);
    EXPECT_EQ(nodes[2]->NValue[0], -3);
    EXPECT_EQ(window.Extract.reports[0][1], "NNAME,BLANK,Pop"); // stored as OK stores it
    EXPECT_TRUE(net.Modified);
    EXPECT_GE(edits, 1);
    ASSERT_FALSE(status.empty());
    // Status reports the count of lines read: the first report comes after one line, the last
    // after both.
    EXPECT_EQ(status.front(), "1 Lines");
    EXPECT_EQ(status.back(), "2 Lines");
    EXPECT_EQ(shown.size(), 1u); // only the confirmation: no errors
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("Update"))->isEnabled());
}

TEST_F(UpdateDialog, DbaseSeparationPreselectsItsFilterAndMissingFileFails) {
    // Choosing the third separation makes the DBase filter the preselected one.
    dialog->findChild<QRadioButton*>(QStringLiteral("Separation3"))->setChecked(true);
    // The file does not exist, so the run stops after the file dialog, and the error box is the
    // second message.
    file = QString::fromStdString((dir / "missing.dbf").string());
    ClickUpdate();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].selectedFilter, "DBase files (*.dbf)");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].caption, "Update");
    EXPECT_EQ(shown[1].text, "Valid update file not found.");
    // The separation was stored with the network (one edit); no element changed.
    EXPECT_EQ(window.Extract.extractform, TExtractFormat::dbf);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(nodes[0]->NValue[0], 0);
}

TEST_F(UpdateDialog, ErrorsAreSummedUpOnce) {
    file = Write("in.txt", "\"Alpha\",1\n\"Nobody\",2\n\"Beta\",many\n\"Else\",3\n");
    ClickUpdate();
    EXPECT_EQ(nodes[0]->NValue[0], 1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].caption, "Extract");
    // One box after the run gives the count of each kind of error and the first line where it
    // occurred.
    EXPECT_EQ(shown[1].text, "Errors: 2 label(s) not found, first at line 2;\n"
                             "1 real value error(s), first at line 3");
    EXPECT_EQ(shown[1].icon, QMessageBox::Critical);
}

TEST_F(UpdateDialog, WrongTransformStopsBeforeTheFile) {
    QLineEdit* scale = nullptr;
    // Finds the scale field by a name containing XScale in any case.
    for (QLineEdit* line : dialog->findChildren<QLineEdit*>())
        if (line->objectName().contains(QStringLiteral("XScale"), Qt::CaseInsensitive))
            scale = line;
    ASSERT_NE(scale, nullptr);
    // A zero scale is refused before the file dialog, so no file is read and no node changes.
    scale->setText(QStringLiteral("0"));
    file = Write("in.txt", "\"Alpha\",5\n");
    ClickUpdate();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Error in transform values.");
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(nodes[0]->NValue[0], 0);
}

} // namespace
} // namespace zan
