// "TIGER 2000 Import" driven headless: the settings shown from the window, the fields refused in red,
// the settings stored by OK, and imports through "&IMPORT" (and a field label) of a small county set
// written by the test, with the file question, the callback and the failure box.
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/TigerImportDialog.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

// QStrings in failure messages as their text.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace zan {
namespace {

namespace fs = std::filesystem;

// One call of the message service, kept so a test can check which box was shown and with what
// wording.
struct TAsked {
    QString caption, text;
};

// A chain record: identifier, class and the two ends (degrees) at their columns, blanks elsewhere.
std::string ChainLine(int tlid, const char* cfcc, double lon0, double lat0, double lon1, double lat1) {
    // The record is 228 blank characters with its type '1' in the first one. Column arguments
    // below are 1-based and inclusive, so put(15, ...) ends the text at index 14.
    std::string line(228, ' ');
    line[0] = '1';
    // Right-aligns text so that it ends just before index `last` and overwrites the blanks there.
    auto put = [&](std::size_t last, const std::string& text) {
        line.replace(last - text.size(), text.size(), text);
    };
    // Writes micro-degrees as a sign and zero-padded digits filling columns first..last. For
    // example, -118.2 gives the digits 118200000 with no padding, so "-118200000" fills columns
    // 191-200. 34.0 gives "+34000000" in columns 201-209.
    auto degrees = [&](std::size_t first, std::size_t last, double d) {
        const long long v = std::llround(d * 1e6);
        std::string digits = std::to_string(v < 0 ? -v : v);
        put(last, (v < 0 ? "-" : "+") + std::string(last - first - digits.size(), '0') + digits);
    };
    put(15, std::to_string(tlid));
    // The three-character class sits at index 55, which is column 56.
    line.replace(55, 3, cfcc);
    degrees(191, 200, lon0);
    degrees(201, 209, lat0);
    degrees(210, 219, lon1);
    degrees(220, 228, lat1);
    return line;
}

class TigerImportDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep each test's folder apart. Removing the folder
        // first drops anything a crashed earlier run left behind.
        folder =
            fs::temp_directory_path() / ("zan-tiger-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        // Known starting values that the tests compare against: a stored method of 1 shows button
        // 0, and an unchanged scale stays -10000.
        window.Geo.ShapeYScale = -10000;
        window.Geo.ShapeXTranslate = 118;
        window.Geo.ShapeYTranslate = -34;
        window.Geo.ProjectionMethod = 1;
        // Each message box is recorded and answered Ok without showing anything.
        services.Message = [this](const QString& caption, const QString& text, int, int) {
            asked.push_back({caption, text});
            return QMessageBox::Ok;
        };
        // Every file question is recorded. The answer is `chosen`, and an empty `chosen` acts as a
        // cancelled question.
        services.ChooseFile = [this](const TFileRequest& r) {
            requests.push_back(r);
            return chosen;
        };
        // Running a dialog goes through `run`, which Show replaces for each test, so nothing
        // blocks in an event loop.
        services.Run = [this](QDialog& d) { return run(d); };
    }
    void TearDown() override { fs::remove_all(folder); }

    // Two chains in the files of the set; `withShapes` false leaves the shape file out.
    QString WriteSet(bool withShapes) {
        // Two chains meeting at (-118.1, 34.0), ended with CRLF. The RTP, RTI and optional RT2
        // files are created empty, since only their presence matters here.
        std::ofstream(folder / "TGR06037.RT1") << ChainLine(1, "A41", -118.2, 34.0, -118.1, 34.0) << "\r\n"
                                               << ChainLine(2, "A41", -118.1, 34.0, -118.1, 34.1) << "\r\n";
        if (withShapes)
            std::ofstream(folder / "TGR06037.RT2");
        std::ofstream(folder / "TGR06037.RTP");
        std::ofstream(folder / "TGR06037.RTI");
        return QString::fromStdString((folder / "TGR06037.RTP").string());
    }

    // Runs the dialog with `drive` acting on it; returns what RunTigerImport returned.
    bool Show(const std::function<void(TTigerImportDB&)>& drive) {
        // `run` holds `drive` by reference, so it is only valid during this call. The dialog's
        // result after `drive` stands in for the value exec would return.
        run = [&](QDialog& d) {
            drive(dynamic_cast<TTigerImportDB&>(d));
            return d.result();
        };
        // There is no parent widget. The callback counts how often the caller is told the network
        // changed.
        return RunTigerImport(nullptr, services, net, window, [this] { ++doneCalls; });
    }

    static QColor TextColor(QLineEdit* field) { return field->palette().color(QPalette::Text); }
    // Counts the links by walking every link in the network's hash.
    std::int64_t Links() const {
        std::int64_t n = 0;
        net.Hash.ForEachLink([&](TLinkValues&) { ++n; });
        return n;
    }

    fs::path folder;
    TNetwork net;
    TWindowSettings window;
    TDialogServices services;
    std::function<int(QDialog&)> run;
    std::vector<TAsked> asked;
    std::vector<TFileRequest> requests;
    QString chosen;
    int doneCalls = 0;
};

TEST_F(TigerImportDialogTest, ShowsTheWindowSettings) {
    // Pairs of stored method and the button expected to be checked. Stored methods 0 and 1 both
    // show button 0.
    const std::pair<int, int> methods[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}};
    for (const std::pair<int, int>& m : methods) {
        const int stored = m.first;
        const int shown = m.second;
        window.Geo.ProjectionMethod = stored;
        Show([&](TTigerImportDB& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("TIGER 2000 Import"));
            EXPECT_TRUE(d.MethodButton(shown)->isChecked()) << stored;
            EXPECT_EQ(d.YScaleEntry()->text(), QStringLiteral("-10000"));
            EXPECT_EQ(d.XTranslateEntry()->text(), QStringLiteral("118"));
            EXPECT_EQ(d.YTranslateEntry()->text(), QStringLiteral("-34"));
            EXPECT_EQ(d.FieldLabel(0)->text(), QStringLiteral("Y Scale:"));
            EXPECT_EQ(d.YScaleEntry()->toolTip(), QStringLiteral("Pixels per degree latitude."));
            EXPECT_EQ(d.XTranslateEntry()->toolTip(),
                      QStringLiteral("Use negative of central longitude in degrees."));
            EXPECT_EQ(d.YTranslateEntry()->toolTip(),
                      QStringLiteral("Use negative of central latitude in degrees."));
            EXPECT_EQ(d.ImportButton()->text(), QStringLiteral("&IMPORT"));
            d.reject();
        });
    }
    // The last pass stored 3 before the dialog opened, and reject left it there.
    EXPECT_EQ(window.Geo.ProjectionMethod, 3); // Cancel stores nothing
}

TEST_F(TigerImportDialogTest, BadFieldsTurnRedAndKeepTheDialogOpen) {
    struct Case {
        QString yScale, xTranslate, yTranslate;
        int red; // the field refused
    };
    // Refused inputs: a non-number, a zero scale, an exponent with no digits, and an expression.
    const Case cases[] = {{QStringLiteral("abc"), QStringLiteral("1"), QStringLiteral("2"), 0},
                          {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), 0},
                          {QStringLiteral("-100"), QStringLiteral("1e"), QStringLiteral("2"), 1},
                          {QStringLiteral("-100"), QStringLiteral("1"), QStringLiteral("2*3"), 2}};
    for (const Case& c : cases) {
        asked.clear();
        const bool stored = Show([&](TTigerImportDB& d) {
            QLineEdit* fields[3] = {d.YScaleEntry(), d.XTranslateEntry(), d.YTranslateEntry()};
            fields[0]->setText(c.yScale);
            fields[1]->setText(c.xTranslate);
            fields[2]->setText(c.yTranslate);
            // A refused accept leaves the dialog's initial Rejected result unchanged and marks
            // only the bad field red.
            d.accept();
            EXPECT_EQ(d.result(), QDialog::Rejected);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(TextColor(fields[i]), i == c.red ? QColor(Qt::red) : QColor(Qt::black)) << i;
            // "&IMPORT" checks the same and asks for no file.
            d.Import();
            EXPECT_TRUE(requests.empty());
        });
        EXPECT_FALSE(stored);
        // Accept and Import each raise one box. Only the first box's wording is checked.
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].caption, QStringLiteral("Tiger 2000"));
        EXPECT_EQ(asked[0].text, QStringLiteral("Error in transform values."));
        // Nothing from the bad fields reaches the window settings.
        EXPECT_EQ(window.Geo.ShapeYScale, -10000);
        EXPECT_EQ(window.Geo.ProjectionMethod, 1);
    }
}

TEST_F(TigerImportDialogTest, OkStoresTheFieldsAndTheMethod) {
    // Pairs of checked button and stored method, the reverse of the display mapping above. No
    // button stores method 1.
    const std::pair<int, int> methods[] = {{0, 0}, {1, 2}, {2, 3}};
    for (const std::pair<int, int>& m : methods) {
        const int button = m.first;
        const int stored = m.second;
        const bool ok = Show([&](TTigerImportDB& d) {
            // The surrounding spaces are accepted.
            d.YScaleEntry()->setText(QStringLiteral(" -5000.5 "));
            d.XTranslateEntry()->setText(QStringLiteral("117"));
            d.YTranslateEntry()->setText(QStringLiteral("-33.25"));
            d.MethodButton(button)->setChecked(true);
            d.accept();
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(window.Geo.ProjectionMethod, stored);
        EXPECT_EQ(window.Geo.ShapeYScale, -5000.5);
        EXPECT_EQ(window.Geo.ShapeXTranslate, 117);
        EXPECT_EQ(window.Geo.ShapeYTranslate, -33.25);
    }
    // OK stores settings only and imports nothing.
    EXPECT_EQ(Links(), 0);
}

TEST_F(TigerImportDialogTest, ImportReadsTheChosenSetAndCloses) {
    chosen = WriteSet(true);
    const bool closed = Show([&](TTigerImportDB& d) {
        // Zero asks the import to choose the X translation itself.
        d.XTranslateEntry()->setText(QStringLiteral("0"));
        QTest::mouseClick(d.ImportButton(), Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(closed);
    // Exactly one file question is asked, for opening rather than saving.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].caption, QStringLiteral("TIGER Import"));
    EXPECT_EQ(requests[0].filters, QStringLiteral("Tiger Files (*.rt?);;All files (*)"));
    EXPECT_FALSE(requests[0].save);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(Links(), 2);
    EXPECT_TRUE(net.Modified);
    // The import names layer 1 "Roads".
    EXPECT_EQ(window.layernames[1], "Roads");
    // The X translation 0 was taken from the chains' middle longitude.
    EXPECT_EQ(window.Geo.ShapeXTranslate, 118);
    // Stored method 1 showed button 0, and closing after the import stores that button as method
    // 0.
    EXPECT_EQ(window.Geo.ProjectionMethod, 0);
}

TEST_F(TigerImportDialogTest, FailedImportSaysSoAndStaysOpen) {
    // Without the shape file, the import reads the chains and then fails.
    chosen = WriteSet(false);
    const bool closed = Show([&](TTigerImportDB& d) {
        d.Import();
        EXPECT_NE(d.result(), QDialog::Accepted);
        // After the failure the Import button is usable again, so the user can retry.
        EXPECT_TRUE(d.ImportButton()->isEnabled());
        d.reject();
    });
    EXPECT_FALSE(closed);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Tiger 2000"));
    EXPECT_EQ(asked[0].text, QStringLiteral("Valid update file not found."));
    // The chains were read before the shape file was missed: they stay, and the window is told.
    EXPECT_EQ(Links(), 2);
    // The partial import still counts as a change, so the caller is told once.
    EXPECT_EQ(doneCalls, 1);
    EXPECT_TRUE(net.Modified);
}

TEST_F(TigerImportDialogTest, ClickOnAFieldLabelImportsAndACancelledQuestionDoesNothing) {
    // An empty answer to the file question acts as a cancel.
    chosen.clear();
    for (int i = 0; i < 3; ++i) {
        // Each of the three labels is clicked in its own dialog run.
        Show([&](TTigerImportDB& d) {
            d.show();
            QTest::mouseClick(d.FieldLabel(i), Qt::LeftButton);
            EXPECT_NE(d.result(), QDialog::Accepted);
            d.reject();
        });
    }
    // Each click asked exactly one file question. The cancel then left the network untouched and
    // the callback uncalled.
    EXPECT_EQ(requests.size(), 3u);
    EXPECT_EQ(doneCalls, 0);
    EXPECT_EQ(Links(), 0);
    EXPECT_FALSE(net.Modified);
}

} // namespace
} // namespace zan
