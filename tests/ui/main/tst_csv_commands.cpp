// File > Export to CSV and Import from CSV, driven through the main window:
// what is written, the criteria selection, Esc, the import window's plan, its
// trial run, and what the main window shows afterwards.
#include "support/Films.h"
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"
#include "ui/csv/FrmCsvImport.h"
#include "ui/main/FrmMain.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace testsupport;
using feedback::Answer;
namespace fbt = feedback::testing;

namespace {

const QList<db::Film> &kFilms = films::threeWithLeads();

QStringList linesOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs `act` on the import window as soon as it is shown modally (again).
void onImportWindow(std::function<void(FrmCsvImport *)> act)
{
    auto *poll = new QTimer;
    auto *waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, [poll, waited, act] {
        auto *dialog = qobject_cast<FrmCsvImport *>(QApplication::activeModalWidget());
        if ((!dialog || !dialog->isVisible()) && waited->elapsed() < 20000)
            return;
        poll->deleteLater();
        delete waited;
        QVERIFY2(dialog, "the import window is not shown");
        act(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll->start(10);
}

const QString kForExcel = QStringLiteral("CSV files, UTF-8 with a byte-order mark for Excel (*.csv)");

} // namespace

class TstCsvCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    FrmMain *w = nullptr;

    void open(const QList<db::Film> &films = kFilms)
    {
        fx = openCatalogue(films);
        w = fx->main();
    }

private slots:
    void init() { fbt::reset(); }
    void cleanup()
    {
        w = nullptr;
        fx.reset();
    }

    // The file holds the shown set in the shown order: the whole catalogue in
    // the view's order, or only the criteria search's entries.
    void exportWritesTheShownSet_data()
    {
        QTest::addColumn<bool>("criteria");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("by category") << false << QStringList{"Brazil", "Alien", "Casablanca"};
        QTest::newRow("criteria A to B") << true << QStringList{"Alien", "Brazil"};
    }
    void exportWritesTheShownSet()
    {
        QFETCH(bool, criteria);
        QFETCH(QStringList, titles);
        open();
        if (criteria) {
            QCOMPARE(fx->session().finding().EnterCriteria(QStringLiteral("TITLE"), QStringLiteral("A"), QStringLiteral("Bz")),
                     Finding::SearchResult::Found);
        } else {
            fx->session().entries().SetViewOrder(QStringLiteral("Category"));
        }
        QVERIFY(w->mnuFileExportCsv->isEnabled());
        const QString path = fx->dir() + QStringLiteral("/out");
        fbt::chooseFileNext(path);
        w->mnuFileExportCsv->trigger();

        const QStringList lines = linesOf(path + QStringLiteral(".csv"));
        QCOMPARE(lines.value(0), QStringLiteral("MediaNo,MediaType,Rating,Title,Category,Rated,Actor1,Actor2,Description,"
                                                "Year,Director,Running Time,Seen,Barcode"));
        QStringList got;
        for (const QString &line : lines.mid(1))
            got << line.section(QLatin1Char(','), 3, 3);
        QCOMPARE(got, titles);
        QVERIFY(w->lblMsgBar1->text().contains(QString::number(titles.size())));
    }

    // The file type for Excel puts a byte-order mark in front; the plain one does not.
    void exportForExcelHasAByteOrderMark()
    {
        open();
        const QString plain = fx->dir() + QStringLiteral("/plain.csv"), excel = fx->dir() + QStringLiteral("/excel.csv");
        fbt::chooseFileNext(plain);
        w->mnuFileExportCsv->trigger();
        fbt::chooseFileNext(excel, kForExcel);
        w->mnuFileExportCsv->trigger();
        QFile a(plain), b(excel);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray bytes = a.readAll();
        QVERIFY(bytes.startsWith("MediaNo,"));
        QCOMPARE(b.readAll(), "\xEF\xBB\xBF" + bytes);
    }

    // Esc during a long export stops it and leaves no file, not even a part.
    void escStopsAnExportAndLeavesNoFile()
    {
        QList<db::Film> many;
        for (int i = 1; i <= 2500; ++i)
            many << film(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("Film %1").arg(i));
        open(many);
        // Esc as the user presses it: at the control that has the focus.
        connect(&fx->session().progress(), &Progress::changed, w, [](int value) {
            if (value > 0)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        const QString path = fx->dir() + QStringLiteral("/stopped.csv");
        fbt::chooseFileNext(path);
        w->mnuFileExportCsv->trigger();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(fx->dir()).entryList({QStringLiteral("stopped*")}, QDir::Files), QStringList{});
        QCOMPARE(w->lblMsgBar1->text(), QStringLiteral("Export cancelled"));
    }

    // Another program's layout: its names are matched, the user's choices are
    // used, a trial stores nothing, and the import adds the entries and their
    // new category and shows the first of them.
    void importThroughItsWindow()
    {
        open();
        const QString path = fx->dir() + QStringLiteral("/other.csv");
        write(path, "\xEF\xBB\xBFTitle;Genre;Cast;Rating;Notes\r\n"
                    "Metropolis;Silent;\"Brigitte Helm, Alfred Abel\";8;kept aside\r\n"
                    "Nosferatu;Silent;Max Schreck;7;\r\n");
        const qint64 before = fx->scalar(QStringLiteral("SELECT count(*) FROM Main")).toLongLong();
        QString trial;
        fbt::chooseFileNext(path);
        onImportWindow([&](FrmCsvImport *d) {
            QCOMPARE(d->Columns->rowCount(), 5);
            QCOMPARE(d->targetBox(1)->currentText(), QStringLiteral("Category"));
            QCOMPARE(d->targetBox(2)->currentText(), QStringLiteral("Both actors (first two names)"));
            QVERIFY(d->CmbRatingOutOf->isVisibleTo(d));
            d->CmbRatingOutOf->setCurrentIndex(1); // out of 10
            QCOMPARE(d->targetBox(4)->currentText(), QStringLiteral("(not imported)"));
            d->targetBox(4)->setCurrentIndex(d->targetBox(4)->findText(QStringLiteral("Description")));
            emit d->targetBox(4)->activated(d->targetBox(4)->currentIndex());
            d->CmdTry->click();
            trial = d->TxtSummary->toPlainText();
            QCOMPARE(fx->scalar(QStringLiteral("SELECT count(*) FROM Main")).toLongLong(), before);
            d->CmdImport->click();
        });
        w->mnuFileImportCsv->trigger();

        QVERIFY2(trial.contains(QLatin1String("2")), qPrintable(trial));
        QCOMPARE(fx->scalar(QStringLiteral("SELECT count(*) FROM Main")).toLongLong(), before + 2);
        QCOMPARE(fx->scalar(QStringLiteral("SELECT Actor2 || '|' || Rating || '|' || Description FROM Main "
                                           "WHERE Title = 'Metropolis'"))
                     .toString(),
                 QStringLiteral("Alfred Abel|****|kept aside"));
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Metropolis"));
        QCOMPARE(w->lblMsgBar3->text(), QStringLiteral("5 Movies "));
        QVERIFY(w->CmbCategory->findText(QStringLiteral("Silent")) >= 0);
        QCOMPARE(fx->scalar(QStringLiteral("SELECT count(*) FROM Category WHERE Category = 'Silent'")).toInt(), 1);
        QCOMPARE(fbt::lastBox().title, QStringLiteral("Import from CSV"));
    }

    // A Windows-1252 file shows its encoding as found; read as UTF-8 instead,
    // the window says which line it cannot read, and the import asks before
    // storing U+FFFD: No goes back to the window, Yes stores.
    void importWindowShowsTheEncodingAndAsksBeforeStoringWhatItCannotRead()
    {
        open();
        const QString path = QStringLiteral(REELQUIST_SOURCE_DIR "/tests/db/data/films-windows-1252.csv");
        const qint64 before = fx->scalar(QStringLiteral("SELECT count(*) FROM Main")).toLongLong();
        bool secondShown = false;
        fbt::chooseFileNext(path);
        onImportWindow([&](FrmCsvImport *d) {
            QCOMPARE(d->CmbEncoding->currentText(), QStringLiteral("Windows-1252 (Western European)"));
            QVERIFY(!d->LblNotText->isVisibleTo(d));
            QVERIFY(d->Columns->item(0, 2)->text().startsWith(QStringLiteral("Amélie")));
            d->CmbEncoding->setCurrentIndex(d->CmbEncoding->findText(QStringLiteral("UTF-8")));
            emit d->CmbEncoding->activated(d->CmbEncoding->currentIndex());
            QVERIFY(d->LblNotText->isVisibleTo(d));
            QVERIFY2(d->LblNotText->text().contains(QStringLiteral("Line 2")), qPrintable(d->LblNotText->text()));
            QVERIFY(d->Columns->item(0, 2)->text().startsWith(QStringLiteral("Am\uFFFDlie")));
            // The place given to a column stays through the change.
            QCOMPARE(d->targetBox(2)->currentText(), QStringLiteral("Both actors (first two names)"));
            fbt::answerNext(Answer::No);
            d->CmdImport->click();
            onImportWindow([&](FrmCsvImport *again) {
                secondShown = true;
                QCOMPARE(fx->scalar(QStringLiteral("SELECT count(*) FROM Main")).toLongLong(), before);
                QCOMPARE(again->CmbEncoding->currentText(), QStringLiteral("UTF-8"));
                fbt::answerNext(Answer::Yes);
                again->CmdImport->click();
            });
        });
        w->mnuFileImportCsv->trigger();
        QVERIFY(secondShown);
        const QList<feedback::Shown> boxes = fbt::boxes();
        QVERIFY(boxes.size() >= 2);
        QVERIFY2(boxes[0].text.contains(QStringLiteral("Line 2 of the file holds bytes that are not UTF-8 text")),
                 qPrintable(boxes[0].text));
        QCOMPARE(boxes[0].defaultButton, Answer::No);
        QCOMPARE(fx->scalar(QStringLiteral("SELECT count(*) FROM Main")).toLongLong(), before + 3);
        QCOMPARE(fx->scalar(QStringLiteral("SELECT Title FROM Main WHERE MediaNo = '000018'")).toString(),
                 QStringLiteral("Am\uFFFDlie"));
    }

    // A list of titles without names: every line is an entry, and the choice
    // of names is the user's, read again at once. A "sep=" line is no column.
    void importWindowTellsAFileWithoutNames()
    {
        open();
        const QString path = fx->dir() + QStringLiteral("/titles.csv");
        write(path, "sep=;\r\nMetropolis\r\nNosferatu\r\n");
        const qint64 before = fx->scalar(QStringLiteral("SELECT count(*) FROM Main")).toLongLong();
        fbt::chooseFileNext(path);
        onImportWindow([&](FrmCsvImport *d) {
            QVERIFY(d->ChkHeader->isVisibleTo(d));
            QCOMPARE(d->ChkHeader->text().remove('&'), QStringLiteral("The first row holds column names"));
            QVERIFY(!d->ChkHeader->isChecked());
            QCOMPARE(d->Columns->rowCount(), 1);
            QCOMPARE(d->Columns->item(0, 0)->text(), QStringLiteral("Column 1"));
            QCOMPARE(d->targetBox(0)->currentText(), QStringLiteral("Title"));
            QCOMPARE(d->Columns->horizontalHeaderItem(2)->text(), QStringLiteral("Line 2"));
            QCOMPARE(d->Columns->item(0, 2)->text(), QStringLiteral("Metropolis"));
            d->ChkHeader->setChecked(true);
            QCOMPARE(d->Columns->item(0, 0)->text(), QStringLiteral("Metropolis"));
            QCOMPARE(d->Columns->item(0, 2)->text(), QStringLiteral("Nosferatu"));
            d->ChkHeader->setChecked(false);
            QCOMPARE(d->plan().headerRow, false);
            d->CmdImport->click();
        });
        w->mnuFileImportCsv->trigger();
        QCOMPARE(fx->scalar(QStringLiteral("SELECT count(*) FROM Main")).toLongLong(), before + 2);
        QVERIFY2(fbt::lastBox().text.startsWith(QStringLiteral("2 entries imported of 2 rows read.")),
                 qPrintable(fbt::lastBox().text));
    }

    // The mapping as a screen reader has it: each "Goes into" cell holds its
    // choice as text, by the fields' own captions, and its list box changes
    // it; the first rows stand in cells of their own, a "|" in a value as it is.
    void theMappingIsReadAndChangedCellByCell()
    {
        open();
        const QString path = fx->dir() + QStringLiteral("/films.csv");
        write(path, "Media No.,Format,Title,Notes\r\n7,DVD,Alien | Aliens,a|b\r\n8,VHS,Brazil,\r\n");
        fbt::chooseFileNext(path);
        onImportWindow([&](FrmCsvImport *d) {
            QCOMPARE(FrmCsvImport::targetCaptions(),
                     QStringList({"(not imported)", "Media No.", "Media Type", "Rating", "Title", "Category", "Rated",
                                  "Leading Actor", "Supporting Actor", "Both actors (first two names)", "Description",
                                  "Year", "Director", "Running Time", "Seen", "Barcode", "Lent to (borrower)",
                                  "Lent on", "Due"}));
            QAccessibleInterface *table = QAccessible::queryAccessibleInterface(d->Columns);
            QVERIFY(table && table->tableInterface());
            QAccessibleTableInterface *cells = table->tableInterface();
            QCOMPARE(cells->columnCount(), 4); // name, goes into, two lines
            QCOMPARE(cells->columnDescription(1), QStringLiteral("Goes into"));
            const auto cellText = [&](int row, int column) {
                QAccessibleInterface *cell = cells->cellAt(row, column);
                return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
            };
            QCOMPARE(cellText(0, 1), QStringLiteral("Media No."));
            QCOMPARE(cellText(1, 1), QStringLiteral("Media Type"));
            QCOMPARE(cellText(3, 1), QStringLiteral("(not imported)"));
            QCOMPARE(cellText(2, 2), QStringLiteral("Alien | Aliens"));
            QCOMPARE(cellText(3, 2), QStringLiteral("a|b"));
            QCOMPARE(cellText(3, 3), QString());
            QVERIFY(cells->cellAt(3, 1)->state().editable || d->Columns->item(3, 1)->flags().testFlag(Qt::ItemIsEditable));
            QCOMPARE(d->targetBox(3)->accessibleName(), QStringLiteral("Column Notes goes into"));
            // Tab reaches the list boxes in the table's order, right after the table.
            QList<QWidget *> tabbed;
            for (QWidget *f = d->Columns; tabbed.size() < 6; f = f->nextInFocusChain())
                if (f->focusPolicy() & Qt::TabFocus && f->isVisibleTo(d) && !tabbed.contains(f))
                    tabbed << f;
            QCOMPARE(tabbed, QList<QWidget *>({d->Columns, d->targetBox(0), d->targetBox(1), d->targetBox(2),
                                               d->targetBox(3), d->ChkRenumber}));
            // A choice in the list box is the cell's new text, and the plan's.
            QComboBox *box = d->targetBox(3);
            box->setCurrentIndex(box->findText(QStringLiteral("Description")));
            emit box->activated(box->currentIndex());
            QCOMPARE(cellText(3, 1), QStringLiteral("Description"));
            QCOMPARE(d->plan().columns[3].target, db::csv::Target::Description);
            // Another column taking the title leaves the first without it.
            box = d->targetBox(1);
            box->setCurrentIndex(box->findText(QStringLiteral("Title")));
            emit box->activated(box->currentIndex());
            QCOMPARE(cellText(2, 1), QStringLiteral("(not imported)"));
            QCOMPARE(d->targetBox(2)->currentText(), QStringLiteral("(not imported)"));
        });
        w->mnuFileImportCsv->trigger();
    }

    // Rows without a title are stored only when the user says so; an import
    // that stores nothing goes back to the window with the columns as set.
    void importAsksAboutRowsWithoutATitleAndKeepsTheWindowWhenNothingIsStored()
    {
        open();
        const QString path = fx->dir() + QStringLiteral("/untitled.csv");
        write(path, "Title,Media Type\r\nMetropolis,\" VHS \"\r\n,DVD\r\n");
        const qint64 before = fx->scalar(QStringLiteral("SELECT count(*) FROM Main")).toLongLong();
        int shown = 0;
        fbt::chooseFileNext(path);
        onImportWindow([&](FrmCsvImport *d) {
            ++shown;
            fbt::answerNext(Answer::Cancel);
            d->CmdImport->click();
            onImportWindow([&](FrmCsvImport *again) {
                ++shown;
                QCOMPARE(again->targetBox(1)->currentText(), QStringLiteral("Media Type"));
                QCOMPARE(fx->scalar(QStringLiteral("SELECT count(*) FROM Main")).toLongLong(), before);
                // The title goes nowhere: every row is without one; left out, nothing is stored.
                QComboBox *box = again->targetBox(0);
                box->setCurrentIndex(0);
                emit box->activated(0);
                fbt::answerNext(Answer::No);
                again->CmdImport->click();
                onImportWindow([&](FrmCsvImport *third) {
                    ++shown;
                    QCOMPARE(third->targetBox(0)->currentText(), QStringLiteral("(not imported)"));
                    QComboBox *title = third->targetBox(0);
                    title->setCurrentIndex(title->findText(QStringLiteral("Title")));
                    emit title->activated(title->currentIndex());
                    fbt::answerNext(Answer::No);
                    third->CmdImport->click();
                });
            });
        });
        w->mnuFileImportCsv->trigger();
        QCOMPARE(shown, 3);
        const QList<feedback::Shown> boxes = fbt::boxes();
        QStringList texts;
        for (const feedback::Shown &b : boxes)
            texts << b.text;
        QCOMPARE(boxes.size(), 5);
        QVERIFY2(texts[0].startsWith(QStringLiteral("1 row of the file has no title (line 3). The main window stores no "
                                                     "entry without a title.")),
                 qPrintable(texts[0]));
        QCOMPARE(boxes[0].buttons, feedback::Buttons::YesNoCancel);
        QCOMPARE(boxes[0].defaultButton, Answer::Cancel);
        QVERIFY2(texts[1].startsWith(QStringLiteral("No column of the file goes into Title, so all 2 entries have no title.")),
                 qPrintable(texts[1]));
        QVERIFY2(texts[2].startsWith(QStringLiteral("0 entries imported of 2 rows read.")), qPrintable(texts[2]));
        QVERIFY2(texts[4].startsWith(QStringLiteral("1 entry imported of 2 rows read.")), qPrintable(texts[4]));
        QVERIFY(texts[4].contains(QStringLiteral("1 row without a title left out (line 3).")));
        QCOMPARE(fx->scalar(QStringLiteral("SELECT count(*) FROM Main")).toLongLong(), before + 1);
        QCOMPARE(fx->scalar(QStringLiteral("SELECT '[' || MediaType || ']' FROM Main WHERE Title = 'Metropolis'")).toString(),
                 QStringLiteral("[VHS]"));
    }

    // Cancel in the import window stores nothing; in criteria mode import is
    // not offered at all.
    void importCancelledOrLocked()
    {
        open();
        const QString path = fx->dir() + QStringLiteral("/one.csv");
        write(path, "Title\nMetropolis\n");
        fbt::chooseFileNext(path);
        onImportWindow([](FrmCsvImport *d) { d->CmdCancel->click(); });
        w->mnuFileImportCsv->trigger();
        QCOMPARE(fx->scalar(QStringLiteral("SELECT count(*) FROM Main")).toInt(), 3);

        QCOMPARE(fx->session().finding().EnterCriteria(QStringLiteral("TITLE"), QStringLiteral("A"), QStringLiteral("Bz")),
                 Finding::SearchResult::Found);
        QVERIFY(!w->mnuFileImportCsv->isEnabled());
        QVERIFY(w->mnuFileExportCsv->isEnabled());
    }

    // Rows that name a film: "Update the films that match" is chosen by its
    // access key and read by its name, the trial says how many rows match,
    // and the import writes into the film (the later date seen) and adds the rest.
    void importUpdatesTheFilmsThatMatch()
    {
        open();
        const QString path = fx->dir() + QStringLiteral("/diary.csv");
        write(path, "Date,Name,Year,Letterboxd URI,Rating,Rewatch,Tags,Watched Date\n"
                    "2024-03-05,BRAZIL,1985,https://boxd.it/x,4.5,Yes,,2024-03-02\n"
                    "2024-03-06,Zulu,1964,https://boxd.it/y,3,,,2024-03-03\n"
                    "2024-03-07,Brazil,1985,https://boxd.it/z,4.5,Yes,,2019-01-01\n");
        QString trial;
        fbt::chooseFileNext(path);
        onImportWindow([&](FrmCsvImport *d) {
            QVERIFY(d->OptMatchesAdd->isChecked());
            QAccessibleInterface *update = QAccessible::queryAccessibleInterface(d->OptMatchesUpdate);
            QVERIFY(update);
            QCOMPARE(update->text(QAccessible::Name), QStringLiteral("Update the films that match, add the rest"));
            // The window takes the focus once it is active, which a busy machine may take a moment to do.
            QTRY_VERIFY(QApplication::focusWidget() && d->isAncestorOf(QApplication::focusWidget()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::AltModifier);
            QTRY_VERIFY(d->OptMatchesUpdate->isChecked()); // an access key clicks as the mouse would, after a moment
            QVERIFY(d->OptMatchesUpdate->focusPolicy() & Qt::TabFocus);
            d->CmdTry->click();
            trial = d->TxtSummary->toPlainText();
            d->CmdImport->click();
        });
        w->mnuFileImportCsv->trigger();

        QVERIFY2(trial.contains(QStringLiteral("2 rows match films in the catalogue: 1 entry would be updated, "
                                               "1 already as the file has it.")),
                 qPrintable(trial));
        QVERIFY2(trial.contains(QStringLiteral("Columns left out: Date, Letterboxd URI, Rewatch, Tags.")),
                 qPrintable(trial));
        QCOMPARE(fx->scalar(QStringLiteral("SELECT count(*) FROM Main")).toInt(), 4);
        QCOMPARE(fx->scalar(QStringLiteral("SELECT MediaNo || '|' || Title || '|' || Year || '|' || Rating || '|' || Seen "
                                           "FROM Main WHERE Title = 'Brazil'"))
                     .toString(),
                 QStringLiteral("000002|Brazil|1985|****½|2024-03-02"));
        QCOMPARE(w->txtTitle->text(), QStringLiteral("Zulu")); // the first entry added
        QCOMPARE(w->lblMsgBar1->text(), QStringLiteral("1 entry imported, 1 updated"));
    }
};

QTEST_MAIN(TstCsvCommands)
#include "tst_csv_commands.moc"
