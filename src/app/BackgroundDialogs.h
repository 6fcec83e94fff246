// The background picture dialogs: "Background Graphics -- JPEG" and "Background Graphics --
// Metafiles" (ten pages of a file name and a placement each, edited on the dialog's own pages and
// written back on OK), and "Underlay Network" (which other window is drawn underneath).
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/DialogServices.h"
#include "display/BackgroundFrame.h"
#include "model/WindowSettings.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace zan {

// The name a metafile slot takes from "&Paste": the picture comes from the clipboard.
inline constexpr const char* kClipboardPictureName = "Clipboard";

// One dialog for both families of picture slots; the family decides the captions, the file chooser
// and whether "&Paste" is offered. OK checks the pages and stores all ten into the TBackgrounds
// given; Cancel leaves it alone.
class TBackgroundDB : public QDialog {
    Q_OBJECT

public:
    // The number fields of a page, in their order on the page.
    enum TNumberField { leftField, topField, xScaleField, yScaleField, kNumberFields };

    TBackgroundDB(TPictureFamily family, TBackgrounds& backgrounds, QWidget* parent = nullptr);

    // The message boxes; by default also the file chooser behind ChooseFile.
    TDialogServices Services;
    // Asks for a picture file: the chooser's title and its filters (Qt's ";;"-separated syntax).
    // Returns the chosen path, or an empty text when cancelled.
    std::function<QString(const QString& title, const QString& filter)> ChooseFile;
    // Whether the named picture of the family can be loaded; OK asks it for every page whose name was
    // chosen or typed in this dialog. A metafile named kClipboardPictureName is not asked about: the
    // caller takes the clipboard's picture after OK, and the slot stays empty when there is none.
    // Unset, every name is accepted.
    std::function<bool(TPictureFamily family, const std::string& name)> CanLoad;

    // The chooser's title and filters for a family.
    static QString FileTitle(TPictureFamily family);
    static QString FileFilter(TPictureFamily family);

    TPictureFamily Family() const { return family_; }
    QTabWidget* Pages() const { return pages_; }
    // The page shown, 1..kBackgroundSlots, and showing another.
    int CurrentPage() const;
    void SetCurrentPage(int page);
    // A page's fields (page 1..kBackgroundSlots).
    QLineEdit* NameField(int page) const;
    QLineEdit* NumberField(int page, TNumberField field) const;

    // The buttons, each acting on the page shown: "R&eference" (also a double click on a name) asks
    // for a file and names the page with it (a JPEG page is also reset to 0, 0, 1, 1); "&Paste"
    // (metafiles only) names the page "Clipboard"; "&Remove" empties the page and resets it;
    // "Promote" and "Demote" exchange the page with the previous or the next one, and the page shown
    // follows the moved contents.
    void Reference();
    void Paste();
    void Remove();
    void Promote();
    void Demote();

    // After OK: the slots whose name differs from the one stored before, or was chosen anew, in
    // ascending order. The caller loads their pictures again (or frees them when the name is empty).
    std::vector<int> ChangedSlots() const { return changedSlots_; }

    void accept() override;

private:
    struct TPage {
        QLineEdit* name = nullptr;
        std::array<QLineEdit*, kNumberFields> numbers{};
        // Named in this dialog (by Reference, Paste or typing): OK checks that it loads.
        bool named = false;
    };

    TPage& Page(int page) { return pageFields_[static_cast<std::size_t>(page)]; }
    const TPage& Page(int page) const { return pageFields_[static_cast<std::size_t>(page)]; }
    void ShowPlacement(int page, const TPicturePlacement& placement);
    void ExchangePages(int a, int b);
    void UpdateArrows();
    bool eventFilter(QObject* watched, QEvent* event) override;

    TPictureFamily family_;
    TBackgrounds& backgrounds_;
    // The names stored when the dialog opened, by slot.
    std::array<std::string, kBackgroundSlots + 1> originalNames_;
    std::array<TPage, kBackgroundSlots + 1> pageFields_{};
    std::vector<int> changedSlots_;
    QTabWidget* pages_ = nullptr;
    QToolButton* promote_ = nullptr;
    QToolButton* demote_ = nullptr;
};

// "Underlay Network": "None" and then the captions of the sketch windows in window order.
class TUnderlayDB : public QDialog {
    Q_OBJECT

public:
    // `current` is the underlay chosen now: 0 for none, else its 1-based position in `captions`.
    TUnderlayDB(const QStringList& captions, int current, QWidget* parent = nullptr);

    QListWidget* List() const { return list_; }
    // 0 for "None", else the 1-based position of the chosen caption.
    int Chosen() const;

private:
    QListWidget* list_ = nullptr;
};

} // namespace zan
