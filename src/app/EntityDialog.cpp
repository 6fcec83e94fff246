/*
 * Edits a node's or link's label format, type, name, notes, attribute values and geography through
 * copies, and writes them to the element only when OK is pressed. TEntityDB loads a value buffer,
 * a format, a point geography or link lock, and a snapshot of the element's state, then builds its
 * controls. The Attributes, Format, Long/Lat and Elevations buttons open sub-dialogs that edit
 * those copies in place. Its accept stores every copy and compares the result with the snapshot to
 * tell whether anything changed. The free functions at the end open the attribute dialog directly
 * and report whether the stored values changed.
 */
#include "app/EntityDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

#include "app/ElevationDialogs.h"
#include "app/PropertiesDialog.h"
#include "calc/ElementRecord.h"
#include "calc/Expression.h"
#include "calc/NumberText.h"
#include "display/Widths.h"
#include "geometry/Elevations.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "render/TextCodec.h"
#include "schema/AttributeValues.h"

namespace zan {

// The Place list puts "None" before these seven names, so a stored Place code equals its list
// index: 0 is None and 1 to 7 are these names in order.
const std::array<const char*, 7> kLabelPlacementNames{"Top, Right",    "Top, Center",    "Top, Left",
                                                      "Bottom, Right", "Bottom, Center", "Bottom, Left",
                                                      "Dead Center"};

namespace {

constexpr int kLabelFonts = 10;     // font slots 1..10 an element may choose
constexpr int kMaxBitmapCode = 255; // the override is one byte
// Used as the title of the Entity Format dialog and of the warnings its accept shows.
const QString kFormatCaption = QStringLiteral("Entity Format");

// True for empty text as well, so a missing or empty expression counts as blank.
bool IsBlankText(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Holds a 64-bit difference to the 16-bit offset range: 40000 becomes 32767 and -40000 becomes
// -32768.
std::int16_t ClampOffset(std::int64_t v) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// Copies every label field except PolygonStyle, which only nodes carry; TEntityDB::accept sets a
// node's style itself.
template <class Element> void ApplyFormat(const TEntityFormat& f, Element& e) {
    e.Place = f.Place;
    e.Font = f.Font;
    e.selectlabel = f.selectlabel;
    e.BitmapOverride = f.BitmapOverride;
    e.XOffset = f.XOffset;
    e.YOffset = f.YOffset;
    e.Suppress = f.Suppress;
}

// An element's values as bit patterns (equal NaNs compare equal), without the trailing zeros: a
// value the element does not carry reads 0, so storing it changes nothing one sees.
std::vector<std::uint64_t> ValueBits(const double* values, int count) {
    std::vector<std::uint64_t> bits;
    for (int i = 0; i < count; ++i)
        bits.push_back(std::bit_cast<std::uint64_t>(values[i]));
    // Trimming makes {1.0, 0.0, 0.0} compare equal to {1.0}; -0.0 has a nonzero bit pattern, so it
    // is kept and counts as a change.
    while (!bits.empty() && bits.back() == 0)
        bits.pop_back();
    return bits;
}

// The same for string values: a missing text reads empty.
std::vector<std::string> StringTexts(const TStringList& strings) {
    std::vector<std::string> texts;
    for (const TText& t : strings)
        texts.push_back(t.str());
    while (!texts.empty() && texts.back().empty())
        texts.pop_back();
    return texts;
}

// A combo box entry chooser that keeps a stored code the list has no entry for: it shows no entry,
// and leaving it so keeps the code.
void SelectEntry(QComboBox* list, int index) {
    // An index of -1 leaves the list showing no entry, and every accept that reads such a list
    // tests currentIndex() >= 0 before writing.
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

} // namespace

// The node version also carries PolygonStyle.
TEntityFormat FormatOf(const TNode& node) {
    TEntityFormat f;
    f.Place = node.Place;
    f.Font = node.Font;
    f.selectlabel = node.selectlabel;
    f.PolygonStyle = node.PolygonStyle;
    f.BitmapOverride = node.BitmapOverride;
    f.XOffset = node.XOffset;
    f.YOffset = node.YOffset;
    f.Suppress = node.Suppress;
    return f;
}

// A link has no polygon style, so PolygonStyle keeps the default that TEntityFormat gives it.
TEntityFormat FormatOf(const TLinkValues& link) {
    TEntityFormat f;
    f.Place = link.Place;
    f.Font = link.Font;
    f.selectlabel = link.selectlabel;
    f.BitmapOverride = link.BitmapOverride;
    f.XOffset = link.XOffset;
    f.YOffset = link.YOffset;
    f.Suppress = link.Suppress;
    return f;
}

// Codes are 0 for None, 1 to the clamped attribute count for attributes, and 101 upward for fixed
// fields. Links skip 104 and 105, so their Note codes match the nodes' 106 and 107. An attribute
// the type cannot return still gets a row, with empty text, so the codes stay in sequence.
std::vector<std::pair<QString, int>> LabelChoices(const TEntityType& type, bool nodes) {
    std::vector<std::pair<QString, int>> choices;
    choices.emplace_back(QStringLiteral("None"), 0);
    const int count = std::clamp(type.atcount, 0, kMaxAttributes);
    for (int i = 1; i <= count; ++i) {
        const TAttrib* a = type.Attribute(i);
        choices.emplace_back(a != nullptr ? ToQString(a->atname) : QString(), i);
    }
    if (nodes) {
        const char* names[] = {"Name",
                               "Node Size Expression 1",
                               "Serial",
                               "Polygon Vertices",
                               "Node Size Expression 2",
                               "Note 1",
                               "Note 2"};
        for (int j = 0; j < 7; ++j)
            choices.emplace_back(QString::fromLatin1(names[j]), 101 + j);
    } else {
        choices.emplace_back(QStringLiteral("Name"), 101);
        choices.emplace_back(QStringLiteral("Link Width Expression 1"), 102);
        choices.emplace_back(QStringLiteral("Link Width Expression 2"), 103);
        choices.emplace_back(QStringLiteral("Note 1"), 106);
        choices.emplace_back(QStringLiteral("Note 2"), 107);
    }
    return choices;
}

// Both ends must be set; the Guess Offset button and GuessOffset both check this first. Example:
// ends at x 2 and 8 give an anchor of 5; a midpoint at x 12 gives an X offset of 7.
std::pair<std::int16_t, std::int16_t> GuessLabelOffset(const TLinkValues& link) {
    const TPoint mid = link.MidPoint();
    const TNode& a = *link.AEnd;
    const TNode& b = *link.BEnd;
    // The label's anchor is the rounded mean of the ends; the offset moves it to the midpoint.
    const auto mean = [](std::int32_t p, std::int32_t q) {
        // nearbyint uses the current rounding mode, which is round-half-to-even by default, so a
        // mean of 2.5 becomes 2.
        return static_cast<std::int64_t>(std::nearbyint((static_cast<double>(p) + q) / 2));
    };
    return {ClampOffset(std::int64_t{mid.x} - mean(a.x_cent, b.x_cent)),
            ClampOffset(std::int64_t{mid.y} - mean(a.y_cent, b.y_cent))};
}

// Each "&&" becomes a line break. A trailing separator adds no empty line because the loop stops
// when pos reaches the end: "a&&b&&" gives "a\nb". Empty notes give empty text.
QString NotesToLines(std::string_view notes) {
    QStringList lines;
    std::size_t pos = 0;
    while (pos < notes.size()) {
        const std::size_t end = notes.find("&&", pos);
        if (end == std::string_view::npos) {
            lines << ToQString(notes.substr(pos));
            break;
        }
        lines << ToQString(notes.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines.join(QLatin1Char('\n'));
}

// Ends every line with "&&", including the last, so "a\nb" becomes "a&&b&&" and reads back through
// NotesToLines unchanged. Empty text is one empty line and becomes "&&".
std::string LinesToNotes(const QString& lines) {
    std::string notes;
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        notes += FromQString(line);
        notes += "&&";
    }
    return notes;
}

// ---- Entity Format ----

TEntityFormatDB::TEntityFormatDB(const TWindowSettings& window, const TEntityType& type, bool nodes,
                                 const TLinkValues* link, TEntityFormat& format, QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)), nodes_(nodes), link_(link), format_(format) {
    // The controls start from the caller's format. format_ is a reference to it and is written
    // only in accept, so Cancel leaves it untouched.
    setWindowTitle(kFormatCaption);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto list = [&](const char* name) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };

    place_ = list("Place");
    // Index 0 is None, so list index and Place code coincide; a code past the seven names selects
    // nothing and is kept.
    place_->addItem(QStringLiteral("None"));
    for (const char* p : kLabelPlacementNames)
        place_->addItem(QString::fromLatin1(p));
    SelectEntry(place_, format.Place);
    form->addRow(QStringLiteral("Place:"), place_);

    font_ = list("Font");
    // Font slot j sits at list index j, behind the None entry at 0.
    font_->addItem(QStringLiteral("None"));
    for (int j = 1; j <= kLabelFonts; ++j)
        font_->addItem(ToQString(window.Labels.FontNames[static_cast<std::size_t>(j)]));
    SelectEntry(font_, format.Font);
    form->addRow(QStringLiteral("Font:"), font_);

    first_ = list("First");
    second_ = list("Second");
    // codes_ runs parallel to the entries of both label lists, so accept turns a selected index
    // back into its code.
    for (const auto& [text, code] : LabelChoices(type, nodes)) {
        first_->addItem(text);
        second_->addItem(text);
        codes_.push_back(code);
    }
    // Maps a stored code to its list index, or -1 when the type offers no such code, which leaves
    // the list blank and keeps that code.
    auto entryOf = [&](int code) {
        const auto at = std::find(codes_.begin(), codes_.end(), code);
        return at == codes_.end() ? -1 : static_cast<int>(at - codes_.begin());
    };
    SelectEntry(first_, entryOf(format.selectlabel[0]));
    SelectEntry(second_, entryOf(format.selectlabel[1]));
    form->addRow(QStringLiteral("First:"), first_);
    form->addRow(QStringLiteral("Second:"), second_);

    // Only nodes get the style list; for links style_ stays null, and accept skips it.
    if (nodes) {
        style_ = list("PolygonStyle");
        for (int s = 0; s < kUserPolygonStyles; ++s)
            style_->addItem(QString::number(s));
        SelectEntry(style_, format.PolygonStyle);
        form->addRow(QStringLiteral("Polygon Style:"), style_);
    }

    auto field = [&](const char* name, int value) {
        auto* edit = new QLineEdit(QString::number(value), this);
        edit->setObjectName(QString::fromLatin1(name));
        return edit;
    };
    xoffset_ = field("XOffset", format.XOffset);
    yoffset_ = field("YOffset", format.YOffset);
    form->addRow(QStringLiteral("Label X Offset:"), xoffset_);
    form->addRow(QStringLiteral("Label Y Offset:"), yoffset_);
    if (!nodes) {
        guess_ = new QPushButton(QStringLiteral("Guess Offset"), this);
        guess_->setObjectName(QStringLiteral("GuessOffset"));
        // Not auto-default, so Enter in the dialog still reaches OK rather than this button.
        guess_->setAutoDefault(false);
        // The template link has no ends to measure.
        guess_->setEnabled(link != nullptr && link->AEnd != nullptr && link->BEnd != nullptr);
        connect(guess_, &QPushButton::clicked, this, [this] { GuessOffset(); });
        form->addRow(QString(), guess_);
    }
    bitmap_ = field("BitmapOverride", format.BitmapOverride);
    form->addRow(QStringLiteral("Bitmap Override:"), bitmap_);
    suppress_ = new QCheckBox(QStringLiteral("Suppress Label"), this);
    suppress_->setObjectName(QStringLiteral("SuppressLabel"));
    suppress_->setChecked(format.Suppress);
    form->addRow(QString(), suppress_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton* ok = AddDialogButton(*buttons, QStringLiteral("OK"), "OK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(AddDialogButton(*buttons, QStringLiteral("Cancel"), "Cancel"), &QPushButton::clicked, this,
            &QDialog::reject);
    layout->addLayout(buttons);
}

// Only rewrites the two fields; the values reach format_ when accept reads and clamps them.
void TEntityFormatDB::GuessOffset() {
    if (link_ == nullptr || link_->AEnd == nullptr || link_->BEnd == nullptr)
        return;
    const auto [dx, dy] = GuessLabelOffset(*link_);
    xoffset_->setText(QString::number(dx));
    yoffset_->setText(QString::number(dy));
}

// With clamp, any parsed 32-bit number is accepted and held to the range ("40000" as an offset
// stores 32767). Without clamp, a number out of range is refused like text that does not parse
// ("300" as a bitmap code). On failure it warns, focuses and selects the field, and leaves value
// unchanged.
bool TEntityFormatDB::ReadInteger(QLineEdit* field, std::int32_t low, std::int32_t high, bool clamp,
                                  std::int32_t& value, const QString& message) {
    std::int32_t v = 0;
    if (ParseInt32(FromQString(field->text().trimmed()), v) && (clamp || (v >= low && v <= high))) {
        value = std::clamp(v, low, high);
        return true;
    }
    Services.Message(kFormatCaption, message, QMessageBox::Ok, QMessageBox::Warning);
    field->setFocus();
    field->selectAll();
    return false;
}

void TEntityFormatDB::accept() {
    // Offsets are 16 bits: a larger number is held to the nearest one that fits.
    constexpr std::int32_t kLow = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t kHigh = std::numeric_limits<std::int16_t>::max();
    const QString offsetMessage = QStringLiteral("A label offset must be a whole number.");
    std::int32_t x = 0, y = 0, bitmap = 0;
    // All three fields are read before anything is written, so a refused entry leaves format_
    // exactly as it was and the dialog stays open.
    if (!ReadInteger(xoffset_, kLow, kHigh, true, x, offsetMessage) ||
        !ReadInteger(yoffset_, kLow, kHigh, true, y, offsetMessage) ||
        !ReadInteger(bitmap_, 0, kMaxBitmapCode, false, bitmap,
                     QStringLiteral("The bitmap override must be a whole number from 0 to 255.")))
        return;
    // A list showing no entry keeps the stored code it had no entry for.
    if (place_->currentIndex() >= 0)
        format_.Place = static_cast<std::uint8_t>(place_->currentIndex());
    if (font_->currentIndex() >= 0)
        format_.Font = static_cast<std::uint8_t>(font_->currentIndex());
    if (first_->currentIndex() >= 0)
        format_.selectlabel[0] =
            static_cast<std::uint8_t>(codes_[static_cast<std::size_t>(first_->currentIndex())]);
    if (second_->currentIndex() >= 0)
        format_.selectlabel[1] =
            static_cast<std::uint8_t>(codes_[static_cast<std::size_t>(second_->currentIndex())]);
    if (style_ != nullptr && style_->currentIndex() >= 0)
        format_.PolygonStyle = static_cast<std::uint8_t>(style_->currentIndex());
    // The casts cannot lose anything: x and y were clamped to the 16-bit range and bitmap to
    // 0..255.
    format_.XOffset = static_cast<std::int16_t>(x);
    format_.YOffset = static_cast<std::int16_t>(y);
    format_.BitmapOverride = static_cast<std::uint8_t>(bitmap);
    format_.Suppress = suppress_->isChecked();
    QDialog::accept();
}

// ---- Node Entity and Link Entity ----

TEntityDB::TEntityDB(TNetwork& net, const TWindowSettings& window, TNode& node, QWidget* parent)
    : TEntityDB(net, window, &node, nullptr, true, parent) {}

// The link constructor passes openedOnAEnd through, and it only chooses the Direction text; the
// node constructor always passes true.
TEntityDB::TEntityDB(TNetwork& net, const TWindowSettings& window, TLinkValues& link, bool openedOnAEnd,
                     QWidget* parent)
    : TEntityDB(net, window, nullptr, &link, openedOnAEnd, parent) {}

TEntityDB::TEntityDB(TNetwork& net, const TWindowSettings& window, TNode* node, TLinkValues* link,
                     bool openedOnAEnd, QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)), net_(net), window_(window), node_(node),
      link_(link) {
    // The held copies: the values of the element's own type, and its label format.
    bufferType_ = node_ != nullptr ? node_->NType : link_->LType;
    // The type the buffer currently holds values for; TypeChanged compares against it to know when
    // to reshape the buffer.
    const TEntityType& type = Type(bufferType_);
    const int rows = std::clamp(type.atcount, 0, kMaxAttributes);
    buffer_ = node_ != nullptr
                  ? LoadValueBuffer(type, rows, node_->NValue.get(), node_->ValueCount(), node_->AttString)
                  : LoadValueBuffer(type, rows, link_->LValue.get(), link_->ValueCount(), link_->AttString);
    format_ = node_ != nullptr ? FormatOf(*node_) : FormatOf(*link_);
    if (node_ != nullptr)
        geo_ = {node_->long_, node_->lat, node_->elev, node_->IsFeature};
    else
        linkLock_ = link_->IsFeature;
    // The snapshot is taken before any control exists, so accept can tell whether storing the
    // copies changed the element.
    before_ = StateNow();
    Build(openedOnAEnd);
    // While opening_ is true, the TypeChanged call that Build makes knows it is the first one.
    opening_ = false;
}

// Types come from the node schema when a node is open and from the link schema otherwise, so the
// same type number means different types in the two cases.
TEntityType& TEntityDB::Type(int type) const {
    return node_ != nullptr ? net_.NodeDef.TypeOf(type) : net_.LinkDef.TypeOf(type);
}

void TEntityDB::Build(bool openedOnAEnd) {
    const bool nodes = node_ != nullptr;
    setWindowTitle(nodes ? QStringLiteral("Node Entity") : QStringLiteral("Link Entity"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    types_ = new QComboBox(this);
    types_->setObjectName(QStringLiteral("TypeList"));
    const TEntityClass& schema = nodes ? net_.NodeDef : net_.LinkDef;
    // Lists type 0 and each named type, with the type number stored as the entry's data so
    // SelectedType reads it back.
    const int named = NamedTypeCount(schema);
    for (int t = 0; t <= named; ++t)
        types_->addItem(TypeListName(schema.TypeOf(t)), t);
    const int own = nodes ? node_->NType : link_->LType;
    types_->setCurrentIndex(own <= named ? own : 0);
    form->addRow(nodes ? QStringLiteral("Node Type:") : QStringLiteral("Link Type:"), types_);

    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("NameEdit"));
    name_->setMaxLength(kMaxNameLength);
    name_->setText(ToQString(nodes ? node_->alabel.view() : link_->alabel.view()));
    form->addRow(QStringLiteral("Name:"), name_);

    auto shown = [&](const QString& text, const char* objectName) {
        auto* label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(objectName));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    if (nodes) {
        layer_ = new QComboBox(this);
        layer_->setObjectName(QStringLiteral("LayerList"));
        for (int l = 1; l <= kLayers; ++l)
            layer_->addItem(ToQString(window_.layernames[static_cast<std::size_t>(l)]));
        // Layers are numbered from 1 and listed from index 0; a stored layer outside 1..kLayers
        // shows no entry and accept keeps it.
        SelectEntry(layer_, node_->Layer - 1);
        form->addRow(QStringLiteral("Layer:"), layer_);
        form->addRow(QStringLiteral("Location:"),
                     shown(QStringLiteral("%1, %2").arg(node_->x_cent).arg(node_->y_cent), "Location"));
    } else {
        form->addRow(
            QStringLiteral("Direction:"),
            shown(openedOnAEnd ? QStringLiteral("A ==> B") : QStringLiteral("B ==> A"), "Direction"));
        // The midpoint is the plain mean of the end centres, and reads 0, 0 when an end is
        // missing.
        double mx = 0, my = 0;
        if (link_->AEnd != nullptr && link_->BEnd != nullptr) {
            mx = (static_cast<double>(link_->AEnd->x_cent) + link_->BEnd->x_cent) / 2;
            my = (static_cast<double>(link_->AEnd->y_cent) + link_->BEnd->y_cent) / 2;
        }
        form->addRow(
            QStringLiteral("Midpoint:"),
            shown(ToQString(FormatReal(mx)) + QStringLiteral(", ") + ToQString(FormatReal(my)), "Midpoint"));
    }
    // The two labels are empty here; RefreshSizes fills them with the evaluated expressions.
    for (std::size_t i = 0; i < 2; ++i) {
        size_[i] = shown(QString(), i == 0 ? "Size1" : "Size2");
        const QString caption = nodes ? QStringLiteral("Size %1:") : QStringLiteral("Width %1:");
        form->addRow(caption.arg(i + 1), size_[i]);
    }

    notes_ = new QPlainTextEdit(this);
    notes_->setObjectName(QStringLiteral("NotesEdit"));
    notes_->setPlainText(NotesToLines(nodes ? node_->notes.view() : link_->notes.view()));
    notes_->setTabChangesFocus(true);
    // Caps the notes box at six lines of the widget's font.
    notes_->setMaximumHeight(notes_->fontMetrics().lineSpacing() * 6);
    form->addRow(QStringLiteral("Notes:"), notes_);

    // The orientation group exists only for nodes that have a polygon; otherwise clockwise_ stays
    // null and accept leaves the polygon alone.
    if (nodes && !node_->MyPolygonList.IsEmpty()) {
        auto* box = new QGroupBox(QStringLiteral("Polygon Orientation"), this);
        auto* row = new QHBoxLayout(box);
        clockwise_ = new QRadioButton(QStringLiteral("Clockwise"), box);
        clockwise_->setObjectName(QStringLiteral("Clockwise"));
        counter_ = new QRadioButton(QStringLiteral("Counterclockwise"), box);
        counter_->setObjectName(QStringLiteral("Counterclockwise"));
        row->addWidget(clockwise_);
        row->addWidget(counter_);
        (node_->PolygonIsClockwise() ? clockwise_ : counter_)->setChecked(true);
        layout->addWidget(box);
    }

    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& text, const char* name) {
        return AddDialogButton(*buttons, text, name);
    };
    attributes_ = button(QStringLiteral("&Attributes"), "Attributes");
    connect(attributes_, &QPushButton::clicked, this, [this] { AttributesAction(); });
    connect(button(QStringLiteral("&Format"), "Format"), &QPushButton::clicked, this,
            [this] { FormatAction(); });
    // A point's geography and a link's elevations: the templates stand nowhere.
    QPushButton* geography = nodes ? button(QStringLiteral("&Long/Lat"), "LongLat")
                                   : button(QStringLiteral("&Elevations"), "Elevations");
    // The templates are the network's InitialNode and InitialLink, and they have no place on the
    // map.
    geography->setEnabled(nodes ? node_ != &net_.InitialNode : link_ != &net_.InitialLink);
    connect(geography, &QPushButton::clicked, this, [this] {
        if (node_ != nullptr)
            GeographyAction();
        else
            ElevationsAction();
    });
    // The report describes an element of the network; the templates have none.
    QPushButton* properties = button(QStringLiteral("&Properties"), "Properties");
    properties->setEnabled(nodes ? node_ != &net_.InitialNode : link_ != &net_.InitialLink);
    connect(properties, &QPushButton::clicked, this, [this] { PropertiesAction(); });
    buttons->addStretch();
    QPushButton* ok = button(QStringLiteral("OK"), "OK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(button(QStringLiteral("Cancel"), "Cancel"), &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);

    // Connected after the type list was given its first index, so Build's own setCurrentIndex does
    // not trigger TypeChanged. The explicit call below then runs it once, after attributes_ and
    // the size labels exist.
    connect(types_, &QComboBox::currentIndexChanged, this, [this] { TypeChanged(SelectedType()); });
    if (layer_ != nullptr)
        connect(layer_, &QComboBox::currentIndexChanged, this, [this] { RefreshSizes(); });
    TypeChanged(SelectedType());
}

// With no entry selected this reads type 0.
int TEntityDB::SelectedType() const {
    return types_->currentIndex() >= 0 ? types_->currentData().toInt() : 0;
}

// A type that is not listed leaves the selection as it is.
void TEntityDB::SelectType(int type) {
    const int index = types_->findData(type);
    if (index >= 0)
        types_->setCurrentIndex(index);
}

// Example: going from a type with 5 attributes to one with 3 shrinks the values to 3 and clears
// the texts from index 4 up to kMaxAttributes. Returning to the first type does not bring the
// dropped values back.
void TEntityDB::TypeChanged(int type) {
    const int rows = std::clamp(Type(type).atcount, 0, kMaxAttributes);
    if (type != bufferType_) {
        // The values the new type has in common with the old one stay; new ones start at 0.
        buffer_.values.resize(static_cast<std::size_t>(rows), 0.0);
        for (int i = rows + 1; i <= kMaxAttributes; ++i)
            buffer_.texts[static_cast<std::size_t>(i)].clear();
        bufferType_ = type;
    }
    // A node opened with type 0 offers no values until a type is chosen.
    attributes_->setEnabled(rows > 0 && !(opening_ && node_ != nullptr && type == 0));
    RefreshSizes();
}

// The size or width labels depend on the selected type, the layer, the name, the notes and the
// buffered values. They are recomputed whenever one of those changes through TypeChanged, the
// layer list or the Attributes dialog.
void TEntityDB::RefreshSizes() {
    const int type = SelectedType();
    const bool nodes = node_ != nullptr;
    const std::string& text = nodes ? window_.wd.nodecriterion[static_cast<std::size_t>(type)]
                                    : window_.wd.linkcriterion[static_cast<std::size_t>(type)];
    // The window keeps one criterion text per type; SplitWidthExpressions yields the first and
    // second expressions, and a missing part shows nothing.
    const std::vector<std::string> parts = SplitWidthExpressions(text);
    // The values as the dialog holds them, in a scratch element of the chosen type and layer; the
    // element itself answers for its position, polygon and links.
    const TEntityType& et = Type(type);
    const int rows = std::clamp(et.atcount, 0, kMaxAttributes);
    TNode scratchNode(0, 0, 0, 0);
    TLinkValues scratchLink;
    TElementRecord record;
    TEvalContext ctx;
    if (nodes) {
        scratchNode.NType = static_cast<std::uint8_t>(type);
        // With no layer shown, the scratch node uses the element's own stored layer.
        scratchNode.Layer = static_cast<std::uint8_t>(layer_->currentIndex() >= 0 ? layer_->currentIndex() + 1
                                                                                  : node_->Layer);
        StoreValueBuffer(et, rows, buffer_, scratchNode);
        ctx = record.NodeContext(net_, window_, scratchNode);
        ctx.node = node_;
    } else {
        scratchLink.LType = static_cast<std::uint8_t>(type);
        StoreValueBuffer(et, rows, buffer_, scratchLink);
        ctx = record.LinkContext(net_, window_, scratchLink);
        ctx.link = link_;
    }
    // label and notes live until the end of this method, so the context may refer to them while
    // the expressions are evaluated below.
    const std::string label = FromQString(name_->text());
    const std::string notes = FromQString(notes_->toPlainText());
    ctx.label = label;
    ctx.dialogNotes = &notes;
    // Type 0 has no size or width expressions; a blank or failing expression shows nothing.
    for (std::size_t i = 0; i < 2; ++i) {
        QString shown;
        if (type != 0 && i < parts.size() && !IsBlankText(parts[i])) {
            const TExpression e =
                TExpression::Translate(parts[i], &net_, type, nodes ? kContextNode : kContextLink);
            int errorPos = 0;
            const double v = e.Evaluate(ctx, errorPos);
            // Evaluate reports success as errorPos 0; any other position leaves the label empty
            // rather than showing a partial value.
            if (errorPos == 0)
                shown = ToQString(FormatReal(v));
        }
        size_[i]->setText(shown);
    }
}

// The properties report reads the element as stored, not the dialog's unsaved copies.
void TEntityDB::PropertiesAction() {
    std::unique_ptr<TPropertiesDB> dialog =
        node_ != nullptr ? std::make_unique<TPropertiesDB>(net_, window_, *node_, this)
                         : std::make_unique<TPropertiesDB>(net_, window_, *link_, this);
    dialog->Services = Services;
    Services.Run(*dialog);
}

// The Attributes dialog edits buffer_ in place, so its changes reach the element only through this
// dialog's accept. Links pass layer 0, and a node with no layer shown does too.
void TEntityDB::AttributesAction() {
    const int type = SelectedType();
    TEntityType& et = Type(type);
    const int rows = std::clamp(et.atcount, 0, kMaxAttributes);
    if (rows == 0)
        return;
    TAttributeOwner owner;
    owner.node = node_;
    owner.link = link_;
    owner.name = FromQString(name_->text());
    owner.layer = node_ != nullptr && layer_->currentIndex() >= 0 ? layer_->currentIndex() + 1 : 0;
    owner.networkScale = window_.NetworkScale;
    TAttributesDB dialog(net_, et, rows, owner, buffer_, this);
    dialog.Services = Services;
    // The sizes depend on the values, so they are recomputed after an accepted edit.
    if (Services.Run(dialog) == QDialog::Accepted)
        RefreshSizes();
}

// The Format dialog offers the label choices of the currently selected type, which may differ from
// the element's stored one. It writes into format_, which this dialog's accept then applies.
void TEntityDB::FormatAction() {
    TEntityFormatDB dialog(window_, Type(SelectedType()), node_ != nullptr, link_, format_, this);
    dialog.Services = Services;
    Services.Run(dialog);
}

// The element's Suppress flag is forced on while the dialog runs. It is restored afterwards unless
// accept stored the element, in which case ApplyFormat has already written format_.Suppress, which
// was read before the flag was forced.
int TEntityDB::Open() {
    bool& flag = node_ != nullptr ? node_->Suppress : link_->Suppress;
    const bool held = flag;
    flag = true;
    const int result = Services.Run(*this);
    if (!stored_)
        flag = held;
    return result;
}

// Notes are compared in their line form and values and strings in trimmed form, so differences
// that leave the shown text the same do not count as changes. A node without a polygon reads as
// clockwise. Links carry no layer or geography here, only their lock.
TEntityDB::TState TEntityDB::StateNow() const {
    TState s;
    if (node_ != nullptr) {
        s.type = node_->NType;
        s.layer = node_->Layer;
        s.label = node_->alabel.str();
        s.notes = NotesToLines(node_->notes.view()).toStdString();
        s.values = ValueBits(node_->NValue.get(), node_->ValueCount());
        s.strings = StringTexts(node_->AttString);
        s.format = FormatOf(*node_);
        s.clockwise = node_->MyPolygonList.IsEmpty() || node_->PolygonIsClockwise();
        s.geo = {node_->long_, node_->lat, node_->elev, node_->IsFeature};
    } else {
        s.type = link_->LType;
        s.label = link_->alabel.str();
        s.notes = NotesToLines(link_->notes.view()).toStdString();
        s.values = ValueBits(link_->LValue.get(), link_->ValueCount());
        s.strings = StringTexts(link_->AttString);
        s.format = FormatOf(*link_);
        s.lock = link_->IsFeature;
    }
    return s;
}

// RunPointGeography edits geo_, which accept writes into the node; the callback computes an
// elevation for this node from the window's elevation settings.
void TEntityDB::GeographyAction() {
    if (node_ == nullptr)
        return;
    TPointGeographyCallbacks callbacks;
    callbacks.ComputeElevation = [this]() -> std::optional<TElevationAnswer> {
        const auto answer = ComputePointElevation(net_, window_.Elevation, *node_);
        if (!answer)
            return std::nullopt;
        return TElevationAnswer{answer->Value, answer->Lock};
    };
    RunPointGeography(this, Services, net_, window_, *node_, geo_, callbacks);
}

// On OK, RunLinkElevations writes the lock check into linkLock_, which accept stores.
// Interpolating shape points acts on the link at once, whatever button later closes this dialog.
void TEntityDB::ElevationsAction() {
    if (link_ != nullptr)
        RunLinkElevations(this, Services, net_, *link_, linkLock_);
}

void TEntityDB::accept() {
    const int type = SelectedType();
    const TEntityType& et = Type(type);
    const int rows = std::clamp(et.atcount, 0, kMaxAttributes);
    // The byte length is cut to kMaxNameLength, so text that is longer in UTF-8 than the control
    // allowed in characters is truncated.
    const std::string name = FromQString(name_->text()).substr(0, kMaxNameLength);
    std::string notes = LinesToNotes(notes_->toPlainText());
    if (node_ != nullptr) {
        TNode& n = *node_;
        n.NType = static_cast<std::uint8_t>(type);
        if (layer_->currentIndex() >= 0)
            n.Layer = static_cast<std::uint8_t>(layer_->currentIndex() + 1);
        n.alabel = name;
        n.notes = notes;
        StoreValueBuffer(et, rows, buffer_, n);
        // Compared before the style is assigned below, because ApplyFormat does not set
        // PolygonStyle.
        const bool styleChanged = n.PolygonStyle != format_.PolygonStyle;
        ApplyFormat(format_, n);
        n.PolygonStyle = format_.PolygonStyle;
        // The template is in no cell.
        if (styleChanged && &n != &net_.InitialNode)
            n.UpdateRectangle(net_.Hash);
        // The polygon is reversed only when the chosen orientation differs from the current one,
        // so it is never reversed twice.
        if (clockwise_ != nullptr && clockwise_->isChecked() != n.PolygonIsClockwise())
            n.ReversePolygon();
        n.long_ = geo_.long_;
        n.lat = geo_.lat;
        n.elev = geo_.elev;
        n.IsFeature = geo_.lock;
        // The hash cell is looked up by the node's centre; if no cell holds that position, the
        // long/lat update is skipped.
        if (&n != &net_.InitialNode) {
            if (THashEntry* cell = net_.Hash.Address(n.x_cent, n.y_cent))
                cell->updatelonglat(n);
        }
    } else {
        TLinkValues& l = *link_;
        if (notes == "&&")
            notes.clear(); // one empty line: the link has no notes
        l.LType = static_cast<std::uint8_t>(type);
        l.alabel = name;
        l.notes = notes;
        StoreValueBuffer(et, rows, buffer_, l);
        ApplyFormat(format_, l);
        l.IsFeature = linkLock_;
    }
    stored_ = true;
    // An OK that stored nothing different leaves changed_ false, even though stored_ is true.
    changed_ = !(StateNow() == before_);
    QDialog::accept();
}

// ---- Attributes opened directly ----

namespace {

// Returns true only when the dialog was accepted and the stored values or strings differ in
// trimmed form, so an accepted dialog with no edits returns false. A type with no attributes
// returns false without opening anything.
template <class Element>
bool EditAttributesOf(TNetwork& net, TEntityType& type, Element& element, const TAttributeOwner& owner,
                      TValueArray& values, const TDialogServices& services, QWidget* parent) {
    const int rows = std::clamp(type.atcount, 0, kMaxAttributes);
    if (rows == 0)
        return false;
    // The buffer is loaded from the element as stored and written back through StoreValueBuffer
    // only after the dialog is accepted.
    TValueBuffer buffer = LoadValueBuffer(type, rows, values.get(), element.ValueCount(), element.AttString);
    TAttributesDB dialog(net, type, rows, owner, buffer, parent);
    dialog.Services = services;
    if (services.Run(dialog) != QDialog::Accepted)
        return false;
    const std::vector<std::uint64_t> valuesBefore = ValueBits(values.get(), element.ValueCount());
    const std::vector<std::string> stringsBefore = StringTexts(element.AttString);
    StoreValueBuffer(type, rows, buffer, element);
    return valuesBefore != ValueBits(values.get(), element.ValueCount()) ||
           stringsBefore != StringTexts(element.AttString);
}

} // namespace

// The owner describes the node as stored: its name, layer and the window's network scale.
bool EditElementAttributes(TNetwork& net, const TWindowSettings& window, TNode& node,
                           const TDialogServices& services, QWidget* parent) {
    TAttributeOwner owner;
    owner.node = &node;
    owner.name = node.alabel.str();
    owner.layer = node.Layer;
    owner.networkScale = window.NetworkScale;
    return EditAttributesOf(net, net.NodeDef.TypeOf(node.NType), node, owner, node.NValue, services, parent);
}

// Links have no layer, so owner.layer keeps its default.
bool EditElementAttributes(TNetwork& net, const TWindowSettings& window, TLinkValues& link,
                           const TDialogServices& services, QWidget* parent) {
    TAttributeOwner owner;
    owner.link = &link;
    owner.name = link.alabel.str();
    owner.networkScale = window.NetworkScale;
    return EditAttributesOf(net, net.LinkDef.TypeOf(link.LType), link, owner, link.LValue, services, parent);
}

// The system's single type is type 1, and its rows are clamped to kSystemAttributes rather than
// kMaxAttributes.
bool EditSystemAttributes(TNetwork& net, const TWindowSettings& window, const TDialogServices& services,
                          QWidget* parent) {
    TEntityType& type = net.SystemDef.TypeOf(1);
    const int rows = std::clamp(type.atcount, 0, kSystemAttributes);
    if (rows == 0)
        return false;
    TValueBuffer buffer =
        LoadValueBuffer(type, rows, net.SystemValues.data(), kSystemAttributes, net.SystemStrings);
    TAttributeOwner system;
    system.networkScale = window.NetworkScale;
    TAttributesDB dialog(net, type, rows, system, buffer, parent);
    dialog.Services = services;
    if (services.Run(dialog) != QDialog::Accepted)
        return false;
    // Copies only as many values as both the buffer and the system array hold. True is returned on
    // any accept, whether or not a value changed.
    const std::size_t n = std::min(buffer.values.size(), net.SystemValues.size());
    std::copy_n(buffer.values.begin(), n, net.SystemValues.begin());
    unloadstrings(net, TStringHolder{}, buffer.texts);
    return true;
}

} // namespace zan
