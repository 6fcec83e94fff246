// A zone drawn in the sketch window with synthetic clicks: Polygon Insert vertex by vertex (nodes
// and a shape point), Polygon Delete, Polygon Move to another owner, the owner deleted and undeleted,
// and the polygon as a saved and reopened network file has it.
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "app/MainWindow.h"
#include "app/SketchPadWindow.h"
#include "SketchWindowTest.h"
#include "editing/LinkOperations.h"
#include "files/NetworkFile.h"

namespace zan {
namespace {

class PolygonEditing : public SketchWindowTest {
protected:
    // The drawn node at (x, y) of `net`, or null.
    static TNode* NodeAt(TNetwork& net, int x, int y) {
        TNode* found = nullptr;
        net.Hash.ForEachNode([&](TNode& n) {
            if (n.IsDrawnN && n.IsAt(x, y))
                found = &n;
        });
        return found;
    }
    TNode* Plot(int x, int y) {
        main.ChooseMode(sketchstates::nodeplotmode);
        Click(x, y);
        Click(x, y, Qt::RightButton);
        return NodeAt(w->Network(), x, y);
    }
    static std::vector<TPoint> Positions(const TNode& owner) {
        std::vector<TPoint> out;
        for (const TNetworkPoint* v : owner.MyPolygonList)
            out.push_back(v->Position());
        return out;
    }
    // The mode chosen through its menu entry, as the user chooses it.
    void Menu(const char* id) {
        QAction* entry = main.Command(id);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled()) << id;
        entry->trigger();
    }
};

TEST_F(PolygonEditing, DrawsAZoneMovesItDeletesAndUndeletesItsOwnerAndSavesIt) {
    TNode* a = Plot(100, 100);
    TNode* b = Plot(300, 100);
    TNode* c = Plot(300, 300);
    TNode* d = Plot(100, 300);
    TNode* owner = Plot(200, 200);
    TNode* other = Plot(600, 500);
    for (TNode* n : {a, b, c, d, owner, other})
        ASSERT_NE(n, nullptr);
    // A link from B to C bent outwards by a shape point at (350, 200).
    main.ChooseMode(sketchstates::linkplotmode);
    Click(300, 100);
    Click(300, 300);
    main.ChooseMode(sketchstates::linkshapeinsert);
    Click(300, 100);
    Click(300, 300);
    Click(350, 200);
    Click(350, 200, Qt::RightButton);
    TLinkValues* bc = FindLinkBetween(*b, *c);
    ASSERT_NE(bc, nullptr);
    ASSERT_EQ(bc->ShapePoints.size(), 1u);

    Menu("mode.polygoninsert");
    EXPECT_EQ(w->Session.Mode(), sketchstates::polygoninsertmode);
    EXPECT_EQ(main.StatusPanel(0)->text(), QStringLiteral("Polygon Insert"));
    Click(200, 200); // the owner
    EXPECT_EQ(w->Settings().currentpolygon, owner);
    for (const TPoint p : std::vector<TPoint>{{100, 100}, {300, 100}, {350, 200}, {300, 300}, {100, 300}})
        Click(p.x, p.y);
    const std::vector<TPoint> zone{{100, 100}, {300, 100}, {350, 200}, {300, 300}, {100, 300}};
    EXPECT_EQ(Positions(*owner), zone);
    EXPECT_EQ(owner->MyPolygonList[2], bc->ShapePoints[0]);
    EXPECT_EQ(owner->PolygonRectangle, (TRect{100, 100, 350, 300}));
    EXPECT_TRUE(w->Network().Modified);

    // A stray vertex is added and taken out again.
    Click(600, 500);
    ASSERT_EQ(owner->MyPolygonList.Count(), 6);
    Menu("mode.polygondelete");
    EXPECT_EQ(w->Settings().currentpolygon, nullptr); // the mode change ended the edit
    EXPECT_FALSE(owner->IsActivePolygonOwner);
    Click(200, 200);
    Click(600, 500);
    EXPECT_EQ(Positions(*owner), zone);
    EXPECT_TRUE(other->YourPolygonList.IsEmpty());

    // The polygon moves to the other node.
    Menu("mode.polygonmove");
    EXPECT_EQ(main.StatusPanel(0)->text(), QStringLiteral("Polygon Move"));
    Click(200, 200);
    Click(600, 500);
    EXPECT_TRUE(owner->MyPolygonList.IsEmpty());
    EXPECT_EQ(Positions(*other), zone);
    EXPECT_EQ(a->YourPolygonList.IndexOf(other), 0);
    EXPECT_EQ(a->YourPolygonList.IndexOf(owner), -1);
    w->viewport()->repaint();

    // The new owner is deleted with its polygon and comes back with it.
    // The zone's left edge, where no link runs: only the polygon is drawn there.
    const QPoint inside = Pixel(100, 200);
    const QRgb filled = w->Picture().pixel(inside);
    EXPECT_NE(filled, qRgb(255, 255, 255));
    main.ChooseMode(sketchstates::nodedeletemode);
    Click(600, 500);
    EXPECT_FALSE(other->IsDrawnN);
    w->viewport()->repaint();
    EXPECT_EQ(w->Picture().pixel(inside), qRgb(255, 255, 255)) << "the zone went with its owner";
    QTest::keyClick(w, Qt::Key_Insert);
    EXPECT_TRUE(other->IsDrawnN);
    EXPECT_EQ(Positions(*other), zone);
    EXPECT_EQ(other->PolygonRectangle, (TRect{100, 100, 350, 300}));
    w->viewport()->repaint();
    EXPECT_EQ(w->Picture().pixel(inside), filled);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("zone.dta")).toStdString();
    ASSERT_EQ(SaveNetworkFile(path, w->Network(), w->Settings(), 9).code, kFileOK);
    TNetwork back;
    TWindowSettings backSettings;
    ASSERT_EQ(OpenNetworkFile(path, back, backSettings).code, kFileOK);
    TNode* newOwner = NodeAt(back, 600, 500);
    TNode* oldOwner = NodeAt(back, 200, 200);
    ASSERT_NE(newOwner, nullptr);
    ASSERT_NE(oldOwner, nullptr);
    EXPECT_TRUE(oldOwner->MyPolygonList.IsEmpty());
    EXPECT_EQ(Positions(*newOwner), zone);
    ASSERT_EQ(newOwner->MyPolygonList.Count(), 5);
    EXPECT_TRUE(newOwner->MyPolygonList[2]->IsShapePoint());
    EXPECT_EQ(newOwner->MyPolygonList[0]->YourPolygonList.IndexOf(newOwner), 0);
    EXPECT_EQ(newOwner->PolygonRectangle, (TRect{100, 100, 350, 300}));
}

} // namespace
} // namespace zan
