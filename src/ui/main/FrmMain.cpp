#include "ui/main/FrmMain.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/DbError.h"
#include "db/MainTable.h"
#include "session/CatalogueSession.h"
#include "ui/about/FrmAbout.h"
#include "widgets/TypingLimit.h"
#include "ui/find/FrmBrowse.h"
#include "ui/find/FrmCounts.h"
#include "ui/find/FrmSearch.h"
#include "ui/main/MainLookups.h"
#include "ui/main/MediaNoBox.h"
#include "ui/main/ReportCommands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QValidator>

#include <limits>

using feedback::Answer;
using feedback::Buttons;
using feedback::Icon;

namespace {

// Fonts the window was designed with, and what stands in for them here.
void installFontSubstitutes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
}

QFont windowFont()
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(8.25);
    f.setBold(true);
    // Plain scripts are drawn without a shaping pass (only kerning is lost):
    // laying out a description then costs a fraction, which every move feels.
    // Scripts that need shaping still get it.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QFont statusFont(bool italic = false)
{
    QFont f(QStringLiteral("Times New Roman"));
    f.setPointSizeF(9.75);
    f.setItalic(italic);
    return f;
}

// The View menu: one item per view order of the catalogue.
struct ViewItem {
    const char *field;
    const char *menuName;
    const char *caption;
    const char *shortcut;
    QAction *FrmMain::*member;
};
const ViewItem kViewItems[] = {
    {"MediaNo", "mnuViewMediaNo", "By &Media Number", "Ctrl+E", &FrmMain::mnuViewMediaNo},
    {"Title", "mnuViewTitle", "By &Title", "Ctrl+T", &FrmMain::mnuViewTitle},
    {"Category", "mnuViewCategory", "By &Category", "Ctrl+Y", &FrmMain::mnuViewCategory},
    {"Actor1", "mnuViewActor1", "By Leading Actor", "Ctrl+L", &FrmMain::mnuViewActor1},
    {"Actor2", "mnuViewActor2", "By &Supporting Actor", "Ctrl+S", &FrmMain::mnuViewActor2},
};

} // namespace

FrmMain::FrmMain(CatalogueSession &session, QWidget *parent) : QMainWindow(parent), m_session(session)
{
    installFontSubstitutes();
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("The Reelquist"));
    setFont(windowFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);

    // The layout is the designed one in twips; scale it so the labels fit the
    // fonts this desktop has.
    const QFontMetrics fm(windowFont());
    m_scale = std::max(1.0, (fm.horizontalAdvance(QStringLiteral("Supporting Actor:")) + 6) / (1575.0 / 15.0));

    buildMenus();
    for (QAction *a : findChildren<QAction *>())
        if (!a->shortcut().isEmpty())
            m_shortcutActions.append(a);
    buildControls();
    m_lookups = new MainLookups(m_session, *this);
    m_reports = new ReportCommands(m_session, this);
    connectSession();
    connectCommands();
    connectEditing();
    qApp->installEventFilter(this);
}

FrmMain::~FrmMain()
{
    qApp->removeEventFilter(this);
}

void FrmMain::place(QWidget *w, int left, int top, int width, int height)
{
    const auto px = [this](int twips) { return int(std::lround(twips / 15.0 * m_scale)); };
    w->setGeometry(px(left), px(top), px(width), px(height));
}

void FrmMain::buildControls()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    central->setAutoFillBackground(true);
    setCentralWidget(central);

    const auto label = [&](const char *name, const QString &caption, int l, int t, int w, int h) {
        auto *lbl = new QLabel(caption, central);
        lbl->setObjectName(QLatin1String(name));
        lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        place(lbl, l, t, w, h);
        return lbl;
    };
    const auto setUpLineEdit = [&](QLineEdit *e, const char *name, const QString &tip, int maxLen, int l, int t,
                                   int w, int h) {
        e->setObjectName(QLatin1String(name));
        e->setToolTip(tip);
        e->setValidator(new TypingLimit(maxLen, e));
        // The box's own cap (32767) would cut a longer stored text the program
        // shows; typing is limited by the validator alone.
        e->setMaxLength(std::numeric_limits<int>::max());
        place(e, l, t, w, h);
        return e;
    };
    const auto lineEdit = [&](const char *name, const QString &tip, int maxLen, int l, int t, int w, int h) {
        return setUpLineEdit(new QLineEdit(central), name, tip, maxLen, l, t, w, h);
    };
    const auto combo = [&](const char *name, const QString &tip, int l, int t, int w, int h) {
        auto *c = new QComboBox(central);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // Suggestions pop up; the text typed is never silently extended.
        c->completer()->setCompletionMode(QCompleter::PopupCompletion);
        c->setToolTip(tip);
        place(c, l, t, w, h);
        return c;
    };
    const auto button = [&](QWidget *parent, const char *name, const QString &caption, const QString &tip, int l,
                            int t, int w, int h) {
        auto *b = new QPushButton(caption, parent);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        place(b, l, t, w, h);
        return b;
    };

    Label4 = label("Label4", QStringLiteral("&Media No.:"), 660, 390, 945, 285);
    txtMediaNo = new MediaNoBox(m_session, central);
    setUpLineEdit(txtMediaNo, "txtMediaNo", QStringLiteral("Personal number of the movie - For storage purposes."), 6,
                  1680, 360, 825, 285);
    txtMediaNo->typedForNewEntry = [this] { return m_session.InAddMode() && !m_leavingAddMode; };
    Label4->setBuddy(txtMediaNo);
    Label9 = label("Label9", QStringLiteral("Media Type:"), 2550, 360, 1245, 285);
    CmbMediaType = combo("CmbMediaType", QStringLiteral("Format of the Movie (DVD/VHS, ETC)."), 3840, 330, 1035, 315);
    cmdMediaTypeLookup = button(central, "cmdMediaTypeLookup", QStringLiteral("..."),
                                QStringLiteral("Open Media Type Form"), 4860, 330, 315, 315);
    Label2 = label("Label2", QStringLiteral("Rating:"), 5040, 390, 945, 285);
    txtRating = lineEdit("txtRating",
                         QStringLiteral("How well you liked the movie.  Forward slash(/) assigns 1/2 star."), 5, 6030,
                         360, 720, 285);
    Label3 = label("Label3", QStringLiteral("Title:"), 660, 720, 945, 285);
    txtTitle = lineEdit("txtTitle", QStringLiteral("Title of the Movie"), 30, 1680, 720, 5085, 285);
    Label1 = label("Label1", QStringLiteral("Category:"), 660, 1140, 945, 285);
    CmbCategory = combo("CmbCategory", QStringLiteral("Categorize the Movie"), 1680, 1110, 2235, 315);
    cmdCategoryLookup = button(central, "cmdCategoryLookup", QStringLiteral("..."),
                               QStringLiteral("Open Category Form"), 3900, 1110, 315, 315);
    Label6 = label("Label6", QStringLiteral("Rated:"), 4350, 1140, 675, 285);
    CmbRated = combo("CmbRated", QStringLiteral("Rate the Movie"), 5070, 1110, 1365, 315);
    cmdRatedLookup = button(central, "cmdRatedLookup", QStringLiteral("..."), QStringLiteral("Open Rated Form"), 6420,
                            1110, 315, 315);
    Label7 = label("Label7", QStringLiteral("Leading Actor:"), 150, 1590, 1455, 285);
    CmbActor1 = combo("CmbActor1", QStringLiteral("Leading Actor"), 1680, 1560, 4755, 315);
    cmdActorsLookup = button(central, "cmdActorsLookup", QStringLiteral("..."), QString(), 6420, 1560, 315, 735);
    Label5 = label("Label5", QStringLiteral("Supporting Actor:"), 30, 2010, 1575, 285);
    CmbActor2 = combo("CmbActor2", QStringLiteral("Supporting Actor"), 1680, 1980, 4755, 315);
    Label8 = label("Label8", QStringLiteral("D&escription:"), 450, 2430, 1155, 285);
    txtDescription = new QPlainTextEdit(central);
    txtDescription->setObjectName(QStringLiteral("txtDescription"));
    txtDescription->setToolTip(QStringLiteral("Description of Movie"));
    txtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDescription->setTabChangesFocus(true);
    place(txtDescription, 1680, 2430, 5055, 825);
    Label8->setBuddy(txtDescription);

    lblDescriptionCount = new QLabel(central);
    lblDescriptionCount->setObjectName(QStringLiteral("lblDescriptionCount"));
    lblDescriptionCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont countFont = windowFont();
    countFont.setItalic(true);
    lblDescriptionCount->setFont(countFont);
    QPalette red = lblDescriptionCount->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblDescriptionCount->setPalette(red);
    lblDescriptionCount->hide();
    place(lblDescriptionCount, 0, 3000, 1695, 255);

    CmdAdd = button(central, "CmdAdd", QStringLiteral("&Add"), QStringLiteral("Add a Record"), 510, 3450, 1215, 375);
    CmdDelete = button(central, "CmdDelete", QStringLiteral("&Delete"), QStringLiteral("Delete a Record"), 1770, 3450,
                       1215, 375);
    CmdSearch = button(central, "CmdSearch", QStringLiteral("&Search"), QStringLiteral("Open Search Form"), 3030, 3450,
                       1215, 375);
    CmdPrev = button(central, "CmdPrev", QStringLiteral("&Previous"), QStringLiteral("Previous Record"), 4290, 3450,
                     1215, 375);
    CmdNext = button(central, "CmdNext", QStringLiteral("&Next"), QStringLiteral("Next Record"), 5550, 3450, 1215, 375);
    CmdUpdate = button(central, "CmdUpdate", QStringLiteral("&Update"), QStringLiteral("Update a Record"), 510, 3870,
                       1215, 375);
    CmdBrowse = button(central, "CmdBrowse", QStringLiteral("&Browse"), QStringLiteral("Open Browse Movie Form"), 1770,
                       3870, 1215, 375);
    CmdBookmark = button(central, "CmdBookmark", QStringLiteral("Bookmar&k"),
                         QStringLiteral("Book Mark a Record/Goto Bookmark"), 3030, 3870, 1215, 375);
    CmdBookmark->setEnabled(false);
    CmdFirst = button(central, "CmdFirst", QStringLiteral("F&irst"), QStringLiteral("First Record"), 4290, 3870, 1215,
                      375);
    CmdLast = button(central, "CmdLast", QStringLiteral("&Last"), QStringLiteral("Last Record"), 5550, 3870, 1215, 375);

    Frame1 = new QFrame(central);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    place(Frame1, 0, 4350, 7185, 525);
    const auto statusLabel = [&](const char *name, Qt::Alignment align) {
        auto *lbl = new QLabel(Frame1);
        lbl->setObjectName(QLatin1String(name));
        lbl->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        lbl->setAlignment(align | Qt::AlignVCenter);
        lbl->setFont(statusFont());
        return lbl;
    };
    lblMsgBar1 = statusLabel("lblMsgBar1", Qt::AlignLeft);
    place(lblMsgBar1, 60, 150, 2955, 315);
    lblMsgBar2 = statusLabel("lblMsgBar2", Qt::AlignHCenter);
    place(lblMsgBar2, 3030, 150, 2445, 315);
    lblMsgBar3 = statusLabel("lblMsgBar3", Qt::AlignRight);
    place(lblMsgBar3, 5490, 150, 1635, 315);
    ProgressBar1 = new QProgressBar(Frame1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    lblDeveloper = new QLabel(central);
    lblDeveloper->setObjectName(QStringLiteral("lblDeveloper"));
    lblDeveloper->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblDeveloper->setAlignment(Qt::AlignCenter);
    lblDeveloper->setFont(statusFont(true));
    QPalette grey = lblDeveloper->palette();
    grey.setColor(QPalette::WindowText, QColor(64, 64, 64));
    lblDeveloper->setPalette(grey);
    place(lblDeveloper, 30, 4860, 7155, 315);

    // The designed tab order.
    const QList<QWidget *> order{txtMediaNo, CmbMediaType, txtRating, txtTitle, CmbCategory, CmbRated, CmbActor1,
                                 CmbActor2, txtDescription, CmdAdd, CmdDelete, CmdSearch, CmdPrev, CmdNext,
                                 CmdUpdate, CmdBrowse, CmdBookmark, CmdFirst, CmdLast, cmdCategoryLookup,
                                 cmdRatedLookup, cmdActorsLookup, cmdMediaTypeLookup};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    const int w = int(std::lround(7215 / 15.0 * m_scale));
    const int h = int(std::lround(5235 / 15.0 * m_scale));
    central->setFixedSize(w, h);
    setDefaultButton(CmdAdd);
}

void FrmMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    const auto menu = [&](const char *name, const QString &caption) {
        QMenu *m = bar->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    const auto item = [&](QMenu *m, const char *name, const QString &caption, const char *shortcut = nullptr,
                          int checked = -1) {
        QAction *a = m->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (shortcut)
            a->setShortcut(QKeySequence(QLatin1String(shortcut)));
        if (checked >= 0) {
            a->setCheckable(true);
            a->setChecked(checked == 1);
        }
        return a;
    };
    const auto separator = [&](QMenu *m, const char *name) {
        QAction *a = m->addSeparator();
        a->setObjectName(QLatin1String(name));
        return a;
    };

    mnuFile = menu("mnuFile", QStringLiteral("&File"));
    mnuRepairDatabase = item(mnuFile, "mnuRepairDatabase", QStringLiteral("&Repair/Compact Database"), "Ctrl+R");
    mnuFileDeleteAll = item(mnuFile, "mnuFileDeleteAll", QStringLiteral("&Delete All Records"));
    mnuSeparator = separator(mnuFile, "mnuSeparator");
    mnuExit = item(mnuFile, "mnuExit", QStringLiteral("&Exit"));

    mnuLookupTables = menu("mnuLookupTables", QStringLiteral("Lookup &Tables"));
    mnuActorDatabase = item(mnuLookupTables, "mnuActorDatabase", QStringLiteral("&Actors"), "Ctrl+A");
    mnuCategoryTable = item(mnuLookupTables, "mnuCategoryTable", QStringLiteral("&Categories"), "Ctrl+G");
    mnuMediaType = item(mnuLookupTables, "mnuMediaType", QStringLiteral("&Media Type"));
    mnuRated = item(mnuLookupTables, "mnuRated", QStringLiteral("Ra&ted"), "Ctrl+D");

    mnuReport = menu("mnuReport", QStringLiteral("&Reports"));
    mnuReportToScreen = item(mnuReport, "mnuReportToScreen", QStringLiteral("Print to &Screen"), "Ctrl+M");
    mnuReportToPrinter = item(mnuReport, "mnuReportToPrinter", QStringLiteral("Print to &Printer"), "Ctrl+P");
    mnuReportBar = separator(mnuReport, "mnuReportBar");
    mnuReportFullReport = item(mnuReport, "mnuReportFullReport", QStringLiteral("&Full Report"), "Ctrl+F", 1);
    mnuReportTitle = item(mnuReport, "mnuReportTitle", QStringLiteral("Report &Title"));
    mnuReportSetup = item(mnuReport, "mnuReportSetup", QStringLiteral("Printer Set&up"));

    mnuView = menu("mnuView", QStringLiteral("&Views"));
    for (const ViewItem &v : kViewItems)
        this->*v.member = item(mnuView, v.menuName, QLatin1String(v.caption), v.shortcut,
                               QLatin1String(v.field) == QLatin1String("Title") ? 1 : 0);

    mnuCounts = bar->addAction(QStringLiteral("&Counts"));
    mnuCounts->setObjectName(QStringLiteral("mnuCounts"));

    mnuOptions = menu("mnuOptions", QStringLiteral("&Options"));
    mnuOptionsAddActor = item(mnuOptions, "mnuOptionsAddActor", QStringLiteral("&Auto Add Actor"), "Ctrl+O", 0);
    mnuOptionsBookmark = item(mnuOptions, "mnuOptionsBookmark", QStringLiteral("&Bookmark"), "Ctrl+B", 1);

    mnuHelp = menu("mnuHelp", QStringLiteral("&Help"));
    mnuHelpHelp = item(mnuHelp, "mnuHelpHelp", QStringLiteral("&Help"));
    mnuHelpAbout = item(mnuHelp, "mnuHelpAbout", QStringLiteral("&About"));
}

void FrmMain::connectCommands()
{
    const auto on = [this](QAction *a, const char *proc, auto fn) {
        connect(a, &QAction::triggered, this, [this, proc, fn] { guarded(proc, fn); });
    };
    for (const ViewItem &v : kViewItems) {
        const QString field = QLatin1String(v.field);
        QAction *a = this->*v.member;
        connect(a, &QAction::triggered, this, [this, field, a] {
            a->setChecked(true); // the check mark follows the reopened view, not the click
            guarded(qPrintable(QStringLiteral("mnuView%1_Click").arg(field)), [&] { m_session.SetViewOrder(field); });
        });
    }
    on(mnuExit, "mnuExit_Click", [this] { m_session.EndProgram(); });
    on(mnuOptionsAddActor, "mnuOptionsAddActor_Click", [this] {
        toggleOption(mnuOptionsAddActor, &CatalogueSession::setAutoAddActor, "Auto Add Actor is On",
                     "Auto Add Actor is Off");
    });
    on(mnuOptionsBookmark, "mnuOptionsBookmark_Click", [this] {
        toggleOption(mnuOptionsBookmark, &CatalogueSession::setBookmarkOption, "Bookmark is On", "Bookmark is Off");
        if (!m_session.options().bookmark && CmdBookmark->isEnabled())
            m_session.setBookmarkEnabled(false);
    });
    on(mnuReportFullReport, "mnuReportFullReport_Click", [this] {
        toggleOption(mnuReportFullReport, &CatalogueSession::setFullReport, "Full Report", "Suppressed Report");
    });
    connect(mnuReportToScreen, &QAction::triggered, m_reports, &ReportCommands::mnuReportToScreen_Click);
    connect(mnuReportToPrinter, &QAction::triggered, m_reports, &ReportCommands::mnuReportToPrinter_Click);
    on(mnuReportTitle, "mnuReportTitle_Click", [this] { m_reports->mnuReportTitle_Click(); });
    connect(mnuReportSetup, &QAction::triggered, m_reports, &ReportCommands::mnuReportSetup_Click);
    connect(mnuHelpAbout, &QAction::triggered, this, [this] {
        auto *about = new FrmAbout(this); // not modal; a new one each time
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->show();
    });
    connect(CmdAdd, &QPushButton::clicked, this, &FrmMain::CmdAdd_Click);
    connect(CmdDelete, &QPushButton::clicked, this, &FrmMain::CmdDelete_Click);
    connect(CmdSearch, &QPushButton::clicked, this, &FrmMain::CmdSearch_Click);
    connect(CmdBrowse, &QPushButton::clicked, this, &FrmMain::CmdBrowse_Click);
    connect(mnuCounts, &QAction::triggered, this, &FrmMain::mnuCounts_Click);
    connect(mnuRepairDatabase, &QAction::triggered, this, [this] { m_session.RepairDatabase(true); });
    connect(mnuFileDeleteAll, &QAction::triggered, this, &FrmMain::DeleteAllRecords);
}

void FrmMain::connectSession()
{
    CatalogueSession &s = m_session;
    connect(&s, &CatalogueSession::currentEntryChanged, this, &FrmMain::ShowCurrentRecord);
    connect(&s, &CatalogueSession::catalogueReopened, this, [this] {
        // Typed edits and a new entry being added stay as they are.
        if (!RecordChanged && !m_session.InAddMode())
            ShowCurrentRecord();
    });
    connect(&s, &CatalogueSession::viewChanged, this, [this](const QString &field) {
        QString caption = field;
        SetViewCaption(caption);
    });
    connect(&s, &CatalogueSession::criteriaChanged, this, [this](bool active) {
        CmdAdd->setEnabled(!active);
        CmdSearch->setText(active ? QStringLiteral("Reset &Srch") : QStringLiteral("&Search"));
        SetCriteriaLock(active);
    });
    connect(&s, &CatalogueSession::countTextChanged, lblMsgBar3, &QLabel::setText);
    connect(&s, &CatalogueSession::message, lblMsgBar1, &QLabel::setText);
    connect(&s, &CatalogueSession::bookmarkEnabledChanged, CmdBookmark, &QPushButton::setEnabled);
    connect(&s, &CatalogueSession::optionsChanged, this, &FrmMain::showOptions);
    connect(&s, &CatalogueSession::progressStarted, this, [this](int maximum) {
        ProgressBar1->setMaximum(maximum);
        ProgressBar1->setValue(0);
        ProgressBar1->show();
    });
    connect(&s, &CatalogueSession::progressChanged, this, [this](int value) {
        ProgressBar1->setValue(value);
        ProgressBar1->repaint();
    });
    connect(&s, &CatalogueSession::progressFinished, this, [this] {
        ProgressBar1->hide();
        ProgressBar1->setValue(0);
    });
}

void FrmMain::showOptions()
{
    const Options &o = m_session.options();
    mnuOptionsAddActor->setChecked(o.autoAddActor);
    mnuOptionsBookmark->setChecked(o.bookmark);
    mnuReportFullReport->setChecked(o.fullReport);
}

void FrmMain::toggleOption(QAction *item, void (CatalogueSession::*set)(bool), const char *on, const char *off)
{
    // The item's own click has already flipped the mark: read what it was.
    const bool wasChecked = !item->isChecked();
    (m_session.*set)(!wasChecked);
    lblMsgBar1->setText(QLatin1String(wasChecked ? off : on));
}

template <typename Fn> void FrmMain::guarded(const char *procedure, Fn &&fn)
{
    try {
        fn();
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QLatin1String(procedure))), Buttons::OkOnly,
                         Icon::Critical);
    }
}

QAction *FrmMain::viewMenuItem(const QString &field) const
{
    for (const ViewItem &v : kViewItems)
        if (field.compare(QLatin1String(v.field), Qt::CaseInsensitive) == 0)
            return this->*v.member;
    return nullptr;
}

std::array<QWidget *, 9> FrmMain::entryFields() const
{
    // In table order: MediaNo, MediaType, Rating, Title, Category, Rated, Actor1, Actor2, Description.
    return {txtMediaNo, CmbMediaType, txtRating, txtTitle, CmbCategory, CmbRated, CmbActor1, CmbActor2, txtDescription};
}

QWidget *FrmMain::fieldFor(const QString &column) const
{
    const db::Column *c = db::columnNamed(column);
    return c ? entryFields()[size_t(c->id)] : nullptr;
}

std::array<QString, 9> FrmMain::typedEntry() const
{
    std::array<QString, 9> texts;
    const auto fields = entryFields();
    for (size_t i = 0; i < fields.size(); ++i)
        texts[i] = fieldText(fields[i]);
    return texts;
}

const char *const FrmMain::kCaretPending = "reelquistCaretPending";

void FrmMain::setFieldText(QWidget *field, const QString &text)
{
    // A text that is already there is left alone: laying it out again is
    // most of what showing an entry costs.
    if (fieldText(field) == text)
        return;
    if (auto *e = qobject_cast<QLineEdit *>(field))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(field))
        c->setEditText(text);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(field)) {
        // Straight into the document: the box's own setPlainText lays the
        // text out three times over, once is enough. The caret goes to the
        // top, as it would; placing it costs another layout, so a box without
        // the focus gets it when it is entered.
        p->document()->setPlainText(text);
        if (!p->hasFocus()) {
            p->verticalScrollBar()->setValue(0);
            p->setProperty(kCaretPending, true);
        } else {
            p->setTextCursor(QTextCursor(p->document()));
        }
    }
}

QString FrmMain::fieldText(const QWidget *field)
{
    if (auto *e = qobject_cast<const QLineEdit *>(field))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(field))
        return c->currentText();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(field))
        return p->toPlainText();
    return {};
}

void FrmMain::setDefaultButton(QPushButton *button)
{
    if (m_defaultButton)
        m_defaultButton->setDefault(false);
    m_defaultButton = button;
    if (button)
        button->setDefault(true);
}

void FrmMain::Form_Load()
{
    const ModMain &g = modMain();
    try {
        lblMsgBar1->setText(QStringLiteral("Initializing..."));
        txtMediaNo->FirstMediaNoFocus = true;
        ProgressBar1->setGeometry(int(std::lround(60 / 15.0 * m_scale)), int(std::lround(150 / 15.0 * m_scale)),
                                  int(std::lround(7100 / 15.0 * m_scale)), int(std::lround(320 / 15.0 * m_scale)));
        m_session.InitializeDatabase();
        ShowCurrentRecord();
        m_session.GetOptions();
        lblDeveloper->setText(g.CopyrightText + QLatin1Char(' ') + g.CompanyText + QLatin1Char(' ') + g.VersionText);
        // Counted in 64 bits: a catalogue of any size opens.
        m_session.setRecordCount(m_session.MainRecordset.recordCount());
        m_session.ShowRecordCount();
        lblMsgBar1->setText(QStringLiteral("Ready"));
        feedback::setBusyPointer(false);
    } catch (const db::DbError &e) {
        feedback::msgBox(errortext::procedure(e, errortext::inForm(QStringLiteral("Form_Load"))));
        m_session.EndProgram();
    }
}

void FrmMain::ShowCurrentRecord()
{
    LoadingRecord = true;
    // Each field gets its column's text, or stays empty when there is none
    // (Null, no current row, a closed record set).
    const EntryValues values = m_session.currentEntry();
    const auto fields = entryFields();
    for (size_t i = 0; i < fields.size(); ++i)
        setFieldText(fields[i], values[i].isNull() ? QString() : values[i].toString());
    LoadingRecord = false;
}

void FrmMain::SetViewCaption(QString &field)
{
    field = field.toUpper();
    const db::View *view = db::viewForFieldAnyCase(field);
    if (!view)
        return;
    for (const ViewItem &v : kViewItems)
        (this->*v.member)->setChecked(QLatin1String(v.field) == QLatin1String(view->field));
    lblMsgBar2->setText(QLatin1String(view->caption));
}

void FrmMain::SetCriteriaLock(bool lock)
{
    CmdAdd->setEnabled(!lock);
    CmdDelete->setEnabled(!lock);
    mnuRepairDatabase->setEnabled(!lock);
    mnuFileDeleteAll->setEnabled(!lock);
    mnuView->menuAction()->setEnabled(!lock);
}

bool FrmMain::ValidMediaNo()
{
    return txtMediaNo->ValidMediaNo();
}

bool FrmMain::Form_Unload()
{
    if (!ValidMediaNo())
        return false;
    if (RecordChanged) {
        SaveRequested = false;
        if (!SaveChanges())
            return false; // never end with edits that could not be written
    }
    m_session.SetOptions();
    m_session.EndProgram();
    return true;
}

void FrmMain::CmdSearch_Click()
{
    if (!m_session.CriteriaMode()) {
        if (!m_frmSearch)
            m_frmSearch = new FrmSearch(m_session, this);
        m_frmSearch->exec();
        return;
    }
    m_session.ResetSearch();
}

void FrmMain::CmdBrowse_Click()
{
    feedback::BusyPointer busy;
    lblMsgBar1->setText(QStringLiteral("Opening Browse Form"));
    if (!m_frmBrowse)
        m_frmBrowse = new FrmBrowse(m_session, this);
    m_frmBrowse->fill();
    if (m_session.EscPressed) {
        busy.restore();
        lblMsgBar1->setText(QStringLiteral("Browse Interupted"));
        return;
    }
    lblMsgBar1->clear();
    busy.restore();
    m_frmBrowse->show();
    m_frmBrowse->raise();
}

void FrmMain::mnuCounts_Click()
{
    if (!m_frmCounts)
        m_frmCounts = new FrmCounts(m_session, this);
    m_frmCounts->exec();
}

void FrmMain::DeleteAllRecords()
{
    if (m_session.DeleteAllRecords())
        CmdAdd->setFocus();
}

reports::ReportEngine &FrmMain::Report1()
{
    return m_reports->Report1();
}

FrmBrowse *FrmMain::browseWindow() const
{
    return m_frmBrowse;
}

FrmSearch *FrmMain::searchWindow() const
{
    return m_frmSearch;
}

FrmCounts *FrmMain::countsWindow() const
{
    return m_frmCounts;
}

FrmLookup *FrmMain::actorEditor() const
{
    return m_lookups->actorEditor();
}

void FrmMain::closeEvent(QCloseEvent *event)
{
    if (Form_Unload())
        event->accept();
    else
        event->ignore();
}

bool FrmMain::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride && type != QEvent::FocusIn
        && type != QEvent::FocusOut)
        return QMainWindow::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != this)
        return QMainWindow::eventFilter(watched, event);
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != this)
        return QMainWindow::eventFilter(watched, event);

    if (type == QEvent::FocusIn || type == QEvent::FocusOut)
        return fieldFocus(w, event);

    auto *key = static_cast<QKeyEvent *>(event);
    if (type == QEvent::ShortcutOverride) {
        // The menu shortcuts win over the text boxes' own (Ctrl+A, Ctrl+E ...).
        const QKeySequence pressed(key->keyCombination());
        for (QAction *a : m_shortcutActions)
            if (a->shortcut() == pressed && a->isEnabled())
                return true;
        return false;
    }

    // Each key once, at the control that has the focus: the window first.
    if (w != QApplication::focusWidget())
        return false;
    if (Form_KeyDown(w, key))
        return true;
    return fieldKey(w, key);
}
