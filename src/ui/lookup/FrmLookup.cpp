/*
 * Runs one modal editor for any of five lookup lists, picked by a `Member` index into a table of
 * captions, messages, icons and flags. The combo box mirrors the catalogue's list through the
 * `Lookups` signals, and adding or deleting goes through the session's `Lookups`, which updates
 * the box by those signals. `showModal` runs `Form_Load`, which opens the list unless the entry is
 * kept alive, then runs the dialog. Add works in two steps tracked by a "Tag" property on the Add
 * button. Return or Esc hides a kept-alive dialog for reuse and accepts the others, whose list the
 * destructor closes.
 */
#include "ui/lookup/FrmLookup.h"

#include "app/Feedback.h"
#include "db/DbError.h"
#include "db/LookupTables.h"
#include "session/CatalogueSession.h"
#include "widgets/DesktopLook.h"
#include "widgets/Twips.h"
#include "ui/lookup/LookupLists.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using feedback::Answer;
using feedback::Buttons;
using feedback::Icon;

namespace {

// Icons are stored in the table as plain ints and turned back with `Icon(...)` where used.
constexpr int kExclamation = int(Icon::Exclamation);
constexpr int kInformation = int(Icon::Information);
constexpr int kQuestion = int(Icon::Question);

// Row order must match the `Member` and `db::Lookup` numbering, because the constructor indexes
// this array by member and `list()` turns the row's position back into a `db::Lookup`.
const FrmLookup::Info kMembers[] = {
    {"FrmActors", "Actors", "CmbActor1", "&Actor:", " Actor ", " Actors ",
     "Actor can not be empty!", "Duplicate Actor, Try another Artist.", "Select an Actor from the list!",
     kExclamation, true, " The Selected Actor not in Database", kExclamation, "Actor Database",
     "Delete Current Record.", kExclamation, "Delete Actor", true},
    {"FrmCategory", "Categories", "CmbCategory", "&Category:", " Category ",
     " Categories ", "Category can not be empty!", "Duplicate Category, Try another Category.",
     "Select a Category from the list!", kExclamation, true,
     "The selected Category is not in the Category table.", kInformation, "", "Delete Current Category.",
     kQuestion, "Delete Category", false},
    {"FrmRated", "Rated", "CmbRated", "Rated:", " Rated ", " Rated ",
     "Rated can not be empty!", "Duplicate Rated, Try another Rating.", "Select a Rating from the list!",
     kExclamation, false, "", 0, "", "Delete Current Rated.", kQuestion, "Delete Rated", false},
    {"FrmMediaType", "Media Type", "CmbMediaType", "Media Type:", " Media Type ",
     " Media Types ", "Media Type can not be empty!", "Duplicate Media Type, Try another Media Type.",
     "Select a Media Type from the list!", kExclamation, false, "", 0, "", "Delete Current MediaType.",
     kQuestion, "Delete MediaType", false},
    {"FrmDirectors", "Directors", "CmbDirector", "D&irector:", " Director ", " Directors ",
     "Director can not be empty!", "Duplicate Director, Try another Director.", "Select a Director from the list!",
     kExclamation, true, "The selected Director is not in the list of directors.", kInformation, "",
     "Delete Current Director.", kQuestion, "Delete Director", false},
};

} // namespace

FrmLookup::FrmLookup(Member member, CatalogueSession &session, QWidget *parent)
    : QDialog(parent), m_info(kMembers[member]), m_session(session)
{
    setObjectName(QLatin1String(m_info.form));
    setWindowTitle(QLatin1String(m_info.caption));
    setModal(true);
    // The dialog takes the parent's font, so its text matches the window that opened it.
    if (parent)
        setFont(parent->font());

    Label1 = new QLabel(QString::fromUtf8(m_info.label), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    m_valueBox = new QComboBox(this);
    m_valueBox->setObjectName(QLatin1String(m_info.valueBox));
    m_valueBox->setEditable(true);
    m_valueBox->setInsertPolicy(QComboBox::NoInsert);
    // A long value in the list must not widen the window.
    m_valueBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_valueBox->setMinimumContentsLength(8);
    Label1->setBuddy(m_valueBox);

    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumSize(std::max(TwipsToPixels(1005), b->sizeHint().width()), std::max(b->sizeHint().height(), TwipsToPixels(315)));
        return b;
    };
    CmdAdd = button("CmdAdd", QStringLiteral("&Add"));
    CmdDelete = button("CmdDelete", QStringLiteral("&Delete"));
    CmdReturn = button("CmdReturn", QStringLiteral("&Return"));
    CmdAdd->setDefault(true);
    lblMsgBar1 = new QLabel(this);
    lblMsgBar1->setObjectName(QStringLiteral("lblMsgBar1"));
    lblMsgBar1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // A long message must not widen the window.
    lblMsgBar1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // With the height fixed, the bar is sized to one line of text plus its frame and 2 pixels.
    lblMsgBar1->setMinimumHeight(lblMsgBar1->fontMetrics().height() + 2 * lblMsgBar1->frameWidth() + 2);

    // The caption and the list at the top, the three buttons in a row near
    // the bottom, the status line along the bottom edge.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, TwipsToPixels(120), 0, 0);
    page->setSpacing(0);
    auto *top = new QVBoxLayout;
    top->setContentsMargins(TwipsToPixels(180), 0, TwipsToPixels(300), 0);
    top->setSpacing(TwipsToPixels(45));
    top->addWidget(Label1);
    top->addWidget(m_valueBox);
    page->addLayout(top);
    page->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(TwipsToPixels(360), TwipsToPixels(240), TwipsToPixels(360), TwipsToPixels(150));
    buttons->setSpacing(TwipsToPixels(45));
    for (QPushButton *b : {CmdAdd, CmdDelete, CmdReturn})
        buttons->addWidget(b, 1);
    page->addLayout(buttons);
    page->addWidget(lblMsgBar1);

    look::nameForScreenReaders(this);
    look::sizeToDesign(this, QSize(TwipsToPixels(3825), TwipsToPixels(2985)));
    // The mode starts as "AddMode" and is kept as a dynamic property on the Add button.
    setTag("AddMode");

    connect(CmdAdd, &QPushButton::clicked, this, &FrmLookup::CmdAdd_Click);
    connect(CmdDelete, &QPushButton::clicked, this, &FrmLookup::CmdDelete_Click);
    connect(CmdReturn, &QPushButton::clicked, this, &FrmLookup::CmdReturn_Click);

    // The list follows the catalogue's: what is stored is listed, in its place.
    connect(&m_session.lookups(), &Lookups::lookupFilled, this,
            [this](db::Lookup l, const QStringList &values, bool sorted) {
                // Each handler acts only on this dialog's list; `sorted` picks sorted filling or
                // filling in the order given.
                if (l == list())
                    sorted ? lookuplists::fillSorted({m_valueBox}, values) : lookuplists::fill({m_valueBox}, values);
            });
    connect(&m_session.lookups(), &Lookups::lookupValueAdded, this, [this](db::Lookup l, const QString &value) {
        if (l == list())
            lookuplists::insert({m_valueBox}, value);
    });
    connect(&m_session.lookups(), &Lookups::lookupValueRemoved, this,
            [this](db::Lookup l, const QString &value, int index, bool every) {
                if (l == list())
                    lookuplists::remove({m_valueBox}, value, index, every);
            });
}

FrmLookup::~FrmLookup()
{
    // Only lists that are not kept alive are closed here; a kept-alive list stays open for the
    // next opening.
    if (!m_info.keptAlive)
        m_session.lookups().CloseLookup(list());
}

db::Lookup FrmLookup::list() const
{
    // The row's offset in `kMembers` is the lookup number; the third row, for example, gives
    // `db::Lookup(2)`. This works because `m_info` refers into that array.
    return db::Lookup(int(&m_info - kMembers));
}

void FrmLookup::setTag(const char *tag)
{
    CmdAdd->setProperty("Tag", QLatin1String(tag));
}

QString FrmLookup::tag() const
{
    return CmdAdd->property("Tag").toString();
}

void FrmLookup::Form_Load()
{
    // The actor list is filled at start-up and kept; the others are read
    // afresh at each opening, in the same order as the main window's list.
    if (!m_info.keptAlive)
        lookuplists::fill({m_valueBox}, m_session.lookups().OpenLookup(list()));
    m_session.ShowMessage(QString());
}

// A `DbError` from loading shows a message and returns false without opening the dialog; otherwise
// it returns true however the dialog was closed.
bool FrmLookup::showModal()
{
    try {
        Form_Load();
    } catch (const db::DbError &e) {
        feedback::msgBox(QStringLiteral("The %1 list could not be read.\r\n\r\n%2")
                             .arg(QString::fromLatin1(m_info.caption), e.description()),
                         Buttons::OkOnly, Icon::Critical);
        return false;
    }
    exec();
    return true;
}

void FrmLookup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A kept-alive dialog is shown again after being hidden, so focus and the message line are
    // reset on each show; the count is refreshed for every list.
    if (m_info.keptAlive) {
        CmdAdd->setFocus();
        m_session.ShowMessage(QString());
    }
    ShowListCount();
}

void FrmLookup::ShowListCount()
{
    const int n = m_valueBox->count();
    const QString digits = n == 0 ? QString() : QString::number(n);
    // Three actors give "3" and " Actors " joined by a space; an empty list drops the number.
    lblMsgBar1->setText(digits + QLatin1Char(' ') + QLatin1String(n == 1 ? m_info.one : m_info.other));
}

void FrmLookup::CmdAdd_Click()
{
    if (tag() == QLatin1String("AddMode")) {
        CmdAdd->setText(QStringLiteral("&Insert"));
        m_valueBox->setFocus();
        m_valueBox->setEditText(QString());
        setTag("InsertMode");
        CmdDelete->setEnabled(false);
        return;
    }
    // The mode returns to "AddMode" before the checks, and every failure path below sets
    // "InsertMode" again. With empty text, Retry keeps inserting; any other answer restores the
    // Add button and Delete.
    setTag("AddMode");
    const QString text = m_valueBox->currentText();
    if (text.isEmpty()) {
        if (feedback::msgBox(QLatin1String(m_info.emptyOnAdd), Buttons::RetryCancel, Icon::Information)
            == Answer::Retry) {
            setTag("InsertMode");
            m_valueBox->setFocus();
        } else {
            CmdAdd->setText(QStringLiteral("&Add"));
            CmdAdd->setFocus();
            CmdDelete->setEnabled(true);
        }
        return;
    }
    // The column holds only so many characters: what is checked, stored and
    // listed is the value as it will be read back, so it can be found again.
    const int length = db::lookupTable(list()).storedLength;
    // A stored length of 0 means no limit; with a limit of 50, a 60-character entry is stored as
    // its first 50 characters.
    const QString value = length ? text.left(length) : text;
    // The duplicate check is made on the text as typed.
    if (m_session.lookups().LookupHas(list(), text)) {
        feedback::msgBox(QLatin1String(m_info.duplicateOnAdd));
        setTag("InsertMode");
        m_valueBox->setFocus();
        return;
    }
    // The row is written first: the lists only ever show what the table holds.
    try {
        m_session.lookups().AddLookupValue(list(), value);
    } catch (const db::DbError &e) {
        feedback::msgBox(QStringLiteral("\"%1\" could not be added.\r\n\r\n%2").arg(text, e.description()),
                         Buttons::OkOnly, Icon::Critical);
        setTag("InsertMode");
        m_valueBox->setFocus();
        return;
    }
    CmdAdd->setText(QStringLiteral("&Add"));
    // The box itself has already been updated through `lookupValueAdded`; only the count is
    // refreshed here.
    ShowListCount();
    setTag("AddMode");
    CmdDelete->setEnabled(true);
    if (m_info.keptAlive)
        CmdAdd->setFocus();
    else
        m_valueBox->setFocus();
}

// Returns the selected item's index when its text is the value. For a typed value it returns -1
// when `every` is set, and otherwise the first case-insensitive match, which is also -1 when
// nothing matches.
int FrmLookup::placeOf(const QString &value, bool every) const
{
    const int index = m_valueBox->currentIndex();
    if (index >= 0 && m_valueBox->itemText(index) == value)
        return index;
    // A typed value: every copy loses it wherever it stands, or the first one found.
    return every ? -1 : m_valueBox->findText(value, Qt::MatchFixedString);
}

void FrmLookup::CmdDelete_Click()
{
    const QString text = m_valueBox->currentText();
    if (text.isEmpty()) {
        feedback::msgBox(QLatin1String(m_info.emptyOnDelete), Buttons::OkOnly, Icon(m_info.emptyOnDeleteIcon));
        return;
    }
    try {
        // Lists with `searchBeforeDelete` look the value up first and beep with a message if it is
        // missing. A `DbError` from the lookup or the delete is reported by the catch below.
        if (m_info.searchBeforeDelete && !m_session.lookups().FindLookupValue(list(), text)) {
            feedback::beep();
            feedback::msgBox(QLatin1String(m_info.notFound), Buttons::OkOnly, Icon(m_info.notFoundIcon),
                             QLatin1String(m_info.notFoundTitle));
            m_valueBox->setFocus();
            return;
        }
        if (feedback::msgBox(QLatin1String(m_info.confirm), Buttons::YesNo, Icon(m_info.confirmIcon),
                             QLatin1String(m_info.confirmTitle))
            != Answer::Yes)
            return;
        // The actor list deletes just the row found; the others every equal row.
        m_session.lookups().DeleteLookupValue(list(), text, m_info.searchBeforeDelete, placeOf(text, !m_info.keptAlive));
    } catch (const db::DbError &e) {
        feedback::msgBox(QStringLiteral("\"%1\" could not be deleted.\r\n\r\n%2").arg(text, e.description()),
                         Buttons::OkOnly, Icon::Critical);
    }
    // The count is refreshed after a delete or a failure, but not after a "No" answer, which
    // returns earlier.
    ShowListCount();
}

void FrmLookup::ResetForm()
{
    // Clears the edit and restores Add mode before hiding, so a kept-alive dialog opens clean next
    // time.
    m_valueBox->setEditText(QString());
    CmdAdd->setText(QStringLiteral("&Add"));
    setTag("AddMode");
    CmdDelete->setEnabled(true);
    hide();
}

void FrmLookup::CmdReturn_Click()
{
    // The kept-alive dialog is only hidden, so it can be reused; the others end with `accept`.
    if (m_info.keptAlive)
        ResetForm();
    else
        accept();
}

void FrmLookup::reject()
{
    CmdReturn_Click(); // Esc leaves the way Return does
}
