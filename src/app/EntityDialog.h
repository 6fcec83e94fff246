// The "Node Entity" and "Link Entity" dialogs: everything an element carries besides its position
// and its links (type, name, layer, notes, label format, polygon orientation), with the
// "Attributes" dialog for its values and the "Entity Format" dialog for its label. They work on a
// node or link of the network or on one of the templates new elements copy; nothing reaches the
// element before OK. Also the "Attributes" dialog opened directly on an element or on the system.
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/AttributesDialog.h"
#include "app/DialogServices.h"
#include "app/GeographyDialogs.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace zan {

class TNetwork;
class TNode;
struct TLinkValues;
struct TEntityType;
struct TWindowSettings;

// An element's own label settings, as the "Entity Format" dialog edits them.
struct TEntityFormat {
    std::uint8_t Place = 0; // 0: the window's placement
    std::uint8_t Font = 0;  // 0: the type's font slot
    std::array<std::uint8_t, 2> selectlabel{};
    std::uint8_t PolygonStyle = 0; // nodes only
    std::uint8_t BitmapOverride = 0;
    std::int16_t XOffset = 0;
    std::int16_t YOffset = 0;
    bool Suppress = false;

    bool operator==(const TEntityFormat&) const = default;
};
TEntityFormat FormatOf(const TNode& node);
TEntityFormat FormatOf(const TLinkValues& link);

// The names of the seven label placements, codes 1..7.
extern const std::array<const char*, 7> kLabelPlacementNames;

// The entries of a label selection list for elements of `type`: "None" (0), the type's attributes
// (1..atcount), then the label codes that are not attributes, with their codes.
std::vector<std::pair<QString, int>> LabelChoices(const TEntityType& type, bool nodes);

// The label offset "Guess Offset" proposes for a link with both ends: its midpoint along the path
// less the rounded mean of the end positions, each part held to 16 bits.
std::pair<std::int16_t, std::int16_t> GuessLabelOffset(const TLinkValues& link);

// The notes text as the notes box shows it: one line per "&&"-terminated part (a trailing part
// without the terminator is a line too); and back, every line followed by "&&".
QString NotesToLines(std::string_view notes);
std::string LinesToNotes(const QString& lines);

class TEntityFormatDB : public QDialog {
    Q_OBJECT

public:
    // The format of a node (link null) or of a link (its "Guess Offset" needs both of its ends), with
    // label selections among the attributes of `type`. OK stores into `format`.
    TEntityFormatDB(const TWindowSettings& window, const TEntityType& type, bool nodes,
                    const TLinkValues* link, TEntityFormat& format, QWidget* parent = nullptr);

    TDialogServices Services;

    QComboBox* PlaceList() const { return place_; }
    QComboBox* FontList() const { return font_; }
    QComboBox* LabelList(int line) const { return line == 0 ? first_ : second_; }
    QComboBox* PolygonStyleList() const { return style_; }
    QLineEdit* XOffsetField() const { return xoffset_; }
    QLineEdit* YOffsetField() const { return yoffset_; }
    QLineEdit* BitmapField() const { return bitmap_; }
    QCheckBox* SuppressBox() const { return suppress_; }
    QPushButton* GuessButton() const { return guess_; }

    // "Guess Offset": the proposed offsets into the offset fields.
    void GuessOffset();
    // Checks the typed numbers (a failure shows its message and keeps the dialog open), then stores.
    void accept() override;

private:
    bool ReadInteger(QLineEdit* field, std::int32_t low, std::int32_t high, bool clamp, std::int32_t& value,
                     const QString& message);

    bool nodes_;
    const TLinkValues* link_;
    TEntityFormat& format_;
    std::vector<int> codes_; // the label code of each entry of the label lists
    QComboBox* place_ = nullptr;
    QComboBox* font_ = nullptr;
    QComboBox* first_ = nullptr;
    QComboBox* second_ = nullptr;
    QComboBox* style_ = nullptr;
    QLineEdit* xoffset_ = nullptr;
    QLineEdit* yoffset_ = nullptr;
    QLineEdit* bitmap_ = nullptr;
    QCheckBox* suppress_ = nullptr;
    QPushButton* guess_ = nullptr;
};

class TEntityDB : public QDialog {
    Q_OBJECT

public:
    // "Node Entity" on a node (or the template node).
    TEntityDB(TNetwork& net, const TWindowSettings& window, TNode& node, QWidget* parent = nullptr);
    // "Link Entity" on a link (or the template link), opened on its A-end half or on its B-end half.
    TEntityDB(TNetwork& net, const TWindowSettings& window, TLinkValues& link, bool openedOnAEnd,
              QWidget* parent = nullptr);

    // Message boxes and the run of this dialog and of the dialogs it opens.
    TDialogServices Services;

    // Runs the dialog through Services.Run with the element's Suppress flag set while it is open (its
    // label shows as the one being edited); afterwards the flag is as it was, or as OK stored it.
    int Open();
    // Whether OK changed anything of the element that one sees (a rewritten notes terminator or a
    // zero value written out is no change): the network counts as modified only then.
    bool Changed() const { return changed_; }

    bool IsNode() const { return node_ != nullptr; }
    // The type the list shows selected.
    int SelectedType() const;
    // Selects a type as choosing it in the list does.
    void SelectType(int type);
    const TValueBuffer& Buffer() const { return buffer_; }
    const TEntityFormat& Format() const { return format_; }

    QComboBox* TypeList() const { return types_; }
    QLineEdit* NameField() const { return name_; }
    QComboBox* LayerList() const { return layer_; }
    QPlainTextEdit* NotesBox() const { return notes_; }
    QLabel* SizeLabel(int i) const { return size_[static_cast<std::size_t>(i)]; }
    QRadioButton* OrientationButton(bool clockwise) const { return clockwise ? clockwise_ : counter_; }
    QPushButton* AttributesButton() const { return attributes_; }

    // "&Attributes": the Attributes dialog of the selected type on the held values.
    void AttributesAction();
    // "&Format": the Entity Format dialog on the held format.
    void FormatAction();
    // "&Properties": the element's property report, read-only.
    void PropertiesAction();
    // "&Long/Lat" (nodes): the point dialog on the held longitude, latitude, elevation and lock.
    void GeographyAction();
    // "&Elevations" (links): the "Link Elevations" dialog on the held shape point lock.
    void ElevationsAction();
    // The held geography of a node and lock of a link, written to the element on OK.
    const TPointGeoValues& Geography() const { return geo_; }
    bool LinkLock() const { return linkLock_; }
    // Writes everything to the element and notes whether that changed it.
    void accept() override;

private:
    TEntityDB(TNetwork& net, const TWindowSettings& window, TNode* node, TLinkValues* link, bool openedOnAEnd,
              QWidget* parent);
    void Build(bool openedOnAEnd);
    void TypeChanged(int type);
    void RefreshSizes();
    TEntityType& Type(int type) const;

    // What the dialog may change of an element, as one sees it, to tell whether OK changed it: the
    // notes by their lines (OK writes "a" as "a&&" and no notes as "&&"), the values and strings
    // without the trailing zeros and empty texts an element need not carry.
    struct TState {
        int type = 0;
        int layer = 0;
        std::string label;
        std::string notes;
        std::vector<std::uint64_t> values;
        std::vector<std::string> strings;
        TEntityFormat format;
        bool clockwise = true;
        TPointGeoValues geo;
        bool lock = false;
        bool operator==(const TState&) const = default;
    };
    TState StateNow() const;

    TNetwork& net_;
    const TWindowSettings& window_;
    TNode* node_;
    TLinkValues* link_;
    TValueBuffer buffer_;
    int bufferType_ = 0; // the type whose attribute count the held values have
    TEntityFormat format_;
    TPointGeoValues geo_;
    bool linkLock_ = false;
    TState before_;
    bool stored_ = false;
    bool changed_ = false;
    bool opening_ = true;

    QComboBox* types_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* layer_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    std::array<QLabel*, 2> size_{};
    QRadioButton* clockwise_ = nullptr;
    QRadioButton* counter_ = nullptr;
    QPushButton* attributes_ = nullptr;
};

// The Attributes dialog opened directly on an element's type, captioned with the type's name; OK
// writes its values and strings back. Nothing opens for a type without attributes. Returns whether
// the element changed.
bool EditElementAttributes(TNetwork& net, const TWindowSettings& window, TNode& node,
                           const TDialogServices& services, QWidget* parent);
bool EditElementAttributes(TNetwork& net, const TWindowSettings& window, TLinkValues& link,
                           const TDialogServices& services, QWidget* parent);
// The system's values ("System Attributes"): nothing when system type 1 has no attributes; OK replaces
// the system values and strings. Returns whether OK was pressed.
bool EditSystemAttributes(TNetwork& net, const TWindowSettings& window, const TDialogServices& services,
                          QWidget* parent);

} // namespace zan
