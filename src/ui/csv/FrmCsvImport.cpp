#include "ui/csv/FrmCsvImport.h"

#include "app/Feedback.h"
#include "db/DbError.h"
#include "session/CatalogueSession.h"
#include "widgets/DesktopLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

using db::csv::Target;

namespace {

// The choices of a target combo, in this order.
constexpr Target kTargets[] = {Target::None,        Target::MediaNo,  Target::MediaType,   Target::Rating,
                               Target::Title,       Target::Category, Target::Rated,       Target::Actor1,
                               Target::Actor2,      Target::Cast,     Target::Description, Target::Year,
                               Target::Director,    Target::RunningTime, Target::Seen,     Target::Barcode,
                               Target::Borrower,    Target::Lent,     Target::Due};

QString targetCaption(Target t)
{
    if (t == Target::None)
        return FrmCsvImport::tr("(not imported)");
    if (t == Target::Cast)
        return FrmCsvImport::tr("Both actors (first two names)");
    if (t == Target::Borrower)
        return FrmCsvImport::tr("Lent to (borrower)");
    if (t == Target::Lent)
        return FrmCsvImport::tr("Lent on");
    if (t == Target::Due)
        return FrmCsvImport::tr("Due");
    return db::fieldCaption(*db::csv::fieldOf(t));
}

constexpr int kTargetRole = Qt::UserRole; // the index into kTargets of a "Goes into" cell
constexpr int kSampleColumns = 4;         // first rows shown, each in a column of its own

// The "Goes into" cells: their text is the choice, so a screen reader reads
// it as the cell's value; the list box that changes it is the cell's editor,
// kept open.
class TargetDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems(FrmCsvImport::targetCaptions());
        box->setAccessibleName(
            FrmCsvImport::tr("Column %1 goes into").arg(index.siblingAtColumn(0).data(Qt::DisplayRole).toString()));
        // A choice counts at once, as in any list box of a window.
        connect(box, &QComboBox::activated, this, [this, box] {
            auto *self = const_cast<TargetDelegate *>(this);
            emit self->commitData(box);
        });
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        QSignalBlocker block(box);
        box->setCurrentIndex(index.data(kTargetRole).toInt());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const int chosen = static_cast<QComboBox *>(editor)->currentIndex();
        if (chosen != index.data(kTargetRole).toInt())
            model->setData(index, chosen, kTargetRole);
    }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        editor->setGeometry(option.rect);
    }
};

QString separatorName(char c)
{
    switch (c) {
    case ';': return FrmCsvImport::tr("semicolons");
    case '\t': return FrmCsvImport::tr("tabs");
    case ',': return FrmCsvImport::tr("commas");
    default: return FrmCsvImport::tr("'%1'").arg(QLatin1Char(c));
    }
}

} // namespace

QStringList FrmCsvImport::targetCaptions()
{
    QStringList captions;
    for (Target t : kTargets)
        captions << targetCaption(t);
    return captions;
}

FrmCsvImport::FrmCsvImport(CatalogueSession &session, db::csv::ImportPlan plan, QWidget *parent)
    : QDialog(parent), m_session(session), m_plan(std::move(plan)), m_detected(m_plan.encoding)
{
    setObjectName(QStringLiteral("frmCsvImport"));
    setWindowTitle(tr("Import from CSV"));
    auto *layout = new QVBoxLayout(this);

    m_fileLabel = new QLabel(this);
    m_fileLabel->setWordWrap(true);
    layout->addWidget(m_fileLabel);

    // The encoding found from the file, which the user may change when the
    // first rows do not read right.
    auto *encodingRow = new QHBoxLayout;
    auto *encodingLabel = new QLabel(tr("&Encoding of the file"), this);
    CmbEncoding = new QComboBox(this);
    CmbEncoding->setObjectName(QStringLiteral("CmbEncoding"));
    for (db::csv::Encoding e : db::csv::kEncodings)
        CmbEncoding->addItem(db::csv::encodingName(e));
    encodingLabel->setBuddy(CmbEncoding);
    m_encodingNote = new QLabel(this);
    connect(CmbEncoding, &QComboBox::activated, this, &FrmCsvImport::setEncoding);
    encodingRow->addWidget(encodingLabel);
    encodingRow->addWidget(CmbEncoding);
    encodingRow->addWidget(m_encodingNote, 1);
    layout->addLayout(encodingRow);
    LblNotText = new QLabel(this);
    LblNotText->setObjectName(QStringLiteral("LblNotText"));
    LblNotText->setWordWrap(true);
    layout->addWidget(LblNotText);

    ChkHeader = new QCheckBox(tr("The first row holds column &names"), this);
    ChkHeader->setObjectName(QStringLiteral("ChkHeader"));
    connect(ChkHeader, &QCheckBox::toggled, this, &FrmCsvImport::setHeaderRow);
    layout->addWidget(ChkHeader);

    Columns = new QTableWidget(0, 2, this);
    Columns->setObjectName(QStringLiteral("Columns"));
    Columns->verticalHeader()->hide();
    Columns->setSelectionMode(QAbstractItemView::SingleSelection);
    Columns->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Tab goes from one list box to the next; the arrows move between cells.
    Columns->setTabKeyNavigation(false);
    Columns->setWordWrap(false);
    Columns->setTextElideMode(Qt::ElideRight);
    Columns->horizontalHeader()->setStretchLastSection(true);
    Columns->setAccessibleName(tr("Columns of the file"));
    Columns->setItemDelegateForColumn(1, new TargetDelegate(Columns));
    connect(Columns, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!m_showing && item->column() == 1)
            setTarget(item->row(), item->data(kTargetRole).toInt());
    });
    layout->addWidget(Columns, 1);

    auto *ratingRow = new QHBoxLayout;
    m_ratingLabel = new QLabel(tr("Ratings given as numbers are out &of"), this);
    CmbRatingOutOf = new QComboBox(this);
    CmbRatingOutOf->setObjectName(QStringLiteral("CmbRatingOutOf"));
    CmbRatingOutOf->addItems({QStringLiteral("5"), QStringLiteral("10")});
    m_ratingLabel->setBuddy(CmbRatingOutOf);
    connect(CmbRatingOutOf, &QComboBox::currentIndexChanged, this, [this](int index) {
        const int column = m_plan.columnOf(Target::Rating);
        if (column >= 0)
            m_plan.columns[column].ratingOutOf = index == 1 ? 10 : 5;
    });
    ratingRow->addWidget(m_ratingLabel);
    ratingRow->addWidget(CmbRatingOutOf);
    ratingRow->addStretch();
    layout->addLayout(ratingRow);

    ChkRenumber = new QCheckBox(tr("Give entries whose media number is &taken the next free numbers"), this);
    ChkRenumber->setObjectName(QStringLiteral("ChkRenumber"));
    ChkRenumber->setChecked(m_plan.renumberDuplicates);
    connect(ChkRenumber, &QCheckBox::toggled, this, [this](bool on) { m_plan.renumberDuplicates = on; });
    layout->addWidget(ChkRenumber);

    // What becomes of rows that name a film the catalogue has already.
    auto *matchBox = new QGroupBox(tr("Rows that match a film in the catalogue"), this);
    matchBox->setObjectName(QStringLiteral("FraMatches"));
    auto *matchLayout = new QVBoxLayout(matchBox);
    auto *matchRule = new QLabel(tr("A row matches a film by its media number when the file has one, else by its "
                                    "title and year, case and accents aside."),
                                 matchBox);
    matchRule->setWordWrap(true);
    OptMatchesAdd = new QRadioButton(tr("&Add every row"), matchBox);
    OptMatchesUpdate = new QRadioButton(tr("&Update the films that match, add the rest"), matchBox);
    OptMatchesSkip = new QRadioButton(tr("S&kip the films that match"), matchBox);
    OptMatchesAdd->setObjectName(QStringLiteral("OptMatchesAdd"));
    OptMatchesUpdate->setObjectName(QStringLiteral("OptMatchesUpdate"));
    OptMatchesSkip->setObjectName(QStringLiteral("OptMatchesSkip"));
    OptMatchesUpdate->setToolTip(tr("Writes the values the file has into the film; the others stay. The date seen "
                                    "keeps the later of the two."));
    auto *matches = new QButtonGroup(matchBox);
    matches->addButton(OptMatchesAdd, int(db::csv::Matches::Add));
    matches->addButton(OptMatchesUpdate, int(db::csv::Matches::Update));
    matches->addButton(OptMatchesSkip, int(db::csv::Matches::Skip));
    matches->button(int(m_plan.matches))->setChecked(true);
    connect(matches, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!on)
            return;
        m_plan.matches = db::csv::Matches(id);
        TxtSummary->clear();
        TxtSummary->hide();
    });
    matchLayout->addWidget(matchRule);
    matchLayout->addWidget(OptMatchesAdd);
    matchLayout->addWidget(OptMatchesUpdate);
    matchLayout->addWidget(OptMatchesSkip);
    layout->addWidget(matchBox);

    TxtSummary = new QPlainTextEdit(this);
    TxtSummary->setObjectName(QStringLiteral("TxtSummary"));
    TxtSummary->setReadOnly(true);
    TxtSummary->setAccessibleName(tr("What a trial import found"));
    TxtSummary->setPlaceholderText(tr("Try shows what the import would do, without storing anything."));
    TxtSummary->setMaximumHeight(fontMetrics().lineSpacing() * 7);
    // Shown when a trial has something to say; until then the table has the room.
    TxtSummary->hide();
    layout->addWidget(TxtSummary);

    auto *buttons = new QDialogButtonBox(this);
    CmdTry = buttons->addButton(tr("T&ry"), QDialogButtonBox::ActionRole);
    CmdImport = buttons->addButton(tr("&Import"), QDialogButtonBox::AcceptRole);
    CmdCancel = buttons->addButton(QDialogButtonBox::Cancel);
    CmdTry->setObjectName(QStringLiteral("CmdTry"));
    CmdImport->setObjectName(QStringLiteral("CmdImport"));
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    CmdImport->setDefault(true);
    connect(CmdTry, &QPushButton::clicked, this, &FrmCsvImport::tryImport);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    showFile();
    fitToTable();
}

void FrmCsvImport::fitToTable()
{
    // Every column of the file and of the table, grown to the fonts and kept on the screen.
    const int frame = 2 * Columns->frameWidth();
    int width = frame, height = frame + Columns->horizontalHeader()->sizeHint().height();
    for (int c = 0; c < Columns->columnCount(); ++c)
        width += Columns->columnWidth(c);
    for (int r = 0; r < Columns->rowCount(); ++r)
        height += Columns->rowHeight(r);
    const QSize table(width, height);
    const QSize more = (table - Columns->sizeHint()).expandedTo(QSize(0, 0));
    // Never smaller than the user made it, nor than the window was drawn.
    look::sizeToDesign(this, (isVisible() ? size() : QSize(640, 420)).expandedTo(sizeHint() + more));
}

void FrmCsvImport::showFile()
{
    m_fileLabel->setText(tr("%1\nValues separated by %2. Choose where each column goes:")
                             .arg(QDir::toNativeSeparators(m_plan.path), separatorName(m_plan.separator)));
    const auto at = std::find(std::begin(db::csv::kEncodings), std::end(db::csv::kEncodings), m_plan.encoding);
    CmbEncoding->setCurrentIndex(int(at - std::begin(db::csv::kEncodings)));
    m_encodingNote->setText(m_plan.encoding == m_detected ? tr("(found from the file)") : QString());
    LblNotText->setVisible(m_plan.sampleReplaced > 0);
    LblNotText->setText(tr("Line %1 holds bytes that are not %2 text; they would be stored as \uFFFD. "
                           "Choose the encoding the file was saved in.")
                            .arg(m_plan.firstReplacedLine)
                            .arg(db::csv::encodingName(m_plan.encoding)));

    {
        QSignalBlocker block(ChkHeader);
        ChkHeader->setChecked(m_plan.headerRow);
    }

    m_showing = true;
    const int samples = int(std::min<qsizetype>(m_plan.sample.size(), kSampleColumns));
    Columns->setRowCount(0); // closes the list boxes of the columns shown before
    Columns->setColumnCount(2 + samples);
    QStringList headings{tr("Column of the file"), tr("Goes into")};
    for (int k = 0; k < samples; ++k)
        headings << tr("Line %1").arg(m_plan.sampleLines.value(k));
    Columns->setHorizontalHeaderLabels(headings);
    Columns->setRowCount(int(m_plan.columns.size()));
    const int widest = fontMetrics().averageCharWidth() * 24;
    for (int i = 0; i < m_plan.columns.size(); ++i) {
        auto *name = new QTableWidgetItem(m_plan.columns[i].header);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        Columns->setItem(i, 0, name);
        auto *target = new QTableWidgetItem;
        target->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        Columns->setItem(i, 1, target);
        for (int k = 0; k < samples; ++k) {
            const QString value = m_plan.sample[k].value(i);
            auto *cell = new QTableWidgetItem(QString(value).replace(QLatin1Char('\n'), QChar(0x21B5)).remove(QLatin1Char('\r')));
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (value.size() > 24)
                cell->setToolTip(value.left(1000));
            Columns->setItem(i, 2 + k, cell);
        }
    }
    showTargets();
    // Tab goes from the table through its list boxes, in the table's order, to what follows it.
    QWidget *previous = Columns;
    for (int i = 0; i < m_plan.columns.size(); ++i) {
        Columns->openPersistentEditor(Columns->item(i, 1));
        if (QComboBox *box = targetBox(i)) {
            setTabOrder(previous, box);
            previous = box;
        }
    }
    Columns->resizeColumnsToContents();
    Columns->resizeRowsToContents();
    for (int c = 0; c < Columns->columnCount(); ++c) {
        if (c == 1) {
            // The list box's widest choice, with room for its arrow.
            auto *box = targetBox(0);
            if (box)
                Columns->setColumnWidth(c, std::max(Columns->columnWidth(c), box->sizeHint().width()));
        } else if (Columns->columnWidth(c) > widest) {
            Columns->setColumnWidth(c, widest);
        }
    }
    if (auto *box = targetBox(0))
        for (int r = 0; r < Columns->rowCount(); ++r)
            Columns->setRowHeight(r, std::max(Columns->rowHeight(r), box->sizeHint().height()));
    m_showing = false;
    TxtSummary->clear();
    TxtSummary->hide();
}

void FrmCsvImport::setEncoding(int index)
{
    if (index < 0 || index >= int(std::size(db::csv::kEncodings)) || db::csv::kEncodings[index] == m_plan.encoding)
        return;
    db::csv::ImportPlan plan;
    try {
        feedback::BusyPointer busy;
        plan = db::csv::planImport(m_plan.path, 10, db::csv::kEncodings[index]);
    } catch (const db::DbError &e) {
        feedback::msgBox(tr("The file cannot be read in that encoding.\r\n\r\n%1").arg(e.description()),
                         feedback::Buttons::OkOnly, feedback::Icon::Exclamation, tr("Import from CSV"));
        showFile();
        return;
    }
    replan(std::move(plan), true);
}

void FrmCsvImport::setHeaderRow(bool names)
{
    if (names == m_plan.headerRow)
        return;
    db::csv::ImportPlan plan;
    try {
        feedback::BusyPointer busy;
        plan = db::csv::planImport(m_plan.path, 10, m_plan.encoding, names);
    } catch (const db::DbError &e) {
        feedback::msgBox(tr("The file cannot be read again.\r\n\r\n%1").arg(e.description()),
                         feedback::Buttons::OkOnly, feedback::Icon::Exclamation, tr("Import from CSV"));
        showFile();
        return;
    }
    // Names or not, the columns are others now: they go where their names say.
    replan(std::move(plan), false);
}

void FrmCsvImport::replan(db::csv::ImportPlan plan, bool sameColumns)
{
    // The same columns keep the places the user gave them.
    if (sameColumns && plan.columns.size() == m_plan.columns.size())
        for (int i = 0; i < plan.columns.size(); ++i) {
            plan.columns[i].target = m_plan.columns[i].target;
            plan.columns[i].ratingOutOf = m_plan.columns[i].ratingOutOf;
        }
    plan.renumberDuplicates = m_plan.renumberDuplicates;
    plan.matches = m_plan.matches;
    if (sameColumns)
        plan.headerRow = m_plan.headerRow;
    m_plan = std::move(plan);
    showFile();
    if (!isMaximized() && !isFullScreen())
        fitToTable();
}

QComboBox *FrmCsvImport::targetBox(int column) const
{
    return qobject_cast<QComboBox *>(Columns->indexWidget(Columns->model()->index(column, 1)));
}

void FrmCsvImport::setTarget(int column, int index)
{
    if (index < 0 || index >= int(std::size(kTargets)))
        return;
    m_plan.setTarget(column, kTargets[index]);
    const int rating = m_plan.columnOf(Target::Rating);
    if (rating >= 0)
        m_plan.columns[rating].ratingOutOf = CmbRatingOutOf->currentIndex() == 1 ? 10 : 5;
    // Another column may have lost the target it had.
    showTargets();
    TxtSummary->clear();
    TxtSummary->hide();
}

void FrmCsvImport::showTargets()
{
    const bool showing = m_showing;
    m_showing = true;
    for (int i = 0; i < m_plan.columns.size(); ++i) {
        const auto at = std::find(std::begin(kTargets), std::end(kTargets), m_plan.columns[i].target);
        const int index = int(at - std::begin(kTargets));
        QTableWidgetItem *cell = Columns->item(i, 1);
        cell->setData(kTargetRole, index);
        cell->setText(targetCaption(m_plan.columns[i].target));
        if (QComboBox *box = targetBox(i)) {
            QSignalBlocker block(box);
            box->setCurrentIndex(index);
        }
    }
    m_showing = showing;
    const int rating = m_plan.columnOf(Target::Rating);
    // The program's own files carry stars already; other files' numbers need a scale.
    const bool scale = rating >= 0 && !m_plan.ownLayout;
    m_ratingLabel->setVisible(scale);
    CmbRatingOutOf->setVisible(scale);
    if (rating >= 0) {
        QSignalBlocker block(CmbRatingOutOf);
        CmbRatingOutOf->setCurrentIndex(m_plan.columns[rating].ratingOutOf == 10 ? 1 : 0);
    }
}

void FrmCsvImport::tryImport()
{
    TxtSummary->clear();
    if (const auto summary = m_session.commands().ImportCsv(m_plan, true)) {
        if (summary->cancelled)
            TxtSummary->setPlainText(tr("The trial was stopped."));
        else
            TxtSummary->setPlainText(db::csv::describe(*summary).join(QLatin1Char('\n')));
        TxtSummary->show();
        if (!isMaximized() && !isFullScreen())
            fitToTable(); // the summary's room comes on top of the table's
    }
}
