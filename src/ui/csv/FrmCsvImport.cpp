#include "ui/csv/FrmCsvImport.h"

#include "app/Feedback.h"
#include "db/DbError.h"
#include "session/CatalogueSession.h"
#include "widgets/DesktopLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using db::csv::Target;

namespace {

// The choices of a target combo, in this order.
constexpr Target kTargets[] = {Target::None,  Target::MediaNo, Target::MediaType, Target::Rating,
                               Target::Title, Target::Category, Target::Rated,   Target::Actor1,
                               Target::Actor2, Target::Cast,    Target::Description};

QString targetCaption(Target t)
{
    if (t == Target::None)
        return FrmCsvImport::tr("(not imported)");
    if (t == Target::Cast)
        return FrmCsvImport::tr("Both actors (first two names)");
    return QLatin1String(db::column(*db::csv::fieldOf(t)).caption);
}

QString separatorName(char c)
{
    switch (c) {
    case ';': return FrmCsvImport::tr("semicolons");
    case '\t': return FrmCsvImport::tr("tabs");
    default: return FrmCsvImport::tr("commas");
    }
}

} // namespace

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

    Columns = new QTableWidget(0, 3, this);
    Columns->setObjectName(QStringLiteral("Columns"));
    Columns->setHorizontalHeaderLabels({tr("Column of the file"), tr("Goes into"), tr("First rows")});
    Columns->verticalHeader()->hide();
    Columns->setSelectionMode(QAbstractItemView::NoSelection);
    Columns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Columns->horizontalHeader()->setStretchLastSection(true);
    Columns->setAccessibleName(tr("Columns of the file"));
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

    TxtSummary = new QPlainTextEdit(this);
    TxtSummary->setObjectName(QStringLiteral("TxtSummary"));
    TxtSummary->setReadOnly(true);
    TxtSummary->setAccessibleName(tr("What a trial import found"));
    TxtSummary->setPlaceholderText(tr("Try shows what the import would do, without storing anything."));
    TxtSummary->setMaximumHeight(fontMetrics().lineSpacing() * 7);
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
    // Room for a few columns and rows, grown to the fonts and kept on the screen.
    look::sizeToDesign(this, QSize(640, 420));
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

    Columns->setRowCount(int(m_plan.columns.size()));
    for (int i = 0; i < m_plan.columns.size(); ++i) {
        Columns->setItem(i, 0, new QTableWidgetItem(m_plan.columns[i].header));
        auto *box = new QComboBox(Columns);
        box->setAccessibleName(tr("Column %1 goes into").arg(m_plan.columns[i].header));
        for (Target t : kTargets)
            box->addItem(targetCaption(t));
        connect(box, &QComboBox::activated, this, [this, i](int index) { setTarget(i, index); });
        Columns->setCellWidget(i, 1, box);
        QStringList first;
        for (const QStringList &row : m_plan.sample)
            if (first.size() < 4)
                first << row.value(i).left(40);
        Columns->setItem(i, 2, new QTableWidgetItem(first.join(QStringLiteral(" | "))));
    }
    Columns->resizeColumnsToContents();
    showTargets();
    TxtSummary->clear();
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
    // The same columns keep the places the user gave them.
    if (plan.columns.size() == m_plan.columns.size())
        for (int i = 0; i < plan.columns.size(); ++i) {
            plan.columns[i].target = m_plan.columns[i].target;
            plan.columns[i].ratingOutOf = m_plan.columns[i].ratingOutOf;
        }
    plan.renumberDuplicates = m_plan.renumberDuplicates;
    m_plan = std::move(plan);
    showFile();
}

QComboBox *FrmCsvImport::targetBox(int column) const
{
    return qobject_cast<QComboBox *>(Columns->cellWidget(column, 1));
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
}

void FrmCsvImport::showTargets()
{
    for (int i = 0; i < m_plan.columns.size(); ++i) {
        const auto at = std::find(std::begin(kTargets), std::end(kTargets), m_plan.columns[i].target);
        QSignalBlocker block(targetBox(i));
        targetBox(i)->setCurrentIndex(int(at - std::begin(kTargets)));
    }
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
    }
}
