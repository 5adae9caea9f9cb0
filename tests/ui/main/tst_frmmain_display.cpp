// The main window: layout, loading, showing an entry, the views, the options
// and the ways out.
#include "support/Films.h"
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"

#include "app/ModMain.h"
#include "db/Connection.h"
#include "ui/main/FrmMain.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QClipboard>
#include <QtTest>

using namespace testsupport;

namespace {

// Reads the nine visible fields in one fixed order through fieldFor and fieldText. Line edits and
// combo boxes then compare as one list of plain strings.
QStringList shownFields(FrmMain *w)
{
    QStringList out;
    for (const char *c : {"MediaNo", "MediaType", "Title", "Rating", "Category", "Rated", "Actor1", "Actor2",
                          "Description"})
        out << FrmMain::fieldText(w->fieldFor(c));
    return out;
}

// The four films with cast. Each test lays them into its own fresh catalogue.
const QList<db::Film> &kFilms = films::fourWithCast();

} // namespace

// Each test builds its own Fixture on the stack, so its catalogue and windows are gone when the
// test returns.
class TstFrmMainDisplay : public QObject {
    Q_OBJECT
private slots:
    // One row per control: object name, caption and tip, where an empty string means none. The
    // caption is compared only for buttons and labels.
    void everyControlHasItsNameCaptionAndTip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tip");
        const auto row = [](const char *n, const char *c, const char *t) { QTest::newRow(n) << n << c << t; };
        row("Label4", "&Media No.:", "");
        row("txtMediaNo", "", "Personal number of the movie - For storage purposes.");
        row("CmbMediaType", "", "Format of the Movie (DVD/VHS, ETC).");
        row("txtRating", "", "How well you liked the movie.  Forward slash(/) assigns 1/2 star.");
        row("txtTitle", "", "Title of the Movie");
        row("CmbCategory", "", "Categorize the Movie");
        row("cmdCategoryLookup", "...", "Open Category Form");
        row("CmbRated", "", "Rate the Movie");
        row("cmdRatedLookup", "...", "Open Rated Form");
        row("cmdMediaTypeLookup", "...", "Open Media Type Form");
        row("cmdActorsLookup", "...", "");
        row("CmbActor1", "", "Leading Actor");
        row("CmbActor2", "", "Supporting Actor");
        row("Label8", "D&escription:", "");
        row("txtDescription", "", "Description of Movie");
        row("CmdAdd", "&Add", "Add a Record");
        row("CmdDelete", "&Delete", "Delete a Record");
        row("CmdSearch", "&Search", "Open Search Form");
        row("CmdPrev", "&Previous", "Previous Record");
        row("CmdNext", "&Next", "Next Record");
        row("CmdUpdate", "&Update", "Update a Record");
        row("CmdBrowse", "&Browse", "Open Browse Movie Form");
        row("CmdBookmark", "Bookmar&k", "Book Mark a Record/Goto Bookmark");
        row("CmdFirst", "F&irst", "First Record");
        row("CmdLast", "&Last", "Last Record");
    }
    void everyControlHasItsNameCaptionAndTip()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, tip);
        Fixture fx;
        FrmMain w(session());
        // Controls are found by object name, so a renamed widget fails here under its old name.
        auto *widget = w.findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->toolTip(), tip);
        if (auto *b = qobject_cast<QPushButton *>(widget))
            QCOMPARE(b->text(), caption);
        if (auto *l = qobject_cast<QLabel *>(widget))
            QCOMPARE(l->text(), caption);
    }

    void layoutLimitsAndTabOrder()
    {
        Fixture fx;
        FrmMain w(session());
        QCOMPARE(w.windowTitle(), QString("The Reelquist"));
        QCOMPARE(w.Label4->buddy(), w.txtMediaNo);
        QCOMPARE(w.Label8->buddy(), w.txtDescription);
        QVERIFY(!w.CmdBookmark->isEnabled());
        QCOMPARE(w.defaultButton(), w.CmdAdd);
        QVERIFY(w.ProgressBar1->isHidden());
        QCOMPARE(w.ProgressBar1->parentWidget(), w.Frame1);
        QCOMPARE(w.lblMsgBar1->parentWidget(), w.Frame1);
        // Two rows of five buttons.
        const QList<QPushButton *> top{w.CmdAdd, w.CmdDelete, w.CmdSearch, w.CmdPrev, w.CmdNext};
        const QList<QPushButton *> bottom{w.CmdUpdate, w.CmdBrowse, w.CmdBookmark, w.CmdFirst, w.CmdLast};
        // Each row shares one y. Button i of the bottom row sits under button i of the top row,
        // with the same x and a larger y.
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(top[i]->y(), top[0]->y());
            QCOMPARE(bottom[i]->y(), bottom[0]->y());
            QCOMPARE(bottom[i]->x(), top[i]->x());
            QVERIFY(bottom[i]->y() > top[i]->y());
        }
        QVERIFY(w.lblDeveloper->y() > w.Frame1->y());
        QVERIFY(w.lblMsgBar1->font().family().contains("Times") || w.lblMsgBar1->font().family() == "Times New Roman");
        QVERIFY(w.lblDeveloper->font().italic());
    }

    void tabVisitsTheFieldsInTheirOrder()
    {
        Fixture fx;
        fx.lay(kFilms);
        FrmMain *w = fx.openMain();
        QApplication::setActiveWindow(w);
        const auto facts = w->entryFields();
        QList<QWidget *> order{w->txtMediaNo, w->CmbMediaType, w->txtRating, w->txtTitle, w->CmbCategory,
                               w->CmbRated, w->CmbActor1, w->CmbActor2, w->txtDescription};
        // The film's facts after the description, in table order, then the buttons.
        for (db::Col c : {db::Col::Year, db::Col::Director, db::Col::RunningTime, db::Col::Seen, db::Col::Barcode})
            order << facts[size_t(c)];
        order << QList<QWidget *>{w->CmdAdd, w->CmdDelete, w->CmdSearch, w->CmdPrev, w->CmdNext, w->CmdUpdate};
        w->txtMediaNo->setFocus();
        // Starting from MediaNo, each Tab must land on the next widget in the list or inside it. A
        // fact's widget may be a container whose child takes the focus.
        for (int i = 1; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *f = QApplication::focusWidget();
            QVERIFY2(f == order[i] || order[i]->isAncestorOf(f),
                     qPrintable(QString("after %1 came %2").arg(order[i - 1]->objectName(), f ? f->objectName() : "nothing")));
        }
    }

    void typingStopsAtEachLimitButShownTextIsWhole_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("limit");
        QTest::newRow("media number") << "txtMediaNo" << 6;
        QTest::newRow("rating") << "txtRating" << 5;
        QTest::newRow("title") << "txtTitle" << 30;
    }
    void typingStopsAtEachLimitButShownTextIsWhole()
    {
        QFETCH(QString, box);
        QFETCH(int, limit);
        Fixture fx;
        // The title is stored 40 characters long and the rating as 7 stars, both past their
        // limits. This shows that stored text is shown whole while typing is cut.
        fx.lay({film("000001", QString(40, 'T'))});
        fx.sql("UPDATE Main SET Rating = '*******', MediaNo = '12345678'");
        FrmMain *w = fx.openMain();
        auto *e = w->findChild<QLineEdit *>(box);
        if (box != "txtMediaNo")
            QCOMPARE(e->text().size(), box == "txtTitle" ? 40 : 7); // shown whole
        e->setFocus();
        e->selectAll();
        // Three characters more than the limit are typed over a full selection. For the title, 33
        // are typed and 30 kept. Digits go into the media number box.
        QTest::keyClicks(e, QString(limit + 3, box == "txtMediaNo" ? '1' : 'x'));
        QCOMPARE(e->text().size(), limit);
    }

    void aPasteKeepsTheFirstCharactersThatFit_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("limit");
        QTest::newRow("media number") << "txtMediaNo" << 6;
        QTest::newRow("rating") << "txtRating" << 5;
        QTest::newRow("title") << "txtTitle" << 30;
    }
    void aPasteKeepsTheFirstCharactersThatFit()
    {
        QFETCH(QString, box);
        QFETCH(int, limit);
        Fixture fx;
        fx.lay({film("000001", "Alien")});
        FrmMain *w = fx.openMain();
        auto *e = w->findChild<QLineEdit *>(box);
        // 40 stars for the rating and 40 digits for the others. The title keeps 1234567890 three
        // times over and the media number keeps 123456.
        const QString pasted = box == "txtRating" ? QString(40, '*') : QString("1234567890").repeated(4);
        QGuiApplication::clipboard()->setText(pasted);
        e->setFocus();
        e->selectAll();
        e->paste(); // as the box's own menu pastes
        QCOMPARE(e->text(), pasted.left(limit));
        if (box != "txtMediaNo") // the media number's own rules decide when it counts as edited
            QVERIFY(w->RecordChanged);
    }

    void menusCarryTheirCaptionsShortcutsAndChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        // 0 means unchecked and 1 checked, as designed.
        QTest::addColumn<int>("checked"); // -1 not checkable
        const auto row = [](const char *n, const char *c, const char *s, int k) {
            QTest::newRow(n) << n << c << s << k;
        };
        row("mnuRepairDatabase", "&Repair/Compact Database", "Ctrl+R", -1);
        row("mnuFileDeleteAll", "&Delete All Records", "", -1);
        row("mnuExit", "&Exit", "", -1);
        row("mnuActorDatabase", "&Actors", "Ctrl+A", -1);
        row("mnuCategoryTable", "&Categories", "Ctrl+G", -1);
        row("mnuMediaType", "&Media Type", "", -1);
        row("mnuRated", "Ra&ted", "Ctrl+D", -1);
        row("mnuReportToScreen", "Print to &Screen", "Ctrl+M", -1);
        row("mnuReportToPrinter", "Print to &Printer", "Ctrl+P", -1);
        row("mnuReportFullReport", "&Full Report", "Ctrl+F", 1);
        row("mnuReportTitle", "Report &Title", "", -1);
        row("mnuReportSetup", "Printer Set&up", "", -1);
        row("mnuViewMediaNo", "By &Media Number", "Ctrl+E", 0);
        row("mnuViewTitle", "By &Title", "Ctrl+T", 1);
        row("mnuViewCategory", "By &Category", "Ctrl+Y", 0);
        row("mnuViewActor1", "By Leading Actor", "Ctrl+L", 0);
        row("mnuViewActor2", "By &Supporting Actor", "Ctrl+S", 0);
        row("mnuCounts", "&Counts", "", -1);
        row("mnuOptionsAddActor", "&Auto Add Actor", "Ctrl+O", 0);
        row("mnuOptionsBookmark", "&Bookmark", "Ctrl+B", 1);
        row("mnuHelpHelp", "&Help", "", -1);
        row("mnuHelpAbout", "&About", "", -1);
    }
    void menusCarryTheirCaptionsShortcutsAndChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(int, checked);
        Fixture fx;
        FrmMain w(session());
        auto *a = w.findChild<QAction *>(name);
        QVERIFY2(a, qPrintable(name));
        QCOMPARE(a->text(), caption);
        // An empty string gives an empty QKeySequence, so items without one must have no shortcut.
        QCOMPARE(a->shortcut(), QKeySequence(shortcut));
        QCOMPARE(a->isCheckable(), checked >= 0);
        if (checked >= 0)
            QCOMPARE(a->isChecked(), checked == 1);
    }

    void menuBarOrder()
    {
        Fixture fx;
        FrmMain w(session());
        QStringList captions;
        for (QAction *a : w.menuBar()->actions())
            captions << a->text();
        QCOMPARE(captions, QStringList({"&File", "Lookup &Tables", "&Reports", "&Views", "&Counts", "Loans",
                                        "&Options", "&Help"}));
        // The third item of File is a separator that carries its own object name.
        QCOMPARE(w.mnuFile->actions().at(2)->objectName(), QString("mnuSeparator"));
        QVERIFY(w.mnuFile->actions().at(2)->isSeparator());
        QVERIFY(w.mnuReportBar->isSeparator());
        // Counts sits on the menu bar as a plain action with no menu of its own.
        QVERIFY(!w.mnuCounts->menu());
    }

    // An empty catalogue still loads. All nine fields are blank, no box appears, the program does
    // not end, and the busy pointer is put back.
    void emptyCatalogueLoads()
    {
        Fixture fx;
        fx.lay();
        FrmMain *w = fx.openMain(false);
        QCOMPARE(shownFields(w), QStringList(9, QString()));
        // The count keeps a trailing space.
        QCOMPARE(w->lblMsgBar3->text(), QString("0 Movies "));
        QCOMPARE(w->lblMsgBar1->text(), QString("Ready"));
        QCOMPARE(w->lblMsgBar2->text(), QString("View by Title"));
        QCOMPARE(feedback::testing::boxes().size(), 0);
        QCOMPARE(fx.endProgramCalls(), 0);
        QVERIFY(!feedback::busyPointer());
    }

    void firstEntryInTitleOrderWithCountAndCredits()
    {
        Fixture fx;
        fx.lay(kFilms);
        FrmMain *w = fx.openMain(false);
        QCOMPARE(shownFields(w), QStringList({"000001", "DVD", "Alien", "***", "Horror", "PG", "Sigourney Weaver",
                                              "Tom Skerritt", "About Alien"}));
        QCOMPARE(w->lblMsgBar3->text(), QString("4 Movies "));
        QCOMPARE(w->session().entries().RecordCount(), 4);
        // The three texts are joined by single spaces.
        QCOMPARE(w->lblDeveloper->text(), modMain().CopyrightText + " " + modMain().CompanyText + " " +
                                              modMain().VersionText);
        QVERIFY(w->mnuViewTitle->isChecked());
        QVERIFY(!w->RecordChanged);
        // The lookup lists are filled.
        QVERIFY(w->CmbCategory->count() >= 10);
        QVERIFY(w->CmbRated->count() >= 5);
        QVERIFY(w->CmbMediaType->count() >= 3);
    }

    void exactlyOneEntryIsOneMovie()
    {
        Fixture fx;
        fx.lay({film("000007", "Heat")});
        // One entry takes the singular.
        QCOMPARE(fx.openMain(false)->lblMsgBar3->text(), QString("1 Movie "));
    }

    void nullColumnsShowEmpty()
    {
        Fixture fx;
        fx.lay({film("000001", "Alien")});
        // NULL in these three columns must show as an empty field, with no error box.
        fx.sql("UPDATE Main SET Rated = NULL, Description = NULL, MediaType = NULL");
        FrmMain *w = fx.openMain(false);
        QCOMPARE(shownFields(w), QStringList({"000001", "", "Alien", "***", "Drama", "", "Actor One", "Actor Two", ""}));
        QCOMPARE(feedback::testing::boxes().size(), 0);
    }

    void viewsReopenInTheirOrder_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("firstMediaNo");
        QTest::addColumn<QString>("keys");
        QTest::newRow("media number") << "mnuViewMediaNo" << "View by Media Number" << "000001" << "Ctrl+E";
        QTest::newRow("title, tie by number") << "mnuViewTitle" << "View by Title" << "000001" << "Ctrl+T";
        QTest::newRow("category") << "mnuViewCategory" << "View by Category" << "000004" << "Ctrl+Y";
        QTest::newRow("leading actor") << "mnuViewActor1" << "View by Leading Actor" << "000004" << "Ctrl+L";
        QTest::newRow("supporting actor") << "mnuViewActor2" << "View by Supporting Actor" << "000004" << "Ctrl+S";
    }
    void viewsReopenInTheirOrder()
    {
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QFETCH(QString, firstMediaNo);
        QFETCH(QString, keys);
        Fixture fx;
        fx.lay(kFilms);
        FrmMain *w = fx.openMain();
        // Start elsewhere, so every row really moves the check mark.
        w->mnuViewCategory->trigger();
        w->mnuViewMediaNo->trigger();
        w->txtTitle->setFocus();
        QTest::keySequence(w, QKeySequence(keys)); // the shortcut wins over the text box's own keys
        QVERIFY(w->findChild<QAction *>(item)->isChecked());
        // The views act as one group: exactly one view item is checked.
        int checkedCount = 0;
        for (QAction *a : w->mnuView->actions())
            checkedCount += a->isChecked();
        QCOMPARE(checkedCount, 1);
        QCOMPARE(w->lblMsgBar2->text(), caption);
        QCOMPARE(session().entries().mainRecordset().value("MediaNo").toString(), firstMediaNo);
        // viewField is the item's object name without its first seven characters, the mnuView
        // prefix. mnuViewActor1 gives Actor1.
        QCOMPARE(session().entries().mainRecordset().viewField, QString(w->findChild<QAction *>(item)->objectName()).mid(7));
        QCOMPARE(session().entries().mainRecordset().recordCount(), 4);
        QVERIFY(!w->RecordChanged);
    }

    void unknownViewFieldLeavesTheFieldsEmpty()
    {
        Fixture fx;
        fx.lay(kFilms);
        FrmMain *w = fx.openMain();
        // The field name is lower case, so the main recordset stays closed and the nine fields
        // show empty.
        session().entries().SetViewOrder("title"); // exact names only
        QVERIFY(!session().entries().mainRecordset().isOpen());
        QCOMPARE(shownFields(w), QStringList(9, QString()));
        QVERIFY(!feedback::busyPointer());
        QString field = "actor2";
        // SetViewCaption upper-cases the field in place and checks the matching view item, so
        // actor2 becomes ACTOR2.
        w->SetViewCaption(field);
        QCOMPARE(field, QString("ACTOR2"));
        QVERIFY(w->mnuViewActor2->isChecked());
    }

    void unusableCatalogueIsReportedAndEndsTheProgram_data()
    {
        // Some rows carry a short word instead of file content, and the test builds the catalogue
        // from that word.
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("says");
        QTest::newRow("missing") << QByteArray() << "Could not find file";
        QTest::newRow("zero length") << QByteArray("") << "Unrecognized database format";
        QTest::newRow("text file") << QByteArray("this is not a catalogue\n") << "Unrecognized database format";
        QTest::newRow("truncated") << QByteArray("SQLite format 3\0\x10\0\x01\x01\0\x40\x20\x20", 24)
                                   << "the catalogue file is damaged (";
        QTest::newRow("foreign SQLite") << QByteArray("create") << "is not a Reelquist catalogue: it has no table Main.";
        // Made from a real catalogue (see below); damage names the way back.
        QTest::newRow("cut short") << QByteArray("cut") << "put back a copy of it, such as Cinefile.BAK";
        QTest::newRow("junk after the header") << QByteArray("junk") << "put back a copy of it, such as Cinefile.BAK";
        QTest::newRow("schema page flipped") << QByteArray("flip") << "put back a copy of it, such as Cinefile.BAK";
        QTest::newRow("bad page size") << QByteArray("pagesize") << "put back a copy of it, such as Cinefile.BAK";
        QTest::newRow("locked by another program") << QByteArray("lock") << "in use by another program";
        QTest::newRow("Main lacks columns") << QByteArray("columns")
                                            << "its table Main has no column Rated, Description.";
        QTest::newRow("broken link") << QByteArray("link") << "is a link to '";
    }
    void unusableCatalogueIsReportedAndEndsTheProgram()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, says);
        Fixture fx;
        // Declared outside the branches so that its exclusive transaction stays open while the
        // window loads. It is closed only after the checks.
        db::Connection holder; // another program holding the file locked
        if (content == "create") {
            db::Connection c;
            c.create(fx.catalogue());
            c.execute("CREATE TABLE Films (Name TEXT)");
        } else if (content == "columns") {
            db::Connection c;
            c.create(fx.catalogue());
            c.execute("CREATE TABLE Main (MediaNo, MediaType, Rating, Title, Category, Actor1, Actor2)");
        } else if (content == "link") {
            QVERIFY(QFile::link(fx.dir() + "/gone.mdb", fx.catalogue()));
        } else if (content == "lock") {
            fx.lay(kFilms);
            holder.open(fx.catalogue());
            holder.execute("BEGIN EXCLUSIVE");
        } else if (QList<QByteArray>{"cut", "junk", "flip", "pagesize"}.contains(content)) {
            // 400 films make a real catalogue of many pages, and the damage below is aimed at its
            // first page.
            QList<db::Film> films;
            for (int i = 1; i <= 400; ++i)
                films << film(QString::number(i).rightJustified(6, '0'), QString("Film %1").arg(i));
            fx.lay(films);
            QFile f(fx.catalogue());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            // The page size from header bytes 16 and 17, read big-endian as the SQLite file header
            // holds it.
            const int pageSize = (uchar(bytes[16]) << 8) | uchar(bytes[17]);
            if (content == "cut")
                bytes.truncate(pageSize / 2); // inside the schema page
            else if (content == "junk")
                bytes.replace(100, pageSize - 100, QByteArray(pageSize - 100, '\x5a'));
            else if (content == "flip")
                for (int i = 100; i < pageSize; ++i)
                    bytes[i] = char(~uchar(bytes[i]));
            else
                bytes[16] = '\x03', bytes[17] = '\x00'; // 768: not a power of two
            // The file is emptied and written again with the damaged bytes.
            f.resize(0);
            f.write(bytes);
        } else if (!content.isNull() || QByteArray(QTest::currentDataTag()) == "zero length") {
            QFile f(fx.catalogue());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QByteArray before = [&] {
            QFile f(fx.catalogue());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
        }();
        FrmMain w(session());
        w.Form_Load();
        const auto boxes = feedback::testing::boxes();
        QVERIFY(boxes.size() >= 1);
        // The first box is the error from InitializeDatabase. It names the catalogue's path and
        // carries the critical icon and the window title. The last box is where Form_Load felt the
        // error.
        QVERIFY2(boxes.first().text.startsWith("Error "), qPrintable(boxes.first().text));
        QVERIFY2(boxes.first().text.contains(says), qPrintable(boxes.first().text));
        QVERIFY2(boxes.first().text.contains(fx.catalogue()), qPrintable(boxes.first().text));
        QVERIFY(boxes.first().text.endsWith(") in procedure InitializeDatabase of Form 'FrmMain'"));
        QCOMPARE(boxes.first().icon, feedback::Icon::Critical);
        QCOMPARE(boxes.first().title, QString("The Reelquist"));
        QVERIFY(boxes.last().text.endsWith(") in procedure Form_Load of Form 'FrmMain'"));
        // Each unusable catalogue ends the program exactly once.
        QCOMPARE(fx.endProgramCalls(), 1);
        if (content == "link")
            QVERIFY2(boxes.first().text.contains(fx.dir() + "/gone.mdb"), qPrintable(boxes.first().text));
        if (content == "lock")
            holder.close();
        QFile f(fx.catalogue());
        QCOMPARE(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>"), before); // nothing written
        // No new file is left in the directory: one file if there was one before, none if not.
        QCOMPARE(QDir(fx.dir()).entryList(QDir::Files).size(), before == "<none>" ? 0 : 1);
    }

    // Damage the header does not show: the file opens, its pages do not read.
    void aDamagedCatalogueSaysSoAndIsLeftAlone_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("noticed"); // flipped bits inside values read as other values
        QTest::newRow("bits flipped in its pages") << "flip" << false;
        QTest::newRow("cut in half") << "truncate" << true;
        QTest::newRow("pages zeroed") << "zero" << true;
    }
    void aDamagedCatalogueSaysSoAndIsLeftAlone()
    {
        QFETCH(QString, how);
        QFETCH(bool, noticed);
        Fixture fx;
        QList<db::Film> films;
        // 3000 films make the file long enough that the damage offsets below fall inside real
        // pages.
        for (int i = 1; i <= 3000; ++i)
            films << film(QString::number(i).rightJustified(6, '0'), QString("Film %1").arg(i));
        fx.lay(films);
        QByteArray bytes;
        {
            QFile f(fx.catalogue());
            QVERIFY(f.open(QIODevice::ReadWrite));
            bytes = f.readAll();
            if (how == "flip")
                for (qsizetype i = 4096 + 11; i < bytes.size(); i += 509)
                    bytes[i] = char(bytes[i] ^ 0xa5);
            else if (how == "truncate")
                bytes.truncate(bytes.size() / 2);
            else
                for (qsizetype i = 2 * 4096; i < bytes.size(); i += 4 * 4096)
                    std::fill(bytes.begin() + i, bytes.begin() + std::min(i + 4096, bytes.size()), '\0');
            f.resize(0);
            f.write(bytes);
        }
        FrmMain w(session());
        w.Form_Load();
        w.show();
        // Moving about and counting read more of the damaged pages.
        for (QPushButton *b : {w.CmdLast, w.CmdFirst, w.CmdNext, w.CmdPrev})
            b->click();
        w.mnuViewMediaNo->trigger();
        const auto boxes = feedback::testing::boxes();
        // Truncating and zeroing must raise a box. Flipping may go unseen.
        QVERIFY2(!noticed || !boxes.isEmpty(), "the damage went unnoticed");
        if (!boxes.isEmpty()) // the first says what is wrong; the others are where it was felt
            QVERIFY2(boxes.first().text.contains("damaged") || boxes.first().text.contains("malformed"),
                     qPrintable(boxes.first().text));
        QFile f(fx.catalogue());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Reading the damaged pages must never write back over them.
        QVERIFY(f.readAll() == bytes); // nothing written over it
    }

    void largeCatalogueOpensWithItsCount()
    {
        Fixture fx;
        fx.lay();
        {
            db::Connection c;
            c.open(fx.catalogue());
            // A single transaction holds all 40000 inserts.
            db::Transaction t(c);
            QSqlQuery q = c.prepare("INSERT INTO Main (MediaNo, Title) VALUES (?, ?)");
            for (int i = 1; i <= 40000; ++i) {
                q.bindValue(0, QString::number(i).rightJustified(6, '0'));
                // Numbers are zero-padded to five digits, so Film 00001 sorts first by title.
                q.bindValue(1, QString("Film %1").arg(i, 5, 10, QChar('0')));
                QVERIFY(q.exec());
            }
            t.commit();
        }
        FrmMain *w = fx.openMain();
        QCOMPARE(w->session().entries().RecordCount(), 40000);
        QCOMPARE(w->lblMsgBar3->text(), QString("40000 Movies "));
        QCOMPARE(w->txtTitle->text(), QString("Film 00001"));
        QCOMPARE(fx.endProgramCalls(), 0);
        // With true, the count shown goes up by one, from 40000 to 40001, though no row is added.
        w->session().entries().UpdateRecordCount(true);
        QCOMPARE(w->lblMsgBar3->text(), QString("40001 Movies "));
    }

    void optionsAreReadAtLoad()
    {
        Fixture fx;
        fx.lay();
        // Option 1 becomes -1, option 2 becomes 0 and every other option -1. The checks tie option
        // 1 to Auto Add Actor, 2 to Bookmark and 3 to Full Report.
        fx.sql("UPDATE Options SET optValue = CASE option WHEN 1 THEN '-1' WHEN 2 THEN '0' ELSE '-1' END");
        FrmMain *w = fx.openMain();
        QVERIFY(w->mnuOptionsAddActor->isChecked());
        QVERIFY(session().options().options().autoAddActor);
        QVERIFY(!w->mnuOptionsBookmark->isChecked());
        QVERIFY(w->mnuReportFullReport->isChecked());
    }

    void optionWordsConvertAsBooleans_data()
    {
        QTest::addColumn<QString>("value");
        // On is what the menu shows afterwards.
        QTest::addColumn<bool>("read"); // false: the error box, the design mark stays
        QTest::addColumn<bool>("on");
        QTest::newRow("True") << "True" << true << true;
        QTest::newRow("false, any case") << "fALSE" << true << false;
        QTest::newRow("spaced TRUE") << " TRUE " << true << true;
        QTest::newRow("a number") << "2" << true << true;
        QTest::newRow("zero") << "0" << true << false;
        QTest::newRow("a word") << "Yes" << false << false;
        QTest::newRow("nan") << "nan" << false << false;
    }
    void optionWordsConvertAsBooleans()
    {
        QFETCH(QString, value);
        QFETCH(bool, read);
        QFETCH(bool, on);
        Fixture fx;
        fx.lay(kFilms);
        fx.sql("UPDATE Options SET optValue = ? WHERE option = 1", {value});
        FrmMain *w = fx.openMain(false);
        // Counted only when the last box comes from GetOptions. Any other box fails the check that
        // follows.
        const bool boxed = !feedback::testing::boxes().isEmpty()
            && feedback::testing::lastBox().text.endsWith(") in procedure GetOptions of Form 'FrmMain'");
        QCOMPARE(boxed, !read);
        if (!boxed)
            QVERIFY(feedback::testing::boxes().isEmpty());
        QCOMPARE(w->mnuOptionsAddActor->isChecked(), on);
        QCOMPARE(fx.endProgramCalls(), 0);
    }

    void aCatalogueWithoutOptionsOrReportTitleRuns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("says"); // the one box at start, or none
        QTest::newRow("no Options") << "Options" << ") in procedure GetOptions of Form 'FrmMain'";
        QTest::newRow("no ReportTitle") << "ReportTitle" << "";
    }
    void aCatalogueWithoutOptionsOrReportTitleRuns()
    {
        QFETCH(QString, table);
        QFETCH(QString, says);
        Fixture fx;
        fx.lay(kFilms);
        fx.sql("DROP TABLE " + table);
        FrmMain *w = fx.openMain(false);
        const auto boxes = feedback::testing::boxes();
        // Without Options there is exactly one GetOptions box. Without ReportTitle there is none.
        QCOMPARE(boxes.size(), says.isEmpty() ? 0 : 1);
        if (!says.isEmpty())
            QVERIFY2(boxes.first().text.endsWith(says), qPrintable(boxes.first().text));
        QCOMPARE(fx.endProgramCalls(), 0);
        QCOMPARE(w->txtTitle->text(), QString("Alien"));
        QVERIFY(w->mnuOptionsBookmark->isChecked()); // design values
        QVERIFY(w->mnuReportFullReport->isChecked());
    }

    void closingStoresOptionsAndEnds()
    {
        Fixture fx;
        fx.lay(kFilms);
        FrmMain *w = fx.openMain();
        // Full Report was checked by design, so this trigger turns it off.
        w->mnuReportFullReport->trigger();
        QCOMPARE(w->lblMsgBar1->text(), QString("Suppressed Report"));
        w->mnuOptionsAddActor->trigger();
        QCOMPARE(w->lblMsgBar1->text(), QString("Auto Add Actor is On"));
        QVERIFY(w->close());
        QCOMPARE(fx.endProgramCalls(), 1);
        QVERIFY(!session().connection().isOpen());
        // The stored options are Full Report off as 0 and Auto Add Actor on as -1.
        QCOMPARE(fx.scalar("SELECT optValue FROM Options WHERE option = 3").toString(), QString("0"));
        QCOMPARE(fx.scalar("SELECT optValue FROM Options WHERE option = 1").toString(), QString("-1"));
    }

    void fileExitEndsWithoutStoringOptions()
    {
        Fixture fx;
        fx.lay(kFilms);
        FrmMain *w = fx.openMain();
        w->mnuReportFullReport->trigger();
        // Exit ends the program without storing, so option 3 keeps its -1 even though Full Report
        // was turned off.
        w->mnuExit->trigger();
        QCOMPARE(fx.endProgramCalls(), 1);
        QCOMPARE(fx.scalar("SELECT optValue FROM Options WHERE option = 3").toString(), QString("-1"));
    }

    void closingWithAnInvalidMediaNumberStaysOpen()
    {
        Fixture fx;
        fx.lay(kFilms);
        FrmMain *w = fx.openMain();
        // An empty media number blocks closing. The program does not end, and an information box
        // asks for a valid number.
        w->txtMediaNo->setText("");
        QVERIFY(!w->close());
        QCOMPARE(fx.endProgramCalls(), 0);
        QCOMPARE(feedback::testing::lastBox().text, QString("Please enter a valid number."));
        QCOMPARE(feedback::testing::lastBox().icon, feedback::Icon::Information);
    }
};

QTEST_MAIN(TstFrmMainDisplay)
#include "tst_frmmain_display.moc"
