// The background picture dialogs and the picture selection frame, driven headless: captions and
// pages of both families, Reference, Paste, Remove, Promote and Demote, OK's checks and what it
// stores, the "Underlay Network" list, and dragging, nudging and painting the frame.
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/BackgroundDialogs.h"
#include "app/PictureFrame.h"

namespace zan {
namespace {

constexpr TPictureSlot Jpeg(int k) {
    return {TPictureFamily::jpeg, k};
}
constexpr TPictureSlot Meta(int k) {
    return {TPictureFamily::metafile, k};
}

// A field counts as marked in error when its style sheet mentions red anywhere; only the word is
// looked for, not a whole colour rule.
bool IsRed(const QLineEdit* field) {
    return field->styleSheet().contains(QStringLiteral("red"));
}

// One message the dialog asked to show, kept as caption, text and icon exactly as passed to
// Services.Message.
struct TAsked {
    QString caption, text;
    int icon = 0;
};

class BackgroundDialogs : public ::testing::Test {
protected:
    // Answers the dialog's questions: files from `files` in turn, loads by `loadable`.
    void Hook(TBackgroundDB& dialog) {
        // Each question is logged and answered with Ok at once, so no message box blocks the
        // headless run.
        dialog.Services.Message = [this](const QString& caption, const QString& text, int, int icon) {
            asked.push_back({caption, text, icon});
            return static_cast<int>(QMessageBox::Ok);
        };
        // Each chooser call logs its title and filter and takes the next queued file from the
        // front; with the queue empty it returns an empty string, which the dialog treats as a
        // cancelled chooser (the second Reference in the Reference test leaves the name as it
        // was).
        dialog.ChooseFile = [this](const QString& title, const QString& filter) {
            chooserTitles.push_back(title);
            chooserFilters.push_back(filter);
            if (files.empty())
                return QString();
            const QString next = files.front();
            files.erase(files.begin());
            return next;
        };
        // Every name the dialog wants checked is logged; any name containing "broken" fails to
        // load, whatever the family.
        dialog.CanLoad = [this](TPictureFamily, const std::string& name) {
            loadsAsked.push_back(name);
            return name.find("broken") == std::string::npos;
        };
    }
    // Looks a child up by objectName; returns null when absent, so callers check before use.
    template <class T> static T* Find(QWidget& dialog, const char* name) {
        return dialog.findChild<T*>(QString::fromLatin1(name));
    }
    // The button must exist and be enabled before it is clicked; a failed ASSERT here ends only
    // this helper, and the calling test goes on.
    static void Click(QWidget& dialog, const char* name) {
        auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }
    static QString Text(TBackgroundDB& d, int page, TBackgroundDB::TNumberField f) {
        return d.NumberField(page, f)->text();
    }

    // The store the dialog edits; the dialog must leave it alone until OK.
    TBackgrounds b;
    // Queue of file names handed out, one per chooser call.
    std::vector<QString> files;
    std::vector<TAsked> asked;
    std::vector<QString> chooserTitles, chooserFilters;
    std::vector<std::string> loadsAsked;
};

TEST_F(BackgroundDialogs, EachFamilyHasItsCaptionsPagesAndButtons) {
    struct Case {
        TPictureFamily family;
        const char* title;
        const char* page;
        const char* nameLabel;
        bool paste;
    };
    const Case cases[] = {
        {TPictureFamily::jpeg, "Background Graphics -- JPEG", "Jpeg %1", "JPEG File Name:", false},
        {TPictureFamily::metafile, "Background Graphics -- Metafiles", "EMF %1", "Metafile Name:", true},
    };
    for (const Case& c : cases) {
        // The placement has five fields: name, left, top, x scale and y scale; -1e-7 checks that
        // tiny values keep their digits at ten decimals instead of rounding to zero.
        SetPlacement(b, {c.family, 2}, {"C:/maps/base", 12.5, -3, 0.25, -1e-7});
        TBackgroundDB dialog(c.family, b);
        EXPECT_EQ(dialog.windowTitle(), QString::fromLatin1(c.title));
        // There is one tab per slot; tab k-1 shows page k, since pages are counted from 1.
        ASSERT_EQ(dialog.Pages()->count(), kBackgroundSlots);
        for (int k = 1; k <= kBackgroundSlots; ++k)
            EXPECT_EQ(dialog.Pages()->tabText(k - 1), QString::fromLatin1(c.page).arg(k));
        // Only the first page's labels are read, in the order findChildren returns them.
        QStringList labels;
        for (const QLabel* label : dialog.Pages()->widget(0)->findChildren<QLabel*>())
            labels << label->text();
        EXPECT_EQ(labels, (QStringList{QString::fromLatin1(c.nameLabel),
                                       "Left, X:", "Top, Y:", "X Scale:", "Y Scale:"}));
        EXPECT_EQ(dialog.NameField(2)->text(), QStringLiteral("C:/maps/base"));
        EXPECT_EQ(Text(dialog, 2, TBackgroundDB::leftField), QStringLiteral("12.5000000000"));
        EXPECT_EQ(Text(dialog, 2, TBackgroundDB::topField), QStringLiteral("-3.0000000000"));
        EXPECT_EQ(Text(dialog, 2, TBackgroundDB::xScaleField), QStringLiteral("0.2500000000"));
        EXPECT_EQ(Text(dialog, 2, TBackgroundDB::yScaleField), QStringLiteral("-0.0000001000"));
        // A slot never set shows the default scale of 1.
        EXPECT_EQ(Text(dialog, 7, TBackgroundDB::xScaleField), QStringLiteral("1.0000000000"));
        // Only the metafile family has a Paste button.
        EXPECT_EQ(Find<QPushButton>(dialog, "Paste") != nullptr, c.paste);
        EXPECT_EQ(Find<QPushButton>(dialog, "Reference")->toolTip(), QStringLiteral("Import by reference"));
        EXPECT_EQ(Find<QPushButton>(dialog, "Reference")->text(), QStringLiteral("R&eference"));
        EXPECT_EQ(Find<QPushButton>(dialog, "Remove")->text(), QStringLiteral("&Remove"));
        if (c.paste) {
            EXPECT_EQ(Find<QPushButton>(dialog, "Paste")->toolTip(),
                      QStringLiteral("Reference to clipboard"));
        }
    }
}

TEST_F(BackgroundDialogs, ReferenceNamesThePageAndResetsOnlyJpegPlacements) {
    for (const TPictureFamily family : {TPictureFamily::jpeg, TPictureFamily::metafile}) {
        // Slot 3 gets numbers 5, 6, 7, 8 so it shows whether Reference resets them: JPEG goes back
        // to 0, 0, 1, 1, metafiles keep them.
        SetPlacement(b, {family, 3}, {"old", 5, 6, 7, 8});
        TBackgroundDB dialog(family, b);
        Hook(dialog);
        dialog.SetCurrentPage(3);
        files = {QStringLiteral("/pics/new.file")};
        Click(dialog, "Reference");
        EXPECT_EQ(dialog.NameField(3)->text(), QStringLiteral("/pics/new.file"));
        const bool jpeg = family == TPictureFamily::jpeg;
        EXPECT_EQ(Text(dialog, 3, TBackgroundDB::leftField), jpeg ? "0.0000000000" : "5.0000000000");
        EXPECT_EQ(Text(dialog, 3, TBackgroundDB::yScaleField), jpeg ? "1.0000000000" : "8.0000000000");
        ASSERT_EQ(chooserTitles.size(), 1U);
        EXPECT_EQ(chooserTitles[0], jpeg ? "Open JPEG Image" : "Open Windows Metafile");
        EXPECT_EQ(chooserFilters[0], TBackgroundDB::FileFilter(family));

        // A cancelled chooser changes nothing.
        Click(dialog, "Reference");
        EXPECT_EQ(dialog.NameField(3)->text(), QStringLiteral("/pics/new.file"));
        // Cleared so the next family's check of exactly one chooser call does not count this one.
        chooserTitles.clear();
        chooserFilters.clear();
    }
    // The vector format read here comes first among the metafile filters; the JPEG chooser offers
    // the other raster formats read too.
    EXPECT_TRUE(TBackgroundDB::FileFilter(TPictureFamily::metafile).startsWith("SVG Image (*.svg);;"));
    // Each raster pattern and the catch-all entry must appear somewhere in the JPEG filter; their
    // order is not checked.
    for (const char* pattern : {"*.jpg", "*.jpeg", "*.png", "*.bmp", "All Files (*)"})
        EXPECT_TRUE(TBackgroundDB::FileFilter(TPictureFamily::jpeg).contains(QString::fromLatin1(pattern)))
            << pattern;
}

TEST_F(BackgroundDialogs, DoubleClickOnANameReferences) {
    TBackgroundDB dialog(TPictureFamily::jpeg, b);
    Hook(dialog);
    files = {QStringLiteral("/pics/aerial.jpg")};
    // A double click on page 1's name field opens the chooser just as Reference does.
    QTest::mouseDClick(dialog.NameField(1), Qt::LeftButton);
    EXPECT_EQ(dialog.NameField(1)->text(), QStringLiteral("/pics/aerial.jpg"));
    EXPECT_EQ(chooserTitles.size(), 1U);
}

TEST_F(BackgroundDialogs, OkStoresAllPagesAndReportsTheRenamedSlots) {
    SetPlacement(b, Jpeg(1), {"keep.jpg", 1, 2, 3, 4});
    SetPlacement(b, Jpeg(5), {"gone.jpg", 9, 9, 9, 9});
    SetPlacement(b, Meta(1), {"meta.svg", 7, 7, 7, 7});
    const TBackgrounds before = b;
    TBackgroundDB dialog(TPictureFamily::jpeg, b);
    Hook(dialog);
    // Spaces around the number and exponent notation are accepted; this is stored as -25.
    dialog.NumberField(1, TBackgroundDB::leftField)->setText(QStringLiteral(" -2.5e1 "));
    dialog.SetCurrentPage(4);
    files = {QStringLiteral("/pics/four.jpg")};
    Click(dialog, "Reference");
    // Set after Reference, so it replaces the x scale of 1 that Reference put in.
    dialog.NumberField(4, TBackgroundDB::xScaleField)->setText(QStringLiteral("2"));
    dialog.SetCurrentPage(5);
    // Remove empties slot 5, which held a name and numbers.
    Click(dialog, "Remove");
    EXPECT_EQ(b, before); // nothing is stored before OK

    Click(dialog, "OK");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(asked.empty());
    // Only the renamed slot 4 is checked for loading: slot 1 kept its name and slot 5 was emptied.
    EXPECT_EQ(loadsAsked, std::vector<std::string>{"/pics/four.jpg"});
    // Slots whose name changed, in ascending order: 4 got a new picture and 5 was removed; slot 1
    // changed only a number and is not listed.
    EXPECT_EQ(dialog.ChangedSlots(), (std::vector<int>{4, 5}));
    TBackgrounds expected = before;
    SetPlacement(expected, Jpeg(1), {"keep.jpg", -25, 2, 3, 4});
    // Reference reset slot 4 to 0, 0, 1, 1 and then the x scale became 2.
    SetPlacement(expected, Jpeg(4), {"/pics/four.jpg", 0, 0, 2, 1});
    ClearSlot(expected, Jpeg(5));
    EXPECT_EQ(b, expected);
}

TEST_F(BackgroundDialogs, ErrorsTurnFieldsRedAndKeepTheDialogOpen) {
    SetPlacement(b, Meta(2), {"broken-now.svg", 1, 1, 1, 1}); // not renamed: never checked
    const TBackgrounds before = b;
    TBackgroundDB dialog(TPictureFamily::metafile, b);
    Hook(dialog);
    // Shown so that isVisible can tell whether a failed OK leaves the dialog open.
    dialog.show();
    dialog.SetCurrentPage(3);
    files = {QStringLiteral("/pics/broken.svg")};
    Click(dialog, "Reference");
    // A unit after the number makes the value invalid, and so does an empty field on the next
    // line.
    dialog.NumberField(6, TBackgroundDB::yScaleField)->setText(QStringLiteral("2 ft"));
    dialog.NumberField(7, TBackgroundDB::topField)->setText(QString());

    Click(dialog, "OK");
    // Three bad fields (a name that fails to load, "2 ft" and an empty top) bring one message, not
    // three.
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Backgrounds"));
    EXPECT_EQ(asked[0].text, QStringLiteral("Error in file or setting."));
    EXPECT_EQ(asked[0].icon, static_cast<int>(QMessageBox::Information));
    EXPECT_TRUE(dialog.isVisible());
    // A failed OK stores nothing, not even the valid pages.
    EXPECT_EQ(b, before);
    EXPECT_TRUE(IsRed(dialog.NameField(3)));
    EXPECT_TRUE(IsRed(dialog.NumberField(6, TBackgroundDB::yScaleField)));
    EXPECT_TRUE(IsRed(dialog.NumberField(7, TBackgroundDB::topField)));
    // Fields without an error stay unmarked, including page 2, whose stored name contains "broken"
    // but was never checked.
    EXPECT_FALSE(IsRed(dialog.NameField(2)));
    EXPECT_FALSE(IsRed(dialog.NumberField(6, TBackgroundDB::xScaleField)));

    // Corrected, the red goes and everything is stored.
    files = {QStringLiteral("/pics/fine.svg")};
    Click(dialog, "Reference");
    dialog.NumberField(6, TBackgroundDB::yScaleField)->setText(QStringLiteral("2"));
    dialog.NumberField(7, TBackgroundDB::topField)->setText(QStringLiteral("0"));
    Click(dialog, "OK");
    // Still one message: the corrected OK raised no new one.
    EXPECT_EQ(asked.size(), 1U);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(IsRed(dialog.NameField(3)));
    EXPECT_FALSE(IsRed(dialog.NumberField(6, TBackgroundDB::yScaleField)));
    EXPECT_EQ(Placement(b, Meta(3)).name, "/pics/fine.svg");
    EXPECT_EQ(Placement(b, Meta(6)).yscale, 2);
    // Slot 2's name was not renamed, so it is stored unchanged without any load check.
    EXPECT_EQ(Placement(b, Meta(2)), Placement(before, Meta(2)));
}

TEST_F(BackgroundDialogs, TypedNamesAreCheckedLikeChosenOnes) {
    TBackgroundDB dialog(TPictureFamily::jpeg, b);
    Hook(dialog);
    dialog.show();
    dialog.SetCurrentPage(8);
    dialog.NameField(8)->setFocus();
    // Typed key by key into the focused field, not picked with the chooser.
    QTest::keyClicks(dialog.NameField(8), QStringLiteral("broken.jpg"));
    Click(dialog, "OK");
    // A typed name goes through the same load check as a chosen one.
    EXPECT_EQ(loadsAsked, std::vector<std::string>{"broken.jpg"});
    EXPECT_TRUE(IsRed(dialog.NameField(8)));
    EXPECT_EQ(asked.size(), 1U);
    // The failed slot keeps its old, empty name in the store.
    EXPECT_EQ(Placement(b, Jpeg(8)).name, "");
}

TEST_F(BackgroundDialogs, PasteNamesTheClipboardWithoutAskingToLoad) {
    SetPlacement(b, Meta(1), {"a.svg", 3, 4, 5, 6});
    TBackgroundDB dialog(TPictureFamily::metafile, b);
    Hook(dialog);
    Click(dialog, "Paste");
    // Paste names the page "Clipboard" and keeps its numbers: the x scale stays 5.
    EXPECT_EQ(dialog.NameField(1)->text(), QStringLiteral("Clipboard"));
    EXPECT_EQ(Text(dialog, 1, TBackgroundDB::xScaleField), QStringLiteral("5.0000000000"));
    Click(dialog, "OK");
    // A clipboard name is never passed to CanLoad.
    EXPECT_TRUE(loadsAsked.empty());
    EXPECT_EQ(dialog.ChangedSlots(), std::vector<int>{1});
    EXPECT_EQ(Placement(b, Meta(1)), (TPicturePlacement{"Clipboard", 3, 4, 5, 6}));
}

TEST_F(BackgroundDialogs, PromoteAndDemoteExchangePagesAndFollowThem) {
    SetPlacement(b, Jpeg(1), {"one.jpg", 1, 1, 1, 1});
    SetPlacement(b, Jpeg(2), {"two.jpg", 2, 2, 2, 2});
    SetPlacement(b, Jpeg(10), {"ten.jpg", 10, 10, 10, 10});
    TBackgroundDB dialog(TPictureFamily::jpeg, b);
    Hook(dialog);
    auto* promote = Find<QToolButton>(dialog, "Promote");
    auto* demote = Find<QToolButton>(dialog, "Demote");
    ASSERT_NE(promote, nullptr);
    ASSERT_NE(demote, nullptr);
    struct Case {
        int page;
        bool promote, demote;
    };
    // Page 1 cannot be promoted and page 10 cannot be demoted; a middle page can do both.
    for (const Case c : {Case{1, false, true}, Case{5, true, true}, Case{10, true, false}}) {
        dialog.SetCurrentPage(c.page);
        EXPECT_EQ(promote->isEnabled(), c.promote) << c.page;
        EXPECT_EQ(demote->isEnabled(), c.demote) << c.page;
    }

    dialog.SetCurrentPage(2);
    // Promote swaps the current page with the one before it and moves to that page, so page 1 now
    // shows two.jpg and page 2 shows one.jpg's left of 1.
    Click(dialog, "Promote");
    EXPECT_EQ(dialog.CurrentPage(), 1);
    EXPECT_EQ(dialog.NameField(1)->text(), QStringLiteral("two.jpg"));
    EXPECT_EQ(Text(dialog, 2, TBackgroundDB::leftField), QStringLiteral("1.0000000000"));
    EXPECT_FALSE(promote->isEnabled());
    // From page 10, promoting swaps 10 and 9, demoting swaps them back and returns to 10, and
    // promoting again leaves ten.jpg on page 9 with page 10 empty.
    dialog.SetCurrentPage(10);
    Click(dialog, "Promote");
    Click(dialog, "Demote");
    Click(dialog, "Promote");
    EXPECT_EQ(dialog.CurrentPage(), 9);
    Click(dialog, "OK");
    EXPECT_TRUE(loadsAsked.empty()); // moved names are not chosen anew
    // Every slot whose name moved is reported: 1 and 2 from the first swap, 9 and 10 from the last
    // one.
    EXPECT_EQ(dialog.ChangedSlots(), (std::vector<int>{1, 2, 9, 10}));
    EXPECT_EQ(Placement(b, Jpeg(1)), (TPicturePlacement{"two.jpg", 2, 2, 2, 2}));
    EXPECT_EQ(Placement(b, Jpeg(2)), (TPicturePlacement{"one.jpg", 1, 1, 1, 1}));
    EXPECT_EQ(Placement(b, Jpeg(9)), (TPicturePlacement{"ten.jpg", 10, 10, 10, 10}));
    EXPECT_EQ(Placement(b, Jpeg(10)), TPicturePlacement{});
}

TEST_F(BackgroundDialogs, CancelStoresNothing) {
    TBackgroundDB dialog(TPictureFamily::jpeg, b);
    Hook(dialog);
    files = {QStringLiteral("/pics/x.jpg")};
    Click(dialog, "Reference");
    Click(dialog, "Cancel");
    // After Cancel both the store and the list of changed slots stay empty, even though Reference
    // had named a page.
    EXPECT_EQ(b, TBackgrounds{});
    EXPECT_TRUE(dialog.ChangedSlots().empty());
}

TEST(UnderlayDialog, ListsNoneAndTheWindowsAndTellsTheChoice) {
    const QStringList captions{QStringLiteral("roads.net"), QStringLiteral("rail.net:2"),
                               QStringLiteral("bus.net")};
    // Row 0 is "None" and the windows follow it, so caption i is at row i+1; the 2 asked for
    // selects row 2, "rail.net:2".
    TUnderlayDB dialog(captions, 2);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Underlay Network"));
    QListWidget* list = dialog.List();
    EXPECT_EQ(list->toolTip(), QStringLiteral("Use the Extents box to align networks."));
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("None"));
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("bus.net"));
    EXPECT_EQ(dialog.Chosen(), 2);
    list->setCurrentRow(0);
    EXPECT_EQ(dialog.Chosen(), 0);
    list->setCurrentRow(3);
    EXPECT_EQ(dialog.Chosen(), 3);
    // A choice beyond the last row falls back to 0, "None".
    TUnderlayDB none(captions, 9);
    EXPECT_EQ(none.Chosen(), 0);
}

// ---- the selection frame ----

// A 100 x 50 picture in JPEG slot 2 at plane (100, 50); pixels are `zoom` per plane unit with the
// plane point (0, 0) at pixel (20, 10).
class PictureFrame : public ::testing::Test {
protected:
    // Picture size in pixels, passed to PictureBox, Move, Release and Nudge to work out the
    // picture's box.
    static constexpr TPictureSize kSize{100, 50};
    // Pixels are 20 + zoom * x and 10 + zoom * y; at zoom 1 the default placement (left 100, top
    // 50, scale 1) puts the frame on pixels 120..220 by 60..110.
    void SetUpFrame(double zoom, TPicturePlacement placement = {"p.jpg", 100, 50, 1, 1}) {
        frame.PlaneToPixel = [zoom](QPointF p) { return QPointF(20 + p.x() * zoom, 10 + p.y() * zoom); };
        frame.PixelToPlane = [zoom](QPointF p) { return QPointF((p.x() - 20) / zoom, (p.y() - 10) / zoom); };
        SetPlacement(b, Jpeg(2), placement);
        // The frame is put on slot 2 around the box the placement gives for this picture size.
        frame.Select(Jpeg(2), PictureBox(b, Jpeg(2), kSize));
    }
    // Drags from the centre of a part by (dx, dy) pixels; returns what Release says.
    bool Drag(TPictureFrame::TFramePart part, int dx, int dy) {
        // The body is grabbed at the frame's centre and a handle at its own centre, so the grab
        // point always hits the part being tested.
        const QPoint from = part == TPictureFrame::TFramePart::body ? frame.FrameRect().center().toPoint()
                                                                    : frame.HandleCentre(part).toPoint();
        EXPECT_EQ(frame.HitPart(from), part);
        EXPECT_TRUE(frame.Press(from, b));
        // The picture follows every step of the pointer, not only the last.
        EXPECT_TRUE(frame.Move(from + QPoint(dx / 2, dy / 2), b, kSize));
        return frame.Release(from + QPoint(dx, dy), b, kSize);
    }
    TBackgrounds b;
    TPictureFrame frame;
};

using TPart = TPictureFrame::TFramePart;

TEST_F(PictureFrame, DraggingHandlesStretchesAndMirrorsAndTheBodyMoves) {
    struct Case {
        const char* what;
        double zoom;
        TPart part;
        int dx, dy;
        TPicturePlacement expected;
    };
    const Case cases[] = {
        {"right handle out", 1, TPart::right, 50, 7, {"p.jpg", 100, 50, 1.5, 1}},
        {"right handle out, zoomed in", 2, TPart::right, 50, 0, {"p.jpg", 100, 50, 1.25, 1}},
        {"bottom handle up", 1, TPart::bottom, 0, -25, {"p.jpg", 100, 50, 1, 0.5}},
        {"top-left corner", 1, TPart::topLeft, -10, -10, {"p.jpg", 90, 40, 1.1, 1.2}},
        {"body", 1, TPart::body, 30, -20, {"p.jpg", 130, 30, 1, 1}},
        {"body, zoomed in", 2, TPart::body, 30, -20, {"p.jpg", 115, 40, 1, 1}},
        {"right handle past the left", 1, TPart::right, -140, 0, {"p.jpg", 100, 50, -0.4, 1}},
        {"bottom-left past both", 1, TPart::bottomLeft, 130, -70, {"p.jpg", 230, 50, -0.3, -0.4}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty store, so earlier drags do not add up.
        b = {};
        SetUpFrame(c.zoom);
        // Worked example, bottom-left past both: the left edge goes from 100 to 230 while the
        // right stays at 200, so the width is -30 and the x scale -0.3; the bottom goes from 100
        // to 30 against a top of 50, so the y scale is -0.4.
        EXPECT_TRUE(Drag(c.part, c.dx, c.dy)) << c.what;
        const TPicturePlacement got = Placement(b, Jpeg(2));
        // Right handle at zoom 2: 50 pixels are 25 plane units, so the width becomes 125 and the x
        // scale 1.25; the right handle ignores the 7-pixel vertical part of the first case.
        EXPECT_DOUBLE_EQ(got.left, c.expected.left) << c.what;
        EXPECT_DOUBLE_EQ(got.top, c.expected.top) << c.what;
        EXPECT_DOUBLE_EQ(got.xscale, c.expected.xscale) << c.what;
        EXPECT_DOUBLE_EQ(got.yscale, c.expected.yscale) << c.what;
        EXPECT_FALSE(frame.Dragging()) << c.what;
        // The frame sits on the picture's new box.
        const TPlaneBox box = PictureBox(b, Jpeg(2), kSize);
        const QRectF want =
            QRectF(frame.PlaneToPixel({box.left, box.top}), frame.PlaneToPixel({box.right, box.bottom}));
        EXPECT_EQ(frame.FrameRect(), want) << c.what;
    }
}

TEST_F(PictureFrame, AMirroredPictureMovesByItsStoredOppositeEdge) {
    // With both scales -1 the stored left and top are the right and bottom edges of the area
    // covered.
    SetUpFrame(1, {"p.jpg", 200, 100, -1, -1}); // covers 100..200, 50..100
    EXPECT_TRUE(Drag(TPart::body, -10, 5));
    // Moving the body shifts those stored edges by the drag: 200-10 and 100+5.
    EXPECT_EQ(Placement(b, Jpeg(2)), (TPicturePlacement{"p.jpg", 190, 105, -1, -1}));
}

TEST_F(PictureFrame, PartsAreFoundByPixel) {
    SetUpFrame(1); // frame pixels 120..220, 60..110
    struct Case {
        QPoint pixel;
        TPart part;
    };
    // Handles catch pixels a few away from their centres, up to (224, 63) for the top-right handle
    // at (220, 60); a pixel just outside an edge but away from any handle, like (221, 95), counts
    // as the body; five pixels below the bottom edge, (150, 115), is nothing.
    const Case cases[] = {
        {{120, 60}, TPart::topLeft},     {{170, 58}, TPart::top},          {{224, 63}, TPart::topRight},
        {{220, 85}, TPart::right},       {{220, 110}, TPart::bottomRight}, {{170, 113}, TPart::bottom},
        {{117, 110}, TPart::bottomLeft}, {{120, 85}, TPart::left},         {{150, 70}, TPart::body},
        {{221, 95}, TPart::body},        {{119, 95}, TPart::body},         {{300, 85}, TPart::none},
        {{170, 30}, TPart::none},        {{150, 115}, TPart::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame.HitPart(c.pixel), c.part) << c.pixel.x() << ", " << c.pixel.y();
    // Once hidden the frame hits nothing, refuses a press and holds no slot.
    frame.Hide();
    EXPECT_EQ(frame.HitPart({150, 70}), TPart::none);
    EXPECT_FALSE(frame.Press({150, 70}, b));
    EXPECT_FALSE(frame.Slot().has_value());
}

TEST_F(PictureFrame, ReleaseTellsWhetherThePlacementChanged) {
    SetUpFrame(1);
    EXPECT_EQ(frame.Slot(), Jpeg(2));
    // A drag that ends where it began reports no change.
    EXPECT_FALSE(Drag(TPart::body, 0, 0));
    // A press outside the frame fails, and the Move and Release after it report nothing and leave
    // the placement as it was.
    EXPECT_FALSE(frame.Press({400, 400}, b));
    EXPECT_FALSE(frame.Move({410, 400}, b, kSize));
    EXPECT_FALSE(frame.Release({410, 400}, b, kSize));
    EXPECT_EQ(Placement(b, Jpeg(2)), (TPicturePlacement{"p.jpg", 100, 50, 1, 1}));
    // A one-pixel handle drag is enough to count as a change.
    EXPECT_TRUE(Drag(TPart::right, 1, 0));
}

TEST_F(PictureFrame, ArrowKeysNudgeTheFrameAndThePicture) {
    SetUpFrame(2, {"p.jpg", 100.25, 50, 1, 1});
    // At zoom 2 a nudge of 4 pixels is 2 plane units, so left goes from 100.25 to 102.25; the -2
    // pixels on the next line take top from 50 to 49.
    EXPECT_TRUE(frame.Nudge(4, 0, b, kSize));
    EXPECT_TRUE(frame.Nudge(0, -2, b, kSize));
    EXPECT_EQ(Placement(b, Jpeg(2)), (TPicturePlacement{"p.jpg", 102.25, 49, 1, 1}));
    // The frame moves with the picture: its left pixel is 20 + 2 * 102.25, which is 224.5.
    EXPECT_DOUBLE_EQ(frame.FrameRect().left(), 20 + 2 * 102.25);
    frame.Hide();
    // A hidden frame cannot be nudged.
    EXPECT_FALSE(frame.Nudge(4, 0, b, kSize));
}

TEST_F(PictureFrame, PaintsTheOutlineOutsideTheFrameAndWhiteHandles) {
    SetUpFrame(1); // frame pixels 120..220, 60..110
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
        QPainter painter(&image);
        frame.Paint(painter);
    }
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255), gray = QColor(Qt::gray).rgb();
    // The outline lies one pixel outside the frame on every side: row 59 above a frame starting at
    // row 60, column 119 to its left, and column 220 and row 110 just past its last pixels.
    EXPECT_EQ(image.pixel(150, 59), black); // outline above the frame
    EXPECT_EQ(image.pixel(150, 60), gray);  // the picture's own top row stays clear
    EXPECT_EQ(image.pixel(119, 90), black);
    EXPECT_EQ(image.pixel(220, 90), black);
    EXPECT_EQ(image.pixel(150, 110), black);
    EXPECT_EQ(image.pixel(170, 85), gray);
    // The right handle: white inside, black edge 3 pixels from its centre.
    EXPECT_EQ(image.pixel(221, 85), white);
    EXPECT_EQ(image.pixel(223, 85), black);
    EXPECT_EQ(image.pixel(224, 85), gray);

    // A hidden frame paints nothing, so the image stays equal to the plain gray one.
    frame.Hide();
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(Qt::gray);
    QImage again = blank;
    {
        QPainter painter(&again);
        frame.Paint(painter);
    }
    EXPECT_EQ(again, blank);
}

} // namespace
} // namespace zan
