#include "ui/main/FrmMain.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "db/DbError.h"
#include "db/LookupTables.h"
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
#include "ui/main/CoverBox.h"
#include "ui/main/MainLookups.h"
#include "ui/main/MediaNoBox.h"
#include "ui/main/ReportCommands.h"
#include "ui/main/SeenBox.h"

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
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QValidator>

#include <algorithm>
#include <limits>
#include <vector>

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

// The buttons that open the lookup lists' editors, in the tab order drawn.
struct LookupButton {
    db::Lookup list;
    const char *name;
    const char *tip;
    const char *spoken;
};
const LookupButton kLookupButtonTabOrder[] = {
    {db::Lookup::Category, "cmdCategoryLookup", "Open Category Form", "Open Category Form"},
    {db::Lookup::Rated, "cmdRatedLookup", "Open Rated Form", "Open Rated Form"},
    {db::Lookup::Actors, "cmdActorsLookup", "", "Open Actors Form"},
    {db::Lookup::MediaType, "cmdMediaTypeLookup", "Open Media Type Form", "Open Media Type Form"},
    {db::Lookup::Directors, "cmdDirectorsLookup", "Open Directors Form", "Open Directors Form"},
};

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
    {"Year", "mnuViewYear", "By &Year", nullptr, &FrmMain::mnuViewYear},
    {"Director", "mnuViewDirector", "By &Director", nullptr, &FrmMain::mnuViewDirector},
};

// The facts' boxes whose captions have no letter left to be their access
// key: each is reached with a key of its own, named in its tool tip.
struct FactKey {
    db::Col column;
    const char *key;
};
const FactKey kFactKeys[] = {
    {db::Col::Director, "Alt+J"},
    {db::Col::Seen, "Alt+W"},
    {db::Col::Barcode, "Alt+Z"},
};

// What the cover adds to the drawn window: room right of the fields, and a little height.
constexpr QSize kCoverTwips(2700, 600);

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
    connectCover();
    connectLoans();
    qApp->installEventFilter(this);
}

FrmMain::~FrmMain()
{
    m_session.finding().setLeavingEntry(nullptr);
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

    // The entry's boxes, built from the description of table Main: a caption
    // and a box per column, and after a list's first box the button that
    // opens its editor.
    const auto lookupOf = [](db::Col c) -> const db::LookupTable * {
        for (const db::LookupTable &t : db::kLookupTables)
            if (t.fills == c)
                return &t;
        return nullptr;
    };
    QLabel *labels[db::kMainColumnCount] = {};
    QPushButton *lookupButtons[db::kLookupTables.size()] = {};
    for (const db::Column &c : db::mainColumns()) {
        const size_t i = size_t(c.id);
        QLabel *caption = label(c.labelName, QString::fromUtf8(c.label));
        labels[i] = caption;
        const QString tip = QString::fromUtf8(c.tip);
        const QString name = QLatin1String(c.box == db::Box::List ? "Cmb" : "txt") + QLatin1String(c.name);
        QWidget *box = nullptr;
        switch (c.box) {
        case db::Box::MediaNumber: {
            auto *number = new MediaNoBox(m_session, central);
            setUpLineEdit(number, qPrintable(name), tip, c.typingLimit);
            number->typedForNewEntry = [this] { return m_session.entries().InAddMode() && !m_leavingAddMode; };
            box = number;
            break;
        }
        case db::Box::Text:
        case db::Box::Stars:
            box = lineEdit(qPrintable(name), tip, c.typingLimit);
            break;
        case db::Box::Number:
        case db::Box::Barcode: {
            // Digits only, as many as the column takes; a stored text of
            // another kind is shown as it is.
            QLineEdit *e = lineEdit(qPrintable(name), tip, c.typingLimit);
            e->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("\\d{0,%1}").arg(c.typingLimit)), e));
            box = e;
            break;
        }
        case db::Box::Date: {
            auto *seen = new SeenBox(central);
            seen->setObjectName(QStringLiteral("dtpSeen"));
            seen->setToolTip(tip);
            box = seen;
            break;
        }
        case db::Box::List:
            box = combo(qPrintable(name), tip);
            break;
        case db::Box::Description: {
            auto *text = new QPlainTextEdit(central);
            text->setObjectName(name);
            text->setToolTip(tip);
            text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            text->setTabChangesFocus(true);
            // Four lines as drawn; it takes what the window gains in height.
            text->setMinimumHeight(text->fontMetrics().lineSpacing() * 3 + 2 * text->frameWidth() + 8);
            caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
            box = text;
            break;
        }
        }
        m_fields[i] = box;
        // Every field is announced by its caption.
        caption->setBuddy(box);
        if (const db::LookupTable *list = lookupOf(c.id)) {
            const LookupButton &b = *std::find_if(std::begin(kLookupButtonTabOrder), std::end(kLookupButtonTabOrder),
                                                  [&](const LookupButton &lb) { return lb.list == list->id; });
            QPushButton *open = lookupButton(b.name, QLatin1String(b.tip), QLatin1String(b.spoken));
            // One button beside two boxes spans both rows.
            if (list->alsoFills != list->fills)
                open->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
            lookupButtons[size_t(list->id)] = open;
        }
    }
    Label4 = labels[size_t(db::Col::MediaNo)];
    Label9 = labels[size_t(db::Col::MediaType)];
    Label2 = labels[size_t(db::Col::Rating)];
    Label3 = labels[size_t(db::Col::Title)];
    Label1 = labels[size_t(db::Col::Category)];
    Label6 = labels[size_t(db::Col::Rated)];
    Label7 = labels[size_t(db::Col::Actor1)];
    Label5 = labels[size_t(db::Col::Actor2)];
    Label8 = labels[size_t(db::Col::Description)];
    const auto field = [this](db::Col c) { return m_fields[size_t(c)]; };
    txtMediaNo = static_cast<MediaNoBox *>(field(db::Col::MediaNo));
    CmbMediaType = static_cast<QComboBox *>(field(db::Col::MediaType));
    txtRating = static_cast<QLineEdit *>(field(db::Col::Rating));
    txtTitle = static_cast<QLineEdit *>(field(db::Col::Title));
    CmbCategory = static_cast<QComboBox *>(field(db::Col::Category));
    CmbRated = static_cast<QComboBox *>(field(db::Col::Rated));
    CmbActor1 = static_cast<QComboBox *>(field(db::Col::Actor1));
    CmbActor2 = static_cast<QComboBox *>(field(db::Col::Actor2));
    txtDescription = static_cast<QPlainTextEdit *>(field(db::Col::Description));
    Label10 = labels[size_t(db::Col::Year)];
    Label11 = labels[size_t(db::Col::Director)];
    Label12 = labels[size_t(db::Col::RunningTime)];
    Label13 = labels[size_t(db::Col::Seen)];
    Label14 = labels[size_t(db::Col::Barcode)];
    txtYear = static_cast<QLineEdit *>(field(db::Col::Year));
    CmbDirector = static_cast<QComboBox *>(field(db::Col::Director));
    txtRunningTime = static_cast<QLineEdit *>(field(db::Col::RunningTime));
    dtpSeen = static_cast<SeenBox *>(field(db::Col::Seen));
    txtBarcode = static_cast<QLineEdit *>(field(db::Col::Barcode));
    cmdDirectorsLookup = lookupButtons[size_t(db::Lookup::Directors)];
    for (const FactKey &k : kFactKeys) {
        QWidget *box = field(k.column);
        auto *reach = new QShortcut(QKeySequence(QLatin1String(k.key)), this);
        connect(reach, &QShortcut::activated, box, [box] { box->setFocus(Qt::ShortcutFocusReason); });
        box->setAccessibleDescription(box->toolTip()); // it names the key
    }
    cmdActorsLookup = lookupButtons[size_t(db::Lookup::Actors)];
    cmdCategoryLookup = lookupButtons[size_t(db::Lookup::Category)];
    cmdRatedLookup = lookupButtons[size_t(db::Lookup::Rated)];
    cmdMediaTypeLookup = lookupButtons[size_t(db::Lookup::MediaType)];
    // The number and the rating are shown whole at any font.
    const auto fitText = [](QLineEdit *e, const QString &sample) {
        const QMargins m = e->textMargins();
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(sample) + m.left() + m.right() + 8);
    };
    for (const db::Column &c : db::mainColumns()) {
        if (c.box == db::Box::MediaNumber)
            fitText(static_cast<QLineEdit *>(field(c.id)), QStringLiteral("0000000"));
        else if (c.box == db::Box::Stars)
            fitText(static_cast<QLineEdit *>(field(c.id)), QStringLiteral("*****MM"));
        else if (c.box == db::Box::Number)
            fitText(static_cast<QLineEdit *>(field(c.id)), QStringLiteral("00000"));
    }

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
    const auto row = [](const std::vector<std::pair<QWidget *, int>> &parts) {
        auto *h = new QHBoxLayout;
        h->setSpacing(TwipsToPixels(45));
        for (const auto &[w, stretch] : parts)
            h->addWidget(w, stretch);
        return h;
    };
    // Row by row as the description of Main places the boxes: the first
    // caption on the left, the rest of the row beside it in table order.
    int lastRow = 0;
    for (const db::Column &c : db::mainColumns())
        lastRow = std::max(lastRow, c.row);
    for (int r = 0; r <= lastRow; ++r) {
        std::vector<const db::Column *> onRow;
        for (const db::Column &c : db::mainColumns())
            if (c.row == r)
                onRow.push_back(&c);
        if (onRow.empty())
            continue;
        const db::Column &first = *onRow.front();
        const db::LookupTable *list = lookupOf(first.id);
        if (first.box == db::Box::Description) {
            // Its caption stands over the count of characters left; it takes the height the window gains.
            auto *descriptionCaption = new QVBoxLayout;
            descriptionCaption->addWidget(labels[size_t(first.id)]);
            descriptionCaption->addStretch(1);
            descriptionCaption->addWidget(lblDescriptionCount);
            fields->addLayout(descriptionCaption, r, 0);
            fields->addWidget(field(first.id), r, 1);
            fields->setRowStretch(r, 1);
        } else if (list && list->alsoFills != list->fills && onRow.size() == 1) {
            // Two boxes of one list on two rows, its button beside both.
            const db::Column &second = db::column(list->alsoFills);
            auto *pair = new QGridLayout;
            pair->setHorizontalSpacing(TwipsToPixels(45));
            pair->setVerticalSpacing(TwipsToPixels(105));
            pair->addWidget(field(first.id), 0, 0);
            pair->addWidget(field(second.id), 1, 0);
            pair->addWidget(lookupButtons[size_t(list->id)], 0, 1, 2, 1);
            fields->addWidget(labels[size_t(first.id)], r, 0);
            fields->addWidget(labels[size_t(second.id)], r + 1, 0);
            fields->addLayout(pair, r, 1, 2, 1);
            ++r;
        } else if (onRow.size() == 1 && !list) {
            fields->addWidget(labels[size_t(first.id)], r, 0);
            fields->addWidget(field(first.id), r, 1);
        } else {
            std::vector<std::pair<QWidget *, int>> parts;
            for (const db::Column *c : onRow) {
                if (c != &first)
                    parts.push_back({labels[size_t(c->id)], 0});
                parts.push_back({field(c->id), c->width});
                if (const db::LookupTable *l = lookupOf(c->id))
                    parts.push_back({lookupButtons[size_t(l->id)], 0});
            }
            fields->addWidget(labels[size_t(first.id)], r, 0);
            fields->addLayout(row(parts), r, 1);
        }
    }
    fields->setColumnStretch(1, 1);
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

    // The cover stands right of the fields and grows with the window, as they do.
    imgCover = new CoverBox(central);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    top->addLayout(fields, 3);
    top->addWidget(imgCover, 1);
    // Its right edge in line with the buttons', where there is room for it.
    top->addSpacerItem(new QSpacerItem(TwipsToPixels(420), 0, QSizePolicy::Preferred, QSizePolicy::Minimum));

    auto *page = new QVBoxLayout(central);
    page->setContentsMargins(TwipsToPixels(30), TwipsToPixels(330), TwipsToPixels(30), TwipsToPixels(30));
    page->setSpacing(TwipsToPixels(150));
    // Under the boxes, in line with them: to whom the shown film is lent.
    lblLoan = new QLabel(central);
    lblLoan->setObjectName(QStringLiteral("lblLoan"));
    lblLoan->setAccessibleName(QStringLiteral("Loan"));
    // Never wider than the window: a line longer than it (long names, a long
    // date format) is cut, and its tooltip holds it whole.
    lblLoan->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont regular = lblLoan->font(); // a line of its own, not a field: the window's bold is the fields'
    regular.setBold(false);
    lblLoan->setFont(regular);
    lblLoan->setMinimumHeight(lblLoan->fontMetrics().height()); // the fields stay put when it empties
    fields->addWidget(lblLoan, fields->rowCount(), 0, 1, 2);
    page->addLayout(top, 1);
    page->addLayout(buttons);
    auto *bottom = new QVBoxLayout;
    bottom->setSpacing(0);
    bottom->addWidget(Frame1);
    bottom->addWidget(lblDeveloper);
    page->addLayout(bottom);

    // The designed tab order: the boxes in table order, the buttons, the lists' buttons.
    QList<QWidget *> order(m_fields.cbegin(), m_fields.cend());
    order << QList<QWidget *>{CmdAdd, CmdDelete, CmdSearch, CmdPrev, CmdNext, CmdUpdate, CmdBrowse, CmdBookmark,
                              CmdFirst, CmdLast};
    for (const LookupButton &b : kLookupButtonTabOrder)
        order << lookupButtons[size_t(b.list)];
    // The cover comes after the drawn order, which it leaves as it was.
    order << imgCover;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    look::nameForScreenReaders(this);
    // The drawn client area, and the menu bar above it.
    // The drawn area widened and heightened for the cover.
    look::sizeToDesign(this, QSize(TwipsToPixels(7215 + kCoverTwips.width()),
                                   TwipsToPixels(5235 + kCoverTwips.height()) + menuBar()->sizeHint().height()));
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
    mnuDirectors = item(mnuLookupTables, "mnuDirectors", QStringLiteral("&Directors"));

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
    buildLoanMenu();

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
            guarded(qPrintable(QStringLiteral("mnuView%1_Click").arg(field)), [&] { m_session.entries().SetViewOrder(field); });
        });
    }
    on(mnuExit, "mnuExit_Click", [this] { m_session.EndProgram(); });
    on(mnuOptionsAddActor, "mnuOptionsAddActor_Click", [this] {
        toggleOption(mnuOptionsAddActor, &OptionStore::setAutoAddActor, "Auto Add Actor is On",
                     "Auto Add Actor is Off");
    });
    on(mnuOptionsBookmark, "mnuOptionsBookmark_Click", [this] {
        toggleOption(mnuOptionsBookmark, &OptionStore::setBookmarkOption, "Bookmark is On", "Bookmark is Off");
        if (!m_session.options().options().bookmark && CmdBookmark->isEnabled())
            m_session.entries().setBookmarkEnabled(false);
    });
    on(mnuReportFullReport, "mnuReportFullReport_Click", [this] {
        toggleOption(mnuReportFullReport, &OptionStore::setFullReport, "Full Report", "Suppressed Report");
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
    connect(mnuRepairDatabase, &QAction::triggered, this, [this] { m_session.commands().RepairDatabase(true); });
    connect(mnuFileDeleteAll, &QAction::triggered, this, &FrmMain::DeleteAllRecords);
    connect(mnuFileExportCsv, &QAction::triggered, this, &FrmMain::ExportCsv);
    connect(mnuFileImportCsv, &QAction::triggered, this, &FrmMain::ImportCsv);
}

void FrmMain::connectSession()
{
    CatalogueSession &s = m_session;
    // A browsed entry replaces the shown one only as every other move does:
    // pending edits are offered for saving; a new entry is never replaced.
    s.finding().setLeavingEntry(this);
    connect(&s.entries(), &Entries::currentEntryChanged, this, &FrmMain::ShowCurrentRecord);
    connect(&s, &CatalogueSession::catalogueReopened, this, [this] {
        // Typed edits and a new entry being added stay as they are.
        if (!RecordChanged && !m_session.entries().InAddMode())
            ShowCurrentRecord();
    });
    connect(&s.entries(), &Entries::viewChanged, this, [this](const QString &field) {
        QString caption = field;
        SetViewCaption(caption);
    });
    connect(&s.entries(), &Entries::criteriaChanged, this, [this](bool active) {
        CmdAdd->setEnabled(!active);
        CmdSearch->setText(active ? QStringLiteral("Reset &Srch") : QStringLiteral("&Search"));
        SetCriteriaLock(active);
    });
    connect(&s.entries(), &Entries::countTextChanged, lblMsgBar3, &QLabel::setText);
    connect(&s, &CatalogueSession::message, lblMsgBar1, &QLabel::setText);
    connect(&s.entries(), &Entries::bookmarkEnabledChanged, CmdBookmark, &QPushButton::setEnabled);
    connect(&s.options(), &OptionStore::optionsChanged, this, &FrmMain::showOptions);
    connect(&s.progress(), &Progress::started, this, [this](int maximum) {
        // Bringing an older catalogue up to date runs while the window loads:
        // the window shows itself then, so its bar is seen.
        if (!isVisible())
            show();
        ProgressBar1->setMaximum(maximum);
        ProgressBar1->setValue(0);
        ProgressBar1->show();
    });
    connect(&s.progress(), &Progress::changed, this, [this, sincePaint = QElapsedTimer()](int value) mutable {
        ProgressBar1->setValue(value);
        // Painted at once for steps between long silent work (Repair/Compact);
        // steps that come many times a second are painted with the next events.
        if (!sincePaint.isValid() || sincePaint.elapsed() >= 40) {
            ProgressBar1->repaint();
            sincePaint.start();
        }
    });
    connect(&s.progress(), &Progress::finished, this, [this] {
        ProgressBar1->hide();
        ProgressBar1->setValue(0);
    });
}

bool FrmMain::mayLeaveCurrentEntry()
{
    // A browsed entry replaces the shown one only as every other move does:
    // pending edits are offered for saving; a new entry is never replaced.
    if (m_session.entries().InAddMode()) {
        feedback::beep();
        return false;
    }
    return OfferToSave();
}

void FrmMain::showOptions()
{
    const Options &o = m_session.options().options();
    mnuOptionsAddActor->setChecked(o.autoAddActor);
    mnuOptionsBookmark->setChecked(o.bookmark);
    mnuReportFullReport->setChecked(o.fullReport);
}

void FrmMain::toggleOption(QAction *item, void (OptionStore::*set)(bool), const char *on, const char *off)
{
    // The item's own click has already flipped the mark: read what it was.
    const bool wasChecked = !item->isChecked();
    (m_session.options().*set)(!wasChecked);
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

std::array<QWidget *, db::kMainColumnCount> FrmMain::entryFields() const
{
    return m_fields;
}

QWidget *FrmMain::fieldFor(const QString &column) const
{
    const db::Column *c = db::columnNamed(column);
    return c ? entryFields()[size_t(c->id)] : nullptr;
}

std::array<QString, db::kMainColumnCount> FrmMain::typedEntry() const
{
    std::array<QString, db::kMainColumnCount> texts;
    const auto fields = entryFields();
    for (size_t i = 0; i < fields.size(); ++i)
        texts[i] = fieldText(fields[i]);
    return texts;
}

const char *const FrmMain::kCaretPending = "reelquistCaretPending";
const char *const FrmMain::kWholeText = "reelquistWholeText";

void FrmMain::setFieldText(QWidget *field, const QString &text)
{
    // A text that is already there is left alone: laying it out again is
    // most of what showing an entry costs.
    if (fieldText(field) == text)
        return;
    if (auto *seen = qobject_cast<SeenBox *>(field))
        seen->setStoredText(text);
    else if (auto *e = qobject_cast<QLineEdit *>(field))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(field))
        c->setEditText(text);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(field)) {
        // A text too long to lay out at once (another program may store
        // millions of characters) shows its beginning, and the box is
        // read-only: the stored text is what the box gives back, so it is
        // kept whole whatever else is saved.
        const bool tooLong = text.size() > kLongestShownText;
        p->setProperty(kWholeText, tooLong ? QVariant(text) : QVariant());
        p->setReadOnly(tooLong);
        // Straight into the document: the box's own setPlainText lays the
        // text out three times over, once is enough. The caret goes to the
        // top, as it would; placing it costs another layout, so a box without
        // the focus gets it when it is entered.
        p->document()->setPlainText(
            tooLong ? text.left(kLongestShownText)
                          + QStringLiteral("\n\n[This description has %1 characters, too many to show here. It is kept "
                                           "as it is stored.]")
                                .arg(text.size())
                    : text);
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
    if (auto *seen = qobject_cast<const SeenBox *>(field))
        return seen->storedText();
    if (auto *e = qobject_cast<const QLineEdit *>(field))
        return e->text();
    if (auto *c = qobject_cast<const QComboBox *>(field))
        return c->currentText();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(field)) {
        const QVariant whole = p->property(kWholeText);
        return whole.isValid() ? whole.toString() : p->toPlainText();
    }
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
        m_session.options().GetOptions();
        lblDeveloper->setText(g.CopyrightText + QLatin1Char(' ') + g.CompanyText + QLatin1Char(' ') + g.VersionText);
        // Counted in 64 bits: a catalogue of any size opens.
        m_session.entries().setRecordCount(m_session.entries().mainRecordset().recordCount());
        m_session.entries().ShowRecordCount();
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
    const EntryValues values = m_session.entries().currentEntry();
    const auto fields = entryFields();
    for (size_t i = 0; i < fields.size(); ++i)
        setFieldText(fields[i], values[i].isNull() ? QString() : values[i].toString());
    LoadingRecord = false;
    // A field whose text is already the stored one is not set again, so its
    // change event cannot clear the flag: showing is never an edit.
    RecordChanged = false;
    ShowLoanLine();
    showCover();
}

void FrmMain::showCover()
{
    imgCover->showCover(m_session.entries().coverOnScreen());
}

void FrmMain::connectCover()
{
    // A cover given or removed is an edit of the entry, as typing is.
    connect(imgCover, &CoverBox::coverChosen, this, [this](const db::covers::Cover &cover) {
        m_session.entries().setCover(cover);
        MarkChanged();
        showCover();
        lblMsgBar1->setText(QStringLiteral("Cover set"));
    });
    connect(imgCover, &CoverBox::coverRemoved, this, [this] {
        m_session.entries().removeCover();
        MarkChanged();
        showCover();
        lblMsgBar1->setText(QStringLiteral("Cover removed"));
    });
    connect(imgCover, &CoverBox::saveNameWanted, this, [this](QString *name) {
        const QString title = txtTitle->text().trimmed();
        if (!title.isEmpty())
            *name = title;
        else if (!txtMediaNo->text().isEmpty())
            *name = txtMediaNo->text();
    });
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
    m_session.options().SetOptions();
    m_session.EndProgram();
    return true;
}

void FrmMain::CmdSearch_Click()
{
    if (!m_session.entries().CriteriaMode()) {
        if (!m_frmSearch)
            m_frmSearch = new FrmSearch(m_session, this);
        m_frmSearch->exec();
        return;
    }
    m_session.finding().ResetSearch();
}

void FrmMain::CmdBrowse_Click()
{
    feedback::BusyPointer busy;
    lblMsgBar1->setText(QStringLiteral("Opening Browse Form"));
    if (!m_frmBrowse)
        m_frmBrowse = new FrmBrowse(m_session, this);
    m_frmBrowse->fill();
    if (m_session.progress().cancelRequested()) {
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
    if (m_session.commands().DeleteAllRecords())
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
    m_session.commands().ExportCsv(path, options);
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
    // Until something is stored the window comes back, with the columns as the user set them.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return;
        db::csv::ImportPlan chosen = dialog.plan();
        auto summary = m_session.commands().ImportCsv(chosen, false);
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
            chosen.acceptReplacements = true;
            summary = m_session.commands().ImportCsv(chosen, false);
        }
        // The main window stores no entry without a title: such rows go in only when the user says so.
        if (summary && summary->untitledStopped) {
            const qint64 n = summary->untitled.count;
            const QString rows = n == 1 ? tr("1 row of the file has") : tr("%1 rows of the file have").arg(n);
            const QString which = chosen.columnOf(db::csv::Target::Title) < 0
                                      ? tr("No column of the file goes into Title, so %1 no title.")
                                            .arg(n == 1 ? tr("the entry has") : tr("all %1 entries have").arg(n))
                                      : tr("%1 no title (%2).").arg(rows, db::csv::lineList(summary->untitled));
            const Answer a = feedback::msgBox(
                tr("%1 The main window stores no entry without a title.\r\n\r\nImport them without a title? "
                   "Choose No to leave them out, or Cancel to go back and choose a column for the title.")
                    .arg(which),
                Buttons::YesNoCancel, Icon::Exclamation, tr("Import from CSV"), 2);
            if (a != Answer::Yes && a != Answer::No)
                continue;
            chosen.untitled = a == Answer::Yes ? db::csv::Untitled::Import : db::csv::Untitled::Skip;
            summary = m_session.commands().ImportCsv(chosen, false);
        }
        if (!summary)
            continue; // the failure was said; the window again
        if (summary->cancelled)
            return;
        const bool stored = summary->imported + summary->updated > 0;
        feedback::msgBox(db::csv::describe(*summary).join(QStringLiteral("\r\n")), Buttons::OkOnly,
                         stored ? Icon::Information : Icon::Exclamation, tr("Import from CSV"));
        if (!stored)
            continue;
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
