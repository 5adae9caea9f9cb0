// File > Export to CSV and Import from CSV, driven through the main window:
// what is written, the criteria selection, Esc, the import window's plan, its
// trial run, and what the main window shows afterwards.
#include "support/Films.h"
#include "support/TestSupport.h"

#include "session/CatalogueSession.h"
#include "ui/csv/FrmCsvImport.h"
#include "ui/main/FrmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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

// Runs `act` on the import window as soon as it is shown modally.
void onImportWindow(std::function<void(FrmCsvImport *)> act)
{
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<FrmCsvImport *>(QApplication::activeModalWidget());
        QVERIFY2(dialog, "the import window is not shown");
        act(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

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
        QCOMPARE(lines.value(0), QStringLiteral("MediaNo,MediaType,Rating,Title,Category,Rated,Actor1,Actor2,Description"));
        QStringList got;
        for (const QString &line : lines.mid(1))
            got << line.section(QLatin1Char(','), 3, 3);
        QCOMPARE(got, titles);
        QVERIFY(w->lblMsgBar1->text().contains(QString::number(titles.size())));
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
};

QTEST_MAIN(TstCsvCommands)
#include "tst_csv_commands.moc"
