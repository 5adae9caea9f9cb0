#include "reports/FrmReportTitle.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/DbError.h"
#include "session/CatalogueSession.h"
#include "widgets/TextBoxes.h"
#include "widgets/Twips.h"
#include "widgets/TypingLimit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

using feedback::Buttons;
using feedback::Icon;

namespace {

constexpr int kTitleLength = 50;

} // namespace

FrmReportTitle::FrmReportTitle(CatalogueSession &session, QWidget *parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("FrmReportTitle"));
    setWindowTitle(QStringLiteral("Report Title"));
    setModal(true);
    if (parent)
        setFont(parent->font());
    setFixedSize(TwipsToPixels(6750), TwipsToPixels(1665) + 6);

    Label1 = new QLabel(QStringLiteral("Report Title:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(TwipsToPixels(120), TwipsToPixels(120), TwipsToPixels(2400), TwipsToPixels(255));

    txtReportTitle = new QLineEdit(this);
    txtReportTitle->setObjectName(QStringLiteral("txtReportTitle"));
    txtReportTitle->setGeometry(TwipsToPixels(120), TwipsToPixels(390), TwipsToPixels(6510), TwipsToPixels(315) + 6);
    txtReportTitle->setValidator(new TypingLimit(kTitleLength, txtReportTitle));
    Label1->setBuddy(txtReportTitle);

    CmdUpdate = new QPushButton(QStringLiteral("&Update"), this);
    CmdUpdate->setObjectName(QStringLiteral("CmdUpdate"));
    CmdUpdate->setGeometry(TwipsToPixels(3990), TwipsToPixels(840), TwipsToPixels(1215), TwipsToPixels(375) + 4);
    CmdUpdate->setDefault(true);

    CmdReturn = new QPushButton(QStringLiteral("&Return"), this);
    CmdReturn->setObjectName(QStringLiteral("CmdReturn"));
    CmdReturn->setGeometry(TwipsToPixels(5415), TwipsToPixels(840), TwipsToPixels(1215), TwipsToPixels(375) + 4);

    lblMsgBar1 = new QLabel(this);
    lblMsgBar1->setObjectName(QStringLiteral("lblMsgBar1"));
    lblMsgBar1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblMsgBar1->setGeometry(TwipsToPixels(120), TwipsToPixels(1320), TwipsToPixels(6510), TwipsToPixels(255) + 6);

    connect(CmdUpdate, &QPushButton::clicked, this, &FrmReportTitle::CmdUpdate_Click);
    connect(CmdReturn, &QPushButton::clicked, this, &FrmReportTitle::CmdReturn_Click);
    connect(txtReportTitle, &QLineEdit::textChanged, this, [this] { setStatus(QString()); });
}

FrmReportTitle::~FrmReportTitle()
{
    m_session.CloseReportTitle();
}

void FrmReportTitle::setStatus(const QString &text)
{
    lblMsgBar1->setText(text);
    emit statusShown(text);
}

void FrmReportTitle::Form_Load()
{
    const std::optional<QString> stored = m_session.OpenReportTitle();
    if (!stored)
        txtReportTitle->clear();
    else
        txtReportTitle->setText(*stored);
    m_session.ShowMessage(QString());
    txtReportTitle->setFocus();
    SelectAllText(txtReportTitle);
}

bool FrmReportTitle::showModal()
{
    try {
        Form_Load();
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QStringLiteral("Form_Load"),
                                                                   QStringLiteral("FrmReportTitle"))),
                         Buttons::OkOnly, Icon::Critical);
        return false;
    }
    exec();
    return true;
}

void FrmReportTitle::CmdUpdate_Click()
{
    try {
        const bool adding = m_session.StoreReportTitle(txtReportTitle->text());
        // Said only once the title is stored: a refused write claims nothing.
        if (adding)
            setStatus(QStringLiteral("Record Add"));
        setStatus(QStringLiteral("Record Updated"));
        CmdReturn->setFocus();
    } catch (const db::DbError &e) {
        feedback::msgBox(QStringLiteral("Error: ") + QString::number(e.number()) + QStringLiteral(" - ")
                             + e.description(),
                         Buttons::OkOnly, Icon::Critical);
    }
}

void FrmReportTitle::CmdReturn_Click()
{
    reject();
}

void FrmReportTitle::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        DisplayHelpOnHelp(this, 210);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event); // Esc closes the window
}
