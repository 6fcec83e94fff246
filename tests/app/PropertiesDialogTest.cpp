// The "Node Properties" and "Link Properties" windows opened from the entity dialogs: the report
// shown read-only, "Nestedness" once, Copy to the clipboard and Save to a file.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/EntityDialog.h"
#include "app/PropertiesDialog.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {
namespace {

// Each test builds this network anew, so a dialog in one test never sees a change made in another;
// the node and link pointers below point into net and are used only while the fixture lives.
class Properties : public ::testing::Test {
protected:
    // Owner O at (50, 50) of the square A (0, 0), B (100, 0), C (100, 100), D (0, 100); a link from
    // O to A; a lone node L outside.
    void SetUp() override {
        o = Node(50, 50, "O");
        a = Node(0, 0, "A");
        b = Node(100, 0, "B");
        c = Node(100, 100, "C");
        d = Node(0, 100, "D");
        lone = Node(300, 300, "L");
        // Both sides of the polygon are filled: O lists the four corners in MyPolygonList, and
        // each corner lists O in YourPolygonList, so the nestedness report can be checked from
        // either side.
        for (TNode* v : {a, b, c, d}) {
            o->MyPolygonList.Add(v);
            v->YourPolygonList.Add(o);
        }
        // Called after the corners are in the list, so the rectangle can span the square from (0,
        // 0) to (100, 100).
        o->UpdateRectangle(net.Hash);
        TLink* l1 = nullptr;
        TLink* l2 = nullptr;
        // l1 and l2 are out-parameters the call fills. The link runs from (50, 50) to (0, 0), so
        // its length is sqrt(50² + 50²) ≈ 70.71, the figure the saved report is checked for below.
        link = net.Hash.InsertLink(*o, *a, l1, l2, 0, true);
        link->alabel = "Spur";
    }
    // The node gets no attribute values. EXPECT_NE is used rather than ASSERT_NE because a fatal
    // assertion cannot return from a function that returns a pointer.
    TNode* Node(std::int32_t x, std::int32_t y, const char* name) {
        THashEntry* cell = nullptr;
        TNode* n = net.Hash.InsertNode(x, y, 0, true, cell);
        EXPECT_NE(n, nullptr);
        n->alabel = name;
        return n;
    }
    // Finds a button by its object name and gives null if there is none; the template check below
    // uses the result without a null check.
    static QPushButton* Button(QDialog& dialog, const char* name) {
        return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    }

    TNetwork net;
    TWindowSettings window;
    TNode *o = nullptr, *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *lone = nullptr;
    TLinkValues* link = nullptr;
};

TEST_F(Properties, TheEntityDialogsOpenTheReportOfTheirElement) {
    struct Case {
        const char* caption;
        bool node;
        const char* firstLine;
    };
    // One node case and one link case, each with the caption its report window must carry and the
    // start of the report's first line.
    for (const Case k : {Case{"Node Properties", true, "Current Internal Serial Number = "},
                         Case{"Link Properties", false, "Number of Shape Points = 0"}}) {
        // The link dialog is built from the TLinkValues with an extra true argument; the node
        // dialog takes the node alone.
        std::unique_ptr<TEntityDB> entity = k.node ? std::make_unique<TEntityDB>(net, window, *o)
                                                   : std::make_unique<TEntityDB>(net, window, *link, true);
        QStringList seen;
        // Stands in for running the dialog modally. Only a TPropertiesDB adds its title and text,
        // and Accepted is returned at once, so nothing waits for a user.
        entity->Services.Run = [&](QDialog& dialog) {
            if (auto* report = qobject_cast<TPropertiesDB*>(&dialog)) {
                seen << report->windowTitle() << report->Memo()->toPlainText();
                EXPECT_TRUE(report->Memo()->isReadOnly());
            }
            return int(QDialog::Accepted);
        };
        QPushButton* properties = Button(*entity, "Properties");
        ASSERT_NE(properties, nullptr);
        ASSERT_TRUE(properties->isEnabled());
        properties->click();
        // Exactly one report window must have run: one title plus one text.
        ASSERT_EQ(seen.size(), 2) << k.caption;
        EXPECT_EQ(seen[0], QString::fromLatin1(k.caption));
        EXPECT_TRUE(seen[1].startsWith(QString::fromLatin1(k.firstLine))) << seen[1].toStdString();
    }
    // The templates are no elements of the network: no report.
    TEntityDB templateNode(net, window, net.InitialNode);
    EXPECT_FALSE(Button(templateNode, "Properties")->isEnabled());
}

TEST_F(Properties, NestednessIsAddedOnceAndOnlyForAPolygon) {
    TPropertiesDB withPolygon(net, window, *o);
    ASSERT_TRUE(withPolygon.NestednessButton()->isEnabled());
    // Nestedness appends to the report, so index before is where its first added line lands.
    const std::size_t before = withPolygon.Lines().size();
    withPolygon.NestednessButton()->click();
    EXPECT_FALSE(withPolygon.NestednessButton()->isEnabled());
    const std::vector<std::string> lines = withPolygon.Lines();
    ASSERT_GT(lines.size(), before);
    EXPECT_EQ(lines[before], "Nodes Within or Touching this Polygon:");
    EXPECT_TRUE(
        withPolygon.Memo()->toPlainText().contains(QStringLiteral("Polygons Containing this Node:\nO")));
    // Called directly rather than through the now disabled button, so a second run must itself add
    // nothing.
    withPolygon.Nestedness(); // a second press changes nothing
    EXPECT_EQ(withPolygon.Lines(), lines);

    // L lies outside the square and owns no polygon: there is nothing to nest, so the button
    // starts disabled.
    TPropertiesDB without(net, window, *lone);
    EXPECT_FALSE(without.NestednessButton()->isEnabled());
    // The link ends at A, a corner of O's polygon, so the button is enabled and the report names O
    // as touching it.
    TPropertiesDB ofLink(net, window, *link);
    ASSERT_TRUE(ofLink.NestednessButton()->isEnabled());
    ofLink.NestednessButton()->click();
    EXPECT_TRUE(ofLink.Memo()->toPlainText().endsWith(QStringLiteral("Polygons Touching this Link:\nO")));
}

TEST_F(Properties, CopyAndSaveGiveTheShownText) {
    TPropertiesDB dialog(net, window, *link);
    dialog.CopyText();
    EXPECT_EQ(QApplication::clipboard()->text(), dialog.Memo()->toPlainText());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("spur.txt"));
    // The old file is longer than the report. If saving left the tail of the old content behind,
    // the byte comparison below would fail.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old text that is longer than the report, to be replaced whole\r\n");
    old.close();
    // Stands in for the file chooser: the request must be a save, and the fixed path is the
    // answer.
    dialog.Services.ChooseFile = [&](const TFileRequest& request) {
        EXPECT_TRUE(request.save);
        return path;
    };
    ASSERT_TRUE(dialog.SaveText());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QByteArray expected;
    // Each report line is expected to end in CR LF, including the last.
    for (const std::string& line : dialog.Lines())
        expected += QByteArray::fromStdString(line) + "\r\n";
    EXPECT_EQ(saved.readAll(), expected);
    EXPECT_TRUE(expected.startsWith("Number of Shape Points = 0\r\nLinkLength in Pixels = 70.71"));
    // The folder holds only the saved file: no temporary or second file is left next to it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("spur.txt")});

    // A folder that does not exist: reported, nothing written.
    QStringList messages;
    // The chosen path lies in a subfolder that was never created, so the write cannot succeed.
    dialog.Services.ChooseFile = [&](const TFileRequest&) {
        return dir.filePath(QStringLiteral("none/x.txt"));
    };
    // Message boxes are counted instead of shown; the failed save must report exactly once.
    dialog.Services.Message = [&](const QString&, const QString& text, int, int) {
        messages << text;
        return 0;
    };
    EXPECT_FALSE(dialog.SaveText());
    EXPECT_EQ(messages.size(), 1);
    // Cancelled: nothing happens.
    dialog.Services.ChooseFile = [](const TFileRequest&) { return QString(); };
    EXPECT_FALSE(dialog.SaveText());
    EXPECT_EQ(messages.size(), 1);
}

} // namespace
} // namespace zan
