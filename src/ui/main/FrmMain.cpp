#include "ui/main/FrmMain.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/DbError.h"
#include "db/MainTable.h"
#include "session/CatalogueSession.h"
#include "ui/about/FrmAbout.h"
#include "ui/csv/FrmCsvImport.h"
#include "widgets/DesktopLook.h"
#include "widgets/Twips.h"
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
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QFrame>
#include <QGridLayout>
#include <QBoxLayout>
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
    QFont f = look::designedFont(8.25, true);
    // Plain scripts are drawn without a shaping pass (only kerning is lost):
    // laying out a description then costs a fraction, which every move feels.
    // Scripts that need shaping still get it.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// The status strip's serif, regular or italic, never the window's bold.
QFont statusFont(bool italic = false)
{
    return look::designedFont(9.75, false, italic, QStringLiteral("Times New Roman"));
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

    buildMenus();
    // Menus keep the desktop's own font; the window's bold is its fields'.
    menuBar()->setFont(QApplication::font(menuBar()));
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
    m_session.leaveCurrentEntry = nullptr;
    qApp->removeEventFilter(this);
}

void FrmMain::buildControls()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    central->setAutoFillBackground(true);
    // The light grey of the design, unless the desktop's theme is dark: then
    // its own window colour, so the captions in its text colour stay readable.
    QPalette pal = central->palette();
    if (pal.color(QPalette::Window).lightness() >= 128)
        pal.setColor(QPalette::Window, QColor(192, 192, 192));
    central->setPalette(pal);
    setCentralWidget(central);

    const auto label = [&](const char *name, const QString &caption) {
        auto *lbl = new QLabel(caption, central);
        lbl->setObjectName(QLatin1String(name));
        lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return lbl;
    };
    const auto setUpLineEdit = [&](QLineEdit *e, const char *name, const QString &tip, int maxLen) {
        e->setObjectName(QLatin1String(name));
        e->setToolTip(tip);
        e->setValidator(new TypingLimit(maxLen, e));
        // The box's own cap (32767) would cut a longer stored text the program
        // shows; typing is limited by the validator alone.
        e->setMaxLength(std::numeric_limits<int>::max());
        return e;
    };
    const auto lineEdit = [&](const char *name, const QString &tip, int maxLen) {
        return setUpLineEdit(new QLineEdit(central), name, tip, maxLen);
    };
    const auto combo = [&](const char *name, const QString &tip) {
        auto *c = new QComboBox(central);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // Suggestions pop up; the text typed is never silently extended.
        c->completer()->setCompletionMode(QCompleter::PopupCompletion);
        // A typed text is kept as typed: leaving the box must not swap it for
        // the list's spelling of the same word ("drama" for "Drama").
        QObject::disconnect(c->lineEdit(), &QLineEdit::editingFinished, c, nullptr);
        c->setToolTip(tip);
        // The list's longest value must not widen the window; the box grows with it instead.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(4);
        return c;
    };
    const auto button = [&](QWidget *parent, const char *name, const QString &caption, const QString &tip) {
        auto *b = new QPushButton(caption, parent);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        return b;
    };
    const auto lookupButton = [&](const char *name, const QString &tip, const QString &spoken) {
        QPushButton *b = button(central, name, QStringLiteral("..."), tip);
        b->setAccessibleName(spoken);
        // Square as drawn (about a box's height wide), wider only when the
        // dots need it; as high as the box beside it.
        const QFontMetrics metrics(windowFont());
        b->setFixedWidth(std::max(metrics.horizontalAdvance(QStringLiteral("...")) + 12, metrics.height() + 10));
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        b->setMinimumHeight(0);
        return b;
    };

    Label4 = label("Label4", QStringLiteral("&Media No.:"));
    txtMediaNo = new MediaNoBox(m_session, central);
    setUpLineEdit(txtMediaNo, "txtMediaNo", QStringLiteral("Personal number of the movie - For storage purposes."), 6);
    txtMediaNo->typedForNewEntry = [this] { return m_session.InAddMode() && !m_leavingAddMode; };
    Label4->setBuddy(txtMediaNo);
    Label9 = label("Label9", QStringLiteral("Media Type:"));
    CmbMediaType = combo("CmbMediaType", QStringLiteral("Format of the Movie (DVD/VHS, ETC)."));
    cmdMediaTypeLookup = lookupButton("cmdMediaTypeLookup", QStringLiteral("Open Media Type Form"),
                                      QStringLiteral("Open Media Type Form"));
    Label2 = label("Label2", QStringLiteral("Rating:"));
    txtRating = lineEdit("txtRating",
                         QStringLiteral("How well you liked the movie.  Forward slash(/) assigns 1/2 star."), 5);
    // The number and the rating are shown whole at any font.
    const auto fitText = [](QLineEdit *e, const QString &sample) {
        const QMargins m = e->textMargins();
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(sample) + m.left() + m.right() + 12);
    };
    fitText(txtMediaNo, QStringLiteral("0000000"));
    fitText(txtRating, QStringLiteral("*****MM"));
    Label3 = label("Label3", QStringLiteral("Title:"));
    txtTitle = lineEdit("txtTitle", QStringLiteral("Title of the Movie"), 30);
    Label1 = label("Label1", QStringLiteral("Category:"));
    CmbCategory = combo("CmbCategory", QStringLiteral("Categorize the Movie"));
    cmdCategoryLookup = lookupButton("cmdCategoryLookup", QStringLiteral("Open Category Form"),
                                     QStringLiteral("Open Category Form"));
    Label6 = label("Label6", QStringLiteral("Rated:"));
    CmbRated = combo("CmbRated", QStringLiteral("Rate the Movie"));
    cmdRatedLookup = lookupButton("cmdRatedLookup", QStringLiteral("Open Rated Form"), QStringLiteral("Open Rated Form"));
    Label7 = label("Label7", QStringLiteral("Leading Actor:"));
    CmbActor1 = combo("CmbActor1", QStringLiteral("Leading Actor"));
    cmdActorsLookup = lookupButton("cmdActorsLookup", QString(), QStringLiteral("Open Actors Form"));
    // It spans both actor rows.
    cmdActorsLookup->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    Label5 = label("Label5", QStringLiteral("Supporting Actor:"));
    CmbActor2 = combo("CmbActor2", QStringLiteral("Supporting Actor"));
    Label8 = label("Label8", QStringLiteral("D&escription:"));
    Label8->setAlignment(Qt::AlignRight | Qt::AlignTop);
    txtDescription = new QPlainTextEdit(central);
    txtDescription->setObjectName(QStringLiteral("txtDescription"));
    txtDescription->setToolTip(QStringLiteral("Description of Movie"));
    txtDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDescription->setTabChangesFocus(true);
    // Four lines as drawn; it takes what the window gains in height.
    txtDescription->setMinimumHeight(txtDescription->fontMetrics().lineSpacing() * 3
                                     + 2 * txtDescription->frameWidth() + 8);
    Label8->setBuddy(txtDescription);
    // Every field is announced by its caption.
    Label9->setBuddy(CmbMediaType);
    Label2->setBuddy(txtRating);
    Label3->setBuddy(txtTitle);
    Label1->setBuddy(CmbCategory);
    Label6->setBuddy(CmbRated);
    Label7->setBuddy(CmbActor1);
    Label5->setBuddy(CmbActor2);

    lblDescriptionCount = new QLabel(central);
    lblDescriptionCount->setObjectName(QStringLiteral("lblDescriptionCount"));
    lblDescriptionCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblDescriptionCount->setFont(look::designedFont(8.25, true, true));
    QPalette red = lblDescriptionCount->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblDescriptionCount->setPalette(red);
    lblDescriptionCount->hide();

    CmdAdd = button(central, "CmdAdd", QStringLiteral("&Add"), QStringLiteral("Add a Record"));
    CmdDelete = button(central, "CmdDelete", QStringLiteral("&Delete"), QStringLiteral("Delete a Record"));
    CmdSearch = button(central, "CmdSearch", QStringLiteral("&Search"), QStringLiteral("Open Search Form"));
    CmdPrev = button(central, "CmdPrev", QStringLiteral("&Previous"), QStringLiteral("Previous Record"));
    CmdNext = button(central, "CmdNext", QStringLiteral("&Next"), QStringLiteral("Next Record"));
    CmdUpdate = button(central, "CmdUpdate", QStringLiteral("&Update"), QStringLiteral("Update a Record"));
    CmdBrowse = button(central, "CmdBrowse", QStringLiteral("&Browse"), QStringLiteral("Open Browse Movie Form"));
    CmdBookmark = button(central, "CmdBookmark", QStringLiteral("Bookmar&k"),
                         QStringLiteral("Book Mark a Record/Goto Bookmark"));
    CmdBookmark->setEnabled(false);
    CmdFirst = button(central, "CmdFirst", QStringLiteral("F&irst"), QStringLiteral("First Record"));
    CmdLast = button(central, "CmdLast", QStringLiteral("&Last"), QStringLiteral("Last Record"));

    Frame1 = new QFrame(central);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    const auto statusLabel = [&](const char *name, Qt::Alignment align) {
        auto *lbl = new QLabel(Frame1);
        lbl->setObjectName(QLatin1String(name));
        lbl->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        lbl->setAlignment(align | Qt::AlignVCenter);
        // Regular serif: the window's bold is not theirs.
        lbl->setFont(statusFont());
        // A long message must not widen the window: the strip keeps its proportions.
        lbl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        lbl->setMinimumHeight(lbl->fontMetrics().height() + 2 * lbl->frameWidth() + 2);
        return lbl;
    };
    lblMsgBar1 = statusLabel("lblMsgBar1", Qt::AlignLeft);
    lblMsgBar2 = statusLabel("lblMsgBar2", Qt::AlignHCenter);
    lblMsgBar3 = statusLabel("lblMsgBar3", Qt::AlignRight);
    ProgressBar1 = new QProgressBar(Frame1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ProgressBar1->hide();

    lblDeveloper = new QLabel(central);
    lblDeveloper->setObjectName(QStringLiteral("lblDeveloper"));
    lblDeveloper->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblDeveloper->setAlignment(Qt::AlignCenter);
    lblDeveloper->setFont(statusFont(true));
    lblDeveloper->setWordWrap(true);
    QPalette grey = lblDeveloper->palette();
    grey.setColor(QPalette::WindowText,
                  look::readableOn(central->palette().color(QPalette::Window), QColor(64, 64, 64), grey));
    lblDeveloper->setPalette(grey);

    // The drawn arrangement, in rows: captions on the left, right-aligned;
    // the boxes share what the window gains in width as their drawn widths do.
    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(TwipsToPixels(75));
    fields->setVerticalSpacing(TwipsToPixels(105));
    const auto row = [](std::initializer_list<std::pair<QWidget *, int>> parts) {
        auto *h = new QHBoxLayout;
        h->setSpacing(TwipsToPixels(45));
        for (const auto &[w, stretch] : parts)
            h->addWidget(w, stretch);
        return h;
    };
    fields->addWidget(Label4, 0, 0);
    fields->addLayout(row({{txtMediaNo, 825}, {Label9, 0}, {CmbMediaType, 1035}, {cmdMediaTypeLookup, 0},
                           {Label2, 0}, {txtRating, 720}}),
                      0, 1);
    fields->addWidget(Label3, 1, 0);
    fields->addWidget(txtTitle, 1, 1);
    fields->addWidget(Label1, 2, 0);
    fields->addLayout(row({{CmbCategory, 2235}, {cmdCategoryLookup, 0}, {Label6, 0}, {CmbRated, 1365},
                           {cmdRatedLookup, 0}}),
                      2, 1);
    auto *actors = new QGridLayout;
    actors->setHorizontalSpacing(TwipsToPixels(45));
    actors->setVerticalSpacing(TwipsToPixels(105));
    actors->addWidget(CmbActor1, 0, 0);
    actors->addWidget(CmbActor2, 1, 0);
    actors->addWidget(cmdActorsLookup, 0, 1, 2, 1);
    fields->addWidget(Label7, 3, 0);
    fields->addWidget(Label5, 4, 0);
    fields->addLayout(actors, 3, 1, 2, 1);
    auto *descriptionCaption = new QVBoxLayout;
    descriptionCaption->addWidget(Label8);
    descriptionCaption->addStretch(1);
    descriptionCaption->addWidget(lblDescriptionCount);
    fields->addLayout(descriptionCaption, 5, 0);
    fields->addWidget(txtDescription, 5, 1);
    fields->setColumnStretch(1, 1);
    fields->setRowStretch(5, 1);
    // The boxes end short of the right edge, in line with the buttons.
    fields->setContentsMargins(0, 0, TwipsToPixels(420), 0);

    // Two rows of five equal buttons.
    auto *buttons = new QGridLayout;
    buttons->setHorizontalSpacing(TwipsToPixels(45));
    buttons->setVerticalSpacing(TwipsToPixels(45));
    const QList<QPushButton *> buttonRows[] = {{CmdAdd, CmdDelete, CmdSearch, CmdPrev, CmdNext},
                                               {CmdUpdate, CmdBrowse, CmdBookmark, CmdFirst, CmdLast}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c) {
            QPushButton *b = buttonRows[r][c];
            b->setMinimumHeight(std::max(b->sizeHint().height(), TwipsToPixels(375)));
            buttons->addWidget(b, r, c);
            buttons->setColumnStretch(c, 1);
        }
    buttons->setContentsMargins(TwipsToPixels(480), 0, TwipsToPixels(420), 0);

    // The status strip; the progress bar lies over its three labels while it shows.
    auto *strip = new QGridLayout(Frame1);
    strip->setContentsMargins(TwipsToPixels(60), TwipsToPixels(150), TwipsToPixels(60), TwipsToPixels(60));
    strip->setHorizontalSpacing(1);
    strip->addWidget(lblMsgBar1, 0, 0);
    strip->addWidget(lblMsgBar2, 0, 1);
    strip->addWidget(lblMsgBar3, 0, 2);
    strip->addWidget(ProgressBar1, 0, 0, 1, 3);
    strip->setColumnStretch(0, 2955);
    strip->setColumnStretch(1, 2445);
    strip->setColumnStretch(2, 1635);

    auto *page = new QVBoxLayout(central);
    page->setContentsMargins(TwipsToPixels(30), TwipsToPixels(330), TwipsToPixels(30), TwipsToPixels(30));
    page->setSpacing(TwipsToPixels(150));
    page->addLayout(fields, 1);
    page->addLayout(buttons);
    auto *bottom = new QVBoxLayout;
    bottom->setSpacing(0);
    bottom->addWidget(Frame1);
    bottom->addWidget(lblDeveloper);
    page->addLayout(bottom);

    // The designed tab order.
    const QList<QWidget *> order{txtMediaNo, CmbMediaType, txtRating, txtTitle, CmbCategory, CmbRated, CmbActor1,
                                 CmbActor2, txtDescription, CmdAdd, CmdDelete, CmdSearch, CmdPrev, CmdNext,
                                 CmdUpdate, CmdBrowse, CmdBookmark, CmdFirst, CmdLast, cmdCategoryLookup,
                                 cmdRatedLookup, cmdActorsLookup, cmdMediaTypeLookup};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    look::nameForScreenReaders(this);
    // The drawn client area, and the menu bar above it.
    look::sizeToDesign(this, QSize(TwipsToPixels(7215), TwipsToPixels(5235) + menuBar()->sizeHint().height()));
    // Places the controls now, so they stand where they belong before the window first shows.
    layout()->activate();
    page->activate();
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
    mnuFileExportCsv = item(mnuFile, "mnuFileExportCsv", tr("E&xport to CSV..."));
    mnuFileImportCsv = item(mnuFile, "mnuFileImportCsv", tr("&Import from CSV..."));
    mnuFile->addSeparator();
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
        // Not modal. One still open (it stays while the main window is used)
        // is brought up again instead of opening a second one.
        for (FrmAbout *open : findChildren<FrmAbout *>())
            if (open->isVisible()) {
                open->raise();
                open->activateWindow();
                return;
            }
        auto *about = new FrmAbout(this);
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
    connect(mnuFileExportCsv, &QAction::triggered, this, &FrmMain::ExportCsv);
    connect(mnuFileImportCsv, &QAction::triggered, this, &FrmMain::ImportCsv);
}

void FrmMain::connectSession()
{
    CatalogueSession &s = m_session;
    // A browsed entry replaces the shown one only as every other move does:
    // pending edits are offered for saving; a new entry is never replaced.
    s.leaveCurrentEntry = [this] {
        if (m_session.InAddMode()) {
            feedback::beep();
            return false;
        }
        return OfferToSave();
    };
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
    connect(&s, &CatalogueSession::progressChanged, this, [this, sincePaint = QElapsedTimer()](int value) mutable {
        ProgressBar1->setValue(value);
        // Painted at once for steps between long silent work (Repair/Compact);
        // steps that come many times a second are painted with the next events.
        if (!sincePaint.isValid() || sincePaint.elapsed() >= 40) {
            ProgressBar1->repaint();
            sincePaint.start();
        }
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
    // A field whose text is already the stored one is not set again, so its
    // change event cannot clear the flag: showing is never an edit.
    RecordChanged = false;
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
    // Export writes the criteria's entries then; import waits until the search is reset.
    mnuFileImportCsv->setEnabled(!lock);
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

namespace {

// Where the CSV file choosers start: the documents folder, or the home folder
// where the desktop has made none.
QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

void FrmMain::ExportCsv()
{
    // The file holds what is stored: an edit on screen is offered for saving first.
    if (!OfferToSave())
        return;
    // The file type chosen says whether Excel's byte-order mark goes in front.
    const QString forExcel = tr("CSV files, UTF-8 with a byte-order mark for Excel (*.csv)");
    QString type;
    QString path = feedback::chooseFile(true, tr("Export to CSV"), QDir(documentsFolder()).filePath(QStringLiteral("Films.csv")),
                                        tr("CSV files (*.csv)") + QStringLiteral(";;") + forExcel
                                            + QStringLiteral(";;") + tr("All files (*)"),
                                        &type);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    db::csv::ExportOptions options;
    options.byteOrderMark = type == forExcel;
    m_session.ExportCsv(path, options);
}

void FrmMain::ImportCsv()
{
    if (!OfferToSave())
        return;
    const QString path = feedback::chooseFile(false, tr("Import from CSV"), documentsFolder(),
                                              tr("CSV files (*.csv *.tsv *.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    db::csv::ImportPlan plan;
    try {
        feedback::BusyPointer busy;
        plan = db::csv::planImport(path);
    } catch (const db::DbError &e) {
        feedback::msgBox(tr("The file cannot be imported.\r\n\r\n%1").arg(e.description()), Buttons::OkOnly,
                         Icon::Exclamation, tr("Import from CSV"));
        return;
    }
    FrmCsvImport dialog(m_session, std::move(plan), this);
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return;
        auto summary = m_session.ImportCsv(dialog.plan(), false);
        // Text the encoding cannot read is stored as \uFFFD only when the user
        // says so; No goes back to the window to choose another encoding.
        if (summary && summary->refused) {
            const QString question =
                tr("Line %1 of the file holds bytes that are not %2 text.\r\n\r\nStore them as \uFFFD? "
                   "Choose No to go back and pick the encoding the file was saved in.")
                    .arg(summary->firstReplacedLine)
                    .arg(db::csv::encodingName(summary->encoding));
            if (feedback::msgBox(question, Buttons::YesNo, Icon::Question, tr("Import from CSV"), 1) != Answer::Yes)
                continue;
            db::csv::ImportPlan accepted = dialog.plan();
            accepted.acceptReplacements = true;
            summary = m_session.ImportCsv(accepted, false);
        }
        if (summary && !summary->cancelled)
            feedback::msgBox(db::csv::describe(*summary).join(QStringLiteral("\r\n")), Buttons::OkOnly,
                             Icon::Information, tr("Import from CSV"));
        return;
    }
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
    if (!w)
        return QMainWindow::eventFilter(watched, event);
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != this)
        return QMainWindow::eventFilter(watched, event);
    if (type == QEvent::KeyPress && w->windowType() == Qt::Popup)
        if (QComboBox *box = comboShowingSuggestions(w))
            return suggestionKey(box, static_cast<QKeyEvent *>(event));
    if (w->window() != this)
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
