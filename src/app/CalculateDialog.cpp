/*
 * Builds the Calculate dialog, which edits a calculate program and runs it, together with the
 * status window, attribute tree, line editor and property pick list it uses. Every field of the
 * dialog writes its value into program_ as soon as it changes, and Fill sets all the fields from a
 * copy of program_. So file reads, Clear All and a finished run all reach the screen through Fill.
 * The parameter dialogs work on copies, and their records replace the program's only after OK.
 * Start disables the pages and the buttons while RunCalculate runs. RunCalculate keeps events
 * flowing, so the status window's Stop button can set Abort in the shared run state.
 */
#include "app/CalculateDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <span>
#include <string_view>
#include <vector>

#include "app/CalcDialogs.h"
#include "calc/Expression.h"
#include "calc/ProgramFile.h"
#include "interchange/ReportFormats.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "render/TextCodec.h"
#include "schema/EntityClass.h"

namespace zan {

namespace {

const QString kCaption = QStringLiteral("Calculate");
const QString kProgramFilter = QStringLiteral("ZAN program files (*.pgm)");
const QString kProgramFilters = kProgramFilter + QStringLiteral(";;All files (*)");
// The node and link pages build rows for type numbers 1 through kEntityTypes-1, whether or not the
// type is named.
constexpr int kLastType = kEntityTypes - 1;
// Tree items carry their type number and attribute position under these roles. An attribute
// position of 0 marks an entity-type branch rather than an attribute.
constexpr int kTypeRole = Qt::UserRole;
constexpr int kAttributeRole = Qt::UserRole + 1;

QString Latin(const char* text) {
    return QString::fromLatin1(text);
}

// Clamping the count means a negative count gives no attribute rows, and a count above
// kMaxAttributes is cut to kMaxAttributes.
int AttributeCount(const TEntityType& type) {
    return std::clamp(type.atcount, 0, kMaxAttributes);
}

// The reference code of attribute i as it is typed into a relation line: "a", "b" or "c" and the
// position character ("a1", "az", "b3").
QString TypedAttributeCode(int i) {
    return ToQString(AttributeCode(i)).toLower();
}

// Begin and End fields take 0..kProgramLines, so only values in that range ever reach
// functionlines through their valueChanged handlers.
QSpinBox* LineNumberField(const QString& name, QWidget* parent) {
    auto* field = new QSpinBox(parent);
    field->setObjectName(name);
    field->setRange(0, kProgramLines);
    return field;
}

// The limit applies to typed text, and QLineEdit also truncates text set from code. A longer
// stored string would therefore come back shortened through textChanged.
QLineEdit* TextField(const QString& name, int maxLength, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMaxLength(maxLength);
    return field;
}

// Any kind other than node or link gives "System". The prefix starts the object names of a page's
// widgets, such as "NodeBegin3".
const char* KindPrefix(int kind) {
    return kind == kCalcNode ? "Node" : kind == kCalcLink ? "Link" : "System";
}

} // namespace

// ---- Calculate Status ----

TCalcStatusDB::TCalcStatusDB(TCalcRunState& state, QWidget* parent) : QDialog(parent), state_(&state) {
    // The window points at the caller's run state until Finish. Its single button stops the run
    // first and closes the window afterwards.
    setWindowTitle(QStringLiteral("Calculate Status"));
    auto* layout = new QVBoxLayout(this);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("CalcStatusText"));
    text_->setMinimumWidth(320);
    layout->addWidget(text_);
    button_ = new QPushButton(QStringLiteral("Stop"), this);
    button_->setObjectName(QStringLiteral("CalcStatusButton"));
    layout->addWidget(button_, 0, Qt::AlignHCenter);
    connect(button_, &QPushButton::clicked, this, [this] { Pressed(); });
}

void TCalcStatusDB::SetText(const QString& text) {
    text_->setText(text);
}

QString TCalcStatusDB::Text() const {
    return text_->text();
}

// Asks the run to end by setting Abort in the shared state. The window stays open, and the button
// turns to OK so that the next press closes it.
void TCalcStatusDB::Stop() {
    stopped_ = true;
    if (state_ != nullptr)
        state_->Abort = true;
    button_->setText(QStringLiteral("OK"));
}

// The first press during a run stops it. A press after Stop, or after Finish has detached the
// state, closes the window.
void TCalcStatusDB::Pressed() {
    if (state_ != nullptr && !stopped_)
        Stop();
    else
        accept();
}

// Escape or the close box during a run only stops the run, like the button does. Only a later
// request actually closes the window.
void TCalcStatusDB::reject() {
    if (state_ != nullptr && !stopped_)
        Stop();
    else
        QDialog::reject();
}

// Detaching the run state means later presses and Escape close the window and never write into a
// run state the caller may already have discarded.
void TCalcStatusDB::Finish(const QString& text) {
    state_ = nullptr;
    text_->setText(text);
    button_->setText(QStringLiteral("OK"));
}

// Wraps the caller's callbacks so that each event pump and status line also serves this window. It
// returns what DoCalculate returns, and exceptions are passed on after the window is finished.
bool RunCalculate(TNetwork& net, TWindowSettings& window, TCalcProgram& program, TCalcRunState& state,
                  QWidget* parent, const TCalcCallbacks& extra) {
    // The status window outlives the run until the user closes it; it may be closed (and so
    // deleted) while the run still goes on.
    auto* shown = new TCalcStatusDB(state, parent);
    // With WA_DeleteOnClose the window is deleted when closed. The QPointer then reads null, which
    // is why every later use checks it first.
    shown->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<TCalcStatusDB> status(shown);
    shown->show();

    TCalcCallbacks callbacks;
    // Runs the caller's hook and then Qt's event loop. This lets the Stop button, Escape and
    // repaints work while DoCalculate runs.
    callbacks.ProcessEvents = [&extra] {
        if (extra.ProcessEvents)
            extra.ProcessEvents();
        QCoreApplication::processEvents();
    };
    // Status text goes to the caller's hook first and then to the window, if the window is still
    // open.
    callbacks.Status = [&extra, &status](const std::string& text) {
        if (extra.Status)
            extra.Status(text);
        if (status)
            status->SetText(ToQString(text));
    };
    callbacks.Beep = extra.Beep;
    // Without a caller's beep, the application's default beep is used.
    if (!callbacks.Beep)
        callbacks.Beep = [] { QApplication::beep(); };
    callbacks.Draw = extra.Draw;

    bool done = false;
    try {
        done = DoCalculate(net, window, program, state, callbacks);
    } catch (...) {
        if (status)
            status->Finish(status->Text());
        throw;
    }
    if (status)
        status->Finish(ToQString(CalcStatusText(state)));
    return done;
}

// ---- attribute tree ----

TAttributeTreeDB::TAttributeTreeDB(const TEntityClass& schema, const QString& caption, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("AttributeTree"));
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({QStringLiteral("Attribute"), QStringLiteral("Code")});
    tree_->setMinimumSize(320, 280);
    // Builds one top-level item per named type, with a child per attribute. Attributes the type
    // returns as null are skipped. The code column comes from the position i, not from the child's
    // index, so gaps in positions keep their codes.
    for (int t = 1; t <= NamedTypeCount(schema); ++t) {
        const TEntityType& type = schema.TypeOf(t);
        auto* typeItem = new QTreeWidgetItem(tree_, {ToQString(type.ename)});
        typeItem->setData(0, kTypeRole, t);
        typeItem->setData(0, kAttributeRole, 0);
        for (int i = 1; i <= AttributeCount(type); ++i) {
            const TAttrib* a = type.Attribute(i);
            if (a == nullptr)
                continue;
            auto* item = new QTreeWidgetItem(typeItem, {ToQString(a->atname), TypedAttributeCode(i)});
            item->setData(0, kTypeRole, t);
            item->setData(0, kAttributeRole, i);
        }
    }
    tree_->expandAll();
    tree_->resizeColumnToContents(0);
    // The first type starts out current, so OK always has an item. Because that item is a type, OK
    // only toggles its branch.
    if (tree_->topLevelItemCount() > 0)
        tree_->setCurrentItem(tree_->topLevelItem(0));
    // Double-clicking an attribute chooses it and closes the dialog. A double-click on a type is
    // left to the tree's own expand and collapse.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->data(0, kAttributeRole).toInt() > 0) {
            tree_->setCurrentItem(item);
            accept();
        }
    });
    layout->addWidget(tree_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int TAttributeTreeDB::ChosenAttribute() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    // Returns 0 when nothing is current or when the current item is a type branch.
    return item != nullptr ? item->data(0, kAttributeRole).toInt() : 0;
}

int TAttributeTreeDB::ChosenType() const {
    // Reports a type only together with an attribute, so a type branch gives 0 here as well.
    return ChosenAttribute() > 0 ? tree_->currentItem()->data(0, kTypeRole).toInt() : 0;
}

void TAttributeTreeDB::accept() {
    // An entity type is no choice: OK on it opens or closes its branch instead.
    if (ChosenAttribute() > 0) {
        QDialog::accept();
    } else if (QTreeWidgetItem* item = tree_->currentItem()) {
        item->setExpanded(!item->isExpanded());
    }
}

// ---- Expression Edit ----

TExpressionEditDB::TExpressionEditDB(int line, const QString& text, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Edit Line ") + QString::number(line));
    setObjectName(QStringLiteral("ExpressionEdit"));
    auto* layout = new QVBoxLayout(this);
    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName(QStringLiteral("ExpressionText"));
    editor_->setPlainText(text);
    editor_->setMinimumSize(420, 140);
    layout->addWidget(editor_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString TExpressionEditDB::Text() const {
    // A relation line is one line: the breaks typed into the box are dropped, not turned into
    // blanks, so that a long statement wrapped by hand reads as it did before.
    QString text = editor_->toPlainText();
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar::LineSeparator);
    text.remove(QChar::ParagraphSeparator);
    // Cutting to kProgramLineLength matches the maxLength of the relation fields that receive this
    // text.
    return text.left(kProgramLineLength);
}

// ---- Calculate ----

TCalculateDB::TCalculateDB(TNetwork& net, TWindowSettings& window, const TCalcProgram& program,
                           QWidget* parent)
    : QDialog(parent), net_(net), window_(window), program_(program) {
    setWindowTitle(kCaption);
    // Services handles message boxes, file choosers and modal runs. The parameter dialogs are
    // given the same services.
    Services = DefaultDialogServices(this);
    auto* outer = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("CalculatePages"));
    pages_->setUsesScrollButtons(false);
    outer->addWidget(pages_);

    // Relations: the ten lines, with the buttons that move the current one and clear everything.
    auto* relations = new QWidget;
    auto* relationsLayout = new QHBoxLayout(relations);
    auto* grid = new QGridLayout;
    for (int i = 1; i <= kProgramLines; ++i) {
        // Each relation line copies its text into program_.functions[i] on every change. This
        // includes changes from Fill, ExchangeLines and EditLine, so the program always matches
        // the fields.
        QLineEdit* line = TextField(QStringLiteral("Line%1").arg(i), kProgramLineLength, relations);
        line->setMinimumWidth(460);
        line->setContextMenuPolicy(Qt::CustomContextMenu);
        // The filter records the current line on focus and opens the line editor on a
        // double-click.
        line->installEventFilter(this);
        connect(line, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            program_.functions[static_cast<std::size_t>(i)] = FromQString(text);
        });
        // The menu is built fresh for each request, so its enabled entries reflect running_ and
        // the schema at that moment.
        connect(line, &QLineEdit::customContextMenuRequested, this, [this, line, i](const QPoint& at) {
            const std::unique_ptr<QMenu> menu = RelationMenu(i);
            menu->exec(line->mapToGlobal(at));
        });
        grid->addWidget(new QLabel(QString::number(i), relations), i - 1, 0);
        grid->addWidget(line, i - 1, 1);
        // lines_ is indexed 1..kProgramLines. Slot 0 is never filled.
        lines_[static_cast<std::size_t>(i)] = line;
    }
    relationsLayout->addLayout(grid);
    auto* lineButtons = new QVBoxLayout;
    auto lineButton = [&](const QString& text, const char* name, const QString& tip) {
        auto* b = new QPushButton(text, relations);
        b->setObjectName(Latin(name));
        // With autoDefault off, a button never becomes the default button, so Enter typed into a
        // line does not press it.
        b->setAutoDefault(false);
        b->setToolTip(tip);
        lineButtons->addWidget(b);
        return b;
    };
    up_ = lineButton(QStringLiteral("Move &Up"), "LineUp",
                     QStringLiteral("Exchange the current line with the one above it"));
    down_ = lineButton(QStringLiteral("Move Dow&n"), "LineDown",
                       QStringLiteral("Exchange the current line with the one below it"));
    clear_ = lineButton(QStringLiteral("Clear &All"), "ClearProgram",
                        QStringLiteral("Empty the whole program: lines, ranges, parameters and variables"));
    lineButtons->addStretch();
    relationsLayout->addLayout(lineButtons);
    connect(up_, &QPushButton::clicked, this, [this] { MoveLineUp(); });
    connect(down_, &QPushButton::clicked, this, [this] { MoveLineDown(); });
    connect(clear_, &QPushButton::clicked, this, [this] { ClearProgram(); });
    pages_->addTab(relations, QStringLiteral("Relations"));

    // Node Lines, Link Lines and System Lines: a row per type or phase.
    const std::array<int, 2> namedTypes{NamedTypeCount(net.NodeDef), NamedTypeCount(net.LinkDef)};
    for (int kind = kCalcNode; kind <= kCalcSystem; ++kind) {
        const auto k = static_cast<std::size_t>(kind);
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        auto* rows = new QGridLayout;
        rows->addWidget(
            new QLabel(kind == kCalcSystem ? QStringLiteral("Phase") : QStringLiteral("Entity Type"), page),
            0, 0);
        rows->addWidget(new QLabel(QStringLiteral("Begin"), page), 0, 1);
        rows->addWidget(new QLabel(QStringLiteral("End"), page), 0, 2);
        rows->addWidget(new QLabel(QStringLiteral("Default Parameters"), page), 0, 3);
        // Every type slot gets a row, but rows past the named types are hidden. The field
        // accessors still return those hidden widgets.
        const int count = kind == kCalcSystem ? kSystemPhases : kLastType;
        const int shown = kind == kCalcSystem ? kSystemPhases : namedTypes[k];
        const QString prefix = Latin(KindPrefix(kind));
        for (int t = 1; t <= count; ++t) {
            const auto at = static_cast<std::size_t>(t);
            const QString name =
                kind == kCalcSystem
                    ? Latin(kSystemPhaseNames[at])
                    : ToQString((kind == kCalcNode ? net.NodeDef : net.LinkDef).TypeOf(t).ename);
            auto* label = new QLabel(name, page);
            label->setObjectName(prefix + QStringLiteral("Name%1").arg(t));
            QSpinBox* begin = LineNumberField(prefix + QStringLiteral("Begin%1").arg(t), page);
            QSpinBox* end = LineNumberField(prefix + QStringLiteral("End%1").arg(t), page);
            QLineEdit* defaults =
                TextField(prefix + QStringLiteral("Default%1").arg(t), kDefaultStringLength, page);
            defaults->setMinimumWidth(280);
            // Begin goes into functionlines[k][0][t], End into functionlines[k][1][t], and the
            // default text into defaults[k][t].
            connect(begin, &QSpinBox::valueChanged, this,
                    [this, k, at](int value) { program_.functionlines[k][0][at] = value; });
            connect(end, &QSpinBox::valueChanged, this,
                    [this, k, at](int value) { program_.functionlines[k][1][at] = value; });
            connect(defaults, &QLineEdit::textChanged, this,
                    [this, k, at](const QString& text) { program_.defaults[k][at] = FromQString(text); });
            const std::array<QWidget*, 4> row{label, begin, end, defaults};
            for (std::size_t c = 0; c < row.size(); ++c) {
                rows->addWidget(row[c], t, static_cast<int>(c));
                // Types beyond the named ones cannot have elements: their rows are not shown.
                row[c]->setHidden(t > shown);
            }
            begins_[k][at] = begin;
            ends_[k][at] = end;
            defaults_[k][at] = defaults;
        }
        pageLayout->addLayout(rows);
        if (kind == kCalcSystem) {
            auto* fileRow = new QHBoxLayout;
            fileRow->addWidget(new QLabel(QStringLiteral("Program File:"), page));
            fileName_ = new QLineEdit(page);
            fileName_->setObjectName(QStringLiteral("ProgramFile"));
            fileName_->setReadOnly(true);
            fileRow->addWidget(fileName_);
            pageLayout->addLayout(fileRow);
        }
        pageLayout->addStretch();
        const int index = pages_->addTab(page, kind == kCalcNode   ? QStringLiteral("Node Lines")
                                               : kind == kCalcLink ? QStringLiteral("Link Lines")
                                                                   : QStringLiteral("System Lines"));
        // A node or link page with no named types is hidden as a whole. The System page is shown
        // whenever kSystemPhases is positive.
        pages_->setTabVisible(index, shown > 0);
    }

    // The buttons.
    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& text, const char* name) {
        return AddDialogButton(*buttons, text, name);
    };
    open_ = button(QStringLiteral("&Open"), "Open");
    save_ = button(QStringLiteral("&Save"), "Save");
    lookup_ = button(QStringLiteral("&Lookup"), "Lookup");
    linkEnds_ = button(QStringLiteral("Link &Ends"), "LinkEnds");
    polyOwner_ = button(QStringLiteral("&Poly Owner"), "PolyOwner");
    variables_ = button(QStringLiteral("&Variables"), "Variables");
    start_ = button(QStringLiteral("&Start"), "Start");
    close_ = button(QStringLiteral("&Close"), "Close");
    outer->addLayout(buttons);
    // Lookup needs node or link types, Link Ends needs both, and Poly Owner needs node types.
    // SetRunning and the handlers both check these flags.
    lookupAllowed_ = namedTypes[0] > 0 || namedTypes[1] > 0;
    linkEndsAllowed_ = namedTypes[0] > 0 && namedTypes[1] > 0;
    polyOwnerAllowed_ = namedTypes[0] > 0;
    // Guarded turns an exception from a handler into a message box, so the dialog stays open.
    // Start guards its own run.
    connect(open_, &QPushButton::clicked, this, [this] { Guarded([this] { OpenProgram(); }); });
    connect(save_, &QPushButton::clicked, this, [this] { Guarded([this] { SaveProgram(); }); });
    connect(lookup_, &QPushButton::clicked, this, [this] { Guarded([this] { LookupTables(); }); });
    connect(linkEnds_, &QPushButton::clicked, this, [this] { Guarded([this] { LinkEnds(); }); });
    connect(polyOwner_, &QPushButton::clicked, this, [this] { Guarded([this] { PolygonOwner(); }); });
    connect(variables_, &QPushButton::clicked, this, [this] { Guarded([this] { Variables(); }); });
    connect(start_, &QPushButton::clicked, this, [this] { Start(); });
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    Fill();
    // SetRunning(false) sets the first enabled state of every button from the permission flags.
    SetRunning(false);
}

QLineEdit* TCalculateDB::RelationLine(int i) const {
    return i >= 1 && i <= kProgramLines ? lines_[static_cast<std::size_t>(i)] : nullptr;
}

QSpinBox* TCalculateDB::BeginField(int kind, int t) const {
    // Returns nullptr for a kind outside node..system or t outside 1..kProgramLines. Inside those
    // bounds, a slot without a built row also gives nullptr.
    if (kind < kCalcNode || kind > kCalcSystem || t < 1 || t > kProgramLines)
        return nullptr;
    return begins_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(t)];
}

QSpinBox* TCalculateDB::EndField(int kind, int t) const {
    if (kind < kCalcNode || kind > kCalcSystem || t < 1 || t > kProgramLines)
        return nullptr;
    return ends_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(t)];
}

QLineEdit* TCalculateDB::DefaultField(int kind, int t) const {
    if (kind < kCalcNode || kind > kCalcSystem || t < 1 || t > kProgramLines)
        return nullptr;
    return defaults_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(t)];
}

void TCalculateDB::Fill() {
    // Every field copies itself back into the program when it changes, so the fields are set from
    // a copy taken first.
    const TCalcProgram shown = program_;
    for (int i = 1; i <= kProgramLines; ++i)
        lines_[static_cast<std::size_t>(i)]->setText(ToQString(shown.functions[static_cast<std::size_t>(i)]));
    for (std::size_t k = 0; k < 3; ++k) {
        for (std::size_t t = 1; t <= static_cast<std::size_t>(kProgramLines); ++t) {
            // Slots past the rows built, such as system slots beyond kSystemPhases, hold nullptr
            // and are skipped.
            if (begins_[k][t] == nullptr)
                continue;
            begins_[k][t]->setValue(shown.functionlines[k][0][t]);
            ends_[k][t]->setValue(shown.functionlines[k][1][t]);
            defaults_[k][t]->setText(ToQString(shown.defaults[k][t]));
        }
    }
    // The file name is shown in the local 8-bit encoding. The field is read-only and changes only
    // through Fill and SaveProgram.
    fileName_->setText(QString::fromLocal8Bit(shown.ProgramFileName));
}

void TCalculateDB::SetRunning(bool running) {
    running_ = running;
    // During a run every button is disabled. Close is included, and accept and reject refuse as
    // well.
    for (QPushButton* b : {open_, save_, variables_, start_, close_})
        b->setEnabled(!running);
    // After a run, Lookup, Link Ends and Poly Owner come back only if the schema allows them.
    lookup_->setEnabled(!running && lookupAllowed_);
    linkEnds_->setEnabled(!running && linkEndsAllowed_);
    polyOwner_->setEnabled(!running && polyOwnerAllowed_);
    // The run reads the program the fields write into.
    pages_->setEnabled(!running);
}

void TCalculateDB::Guarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Services.Message(kCaption, QString::fromLocal8Bit(e.what()), QMessageBox::Ok, QMessageBox::Critical);
    } catch (...) {
        Services.Message(kCaption, QStringLiteral("Unexpected error."), QMessageBox::Ok,
                         QMessageBox::Critical);
    }
}

// ---- relation lines ----

void TCalculateDB::SetCurrentLine(int i) {
    // Numbers outside 1..kProgramLines are ignored. Focusing the line also reaches the event
    // filter, which sets current_ to the same value.
    if (i < 1 || i > kProgramLines)
        return;
    current_ = i;
    lines_[static_cast<std::size_t>(i)]->setFocus();
}

void TCalculateDB::ExchangeLines(int a, int b) {
    // Both lines are set through setText, so their textChanged handlers swap the two entries of
    // program_.functions as well. Callers keep a and b within 1..kProgramLines.
    QLineEdit* first = lines_[static_cast<std::size_t>(a)];
    QLineEdit* second = lines_[static_cast<std::size_t>(b)];
    const QString text = first->text();
    first->setText(second->text());
    second->setText(text);
}

void TCalculateDB::MoveLineUp() {
    if (running_ || current_ <= 1)
        return;
    ExchangeLines(current_, current_ - 1);
    SetCurrentLine(current_ - 1);
}

// The same exchange downwards. On the last line nothing happens.
void TCalculateDB::MoveLineDown() {
    if (running_ || current_ >= kProgramLines)
        return;
    ExchangeLines(current_, current_ + 1);
    SetCurrentLine(current_ + 1);
}

void TCalculateDB::ClearProgram() {
    if (running_)
        return;
    // DoCalcClear resets the program in place. Fill then shows the result, and the fields'
    // handlers write the same values back.
    DoCalcClear(program_);
    Fill();
}

bool TCalculateDB::EditLine(int i) {
    QLineEdit* line = RelationLine(i);
    if (line == nullptr || running_)
        return false;
    // The editor starts with the line's text. On OK its single-line text replaces the line and,
    // through textChanged, the program entry.
    TExpressionEditDB box(i, line->text(), this);
    if (Services.Run(box) != QDialog::Accepted)
        return false;
    line->setText(box.Text());
    return true;
}

bool TCalculateDB::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 1; i <= kProgramLines; ++i) {
        if (watched != lines_[static_cast<std::size_t>(i)])
            continue;
        // Focus marks the current line for Move Up and Move Down. A double-click opens the editor,
        // and returning true keeps the line's own double-click handling from running.
        if (event->type() == QEvent::FocusIn) {
            current_ = i;
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            current_ = i;
            Guarded([this, i] { EditLine(i); });
            return true;
        }
        // Once the watched line is found the search stops. All events go on to the base filter
        // except the handled double-click.
        break;
    }
    return QDialog::eventFilter(watched, event);
}

std::unique_ptr<QMenu> TCalculateDB::RelationMenu(int i) {
    QLineEdit* line = RelationLine(i);
    // An index outside 1..kProgramLines gives an empty menu.
    if (line == nullptr)
        return std::make_unique<QMenu>();
    // During a run the standard edit actions and the insert entries are all disabled.
    const bool editable = line->isEnabled() && !running_;
    std::unique_ptr<QMenu> menu = LineEditMenu(*line, editable);
    auto add = [&](const QString& text, bool enabled, auto&& slot) {
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        // Using the line as the context object drops the connection if the line is destroyed
        // before the menu fires.
        connect(action, &QAction::triggered, line, slot);
    };
    menu->addSeparator();
    // Attribute entries need named types of that kind. Property entries need only an editable
    // line.
    const bool nodes = NamedTypeCount(net_.NodeDef) > 0;
    const bool links = NamedTypeCount(net_.LinkDef) > 0;
    add(QStringLiteral("Node Attributes..."), editable && nodes,
        [this, i] { Guarded([this, i] { InsertAttribute(i, kCalcNode); }); });
    add(QStringLiteral("Link Attributes..."), editable && links,
        [this, i] { Guarded([this, i] { InsertAttribute(i, kCalcLink); }); });
    add(QStringLiteral("Node Properties..."), editable,
        [this, i] { Guarded([this, i] { InsertProperty(i, kCalcNode); }); });
    add(QStringLiteral("Link Properties..."), editable,
        [this, i] { Guarded([this, i] { InsertProperty(i, kCalcLink); }); });
    return menu;
}

bool TCalculateDB::InsertAttribute(int i, int kind) {
    QLineEdit* line = RelationLine(i);
    if (line == nullptr || (kind != kCalcNode && kind != kCalcLink))
        return false;
    TAttributeTreeDB tree(
        kind == kCalcNode ? net_.NodeDef : net_.LinkDef,
        kind == kCalcNode ? QStringLiteral("Node Attributes") : QStringLiteral("Link Attributes"), this);
    // An accepted tree always has an attribute chosen, because OK on a type only toggles it. The
    // check on position 0 is there for completeness.
    if (Services.Run(tree) != QDialog::Accepted || tree.ChosenAttribute() < 1)
        return false;
    // insert replaces any selection and puts the code at the cursor. The handler then writes the
    // new text into the program.
    line->insert(TypedAttributeCode(tree.ChosenAttribute()));
    line->setFocus();
    return true;
}

bool TCalculateDB::InsertProperty(int i, int kind) {
    QLineEdit* line = RelationLine(i);
    if (line == nullptr || (kind != kCalcNode && kind != kCalcLink))
        return false;
    const std::optional<QString> code = ChooseProperty(Services, this, kind == kCalcNode);
    if (!code)
        return false;
    line->insert(*code);
    line->setFocus();
    return true;
}

std::optional<QString> ChooseProperty(const TDialogServices& services, QWidget* parent, bool nodes) {
    // Only properties whose upper-cased name yields a code in the chosen context get a row. rows
    // and inserts grow together, so a pick index points into both.
    const std::span<const TNamedDescription> items = nodes ? NodePropertyItems() : LinkPropertyItems();
    std::vector<QStringList> rows;
    std::vector<QString> inserts;
    for (const TNamedDescription& item : items) {
        const char code = PropertyCodeOf(UpperAscii(item.name), nodes ? kContextNode : kContextLink);
        if (code == 0)
            continue;
        rows.push_back({ToQString(item.description)});
        // The inserted text is 'n' for nodes or 'l' for links, followed by the property's code
        // character.
        inserts.push_back(QString(QLatin1Char(nodes ? 'n' : 'l')) + QLatin1Char(code));
    }
    TPickListDB pick(QStringLiteral("Select Property"), rows, parent);
    // Without a Run service the pick list is shown modally with exec.
    const int result = services.Run ? services.Run(pick) : pick.exec();
    const int chosen = pick.Chosen();
    // A cancelled pick or an index outside the rows gives no text.
    if (result != QDialog::Accepted || chosen < 0 || chosen >= static_cast<int>(inserts.size()))
        return std::nullopt;
    return inserts[static_cast<std::size_t>(chosen)];
}

// ---- files ----

bool TCalculateDB::OpenProgram() {
    if (running_)
        return false;
    TFileRequest ask;
    ask.caption = Latin(kProgramReadCaption);
    ask.filters = kProgramFilters;
    ask.selectedFilter = kProgramFilter;
    // The chooser starts at the program's current file.
    ask.start = QString::fromLocal8Bit(program_.ProgramFileName);
    const QString path = Services.ChooseFile(ask);
    if (path.isEmpty())
        return false;
    // The file is read into a copy, which replaces the program only when the whole file was read.
    TCalcProgram read = program_;
    // A failed read leaves program_ untouched and shows a warning.
    if (!ReadProgramFile(LocalPath(path), read)) {
        Services.Message(Latin(kProgramReadCaption), Latin(kProgramNotFound), QMessageBox::Ok,
                         QMessageBox::Warning);
        return false;
    }
    // Fill is needed after replacing program_, because the fields only write into the program and
    // never read from it by themselves.
    program_ = read;
    Fill();
    return true;
}

bool TCalculateDB::SaveProgram() {
    if (running_)
        return false;
    TFileRequest ask;
    ask.caption = Latin(kProgramWriteCaption);
    ask.filters = kProgramFilters;
    ask.selectedFilter = kProgramFilter;
    // The save chooser starts at LastPGMName, adds the pgm suffix, and asks before replacing an
    // existing file.
    ask.start = QString::fromLocal8Bit(program_.LastPGMName);
    ask.defaultSuffix = QStringLiteral("pgm");
    ask.save = true;
    ask.confirmOverwrite = true;
    const QString path = Services.ChooseFile(ask);
    if (path.isEmpty())
        return false;
    if (!WriteProgramFile(LocalPath(path), program_)) {
        Services.Message(Latin(kProgramWriteCaption), Latin(kProgramNotCreated), QMessageBox::Ok,
                         QMessageBox::Warning);
        return false;
    }
    // Shows program_.ProgramFileName as it stands after the write.
    fileName_->setText(QString::fromLocal8Bit(program_.ProgramFileName));
    return true;
}

// ---- parameter dialogs ----

void TCalculateDB::LookupTables() {
    if (running_ || !lookupAllowed_)
        return;
    // The dialog copies the tables, and only an accepted dialog's tables replace
    // program_.parameter. The program is not shown on the pages, so no Fill is needed.
    TLookupTablesDB dialog(net_, program_.parameter, this);
    dialog.Services = Services;
    if (Services.Run(dialog) == QDialog::Accepted)
        program_.parameter = dialog.Tables();
}

void TCalculateDB::LinkEnds() {
    if (running_ || !linkEndsAllowed_)
        return;
    // Link ends and polygon owner records follow the same pattern: a copy is edited, and only
    // after OK does it replace the program's records.
    TLinkEndsDB dialog(net_, program_.connection, this);
    if (Services.Run(dialog) == QDialog::Accepted)
        program_.connection = dialog.Records();
}

void TCalculateDB::PolygonOwner() {
    if (running_ || !polyOwnerAllowed_)
        return;
    TPolygonOwnerDB dialog(net_, program_.polygonconnection, this);
    if (Services.Run(dialog) == QDialog::Accepted)
        program_.polygonconnection = dialog.Records();
}

void TCalculateDB::Variables() {
    if (running_)
        return;
    // The values and the names are copied back together, and only after OK.
    TVariablesDB dialog(program_.constants, program_.constantnames, this);
    dialog.Services = Services;
    if (Services.Run(dialog) == QDialog::Accepted) {
        program_.constants = dialog.Values();
        program_.constantnames = dialog.Names();
    }
}

// ---- the run ----

bool TCalculateDB::Start() {
    if (running_)
        return false;
    bool ran = false;
    SetRunning(true);
    // A RunRequested hook takes over the run entirely. Otherwise a fresh run state is used for
    // each start. ran becomes true only when no exception escaped.
    Guarded([this, &ran] {
        if (RunRequested) {
            RunRequested(program_);
        } else {
            state_ = TCalcRunState();
            RunCalculate(net_, window_, program_, state_, this);
        }
        ran = true;
    });
    // The controls come back even after a failed run, because Guarded caught the exception.
    SetRunning(false);
    // The run changes the variables; a caller's run may change more.
    Fill();
    return ran;
}

void TCalculateDB::accept() {
    // Close, Enter and Escape are ignored while a run is going on. They can still arrive then,
    // because the run keeps processing events.
    if (!running_)
        QDialog::accept();
}

void TCalculateDB::reject() {
    if (!running_)
        QDialog::reject();
}

} // namespace zan
