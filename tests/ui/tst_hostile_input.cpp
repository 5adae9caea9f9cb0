// Hostile text typed or set into the windows: quotes, LIKE wildcards,
// backslashes, an injection attempt, accents, right-to-left text, emoji,
// control characters, an embedded NUL and a very long text. Nothing may
// crash, the SQL the program runs never carries the text, the catalogue stays
// sound, and every value reads back as the program meant to store it.
#include "support/Films.h"
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"

#include "app/ModMain.h"
#include "reports/FrmReportTitle.h"
#include "reports/ReportEngine.h"
#include "reports/ReportPreview.h"
#include "ui/find/FrmSearch.h"
#include "ui/lookup/FrmLookup.h"
#include "ui/main/FrmMain.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDriver>
#include <QtTest>

#include <sqlite3.h>

using namespace testsupport;
using feedback::Answer;
namespace fbt = feedback::testing;

namespace {

// Every statement text the program's connection prepares while tracing.
// Kept for the whole run: a closed connection takes its trace with it.
QStringList g_statements;

int traceStatement(unsigned, void *, void *, void *text)
{
    g_statements << QString::fromUtf8(static_cast<const char *>(text));
    return 0;
}

void traceProgramConnection()
{
    g_statements.clear();
    const QVariant h = session().connection().database().driver()->handle();
    QVERIFY(h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0);
    sqlite3 *handle = *static_cast<sqlite3 *const *>(h.constData());
    QVERIFY(handle);
    sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, traceStatement, nullptr);
}

const QString kLong = QStringLiteral("Long'Text ").repeated(10000); // 100,000 characters

// The hostile texts, by row name.
QList<std::pair<const char *, QString>> hostileTexts()
{
    return {
        {"single quote", "'"},
        {"O'Brien", "O'Brien"},
        {"percent", "%"},
        {"underscore", "_"},
        {"100%_x", "100%_x"},
        {"backslash", "\\"},
        {"injection", "'; DROP TABLE Main; --"},
        {"accents", QString::fromUtf8("\u00dcberfall Caf\u00e9")},
        {"right to left", QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627")},
        {"emoji", QString::fromUtf8("\U0001F3AC\U0001F37F")},
        {"tab", "\t"},
        {"control 01", "\x01"},
        {"escape", "\x1b"},
        {"embedded NUL", QString("a") + QChar(0) + QString("b")},
        {"100000 characters", kLong},
    };
}

void inputs()
{
    QTest::addColumn<QString>("input");
    for (const auto &[name, text] : hostileTexts())
        QTest::newRow(name) << text;
}

QString formulaLiteral(QString t)
{
    return "'" + t.replace("'", "''") + "'";
}

} // namespace

class TstHostileInput : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    FrmMain *w = nullptr;
    std::unique_ptr<FrmLookup> ownedLookup;
    std::unique_ptr<FrmReportTitle> titleEditor;
    QList<QPointer<reports::ReportPreview>> previews;
    QString schemaBefore;

    const QList<db::Film> &kFilms = films::threeClassics();

    QString schema() const
    {
        return fx->scalar("SELECT group_concat(type || ':' || name || ':' || ifnull(sql, ''), '|') "
                          "FROM (SELECT * FROM sqlite_master ORDER BY type, name)")
            .toString();
    }
    void open(const QList<db::Film> &films, const QStringList &actors = {})
    {
        fx = std::make_unique<Fixture>();
        fx->lay(films, actors);
        const QString templates = QStringLiteral(REELQUIST_DATA_DIR "/reports/");
        for (const char *name : {"Cinefile1.Rpt", "Cinefile2.Rpt"})
            QVERIFY(QFile::copy(templates + name, fx->dir() + "/" + name));
        w = fx->openMain();
        schemaBefore = schema();
        traceProgramConnection();
        fbt::reset();
    }
    QString stored(const char *column, const QString &mediaNo)
    {
        return fx->scalar(QString("SELECT %1 FROM Main WHERE MediaNo = ?").arg(column), {mediaNo}).toString();
    }
    int rows(const QString &table, const QString &value)
    {
        return fx->scalar(QString("SELECT count(*) FROM %1 WHERE %1 = ?").arg(table), {value}).toInt();
    }
    // The catalogue after a case: sound, its tables as laid, Main with its rows,
    // and no statement the program ran carried the input as SQL text.
    void checkIntact(int mainRows, const QString &input)
    {
        QCOMPARE(fx->scalar("PRAGMA integrity_check").toString(), QString("ok"));
        QCOMPARE(fx->scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Main'").toInt(), 1);
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), mainRows);
        QCOMPARE(schema(), schemaBefore);
        QVERIFY(!g_statements.isEmpty());
        if (input.size() >= 3) // shorter ones (a quote, a tab) may be the program's own SQL
            for (const QString &s : std::as_const(g_statements))
                QVERIFY2(!s.contains(input), qPrintable(s.left(200)));
    }
    bool reportToScreen()
    {
        const qsizetype before = previews.size();
        w->mnuReportToScreen->trigger();
        return previews.size() == before + 1 && previews.last();
    }

private slots:
    void init()
    {
        previews.clear();
        reports::Hooks &h = reports::hooks();
        h.showPreview = [this](reports::ReportPreview *p) { previews.append(p); };
        h.printDialog = [](QPrinter &, QWidget *) { return false; };
        h.printerSetupDialog = [](const QStringList &, reports::PrinterSettings &, QWidget *) { return false; };
        h.saveFileName = [](QWidget *, const QString &) { return QString(); };
    }
    void cleanup()
    {
        for (const auto &p : std::as_const(previews))
            delete p.data();
        previews.clear();
        titleEditor.reset();
        ownedLookup.reset();
        fx.reset();
        w = nullptr;
        reports::restoreDefaultHooks();
    }

    // ---- the main window ---------------------------------------------------------

    void editingSavesEveryFieldAsHeld_data() { inputs(); }
    void editingSavesEveryFieldAsHeld()
    {
        QFETCH(QString, input);
        open(kFilms);
        w->CmdNext->click();
        QCOMPARE(w->txtMediaNo->text(), QString("000002"));
        fbt::reset();
        w->txtTitle->setText(input);
        w->txtDescription->setPlainText(input);
        const QList<QComboBox *> combos{w->CmbMediaType, w->CmbCategory, w->CmbRated, w->CmbActor1, w->CmbActor2};
        for (QComboBox *c : combos)
            c->setEditText(input);
        QVERIFY(w->RecordChanged);
        const QString description = w->txtDescription->toPlainText();
        QStringList held;
        for (QComboBox *c : combos)
            held << c->currentText();
        w->CmdUpdate->click();
        QCOMPARE(fbt::boxes().size(), 0);
        QCOMPARE(w->lblMsgBar1->text(), QString("Record Updated"));
        QCOMPARE(stored("Title", "000002"), input); // set by the program: stored whole
        QCOMPARE(stored("Description", "000002"), description);
        QCOMPARE(stored("MediaType", "000002"), held[0].left(5));
        QCOMPARE(stored("Category", "000002"), held[1].left(15));
        QCOMPARE(stored("Rated", "000002"), held[2]);
        QCOMPARE(stored("Actor1", "000002"), held[3].left(30));
        QCOMPARE(stored("Actor2", "000002"), held[4].left(30));
        w->CmdUpdate->click(); // nothing pending: the fields come back from the row
        QCOMPARE(w->txtTitle->text(), input);
        QCOMPARE(w->txtDescription->toPlainText(), description);
        checkIntact(3, input);
    }

    void addModeInsertsEveryFieldAsHeld_data() { inputs(); }
    void addModeInsertsEveryFieldAsHeld()
    {
        QFETCH(QString, input);
        open(kFilms);
        w->CmdAdd->click();
        QVERIFY(w->session().entries().InAddMode());
        w->txtTitle->setFocus(); // leaving the number pads it
        QCOMPARE(w->txtMediaNo->text(), QString("000004"));
        w->txtTitle->setText(input);
        w->txtDescription->setPlainText(input);
        const QList<QComboBox *> combos{w->CmbMediaType, w->CmbCategory, w->CmbRated, w->CmbActor1, w->CmbActor2};
        for (QComboBox *c : combos)
            c->setEditText(input);
        const QString description = w->txtDescription->toPlainText();
        QStringList held;
        for (QComboBox *c : combos)
            held << c->currentText();
        fbt::reset();
        w->CmdAdd->click();
        QCOMPARE(fbt::boxes().size(), 0);
        QCOMPARE(w->lblMsgBar3->text(), QString("4 Movies "));
        // Add mode stores each field whole, as it stood.
        QCOMPARE(stored("Title", "000004"), input);
        QCOMPARE(stored("Description", "000004"), description);
        const char *columns[] = {"MediaType", "Category", "Rated", "Actor1", "Actor2"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(stored(columns[i], "000004"), held[i]);
        checkIntact(4, input);
    }

    void automaticActorAdding_data() { inputs(); }
    void automaticActorAdding()
    {
        QFETCH(QString, input);
        open(kFilms, {"Jack Hawkins"});
        w->CmdAdd->click();
        const int before = fx->scalar("SELECT count(*) FROM Actors").toInt();
        const bool offered = input.size() >= 2; // one character is never offered
        if (offered)
            fbt::answerNext(Answer::Yes);
        w->CmbActor1->setFocus();
        w->CmbActor1->setEditText(input);
        const QString held = w->CmbActor1->currentText();
        w->txtDescription->setFocus(); // leaving the box
        QCOMPARE(fbt::boxes().size(), offered ? 1 : 0);
        if (offered)
            QCOMPARE(fbt::lastBox().text, QString("Name not in Actor Database\r\nWould you like to add it?"));
        QCOMPARE(fx->scalar("SELECT count(*) FROM Actors").toInt(), before + (offered ? 1 : 0));
        QCOMPARE(rows("Actors", held), offered ? 1 : 0);
        for (QComboBox *list : {w->CmbActor1, w->CmbActor2, w->actorEditor()->valueBox()})
            QCOMPARE(list->findText(held) >= 0, offered);
        checkIntact(3, input);
    }

    // ---- the lookup editors ------------------------------------------------------

    void lookupEditorsAddAndDelete_data()
    {
        QTest::addColumn<int>("member");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("cut"); // characters stored, 0 = all
        QTest::addColumn<QString>("input");
        struct Member { int member; const char *name, *table; int cut; };
        const Member members[] = {{FrmLookup::Actors, "actors", "Actors", 0},
                                  {FrmLookup::Category, "categories", "Category", 15},
                                  {FrmLookup::Rated, "rated", "Rated", 5},
                                  {FrmLookup::MediaType, "media types", "MediaType", 5}};
        for (const Member &m : members)
            for (const auto &[name, text] : hostileTexts())
                QTest::newRow(qPrintable(QString("%1: %2").arg(m.name, name)))
                    << m.member << QString(m.table) << m.cut << text;
    }
    void lookupEditorsAddAndDelete()
    {
        QFETCH(int, member);
        QFETCH(QString, table);
        QFETCH(int, cut);
        QFETCH(QString, input);
        open({film("000001", "Alien")}, {"Bruce Willis", "Alan Rickman"});
        FrmLookup *e = nullptr;
        if (member == FrmLookup::Actors) {
            e = w->actorEditor();
        } else {
            ownedLookup = std::make_unique<FrmLookup>(FrmLookup::Member(member), w->session(), w);
            e = ownedLookup.get();
            e->Form_Load();
        }
        e->show();
        fbt::reset();
        const int before = e->valueBox()->count();
        e->CmdAdd->click();
        e->valueBox()->setEditText(input);
        const QString held = e->valueBox()->currentText();
        e->CmdAdd->click();
        QCOMPARE(fbt::boxes().size(), 0);
        const QString value = cut ? held.left(cut) : held;
        QCOMPARE(rows(table, value), 1);
        QCOMPARE(e->valueBox()->count(), before + 1);

        // Listed as stored, so picking it and deleting it finds the row.
        e->valueBox()->setCurrentIndex(e->valueBox()->findText(value));
        QCOMPARE(e->valueBox()->currentText(), value);
        fbt::answerNext(Answer::Yes);
        e->CmdDelete->click();
        QCOMPARE(rows(table, value), 0);
        checkIntact(1, input);
    }

    // ---- the search window -------------------------------------------------------

    void searchGoToAndCriteria_data() { inputs(); }
    void searchGoToAndCriteria()
    {
        QFETCH(QString, input);
        open({film("000001", input, input.left(15), input.left(30), input.left(30)), film("000002", "Zulu"),
              film("000003", "Mad Max")});
        w->mnuViewMediaNo->trigger(); // the hostile entry comes first, whatever a wildcard matches
        FrmSearch *s = new FrmSearch(w->session(), w);
        for (const char *field : {"TITLE", "CATEGORY", "LEADING ACTOR", "SUPPORTING ACTOR"}) {
            w->CmdLast->click();
            fbt::reset();
            s->show();
            s->SetSearchType(true);
            s->CmbField->setCurrentText(field);
            s->txtSearchString->setText(input);
            QCOMPARE(s->txtSearchString->text(), input.left(15));
            s->CmdSearch->click();
            QVERIFY2(fbt::boxes().isEmpty(), qPrintable(QString(field) + ": " + fbt::lastBox().text));
            QCOMPARE(w->txtMediaNo->text(), QString("000001"));
            QCOMPARE(w->txtTitle->text(), input);
        }

        for (const char *field : {"TITLE", "CATEGORY", "LEADING ACTOR"}) {
            fbt::reset();
            s->show();
            s->optSetCriteria->click();
            s->CmbField->setCurrentText(field);
            s->txtFrom->setText(input);
            s->txtTo->setText(input);
            s->CmdSearch->click();
            QVERIFY2(fbt::boxes().isEmpty(), qPrintable(QString(field) + ": " + fbt::lastBox().text));
            QVERIFY(session().entries().CriteriaMode());
            QCOMPARE(w->lblMsgBar3->text(), QString("1 records "));
            QCOMPARE(w->txtMediaNo->text(), QString("000001"));
            const QString from = input.left(15);
            QCOMPARE(selectionFormula(session().finding().ReportSelection()), QString("{Main.%1} >= %2 AND {Main.%1} <= %3")
                                                    .arg(s->fieldTag(), formulaLiteral(from),
                                                         formulaLiteral(from + "z")));
            // A report of the selection runs, without a complaint.
            QVERIFY(reportToScreen());
            QVERIFY2(fbt::boxes().isEmpty(), qPrintable(fbt::lastBox().text));
            w->CmdSearch->click(); // reset
            QVERIFY(!session().entries().CriteriaMode());
        }
        checkIntact(3, input);
    }

    // ---- the report title --------------------------------------------------------

    void reportTitleStoredAndPrinted_data() { inputs(); }
    void reportTitleStoredAndPrinted()
    {
        QFETCH(QString, input);
        open(kFilms);
        titleEditor = std::make_unique<FrmReportTitle>(w->session(), w);
        titleEditor->Form_Load();
        titleEditor->show();
        titleEditor->txtReportTitle->setText(input);
        const QString held = titleEditor->txtReportTitle->text();
        titleEditor->CmdUpdate->click();
        QCOMPARE(titleEditor->lblMsgBar1->text(), QString("Record Updated"));
        QCOMPARE(fx->scalar("SELECT Title FROM ReportTitle").toString(), held);
        titleEditor.reset();
        QVERIFY(reportToScreen());
        QVERIFY2(fbt::boxes().isEmpty(), qPrintable(fbt::lastBox().text));
        checkIntact(3, input);
    }

};

QTEST_MAIN(TstHostileInput)
#include "tst_hostile_input.moc"
