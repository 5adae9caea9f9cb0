#include "ui/lookup/FrmLookup.h"

#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Recordset.h"
#include "ui/lookup/LookupLists.h"
#include "ui/main/FrmMain.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using feedback::Answer;
using feedback::Buttons;
using feedback::Icon;

namespace {

constexpr int kExclamation = int(Icon::Exclamation);
constexpr int kInformation = int(Icon::Information);
constexpr int kQuestion = int(Icon::Question);

const FrmLookup::Info kMembers[] = {
    {"FrmActors", "Actors", "CmbActor1", "&Actor:", "Actors", "Actors", 0, " Actor ", " Actors ",
     "Actor can not be empty!", "Duplicate Actor, Try another Artist.", "Select an Actor from the list!",
     kExclamation, true, " The Selected Actor not in Database", kExclamation, "Actor Database",
     "Delete Current Record.", kExclamation, "Delete Actor", true},
    {"FrmCategory", "Categories", "CmbCategory", "&Category:", "Category", "Category", 15, " Category ",
     " Categories ", "Category can not be empty!", "Duplicate Category, Try another Category.",
     "Select a Category from the list!", kExclamation, true,
     "The selected Category is not in the Category table.", kInformation, "", "Delete Current Category.",
     kQuestion, "Delete Category", false},
    {"FrmRated", "Rated", "CmbRated", "Rated:", "Rated", "Rated", 5, " Rated ", " Rated ",
     "Rated can not be empty!", "Duplicate Rated, Try another Rating.", "Select a Rating from the list!",
     kExclamation, false, "", 0, "", "Delete Current Rated.", kQuestion, "Delete Rated", false},
    {"FrmMediaType", "Media Type", "CmbMediaType", "Media Type:", "MediaType", "MediaType", 5, " Media Type ",
     " Media Types ", "Media Type can not be empty!", "Duplicate Media Type, Try another Media Type.",
     "Select a Media Type from the list!", kExclamation, false, "", 0, "", "Delete Current MediaType.",
     kQuestion, "Delete MediaType", false},
};

} // namespace

FrmLookup::FrmLookup(Member member, FrmMain *main)
    : QDialog(main), m_info(kMembers[member]), m_main(main)
{
    setObjectName(QLatin1String(m_info.form));
    setWindowTitle(QLatin1String(m_info.caption));
    setModal(true);
    setFont(main->font());
    setFixedSize(TwipsToPixels(3825) + 8, TwipsToPixels(2985) + 8);

    Label1 = new QLabel(QString::fromUtf8(m_info.label), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(TwipsToPixels(210), TwipsToPixels(120), TwipsToPixels(1245) + 20, TwipsToPixels(255));
    m_valueBox = new QComboBox(this);
    m_valueBox->setObjectName(QLatin1String(m_info.valueBox));
    m_valueBox->setEditable(true);
    m_valueBox->setInsertPolicy(QComboBox::NoInsert);
    m_valueBox->setGeometry(TwipsToPixels(180), TwipsToPixels(420), TwipsToPixels(3345), TwipsToPixels(315));
    Label1->setBuddy(m_valueBox);

    const auto button = [this](const char *name, const QString &caption, int left, int top) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(1005), TwipsToPixels(315) + 4);
        return b;
    };
    CmdAdd = button("CmdAdd", QStringLiteral("&Add"), 360, 2220);
    CmdDelete = button("CmdDelete", QStringLiteral("&Delete"), 1410, 2235);
    CmdReturn = button("CmdReturn", QStringLiteral("&Return"), 2460, 2235);
    CmdAdd->setDefault(true);
    lblMsgBar1 = new QLabel(this);
    lblMsgBar1->setObjectName(QStringLiteral("lblMsgBar1"));
    lblMsgBar1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblMsgBar1->setGeometry(0, TwipsToPixels(2730), width(), TwipsToPixels(255) + 4);
    setTag("AddMode");

    connect(CmdAdd, &QPushButton::clicked, this, &FrmLookup::CmdAdd_Click);
    connect(CmdDelete, &QPushButton::clicked, this, &FrmLookup::CmdDelete_Click);
    connect(CmdReturn, &QPushButton::clicked, this, &FrmLookup::CmdReturn_Click);
}

FrmLookup::~FrmLookup()
{
    if (!m_info.keptAlive)
        recordset().close();
}

db::Recordset &FrmLookup::recordset()
{
    ModMain &g = modMain();
    switch (int(&m_info - kMembers)) {
    case Actors: return g.ActorsRecordset;
    case Category: return g.CategoryRecordset;
    case Rated: return g.RatedRecordset;
    default: return g.MediaTypeRecordset;
    }
}

QList<QComboBox *> FrmLookup::copies()
{
    switch (int(&m_info - kMembers)) {
    case Actors: return {m_main->CmbActor1, m_main->CmbActor2, m_valueBox};
    case Category: return {m_main->CmbCategory, m_valueBox};
    case Rated: return {m_main->CmbRated, m_valueBox};
    default: return {m_main->CmbMediaType, m_valueBox};
    }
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
    if (!m_info.keptAlive) {
        db::Recordset &rs = recordset();
        rs.open(modMain().CatalogueConnection,
                QStringLiteral("Select %1 from %2").arg(QLatin1String(m_info.column), QLatin1String(m_info.table)),
                db::CursorType::Dynamic, db::LockType::Optimistic);
        lookuplists::fill({m_valueBox}, lookuplists::readValues(rs, QLatin1String(m_info.column)));
    }
    m_main->lblMsgBar1->clear();
}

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
    if (m_info.keptAlive) {
        CmdAdd->setFocus();
        m_main->lblMsgBar1->clear();
    }
    ShowListCount();
}

void FrmLookup::ShowListCount()
{
    const int n = m_valueBox->count();
    const QString digits = n == 0 ? QString() : QString::number(n);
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
    const QString value = m_info.storedLength ? text.left(m_info.storedLength) : text;
    db::Recordset &rs = recordset();
    bool duplicate = false;
    try {
        rs.moveFirst();
        duplicate = rs.find(QLatin1String(m_info.column), db::FindOp::Equal, text);
        if (!duplicate && value != text) {
            rs.moveFirst();
            duplicate = rs.find(QLatin1String(m_info.column), db::FindOp::Equal, value);
        }
    } catch (const db::DbError &) {
        // An empty table holds no duplicate.
    }
    if (duplicate) {
        feedback::msgBox(QLatin1String(m_info.duplicateOnAdd));
        setTag("InsertMode");
        m_valueBox->setFocus();
        return;
    }
    // The row is written first: the lists only ever show what the table holds.
    try {
        rs.addNew();
        rs.setValue(QLatin1String(m_info.column), value);
        rs.update();
    } catch (const db::DbError &e) {
        try {
            rs.cancelUpdate();
        } catch (const db::DbError &) {
        }
        feedback::msgBox(QStringLiteral("\"%1\" could not be added.\r\n\r\n%2").arg(text, e.description()),
                         Buttons::OkOnly, Icon::Critical);
        setTag("InsertMode");
        m_valueBox->setFocus();
        return;
    }
    CmdAdd->setText(QStringLiteral("&Add"));
    lookuplists::insert(copies(), value);
    ShowListCount();
    setTag("AddMode");
    CmdDelete->setEnabled(true);
    if (m_info.keptAlive)
        CmdAdd->setFocus();
    else
        m_valueBox->setFocus();
}

void FrmLookup::removeFromLists(const QString &value, bool every)
{
    const QList<QComboBox *> lists = copies();
    const int index = m_valueBox->currentIndex();
    if (index >= 0 && m_valueBox->itemText(index) == value) {
        lookuplists::removeAt(lists, index);
        if (!every)
            return;
    }
    // A typed value: every copy loses it, wherever it stands.
    if (every)
        lookuplists::removeValue(lists, value);
    else
        lookuplists::removeAt(lists, m_valueBox->findText(value, Qt::MatchFixedString));
}

void FrmLookup::CmdDelete_Click()
{
    const QString text = m_valueBox->currentText();
    if (text.isEmpty()) {
        feedback::msgBox(QLatin1String(m_info.emptyOnDelete), Buttons::OkOnly, Icon(m_info.emptyOnDeleteIcon));
        return;
    }
    db::Recordset &rs = recordset();
    try {
        if (m_info.searchBeforeDelete) {
            bool found = false;
            try {
                rs.moveFirst();
                found = rs.find(QLatin1String(m_info.column), db::FindOp::Equal, text);
            } catch (const db::DbError &e) {
                if (!e.isNoCurrentRow())
                    throw;
            }
            if (!found) {
                feedback::beep();
                feedback::msgBox(QLatin1String(m_info.notFound), Buttons::OkOnly, Icon(m_info.notFoundIcon),
                                 QLatin1String(m_info.notFoundTitle));
                m_valueBox->setFocus();
                return;
            }
        }
        if (feedback::msgBox(QLatin1String(m_info.confirm), Buttons::YesNo, Icon(m_info.confirmIcon),
                             QLatin1String(m_info.confirmTitle))
            != Answer::Yes)
            return;
        if (m_info.keptAlive) {
            // The actor list deletes just the row found.
            rs.deleteCurrent();
            removeFromLists(text, false);
        } else {
            // Both deletes land together or not at all: stopped between them,
            // one of two equal rows would be gone and the other left.
            db::Connection &c = modMain().CatalogueConnection;
            c.beginTransaction();
            try {
                if (m_info.searchBeforeDelete)
                    rs.deleteCurrent();
                c.execute(QStringLiteral("Delete from %1 where %2 = ?")
                              .arg(QLatin1String(m_info.table), QLatin1String(m_info.column)),
                          {text});
                c.commit();
            } catch (const db::DbError &) {
                c.rollback();
                try {
                    rs.requery(); // the row it let go of is back
                } catch (const db::DbError &) {
                }
                throw;
            }
            rs.requery();
            removeFromLists(text, true);
        }
    } catch (const db::DbError &e) {
        feedback::msgBox(QStringLiteral("\"%1\" could not be deleted.\r\n\r\n%2").arg(text, e.description()),
                         Buttons::OkOnly, Icon::Critical);
    }
    ShowListCount();
}

void FrmLookup::ResetForm()
{
    m_valueBox->setEditText(QString());
    CmdAdd->setText(QStringLiteral("&Add"));
    setTag("AddMode");
    CmdDelete->setEnabled(true);
    hide();
}

void FrmLookup::CmdReturn_Click()
{
    if (m_info.keptAlive)
        ResetForm();
    else
        accept();
}

void FrmLookup::reject()
{
    CmdReturn_Click(); // Esc leaves the way Return does
}
