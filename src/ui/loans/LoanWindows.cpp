/*
 * Provides the dialogs for lending and returning a film, a table model of loans, the Loans window
 * that shows that model, and the borrowers' list editor, all working through the session's `Loans`
 * object. `FrmLend` and `FrmReturn` each call one `Loans` method and decide from the result, and
 * from whether the film still has an open loan, whether to close. `FrmLoans` fills `LoansModel`
 * from `LoanList`, refills it on `loansChanged` while it is visible, and opens `FrmReturn` for the
 * selected row. `FrmBorrowers` keeps a copy of the borrower list whose order matches its combo
 * box, and adds names in two steps tracked by `m_inserting`.
 */
#include "ui/loans/LoanWindows.h"

#include "app/Feedback.h"
#include "session/CatalogueSession.h"
#include "widgets/DesktopLook.h"
#include "widgets/Twips.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

using feedback::Answer;
using feedback::Buttons;
using feedback::Icon;

namespace {

// Builds a date edit with a calendar popup, shown in the locale's short date format and owned by
// `parent`; the object name lets it be found by name.
QDateEdit *dateBox(QWidget *parent, const char *name, const QDate &date)
{
    auto *box = new QDateEdit(date, parent);
    box->setObjectName(QLatin1String(name));
    box->setCalendarPopup(true);
    box->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return box;
}

// An invalid date gives an empty string, so a loan with no due day, or one not yet returned, shows
// a blank cell.
QString shortDate(const QDate &d)
{
    return d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : QString();
}

} // namespace

// ---- Lend --------------------------------------------------------------------------

FrmLend::FrmLend(CatalogueSession &session, qint64 filmId, const QString &title, QWidget *parent)
    : QDialog(parent), m_session(session), m_filmId(filmId)
{
    setObjectName(QStringLiteral("FrmLend"));
    // With no title, a general caption is used instead of "Lend " followed by nothing.
    setWindowTitle(title.isEmpty() ? QStringLiteral("Lend This Film") : QStringLiteral("Lend %1").arg(title));
    setModal(true);

    CmbBorrower = new QComboBox(this);
    CmbBorrower->setObjectName(QStringLiteral("CmbBorrower"));
    // The box is editable with `NoInsert`, so a typed name is not added to the drop-down list; it
    // reaches `Lend` only through `currentText`, which lets a new borrower be typed.
    CmbBorrower->setEditable(true);
    CmbBorrower->setInsertPolicy(QComboBox::NoInsert);
    CmbBorrower->setMinimumContentsLength(20);
    CmbBorrower->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    for (const Borrower &b : session.loans().BorrowerList())
        CmbBorrower->addItem(b.name);
    // Starting with no item and an empty edit means no borrower is chosen for the user; without it
    // the first name in the list would be preselected.
    CmbBorrower->setCurrentIndex(-1);
    CmbBorrower->setEditText(QString());
    const QDate today = Loans::today();
    dtLent = dateBox(this, "dtLent", today);
    chkDue = new QCheckBox(QStringLiteral("&Due:"), this);
    chkDue->setObjectName(QStringLiteral("chkDue"));
    // The due day defaults to two weeks out (lent on the 1st, due on the 15th) but stays disabled
    // until `chkDue` is ticked; the connection below keeps it following the box.
    dtDue = dateBox(this, "dtDue", today.addDays(14));
    dtDue->setEnabled(false);
    dtDue->setAccessibleName(QStringLiteral("Due"));
    connect(chkDue, &QCheckBox::toggled, dtDue, &QWidget::setEnabled);

    auto *form = new QFormLayout;
    auto *borrowerLabel = new QLabel(QStringLiteral("&Borrower:"), this);
    borrowerLabel->setBuddy(CmbBorrower);
    auto *lentLabel = new QLabel(QStringLiteral("Lent &on:"), this);
    lentLabel->setBuddy(dtLent);
    form->addRow(borrowerLabel, CmbBorrower);
    form->addRow(lentLabel, dtLent);
    form->addRow(chkDue, dtDue);

    CmdLend = new QPushButton(QStringLiteral("&Lend"), this);
    CmdLend->setObjectName(QStringLiteral("CmdLend"));
    CmdLend->setDefault(true);
    CmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(CmdLend, QDialogButtonBox::AcceptRole);
    buttons->addButton(CmdCancel, QDialogButtonBox::RejectRole);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CmdLend, &QPushButton::clicked, this, &FrmLend::CmdLend_Click);

    auto *page = new QVBoxLayout(this);
    page->addLayout(form);
    page->addWidget(buttons);
    look::nameForScreenReaders(this);
    CmbBorrower->setFocus();
}

// An unticked due box sends an invalid `QDate`, meaning "no due day". If `Lend` fails and the film
// still has no open loan, the input needs correcting, so the dialog stays open. If the film now
// has an open loan, it was lent in the meantime and the dialog rejects.
void FrmLend::CmdLend_Click()
{
    if (m_session.loans().Lend(m_filmId, CmbBorrower->currentText(), dtLent->date(),
                               chkDue->isChecked() ? dtDue->date() : QDate()))
        accept();
    else if (!m_session.loans().openLoan(m_filmId))
        CmbBorrower->setFocus(); // something to put right here
    else
        reject(); // lent meanwhile elsewhere: the main window shows to whom
}

// ---- Return ------------------------------------------------------------------------

FrmReturn::FrmReturn(CatalogueSession &session, qint64 filmId, const QString &line, QWidget *parent)
    : QDialog(parent), m_session(session), m_filmId(filmId)
{
    setObjectName(QStringLiteral("FrmReturn"));
    setWindowTitle(QStringLiteral("Return This Film"));
    setModal(true);
    auto *what = new QLabel(line, this);
    what->setWordWrap(true);
    dtReturned = dateBox(this, "dtReturned", Loans::today());
    auto *label = new QLabel(QStringLiteral("Returned &on:"), this);
    label->setBuddy(dtReturned);
    auto *form = new QFormLayout;
    form->addRow(label, dtReturned);
    CmdReturn = new QPushButton(QStringLiteral("&Return"), this);
    CmdReturn->setObjectName(QStringLiteral("CmdReturn"));
    CmdReturn->setDefault(true);
    CmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(CmdReturn, QDialogButtonBox::AcceptRole);
    buttons->addButton(CmdCancel, QDialogButtonBox::RejectRole);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Accepts when the return succeeds, or when the film no longer has an open loan (it was ended
    // elsewhere); otherwise the dialog stays open for another date.
    connect(CmdReturn, &QPushButton::clicked, this, [this] {
        if (m_session.loans().Return(m_filmId, dtReturned->date()) || !m_session.loans().openLoan(m_filmId))
            accept();
    });
    auto *page = new QVBoxLayout(this);
    page->addWidget(what);
    page->addLayout(form);
    page->addWidget(buttons);
    look::nameForScreenReaders(this);
    dtReturned->setFocus();
}

// ---- The list of loans ---------------------------------------------------------------

LoansModel::LoansModel(QObject *parent) : QAbstractTableModel(parent) {}

// Each loan gets a rank: 0 if overdue on `today`, 1 if open, 2 otherwise. Within rank 2, the
// latest `returned` date comes first. Within ranks 0 and 1, loans with a due day precede those
// without, then earlier due, then earlier lent. So loans overdue since the 3rd and the 5th list
// the 3rd first. Because the sort is stable, full ties keep the order `LoanList` gave.
void LoansModel::setLoans(QList<Loan> loans, const QDate &today)
{
    // The reset around the swap makes attached views drop their old indexes and selection before
    // the rows change.
    beginResetModel();
    m_loans = std::move(loans);
    // The day is kept so that `data` and `isOverdue` judge "overdue" by the same day the sort
    // used.
    m_today = today;
    // Overdue first (longest overdue at the top), then the other open loans
    // by the day due, those without one last, then returned ones, latest first.
    const auto rank = [&today](const Loan &l) { return l.overdue(today) ? 0 : l.isOpen() ? 1 : 2; };
    std::stable_sort(m_loans.begin(), m_loans.end(), [&](const Loan &a, const Loan &b) {
        const int ra = rank(a), rb = rank(b);
        if (ra != rb)
            return ra < rb;
        if (ra == 2)
            return a.returned > b.returned;
        if (a.due.isValid() != b.due.isValid())
            return a.due.isValid();
        if (a.due != b.due)
            return a.due < b.due;
        return a.lent < b.lent;
    });
    endResetModel();
}

int LoansModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows; a valid parent has none.
    return parent.isValid() ? 0 : int(m_loans.size());
}

int LoansModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant LoansModel::data(const QModelIndex &index, int role) const
{
    // Guards against indexes beyond the current list, for example from a view that still holds one
    // after a refill.
    if (!index.isValid() || index.row() >= m_loans.size())
        return {};
    const Loan &l = m_loans[index.row()];
    const bool overdue = l.overdue(m_today);
    // The accessible text is the displayed text, so a screen reader reads what is on screen.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case MediaNo: return l.mediaNo;
        case Title: return l.title;
        case Borrower: return l.borrower;
        case Lent: return shortDate(l.lent);
        // An overdue due date reads, for example, "3/5/24 (overdue)" in the short format.
        case Due: return overdue ? QStringLiteral("%1 (overdue)").arg(shortDate(l.due)) : shortDate(l.due);
        case Returned: return shortDate(l.returned);
        default: return {};
        }
    }
    // Overdue rows are bold and dark red in every column, since the check does not look at the
    // column.
    if (role == Qt::FontRole && overdue) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::ForegroundRole && overdue)
        return QColor(Qt::darkRed);
    return {};
}

QVariant LoansModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headings are supplied here; everything else goes to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The headings must stay in the order of the `Column` enum, since `section` indexes them
    // directly.
    static const char *const headings[] = {"Media No.", "Title", "Borrower", "Lent", "Due", "Returned"};
    return section >= 0 && section < ColumnCount ? QLatin1String(headings[section]) : QVariant();
}

// Sorts by the clicked column. Title and borrower are case-folded so case does not affect the
// order, and empty-valued dates compare as `QVariant` dates. The layout signals tell the view that
// rows moved without the model being reset.
void LoansModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged();
    // The default branch serves the `Returned` column, the only one the switch does not name.
    const auto key = [column](const Loan &l) -> QVariant {
        switch (column) {
        case MediaNo: return l.mediaNo;
        case Title: return l.title.toCaseFolded();
        case Borrower: return l.borrower.toCaseFolded();
        case Lent: return l.lent;
        case Due: return l.due;
        default: return l.returned;
        }
    };
    std::stable_sort(m_loans.begin(), m_loans.end(), [&](const Loan &a, const Loan &b) {
        const QVariant ka = key(a), kb = key(b);
        // Any result other than Less or Greater counts as equal. The stable sort therefore leaves
        // such rows in their previous order, in either direction.
        const bool less = QVariant::compare(ka, kb) == QPartialOrdering::Less;
        const bool more = QVariant::compare(ka, kb) == QPartialOrdering::Greater;
        return order == Qt::AscendingOrder ? less : more;
    });
    emit layoutChanged();
}

// `Qt::Window` makes this a separate top-level window even with a parent.
FrmLoans::FrmLoans(CatalogueSession &session, QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(session), m_model(new LoansModel(this))
{
    setObjectName(QStringLiteral("FrmLoans"));
    setWindowTitle(QStringLiteral("Loans"));
    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setAccessibleName(QStringLiteral("Films on loan"));
    Grid1->setToolTip(QStringLiteral("Double click to go to the film on the Main Form."));
    Grid1->setModel(m_model);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid1->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // View sorting stays off, so the view never sorts on its own. Header clicks reach
    // `LoansModel::sort` through `sortIndicatorChanged`, and the indicator at -1 shows that no
    // column order is in force.
    Grid1->setSortingEnabled(false); // the starting order is the model's: overdue first
    Grid1->horizontalHeader()->setSectionsClickable(true);
    Grid1->horizontalHeader()->setSortIndicatorShown(true);
    Grid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(Grid1->horizontalHeader(), &QHeaderView::sortIndicatorChanged, m_model,
            [this](int column, Qt::SortOrder order) { m_model->sort(column, order); });
    Grid1->verticalHeader()->hide();
    Grid1->setWordWrap(false);
    Grid1->horizontalHeader()->setStretchLastSection(true);
    connect(Grid1, &QTableView::doubleClicked, this, [this](const QModelIndex &i) { goTo(i.row()); });

    chkHistory = new QCheckBox(QStringLiteral("Show &history (films returned)"), this);
    chkHistory->setObjectName(QStringLiteral("chkHistory"));
    // Ticking history refills the list, with returned loans included.
    connect(chkHistory, &QCheckBox::toggled, this, &FrmLoans::fill);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    // With `autoDefault` off, Enter on a focused button is not taken as a click, so it reaches
    // `keyPressEvent` and goes to the selected film.
    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    CmdGoTo = button("CmdGoTo", QStringLiteral("&Go to Film"));
    CmdReturn = button("CmdReturn", QStringLiteral("&Return..."));
    CmdPrint = button("CmdPrint", QStringLiteral("&Print..."));
    CmdClose = button("CmdClose", QStringLiteral("&Close"));
    connect(CmdGoTo, &QPushButton::clicked, this, [this] { goTo(selectedRow()); });
    connect(CmdReturn, &QPushButton::clicked, this, &FrmLoans::returnSelected);
    connect(CmdPrint, &QPushButton::clicked, this, &FrmLoans::printRequested);
    connect(CmdClose, &QPushButton::clicked, this, &QWidget::close);

    auto *top = new QHBoxLayout;
    top->addWidget(chkHistory);
    top->addStretch(1);
    top->addWidget(lblCount);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {CmdGoTo, CmdReturn, CmdPrint})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(CmdClose);
    auto *page = new QVBoxLayout(this);
    page->addLayout(top);
    page->addWidget(Grid1, 1);
    page->addLayout(buttons);

    // Loans made or ended anywhere in this program show at once.
    connect(&session.loans(), &Loans::loansChanged, this, [this] {
        if (isVisible())
            fill();
    });
    look::nameForScreenReaders(this);
    // The design size is given in twips and converted to pixels.
    look::sizeToDesign(this, QSize(TwipsToPixels(11500), TwipsToPixels(6000)));
}

// Keeps the selected loan's `loanId` and refills in the model's ranking. It then reselects the row
// carrying that id, or the first row when none matches. Finally it updates the count label, the
// column widths and the buttons.
void FrmLoans::fill()
{
    feedback::BusyPointer busy;
    const qint64 keep = selectedRow() >= 0 ? m_model->loan(selectedRow()).loanId : 0;
    m_model->setLoans(m_session.loans().LoanList(chkHistory->isChecked()), Loans::today());
    // The new rows are in the model's starting order, so any column indicator from an earlier sort
    // is cleared.
    Grid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    qsizetype overdue = 0, out = 0;
    int at = 0;
    // Open and overdue loans are counted separately; three open loans with one overdue read "3
    // films out, 1 overdue", and one open loan reads "1 film out, 0 overdue".
    for (int r = 0; r < m_model->rowCount(); ++r) {
        overdue += m_model->isOverdue(r);
        out += m_model->loan(r).isOpen();
        if (m_model->loan(r).loanId == keep)
            at = r;
    }
    lblCount->setText(out == 1 ? QStringLiteral("1 film out, %1 overdue").arg(overdue)
                               : QStringLiteral("%1 films out, %2 overdue").arg(out).arg(overdue));
    if (m_model->rowCount() > 0)
        Grid1->selectRow(at);
    // Every column but the last is fitted to its contents; the last stretches to fill the width.
    for (int c = 0; c < LoansModel::ColumnCount - 1; ++c)
        Grid1->resizeColumnToContents(c);
    // Go to Film and Return need a row; Print stays enabled even for an empty list.
    const bool any = m_model->rowCount() > 0;
    CmdGoTo->setEnabled(any);
    CmdReturn->setEnabled(any);
}

int FrmLoans::selectedRow() const
{
    const QModelIndex i = Grid1->currentIndex();
    // Returns -1 when nothing is current, which `goTo` and `returnSelected` treat as "no row".
    return i.isValid() ? i.row() : -1;
}

void FrmLoans::goTo(int row)
{
    // A double-click or a missing selection can give an out-of-range row, which does nothing.
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (m_session.finding().GoToFilm(m_model->loan(row).filmId))
        hide(); // as the browse window does: the main window shows the film
}

void FrmLoans::returnSelected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The loan is copied rather than referenced, so it stays valid if the list is refilled while
    // the dialog runs.
    const Loan l = m_model->loan(row);
    if (!l.isOpen()) {
        feedback::msgBox(QStringLiteral("This loan has ended already."), Buttons::OkOnly, Icon::Information,
                         QStringLiteral("Loans"));
        return;
    }
    FrmReturn ask(m_session, l.filmId, QStringLiteral("%1: %2").arg(l.title, Loans::loanLine(l, Loans::today())),
                  this);
    // This does not refill the list; any update arrives through the `loansChanged` connection.
    ask.exec();
}

void FrmLoans::keyPressEvent(QKeyEvent *event)
{
    // Esc hides the window rather than closing it.
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    // Enter or Return with a row selected goes to that film; every other key takes the default
    // path.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && selectedRow() >= 0) {
        goTo(selectedRow());
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Borrowers ---------------------------------------------------------------------

FrmBorrowers::FrmBorrowers(CatalogueSession &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("FrmBorrowers"));
    setWindowTitle(QStringLiteral("Borrowers"));
    setModal(true);
    Label1 = new QLabel(QStringLiteral("&Borrower:"), this);
    CmbBorrower = new QComboBox(this);
    CmbBorrower->setObjectName(QStringLiteral("CmbBorrower"));
    CmbBorrower->setEditable(true);
    CmbBorrower->setInsertPolicy(QComboBox::NoInsert);
    CmbBorrower->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CmbBorrower->setMinimumContentsLength(20);
    Label1->setBuddy(CmbBorrower);
    Label2 = new QLabel(QStringLiteral("&Note:"), this);
    txtNote = new QLineEdit(this);
    txtNote->setObjectName(QStringLiteral("txtNote"));
    txtNote->setPlaceholderText(QStringLiteral("A phone number, an address"));
    Label2->setBuddy(txtNote);
    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Buttons are at least 1005 twips wide, or their natural width if larger, at their natural
        // height.
        b->setMinimumSize(std::max(TwipsToPixels(1005), b->sizeHint().width()), b->sizeHint().height());
        return b;
    };
    CmdAdd = button("CmdAdd", QStringLiteral("&Add"));
    CmdDelete = button("CmdDelete", QStringLiteral("&Delete"));
    CmdSaveNote = button("CmdSaveNote", QStringLiteral("Sa&ve Note"));
    CmdReturn = button("CmdReturn", QStringLiteral("&Return"));
    CmdAdd->setDefault(true);
    lblMsgBar1 = new QLabel(this);
    lblMsgBar1->setObjectName(QStringLiteral("lblMsgBar1"));
    lblMsgBar1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    connect(CmdAdd, &QPushButton::clicked, this, &FrmBorrowers::CmdAdd_Click);
    connect(CmdDelete, &QPushButton::clicked, this, &FrmBorrowers::CmdDelete_Click);
    // The name is simplified (trimmed, inner whitespace collapsed) the same way Add and Delete do
    // it. After saving, the list is refilled with that name reselected, so the note shown is the
    // stored one.
    connect(CmdSaveNote, &QPushButton::clicked, this, [this] {
        if (m_session.loans().SetBorrowerNote(CmbBorrower->currentText().simplified(), txtNote->text()))
            fill(CmbBorrower->currentText().simplified());
    });
    connect(CmdReturn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CmbBorrower, &QComboBox::currentIndexChanged, this, &FrmBorrowers::showNote);

    auto *form = new QFormLayout;
    form->addRow(Label1, CmbBorrower);
    form->addRow(Label2, txtNote);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {CmdAdd, CmdDelete, CmdSaveNote, CmdReturn})
        buttons->addWidget(b);
    auto *page = new QVBoxLayout(this);
    page->addLayout(form);
    page->addStretch(1);
    page->addLayout(buttons);
    page->addWidget(lblMsgBar1);
    look::nameForScreenReaders(this);
    fill();
}

// Reloads `m_list` and rebuilds the combo box in the same order, so a combo index is also an index
// into `m_list`. Signals are blocked while the box is rebuilt, and `showNote` runs once at the
// end. The match is case-insensitive, so "smith" selects "Smith"; with no match, nothing is
// selected and the edit is cleared.
void FrmBorrowers::fill(const QString &select)
{
    m_list = m_session.loans().BorrowerList();
    const QSignalBlocker quiet(CmbBorrower);
    CmbBorrower->clear();
    int at = -1;
    for (const Borrower &b : std::as_const(m_list)) {
        if (b.name.compare(select, Qt::CaseInsensitive) == 0)
            at = CmbBorrower->count();
        CmbBorrower->addItem(b.name);
    }
    CmbBorrower->setCurrentIndex(at);
    if (at < 0)
        CmbBorrower->setEditText(QString());
    showNote();
    ShowListCount();
}

void FrmBorrowers::showNote()
{
    const int i = CmbBorrower->currentIndex();
    // No selection, or an index past `m_list`, shows an empty note.
    txtNote->setText(i >= 0 && i < m_list.size() ? m_list[i].note : QString());
}

void FrmBorrowers::ShowListCount()
{
    const qsizetype n = CmbBorrower->count();
    // Shows, for example, "5  Borrowers " and "1  Borrower "; for none the number is left out,
    // leaving "  Borrowers ".
    lblMsgBar1->setText((n == 0 ? QString() : QString::number(n)) + QStringLiteral("  ")
                        + (n == 1 ? QStringLiteral("Borrower ") : QStringLiteral("Borrowers ")));
}

// The first click enters insert mode: the button becomes Insert, Delete is disabled, and the
// fields clear. The next click adds the typed name. If `AddBorrower` fails, the dialog stays in
// insert mode.
void FrmBorrowers::CmdAdd_Click()
{
    if (!m_inserting) {
        m_inserting = true;
        CmdAdd->setText(QStringLiteral("&Insert"));
        CmdDelete->setEnabled(false);
        CmbBorrower->setCurrentIndex(-1);
        CmbBorrower->setEditText(QString());
        txtNote->clear();
        CmbBorrower->setFocus();
        return;
    }
    const QString name = CmbBorrower->currentText().simplified();
    if (!m_session.loans().AddBorrower(name, txtNote->text())) {
        CmbBorrower->setFocus(); // still inserting: put the name right
        return;
    }
    m_inserting = false;
    CmdAdd->setText(QStringLiteral("&Add"));
    CmdDelete->setEnabled(true);
    // The refill selects the new name, case-insensitively, so its note shows.
    fill(name);
    CmbBorrower->setFocus();
}

void FrmBorrowers::CmdDelete_Click()
{
    // Uses the text in the edit, so a typed name can be deleted without picking it from the list.
    const QString name = CmbBorrower->currentText().simplified();
    if (name.isEmpty()) {
        feedback::msgBox(QStringLiteral("Select a Borrower from the list!"), Buttons::OkOnly, Icon::Exclamation);
        return;
    }
    if (feedback::msgBox(QStringLiteral("Delete %1 from the list of borrowers?").arg(name), Buttons::YesNo,
                         Icon::Question, QStringLiteral("Delete Borrower"))
        != Answer::Yes)
        return;
    m_session.loans().DeleteBorrower(name);
    // The refill is given no name to select, so after a delete the box is left empty.
    fill();
    CmbBorrower->setFocus();
}

void FrmBorrowers::keyPressEvent(QKeyEvent *event)
{
    // Esc during an insert only leaves insert mode and restores the list; otherwise the dialog's
    // default Esc handling applies.
    if (event->key() == Qt::Key_Escape && m_inserting) {
        // Esc leaves the insert first, as Cancel does in the other list editors.
        m_inserting = false;
        CmdAdd->setText(QStringLiteral("&Add"));
        CmdDelete->setEnabled(true);
        fill();
        return;
    }
    QDialog::keyPressEvent(event);
}
