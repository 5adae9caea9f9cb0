// Reports: the Reports menu commands through the report engine, the engine's
// grammar and templates, and the document that comes out, read back as text.
#include "support/Films.h"
#include "support/TestSupport.h"
#include "db/Connection.h"
#include "db/Covers.h"

#include "session/CatalogueSession.h"

#include "ReportText.h"

#include "app/ModMain.h"
#include "reports/EngineError.h"
#include "reports/PrinterSetup.h"
#include "reports/ReportEngine.h"
#include "reports/ReportPreview.h"
#include "reports/ReportRenderer.h"
#include "reports/ReportTemplate.h"
#include "ui/find/FrmSearch.h"
#include "ui/main/FrmMain.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QAccessible>
#include <QRadioButton>
#include <QPainter>
#include <QtTest>

using namespace testsupport;
using namespace reporttext;
using reports::EngineError;
namespace fbt = feedback::testing;

namespace {

const QList<db::Film> &kFilms = films::nineToReport();

QStringList allTitles()
{
    QStringList t;
    for (const db::Film &f : kFilms)
        t << f[db::Col::Title];
    return t;
}

} // namespace

class TstReports : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    FrmMain *w = nullptr;
    QList<QPointer<reports::ReportPreview>> previews;
    QStringList statusWhenShown;
    bool printAnswer = false;
    int printDialogs = 0, setupDialogs = 0;
    QStringList printers{"Office Laser", "Den Inkjet"};
    std::function<void(reports::PrinterSetupDialog &)> setupAnswer; // none: Cancel
    QStringList setupShown; // printer, paper and orientation the set-up window opened with
    QString printedPdf;

    void open(const QList<db::Film> &films = kFilms)
    {
        fx = std::make_unique<Fixture>();
        fx->lay(films);
        layTemplates(fx->dir());
        printedPdf = fx->dir() + QStringLiteral("/printed.pdf");
        w = fx->openMain();
        fbt::reset();
    }
    reports::ReportEngine &engine() { return w->Report1(); }
    void setFullReport(bool on)
    {
        if (w->mnuReportFullReport->isChecked() != on)
            w->mnuReportFullReport->trigger();
    }
    void criteria(const QString &field, const QString &from, const QString &to)
    {
        QTimer::singleShot(0, w, [=, this] {
            FrmSearch *s = w->searchWindow();
            s->optSetCriteria->click();
            s->CmbField->setCurrentText(field);
            s->txtFrom->setText(from);
            s->txtTo->setText(to);
            s->CmdSearch->click();
        });
        w->CmdSearch->click();
        QVERIFY(session().entries().CriteriaMode());
    }
    // Print to Screen, then the shown preview's document as text.
    QString reportToScreen()
    {
        const qsizetype before = previews.size();
        w->mnuReportToScreen->trigger();
        if (previews.size() != before + 1 || !previews.last())
            return QStringLiteral("<no preview>");
        const QString pdf = fx->dir() + QStringLiteral("/preview%1.pdf").arg(previews.size());
        previews.last()->saveAsPdf(pdf);
        return pdfText(pdf);
    }
    static QList<db::Film> manyFilms(int count, QStringList *titles = nullptr)
    {
        QList<db::Film> many;
        for (int i = 1; i <= count; ++i) {
            const QString title = QStringLiteral("Film %1").arg(i, 4, 10, QLatin1Char('0'));
            many << film(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), title);
            if (titles)
                *titles << title;
        }
        return many;
    }
    reports::PreparedReport prepared(const QString &templateName, const QString &selection = {},
                                     const QStringList &sortFields = {QStringLiteral("+{Main.Title}")})
    {
        reports::RunSettings s;
        s.templatePath = fx->dir() + QLatin1Char('/') + templateName;
        s.sortFields = sortFields;
        s.selectionFormula = selection;
        return reports::prepareReport(session().connection(), s);
    }

private slots:
    void init()
    {
        previews.clear();
        statusWhenShown.clear();
        printAnswer = false;
        printDialogs = setupDialogs = 0;
        printers = QStringList{"Office Laser", "Den Inkjet"};
        setupAnswer = nullptr;
        setupShown.clear();
        reports::Hooks &h = reports::hooks();
        h.showPreview = [this](reports::ReportPreview *p) {
            previews.append(p);
            statusWhenShown.append(w->lblMsgBar1->text());
        };
        h.printDialog = [this](QPrinter &p, QWidget *) {
            ++printDialogs;
            if (printAnswer) {
                p.setOutputFormat(QPrinter::PdfFormat);
                p.setOutputFileName(printedPdf);
            }
            return printAnswer;
        };
        h.installedPrinters = [this] { return printers; };
        // The real window, answered here instead of by a user.
        h.printerSetupDialog = [this](const QStringList &names, reports::PrinterSettings &s, QWidget *parent) {
            ++setupDialogs;
            reports::PrinterSetupDialog dialog(names, s, parent);
            setupShown = {dialog.cmbPrinter->currentText(), dialog.cmbPaper->currentText(),
                          dialog.optLandscape->isChecked() ? "Landscape" : "Portrait"};
            if (!setupAnswer)
                return false;
            setupAnswer(dialog);
            s = dialog.settings();
            return true;
        };
        h.saveFileName = [](QWidget *, const QString &) { return QString(); };
    }
    void cleanup()
    {
        for (const auto &p : std::as_const(previews))
            delete p.data();
        previews.clear();
        fx.reset();
        w = nullptr;
        reports::restoreDefaultHooks();
    }

    void printToScreenFollowsTheView_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("templateFile");
        QTest::addColumn<QString>("sort0");
        QTest::addColumn<QString>("sort1");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("title, full") << "mnuViewTitle" << true << "Cinefile1.Rpt" << "+{Main.Title}" << ""
                                     << "View by Title"
                                     << QStringList{"Alien", "Amelie", "Brazil", "Casablanca", "Charade",
                                                    "Die Hard", "Mad Max", "North by Northwest", "Ocean's Eleven"};
        QTest::newRow("category, short") << "mnuViewCategory" << false << "Cinefile2.Rpt" << "+{Main.Category}"
                                         << "+{Main.Title}" << "View by Category"
                                         << QStringList{"Die Hard", "Mad Max", "Amelie", "Brazil", "Ocean's Eleven",
                                                        "Alien", "Casablanca", "Charade", "North by Northwest"};
        QTest::newRow("media number, short")
            << "mnuViewMediaNo" << false << "Cinefile2.Rpt" << "+{Main.MediaNo}" << "" << "View by Media Number"
            << QStringList{"Brazil", "Casablanca", "Amelie", "Mad Max", "Charade", "Ocean's Eleven", "Die Hard",
                           "North by Northwest", "Alien"};
        QTest::newRow("leading actor, full")
            << "mnuViewActor1" << true << "Cinefile1.Rpt" << "+{Main.Actor1}" << "+{Main.Title}"
            << "View by Leading Actor"
            << QStringList{"Amelie", "Die Hard", "Charade", "North by Northwest", "Ocean's Eleven", "Casablanca",
                           "Brazil", "Mad Max", "Alien"};
        QTest::newRow("supporting actor, short")
            << "mnuViewActor2" << false << "Cinefile2.Rpt" << "+{Main.Actor2}" << "+{Main.Title}"
            << "View by Supporting Actor"
            << QStringList{"Die Hard", "Charade", "Ocean's Eleven", "North by Northwest", "Casablanca", "Mad Max",
                           "Amelie", "Brazil", "Alien"};
    }
    void printToScreenFollowsTheView()
    {
        QFETCH(QString, view);
        QFETCH(bool, full);
        QFETCH(QString, templateFile);
        QFETCH(QString, sort0);
        QFETCH(QString, sort1);
        QFETCH(QString, heading);
        QFETCH(QStringList, order);
        open();
        fx->sql("UPDATE Main SET Year = 1942, Director = 'Michael Curtiz', RunningTime = 102 WHERE Title = 'Casablanca'");
        w->findChild<QAction *>(view)->trigger();
        setFullReport(full);
        fbt::reset();
        const QString text = reportToScreen();

        reports::ReportEngine &r = engine();
        QCOMPARE(r.ReportFileName, modMain().AppPath + templateFile);
        QCOMPARE(r.Destination, reports::OutputTo::Window);
        QCOMPARE(r.SortFields.at(0), sort0);
        QCOMPARE(r.SortFields.at(1), sort1);
        QCOMPARE(r.Formulas.at(0), QStringLiteral("TxtTitle = '%1'").arg(heading));
        QCOMPARE(selectionFormula(r), QString());
        QCOMPARE(r.WindowState, reports::PreviewWindowState::Maximized);
        QVERIFY(previews.last()->windowState() & Qt::WindowMaximized);
        QCOMPARE(statusWhenShown, QStringList{"Processing Report..."});
        QCOMPARE(w->lblMsgBar1->text(), QString("Report Processed"));
        QCOMPARE(fbt::boxes().size(), 0);

        QVERIFY2(text.contains("My Film Collection"), qPrintable(text));
        QVERIFY(text.contains(heading));
        QVERIFY(text.contains("Page 1"));
        QVERIFY(text.contains(reports::printDateText(QDate::currentDate())));
        QVERIFY(text.contains("Leading Actor") && text.contains("Supporting Actor"));
        QCOMPARE(orderIn(text, allTitles()), order);
        // The full report prints every field, the description and media type
        // among them; the short one a line per film.
        QCOMPARE(text.contains("About Casablanca"), full);
        QCOMPARE(text.contains("Rated: PG"), full);
        // The full report shows the year, the director and the running time.
        QCOMPARE(text.contains("Year: 1942") && text.contains("Director: Michael Curtiz")
                     && text.contains("Running Time: 102"),
                 full);
    }

    void criteriaModeReportsTheRangeAndResetReportsAllAgain()
    {
        open();
        criteria("LEADING ACTOR", "A", "C");
        fbt::reset();
        const QString text = reportToScreen();
        reports::ReportEngine &r = engine();
        QCOMPARE(r.SortFields.at(0), QString("+{Main.Actor1}"));
        QCOMPARE(r.SortFields.at(1), QString("+{Main.Title}"));
        QCOMPARE(r.Formulas.at(0), QString("TxtTitle = 'View by Leading Actor'"));
        QCOMPARE(selectionFormula(r), QString("{Main.ACTOR1} >= 'A' AND {Main.ACTOR1} <= 'Cz'"));
        QVERIFY(text.contains("View by Leading Actor"));
        QCOMPARE(orderIn(text, allTitles()), (QStringList{"Amelie", "Die Hard", "Charade", "North by Northwest"}));

        w->CmdSearch->click(); // reset
        QVERIFY(!session().entries().CriteriaMode());
        QCOMPARE(selectionFormula(r), QString());
        const QString again = reportToScreen();
        QCOMPARE(selectionFormula(r), QString());
        QCOMPARE(orderIn(again, allTitles()).size(), kFilms.size());
        QCOMPARE(fbt::boxes().size(), 0);
    }

    void anUnusableTemplateIsAMissingFile_data()
    {
        QTest::addColumn<QString>("how"); // what is done to the template laid beside the program
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << "remove" << QByteArray();
        QTest::newRow("zero length") << "replace" << QByteArray("");
        QTest::newRow("not a template") << "replace" << QByteArray("{\\rtf1 binary report}\n");
        QTest::newRow("unknown statement") << "replace" << QByteArray("REELQUIST-REPORT 1\ndetail row2\n");
        QTest::newRow("picture") << "replace" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10", 24);
        QTest::newRow("catalogue") << "catalogue" << QByteArray();
        QTest::newRow("truncated") << "truncate" << QByteArray();
        QTest::newRow("bits flipped") << "flip" << QByteArray();
    }
    void anUnusableTemplateIsAMissingFile()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, content);
        open();
        setFullReport(true);
        const QString path = fx->dir() + "/Cinefile1.Rpt";
        QByteArray bytes;
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes = f.readAll();
        }
        QFile::remove(path);
        if (how == "replace") {
            bytes = content;
        } else if (how == "catalogue") {
            QFile f(fx->catalogue());
            QVERIFY(f.open(QIODevice::ReadOnly));
            bytes = f.readAll();
        } else if (how == "truncate") {
            bytes.truncate(bytes.size() / 2);
        } else if (how == "flip") {
            for (qsizetype i = 7; i < bytes.size(); i += 97)
                bytes[i] = char(bytes[i] ^ 0x55);
        }
        if (how != "remove") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        fbt::reset();
        w->mnuReportToScreen->trigger();
        QCOMPARE(fbt::boxes().size(), 1);
        QCOMPARE(fbt::lastBox().text, QString("Cinefile1.rpt or Cinefile2.rpt file not found!"));
        QCOMPARE(fbt::lastBox().title, QString("Missing File Error"));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Critical);
        QCOMPARE(w->lblMsgBar1->text(), QString("Report Processed"));
        QVERIFY(previews.isEmpty());
        QFile f(path); // left as it was
        QCOMPARE(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>"), how == "remove" ? "<none>" : bytes);
    }

    void printToPrinter()
    {
        open();
        setFullReport(false);
        w->lblMsgBar1->setText("Ready");
        fbt::reset();
        w->mnuReportToPrinter->trigger(); // Cancel: nothing at all
        QCOMPARE(printDialogs, 1);
        QCOMPARE(w->lblMsgBar1->text(), QString("Ready"));
        QCOMPARE(fbt::boxes().size(), 0);
        QVERIFY(!QFile::exists(printedPdf));
        QCOMPARE(engine().ReportFileName, QString());

        printAnswer = true;
        w->mnuReportToPrinter->trigger();
        QCOMPARE(printDialogs, 2);
        QCOMPARE(engine().Destination, reports::OutputTo::Printer);
        QCOMPARE(engine().ReportFileName, modMain().AppPath + "Cinefile2.Rpt");
        QCOMPARE(w->lblMsgBar1->text(), QString("Report Processed"));
        QCOMPARE(fbt::boxes().size(), 0);
        QVERIFY(previews.isEmpty());
        const QString text = pdfText(printedPdf);
        QCOMPARE(orderIn(text, allTitles()).first(), QString("Alien"));
        QVERIFY(text.contains("View by Title"));
    }

    void printerSetUpShowsTheDialogOnly()
    {
        open();
        w->lblMsgBar1->setText("Ready");
        fbt::reset();
        w->mnuReportSetup->trigger();
        QCOMPARE(setupDialogs, 1);
        QCOMPARE(w->lblMsgBar1->text(), QString("Ready"));
        QCOMPARE(fbt::boxes().size(), 0);
        QVERIFY(previews.isEmpty());
    }

    void printerSetUpChoosesThePrinterAndItsPaper()
    {
        open();
        setFullReport(false);
        fbt::reset();
        // Cancel keeps the printer as it was.
        const reports::PrinterSettings before = reports::PrinterSettings::of(engine().printer());
        w->mnuReportSetup->trigger();
        // The printer reports print on (the PDF file where Qt finds no
        // printer, as here), else the default printer, first; the paper the printer has.
        const QString current = before.printerName == reports::kPdfPrinterName ? before.printerName : "Office Laser";
        QCOMPARE(setupShown, (QStringList{current, before.pageSize.name(), "Portrait"}));

        setupAnswer = [](reports::PrinterSetupDialog &d) {
            QCOMPARE(d.cmbPrinter->count(), 3); // and the PDF file
            d.cmbPrinter->setCurrentText("Den Inkjet");
            d.cmbPaper->setCurrentText(QPageSize(QPageSize::Letter).name());
            d.optLandscape->setChecked(true);
        };
        w->mnuReportSetup->trigger();
        QCOMPARE(setupDialogs, 2);
        const reports::PrinterSettings after = reports::PrinterSettings::of(engine().printer());
        QVERIFY(after.pageSize.isEquivalentTo(QPageSize(QPageSize::Letter)));
        QCOMPARE(after.orientation, QPageLayout::Landscape);
        QCOMPARE(fbt::boxes().size(), 0);

        // Remembered: the next set-up opens with it, and reports print on it.
        setupAnswer = nullptr;
        w->mnuReportSetup->trigger();
        QCOMPARE(setupShown.mid(1), (QStringList{QPageSize(QPageSize::Letter).name(), "Landscape"}));
        printAnswer = true;
        w->mnuReportToPrinter->trigger();
        QCOMPARE(w->lblMsgBar1->text(), QString("Report Processed"));
        QProcess info;
        info.start("pdfinfo", {printedPdf});
        QVERIFY(info.waitForFinished(60000));
        const QString pageLine = QString::fromUtf8(info.readAllStandardOutput()).section("Page size:", 1).section('\n', 0, 0);
        QVERIFY2(pageLine.contains("792 x 612"), qPrintable(pageLine)); // Letter, the long side across
    }

    void printerSetUpOffersThePdfFileAsPrintToPrinterDoes()
    {
        open();
        setFullReport(false);
        printers.clear(); // no printer installed
        w->lblMsgBar1->setText("Ready");
        fbt::reset();
        QStringList offered;
        setupAnswer = [&](reports::PrinterSetupDialog &d) {
            for (int i = 0; i < d.cmbPrinter->count(); ++i)
                offered << d.cmbPrinter->itemText(i);
            d.cmbPrinter->setCurrentText(reports::kPdfPrinterName);
        };
        w->mnuReportSetup->trigger();
        QCOMPARE(setupDialogs, 1);
        QCOMPARE(offered, QStringList{reports::kPdfPrinterName});
        QCOMPARE(fbt::boxes().size(), 0);
        QCOMPARE(w->lblMsgBar1->text(), QString("Ready"));
        QCOMPARE(engine().printer().outputFormat(), QPrinter::PdfFormat);

        // Print to Printer's dialog opens on the same choice, and prints to the file.
        QPrinter::OutputFormat seen = QPrinter::NativeFormat;
        reports::hooks().printDialog = [&](QPrinter &p, QWidget *) {
            seen = p.outputFormat();
            p.setOutputFileName(printedPdf);
            return true;
        };
        w->mnuReportToPrinter->trigger();
        QCOMPARE(seen, QPrinter::PdfFormat);
        QVERIFY(pdfText(printedPdf).contains("View by Title"));
        // The next set-up opens on it.
        offered.clear();
        setupAnswer = nullptr;
        w->mnuReportSetup->trigger();
        QCOMPARE(setupShown.first(), reports::kPdfPrinterName);

        // With printers installed, the file is offered after them.
        printers = QStringList{"Office Laser", "Den Inkjet"};
        setupAnswer = [&](reports::PrinterSetupDialog &d) {
            for (int i = 0; i < d.cmbPrinter->count(); ++i)
                offered << d.cmbPrinter->itemText(i);
        };
        w->mnuReportSetup->trigger();
        QCOMPARE(offered, (QStringList{"Office Laser", "Den Inkjet", reports::kPdfPrinterName}));
    }

    void fullReportTogglesTheTemplate()
    {
        open();
        setFullReport(true);
        w->mnuReportFullReport->trigger();
        QCOMPARE(w->lblMsgBar1->text(), QString("Suppressed Report"));
        QVERIFY(!reportToScreen().contains("About Alien"));
        QCOMPARE(engine().ReportFileName, modMain().AppPath + "Cinefile2.Rpt");
        w->mnuReportFullReport->trigger();
        QCOMPARE(w->lblMsgBar1->text(), QString("Full Report"));
        QVERIFY(reportToScreen().contains("About Alien"));
        QCOMPARE(engine().ReportFileName, modMain().AppPath + "Cinefile1.Rpt");
    }

    // Everything outside the grammar is refused before any SQL is built.
    void theEngineRefusesWhatItsGrammarDoesNotHave_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("sortField");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<int>("error");
        const QString sort = "+{Main.Title}";
        const QString formula = "TxtTitle = 'View by Title'";
        QTest::newRow("LIKE") << "{Main.Title} LIKE 'A%'" << sort << formula << 20510;
        QTest::newRow("OR") << "{Main.Title} >= 'A' OR {Main.Title} = 'B'" << sort << formula << 20510;
        QTest::newRow("statement after") << "{Main.Title} = 'A'; DROP TABLE Main" << sort << formula << 20510;
        QTest::newRow("unclosed text") << "{Main.Title} = 'A" << sort << formula << 20510;
        QTest::newRow("bare SQL") << "1 = 1" << sort << formula << 20510;
        QTest::newRow("unknown column") << "{Main.Budget} >= 'A'" << sort << formula << 20511;
        QTest::newRow("other table") << "{Actors.Actors} = 'A'" << sort << formula << 20511;
        QTest::newRow("sort without sign") << "" << "{Main.Title}" << formula << 20512;
        QTest::newRow("sort with SQL") << "" << "+{Main.Title}, rowid DESC" << formula << 20512;
        QTest::newRow("sort unknown column") << "" << "+{Main.Budget}" << formula << 20511;
        QTest::newRow("formula unquoted") << "" << sort << "TxtTitle = View" << 20513;
        QTest::newRow("formula not in template") << "" << sort << "TxtOther = 'x'" << 20513;
    }
    void theEngineRefusesWhatItsGrammarDoesNotHave()
    {
        QFETCH(QString, selection);
        QFETCH(QString, sortField);
        QFETCH(QString, formula);
        QFETCH(int, error);
        open();
        reports::ReportEngine &r = engine();
        r.ReportFileName = modMain().AppPath + "Cinefile2.Rpt";
        r.SortFields[0] = sortField;
        r.Formulas[0] = formula;
        r.SelectionFormula = selection;
        int number = 0;
        try {
            r.PrintReport();
        } catch (const EngineError &e) {
            number = e.number();
        }
        QCOMPARE(number, error);
        QVERIFY(previews.isEmpty());
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), kFilms.size());
    }

    void aRefusalReachesTheUserAsAnErrorTrap()
    {
        open();
        w->Report1().SelectionFormula = "{Main.Title} <> 'A'";
        w->mnuReportToScreen->trigger();
        QCOMPARE(fbt::lastBox().title, QString("Error Trap"));
        QVERIFY2(fbt::lastBox().text.startsWith("Error 20510 Selection formula"), qPrintable(fbt::lastBox().text));
        QCOMPARE(fbt::lastBox().icon, feedback::Icon::Critical);
        QCOMPARE(w->lblMsgBar1->text(), QString("Report Processed"));
    }

    // Values are bound, never pasted: a quote is only ever part of a value.
    void literalsAreValues_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("doubled quote") << "{Main.Title} = 'Ocean''s Eleven'" << QStringList{"Ocean's Eleven"};
        QTest::newRow("quote games") << "{Main.title} >= 'Z'' OR ''1''=''1'" << QStringList{};
        QTest::newRow("case of names") << "{MAIN.category} = 'comedy' and {Main.TITLE} <= 'B'"
                                       << QStringList{"Amelie"};
    }
    void literalsAreValues()
    {
        QFETCH(QString, selection);
        QFETCH(QStringList, titles);
        open();
        const QString pdf = fx->dir() + "/selection.pdf";
        reports::renderToPdf(prepared("Cinefile2.Rpt", selection), pdf);
        QCOMPARE(orderIn(pdfText(pdf), allTitles()), titles);
        QCOMPARE(fx->scalar("SELECT count(*) FROM Main").toInt(), kFilms.size());
    }

    void aLongReportTitleLeavesThePageNumberClear_data()
    {
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("whole");
        const QString wide(50, 'W');
        const QString words = "The Complete Collection of Classic Films 1940-1999";
        const QString fits = "My Film Collection";
        for (const char *t : {"Cinefile1.Rpt", "Cinefile2.Rpt"}) {
            QTest::addRow("%s, 50 wide letters", t) << t << wide << false;
            QTest::addRow("%s, 50 characters in words", t) << t << words << true;
            QTest::addRow("%s, a short title", t) << t << fits << true;
        }
    }
    void aLongReportTitleLeavesThePageNumberClear()
    {
        QFETCH(QString, templateName);
        QFETCH(QString, title);
        QFETCH(bool, whole);
        open();
        fx->sql("DELETE FROM ReportTitle");
        fx->sql("INSERT INTO ReportTitle (Title) VALUES (?)", {title});
        const QString pdf = fx->dir() + "/title.pdf";
        reports::renderToPdf(prepared(templateName), pdf);
        const QList<Word> words = pdfWords(pdf);
        const auto page = std::find_if(words.cbegin(), words.cend(), [](const Word &w) { return w.text == "Page"; });
        QVERIFY2(page != words.cend(), "no page number");
        // The words of the title's line, left of the page number and clear of it.
        QStringList line;
        for (const Word &w : words)
            if (w.page == page->page && w.yMin < page->yMax && w.yMax > page->yMin && w.xMin < page->xMin) {
                QVERIFY2(w.xMax <= page->xMin, qPrintable(w.text + " runs into the page number"));
                line << w.text;
            }
        const QString printed = line.join(' ');
        if (whole) {
            QCOMPARE(printed, title);
        } else {
            QVERIFY2(printed.endsWith(QChar(0x2026)), qPrintable(printed)); // cut, and shown to be
            QVERIFY(printed.size() > 20);
            QVERIFY(title.startsWith(printed.chopped(1)));
        }
        QVERIFY(pdfText(pdf).contains("Page 1"));
    }

    void pagesFollowOneAnotherAndStopWhenAsked()
    {
        QStringList titles;
        open(manyFilms(240, &titles));
        const reports::PreparedReport r = prepared("Cinefile2.Rpt");
        const QString pdf = fx->dir() + "/all.pdf";
        const reports::RenderResult all = reports::renderToPdf(r, pdf);
        QVERIFY2(all.pages >= 3, qPrintable(QString::number(all.pages)));
        QCOMPARE(all.rows, 240);
        const QString text = pdfText(pdf);
        QCOMPARE(orderIn(text, titles), titles); // every entry once, in order, across the pages
        QVERIFY(text.contains(QStringLiteral("Page %1").arg(all.pages)));

        // Two pages read only the entries of two pages.
        const reports::RenderResult two = reports::renderToPdf(r, fx->dir() + "/two.pdf", reports::defaultPageLayout(), 2);
        QCOMPARE(two.painted, 2);
        QVERIFY2(two.rows <= 2 * all.rows / (all.pages - 1) + 1, qPrintable(QString::number(two.rows)));
        QVERIFY(!pdfText(fx->dir() + "/two.pdf").contains("Page 3"));
    }

    void aPagePaintedAloneIsThePageOfTheWholeRun_data()
    {
        QTest::addColumn<QString>("tmpl");
        QTest::newRow("listing") << "Cinefile2.Rpt";
        QTest::newRow("full, an entry over pages") << "Cinefile1.Rpt";
    }
    void aPagePaintedAloneIsThePageOfTheWholeRun()
    {
        QFETCH(QString, tmpl);
        QList<db::Film> films = manyFilms(240);
        for (db::Film &f : films)
            f[db::Col::Description] = QStringLiteral("A story told in more words than one line holds, ").repeated(1 + f[db::Col::MediaNo].toInt() % 4);
        films[7][db::Col::Description] = QStringLiteral("One more line\r\n").repeated(150); // taller than a page
        open(films);
        const reports::PreparedReport r = prepared(tmpl);
        const QPageLayout layout = reports::defaultPageLayout();

        reports::Pagination pages(r, layout);
        while (pages.advance(7, 0)) { // small parts: pages found across parts
        }
        QPrinter whole(QPrinter::HighResolution);
        whole.setOutputFormat(QPrinter::PdfFormat);
        whole.setOutputFileName(fx->dir() + QStringLiteral("/whole.pdf"));
        whole.setPageLayout(reports::defaultPageLayout());
        QCOMPARE(pages.pages(), reports::printReport(r, whole).pages);
        QVERIFY(pages.pages() >= 4);
        QCOMPARE(pages.entriesLaidOut(), qint64(films.size()));
        QCOMPARE(pages.entryCount(), qint64(films.size()));
        for (int page = 1; page <= pages.pages(); ++page) {
            reports::PagePicture alone(layout), inRun(layout);
            pages.paintPage(page, alone);
            reports::paintOnePage(r, layout, inRun, page);
            QVERIFY2(!alone.isNull(), qPrintable(QString::number(page)));
            QVERIFY2(QByteArray(alone.data(), alone.size()) == QByteArray(inRun.data(), inRun.size()),
                     qPrintable(QStringLiteral("page %1 differs").arg(page)));
        }
    }

    void thePreviewWindowPagesPrintsAndSaves()
    {
        open(manyFilms(240));
        setFullReport(false);
        w->mnuReportToScreen->trigger();
        QCOMPARE(previews.size(), 1);
        reports::ReportPreview *p = previews.first();
        QVERIFY(p->pageCount() >= 3);
        QCOMPARE(p->currentPage(), 1);
        QVERIFY(!p->actPrevious->isEnabled());
        p->actNext->trigger();
        QCOMPARE(p->currentPage(), 2);
        p->actLast->trigger();
        QCOMPARE(p->currentPage(), p->pageCount());
        QVERIFY(!p->actNext->isEnabled());
        p->actFirst->trigger();
        QCOMPARE(p->currentPage(), 1);
        const qreal zoom = p->view()->zoomFactor();
        p->actZoomIn->trigger();
        QVERIFY(p->view()->zoomFactor() > zoom);

        p->actPrint->trigger(); // Cancel: nothing printed
        QCOMPARE(printDialogs, 1);
        QVERIFY(!QFile::exists(printedPdf));
        printAnswer = true;
        p->actPrint->trigger();
        QVERIFY(pdfText(printedPdf).contains(QStringLiteral("Page %1").arg(p->pageCount())));

        const QString saved = fx->dir() + "/saved.pdf";
        reports::hooks().saveFileName = [&](QWidget *, const QString &suggested) {
            return suggested.endsWith("Cinefile2.pdf") ? saved : QString();
        };
        p->actSave->trigger();
        QVERIFY(pdfText(saved).contains("Film 0240"));
        QCOMPARE(fbt::boxes().size(), 0);
    }

    void thePreviewShowsThePageHeader()
    {
        open();
        setFullReport(false);
        w->mnuReportToScreen->trigger();
        QCOMPARE(previews.size(), 1);
        reports::ReportPreview *p = previews.first();
        p->resize(900, 1200);
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        p->view()->fitToWidth();
        const QImage shown = p->view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The first row mostly dark is the rule under the column headings;
        // the title, page number, heading, date and headings are above it.
        const auto grey = [&](int x, int y) { return qGray(shown.pixel(x, y)); };
        // The paper: white, inside the grey rim.
        int top = 0, left = 0, right = shown.width() - 1;
        while (top < shown.height() - 1 && grey(shown.width() / 2, top) < 250)
            ++top;
        while (left < right && grey(left, top) < 250)
            ++left;
        while (right > left && grey(right, top) < 250)
            --right;
        int rule = -1, inked = 0;
        for (int y = top; y < shown.height() && rule < 0; ++y) {
            int ruled = 0, ink = 0;
            for (int x = left; x <= right; ++x) {
                ruled += grey(x, y) < 200;
                ink += grey(x, y) < 110;
            }
            if (ruled > (right - left) / 2)
                rule = y;
            else
                inked += ink;
        }
        QVERIFY2(rule > 0, "no rule under the headings");
        QVERIFY2(inked > 300, qPrintable(QStringLiteral("%1 dark pixels above the rule").arg(inked)));
    }

    void thePreviewAndItsPdfBreakPagesAlike()
    {
        // Entries of every height, from one line to a dozen, some without a
        // certificate, their descriptions of words of every length, so that
        // lines end at every distance from the margin and each height comes
        // to a page's end somewhere.
        QList<db::Film> films = manyFilms(600);
        quint32 seed = 7;
        const auto next = [&seed](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % quint32(n));
        };
        for (int i = 0; i < films.size(); ++i) {
            db::Film &f = films[i];
            f[db::Col::Rated] = i % 3 == 0 ? QString() : QStringLiteral("PG");
            QStringList words;
            const int letters = (i % 10) * 190 + next(120);
            for (int n = 0; n < letters;) {
                const int len = 1 + next(12);
                words << QString(len, QLatin1Char(char((next(2) ? 'a' : 'A') + next(26))));
                n += len + 1;
            }
            f[db::Col::Description] = words.join(QLatin1Char(' '));
        }
        open(films);
        setFullReport(true);
        // A template the user changed to a larger type, on Letter paper.
        QFile full(fx->dir() + "/Cinefile1.Rpt");
        QVERIFY(full.open(QIODevice::ReadOnly));
        const QByteArray larger = full.readAll().replace("font \"Liberation Sans\" 9", "font \"Liberation Sans\" 11");
        full.close();
        QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Truncate) && full.write(larger) == larger.size());
        full.close();
        engine().printer().setPageSize(QPageSize(QPageSize::Letter));
        w->mnuReportToScreen->trigger();
        QCOMPARE(previews.size(), 1);
        reports::ReportPreview *p = previews.first();
        p->finishCounting();
        QVERIFY(p->countingDone());
        const QString pdf = fx->dir() + "/breaks.pdf";
        p->saveAsPdf(pdf);
        const QStringList printed = pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QCOMPARE(printed.size(), p->pageCount());
        static const QRegularExpression title(QStringLiteral("Film (\\d{4})"));
        for (int page = 1; page <= p->pageCount(); ++page) {
            const reports::PageStart start = p->pageStart(page);
            QCOMPARE(start.line, 0); // no entry here is taller than a page
            const QRegularExpressionMatch m = title.match(printed[page - 1]);
            QVERIFY2(m.hasMatch(), qPrintable(QString::number(page)));
            QVERIFY2(m.captured(1).toLongLong() == start.entry + 1,
                     qPrintable(QStringLiteral("page %1 begins with %2 on paper, with Film %3 on the screen")
                                    .arg(page).arg(m.captured(0)).arg(start.entry + 1, 4, 10, QLatin1Char('0'))));
        }
    }

    void aStoppedCountStillReachesEveryPage()
    {
        open(manyFilms(3000));
        setFullReport(false);
        w->mnuReportToScreen->trigger();
        QCOMPARE(previews.size(), 1);
        QPointer<reports::ReportPreview> p = previews.first();
        const int all = reports::renderToPdf(prepared("Cinefile2.Rpt"), fx->dir() + "/all.pdf",
                                             engine().printer().pageLayout()).pages;
        QVERIFY(!p->countingDone());
        p->actClose->trigger(); // Esc while the pages are counted: the count pauses
        QVERIFY(p && !p->countingInBackground() && !p->countingDone());
        const int found = p->pageCount();
        QVERIFY2(found + 10 < all, qPrintable(QStringLiteral("%1 of %2").arg(found).arg(all)));

        // A page not found yet, typed in the page box, is counted to and shown.
        p->pageBox()->setValue(found + 10);
        QCOMPARE(p->currentPage(), found + 10);
        p->actNext->trigger();
        QCOMPARE(p->currentPage(), found + 11);
        // Last counts the rest.
        QVERIFY(p->actLast->isEnabled());
        p->actLast->trigger();
        QVERIFY(p->countingDone());
        QCOMPARE(p->pageCount(), all);
        QCOMPARE(p->currentPage(), all);
        QCOMPARE(p->pageBox()->maximum(), all);
        QCOMPARE(fbt::boxes().size(), 0);
        // Counted, Esc closes.
        p->actClose->trigger();
        QVERIFY(!p->isVisible());
    }

    void savingAsPdfShowsProgressCanBeCancelledAndSaysWhenDone()
    {
        QList<db::Film> films = manyFilms(3000);
        for (db::Film &f : films)
            f[db::Col::Description] = QStringLiteral("A story told in more words than one line holds. ").repeated(4);
        open(films);
        setFullReport(true);
        w->mnuReportToScreen->trigger();
        QCOMPARE(previews.size(), 1);
        reports::ReportPreview *p = previews.first();
        const QString saved = fx->dir() + "/saved.pdf";
        reports::hooks().saveFileName = [&](QWidget *, const QString &) { return saved; };
        // Esc in the progress window, once it is there.
        bool progressShown = false;
        std::function<void()> pressEsc = [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QProgressDialog *>(top); d && d->objectName() == "SavingProgress") {
                    progressShown = true;
                    QTest::keyClick(d, Qt::Key_Escape);
                    return;
                }
            QTimer::singleShot(5, p, pressEsc);
        };
        const auto leftovers = [&] {
            return QDir(fx->dir()).entryList({"*.part"}, QDir::Files | QDir::Hidden);
        };

        QTimer::singleShot(0, p, pressEsc);
        p->actSave->trigger();
        QVERIFY(progressShown);
        QVERIFY(!QFile::exists(saved));
        QCOMPARE(leftovers(), QStringList());
        QCOMPARE(p->statusBar()->currentMessage(), QString("Saving was cancelled; no file was made."));

        // A file that was there stays as it was.
        {
            QFile old(saved);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        }
        QTimer::singleShot(0, p, pressEsc);
        p->actSave->trigger();
        QFile old(saved);
        QCOMPARE(old.open(QIODevice::ReadOnly) ? old.readAll() : QByteArray(), QByteArray("old"));
        QCOMPARE(leftovers(), QStringList());
        QVERIFY2(p->statusBar()->currentMessage().contains("is kept as it was"), qPrintable(p->statusBar()->currentMessage()));

        // Left to run, it says when the file is complete.
        p->actSave->trigger();
        const QString text = pdfText(saved);
        QVERIFY(text.contains("Film 3000"));
        const QString done = p->statusBar()->currentMessage();
        QVERIFY2(done.startsWith("The report is saved: " + QDir::toNativeSeparators(saved)), qPrintable(done));
        QCOMPARE(fbt::boxes().size(), 0);
    }

    void everyPreviewCommandIsInViewAndNamed_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("default size") << 0;
        QTest::newRow("narrow") << 600;
    }
    void everyPreviewCommandIsInViewAndNamed()
    {
        QFETCH(int, width);
        open();
        w->mnuReportToScreen->trigger();
        QCOMPARE(previews.size(), 1);
        reports::ReportPreview *p = previews.first();
        if (width > 0)
            p->resize(width, p->height());
        p->show();
        QVERIFY(QTest::qWaitForWindowExposed(p));
        QApplication::processEvents();
        for (QToolBar *bar : p->toolBars()) {
            const QRect room = bar->rect();
            for (QAction *a : bar->actions()) {
                if (a->isSeparator())
                    continue;
                QWidget *shown = bar->widgetForAction(a);
                QVERIFY2(shown && shown->isVisible() && room.contains(shown->geometry()),
                         qPrintable(QStringLiteral("%1 is out of view: the window is %2 wide")
                                        .arg(a->text()).arg(p->width())));
            }
            auto *more = bar->findChild<QToolButton *>("qt_toolbar_ext_button");
            QVERIFY(more);
            QVERIFY(!more->isVisible());
            QVERIFY(!more->accessibleName().isEmpty());
        }
        for (QWidget *c : p->findChildren<QWidget *>()) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c);
            if (!c->isVisible() || !a || a->role() == QAccessible::Separator || a->role() == QAccessible::Client
                || a->role() == QAccessible::ToolBar || a->role() == QAccessible::StatusBar
                || a->role() == QAccessible::ScrollBar || a->role() == QAccessible::Grouping)
                continue;
            QVERIFY2(!a->text(QAccessible::Name).isEmpty(),
                     qPrintable(QStringLiteral("%1 (%2) has no name").arg(c->metaObject()->className(), c->objectName())));
        }
    }

    void templateMistakesNameTheLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("says");
        const QString head = "REELQUIST-REPORT 1\n";
        QTest::newRow("wrong version") << "REELQUIST-REPORT 9\ndetail gap 1\n" << "line 1: format version 9";
        QTest::newRow("unknown field") << head + "column Budget \"B\" 10\ndetail row\n" << "line 2: Budget";
        QTest::newRow("field in header") << head + "header \"{Title}\"\ndetail gap 1\n" << "line 2: {Title}";
        QTest::newRow("unknown placeholder") << head + "detail line \"{Nope}\"\n" << "line 2: {Nope}";
        QTest::newRow("unclosed quote") << head + "\nfont \"Liberation Sans 9\n" << "line 3: a text";
        QTest::newRow("row before columns") << head + "detail row\n" << "line 2: \"detail row\" needs";
        QTest::newRow("no detail") << head + "column Title \"T\" 1\n" << "no detail line";
    }
    void templateMistakesNameTheLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, says);
        const QStringList columns{"MediaNo", "MediaType", "Rating", "Title", "Category",
                                  "Rated", "Actor1", "Actor2", "Description"};
        try {
            reports::parseTemplate(text, "T.Rpt", columns);
            QFAIL("accepted");
        } catch (const EngineError &e) {
            QCOMPARE(e.number(), 20504);
            QVERIFY2(e.text().contains(says), qPrintable(e.text()));
        }
    }

    void theShippedTemplatesRead()
    {
        open();
        for (const char *name : {"Cinefile1.Rpt", "Cinefile2.Rpt"}) {
            const reports::PreparedReport r = prepared(QLatin1String(name));
            QVERIFY(r.tmpl.formula("TxtTitle"));
            QCOMPARE(r.params, QVariantList());
            QVERIFY(r.sql.startsWith("SELECT "));
        }
        // The full report prints the nine fields and the year, the director and the running time.
        QCOMPARE(prepared("Cinefile1.Rpt").tmpl.usedColumns().size(), 12);
        QVERIFY(!prepared("Cinefile2.Rpt").tmpl.usedColumns().contains("Description"));
    }

    void theReportTitleComesFromItsTable()
    {
        open();
        fx->sql("UPDATE ReportTitle SET Title = ?", {"Shelf of 'Classics'"});
        QVERIFY(reportToScreen().contains("Shelf of 'Classics'"));
        fx->sql("DELETE FROM ReportTitle");
        const QString text = reportToScreen(); // no title yet: the report still comes
        QVERIFY(!text.contains("Classics"));
        QCOMPARE(orderIn(text, allTitles()).size(), kFilms.size());
    }

    // A template can print each film's cover; a film without one prints none.
    void aTemplatePrintsEachFilmsCover()
    {
        open();
        QImage red(60, 90, QImage::Format_RGB32);
        red.fill(Qt::red);
        {
            db::Connection c;
            c.open(fx->catalogue());
            db::covers::write(c, 2, *db::covers::fromImage(red).cover); // Alien
        }
        const QString tmpl = fx->dir() + "/Covers.Rpt";
        QFile f(tmpl);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("REELQUIST-REPORT 1\ndetail line \"{Title}\"\ndetail cover 40 indent 10\ndetail gap 2\n");
        f.close();
        const reports::PreparedReport r = prepared("Covers.Rpt");
        QVERIFY(r.tmpl.usedColumns().contains("FilmId"));
        const QPageLayout layout = reports::defaultPageLayout();
        reports::PagePicture page(layout);
        reports::paintOnePage(r, layout, page, 1);
        QImage sheet(page.width(), page.height(), QImage::Format_RGB32);
        sheet.fill(Qt::white);
        {
            QPainter p(&sheet);
            reports::playPage(p, page);
        }
        // One picture: red rows, 40 mm tall, starting 10 mm in.
        int redRows = 0, left = sheet.width();
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x)
                if (sheet.pixelColor(x, y) == QColor(Qt::red)) {
                    ++redRows;
                    left = std::min(left, x);
                    break;
                }
        const double dpmm = page.logicalDpiY() / 25.4;
        QVERIFY2(std::abs(redRows - 40 * dpmm) <= 2, qPrintable(QString::number(redRows)));
        QVERIFY2(std::abs(left - 10 * dpmm) <= 2, qPrintable(QString::number(left)));

        // A height out of bounds is a mistake of the template.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("REELQUIST-REPORT 1\ndetail cover 2\n");
        f.close();
        try {
            prepared("Covers.Rpt");
            QFAIL("a cover 2 mm tall was taken");
        } catch (const reports::EngineError &e) {
            QVERIFY2(e.text().contains("cover height"), qPrintable(e.text()));
        }
    }

    // The full report can print the cover beside the entry: at its right,
    // the lines after it narrowed to keep clear of it, the entry at least as
    // tall as the cover, and the rule that closes it below the cover.
    void aCoverBesideTheEntryLiesRightOfItsTextAndWithinIt()
    {
        open();
        QImage red(60, 90, QImage::Format_RGB32);
        red.fill(Qt::red);
        {
            db::Connection c;
            c.open(fx->catalogue());
            db::covers::write(c, 2, *db::covers::fromImage(red).cover); // Alien
        }
        fx->sql("UPDATE Main SET Description = ? WHERE FilmId = 2",
                {QString("In space no one can hear you scream. ").repeated(12)});
        QFile f(fx->dir() + "/Covers.Rpt");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("REELQUIST-REPORT 1\ndetail line \"{Title}\"\ndetail cover 40 beside\n"
                "detail text Description\ndetail gap 2\ndetail rule\n");
        f.close();
        const reports::PreparedReport r = prepared("Covers.Rpt");
        const QPageLayout layout = reports::defaultPageLayout();
        reports::PagePicture page(layout);
        reports::paintOnePage(r, layout, page, 1);
        QImage sheet(page.width(), page.height(), QImage::Format_RGB32);
        sheet.fill(Qt::white);
        {
            QPainter p(&sheet);
            reports::playPage(p, page);
        }
        const double dpmm = page.logicalDpiY() / 25.4;
        // The cover: the red rectangle.
        QRect cover;
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x)
                if (sheet.pixelColor(x, y) == QColor(Qt::red))
                    cover |= QRect(x, y, 1, 1);
        QVERIFY(!cover.isEmpty());
        QVERIFY2(std::abs(cover.height() - 40 * dpmm) <= 2, qPrintable(QString::number(cover.height())));
        QVERIFY2(cover.right() >= sheet.width() / 2, "the cover is not at the right of the page");
        const auto dark = [&](int x, int y) { return qGray(sheet.pixel(x, y)) < 128 && sheet.pixel(x, y) != qRgb(255, 0, 0); };
        const auto isRule = [&](int y) {
            int n = 0;
            for (int x = 0; x < sheet.width(); ++x)
                n += dark(x, y);
            return n > sheet.width() / 2;
        };
        // Beside the cover, the entry's text: left of it, and there, not only under it.
        int textBeside = 0;
        for (int y = cover.top(); y <= cover.bottom(); ++y)
            for (int x = 0; x < sheet.width(); ++x)
                if (dark(x, y)) {
                    QVERIFY2(x < cover.left(), qPrintable(QString("text at %1,%2 over the cover").arg(x).arg(y)));
                    ++textBeside;
                }
        QVERIFY(textBeside > 0);
        // Within the entry: after the rule that closes the entry before it
        // (or the page's top) comes the title, then the cover; the entry's own
        // rule comes only below the cover.
        int ruleAbove = -1, ruleBelow = -1, titleTop = -1;
        for (int y = cover.top() - 1; y >= 0 && ruleAbove < 0; --y)
            if (isRule(y))
                ruleAbove = y;
        for (int y = ruleAbove + 3; y < cover.top() && titleTop < 0; ++y)
            for (int x = 0; x < sheet.width() && titleTop < 0; ++x)
                if (dark(x, y))
                    titleTop = y;
        for (int y = cover.top(); y < sheet.height() && ruleBelow < 0; ++y)
            if (isRule(y))
                ruleBelow = y;
        QVERIFY2(titleTop >= 0 && titleTop < cover.top(), "the cover starts above its entry's title");
        QVERIFY2(ruleBelow > cover.bottom(), qPrintable(QString("rule %1, cover to %2").arg(ruleBelow).arg(cover.bottom())));

        // The full report's own line, taken out of its comment, prints the covers beside the entries.
        QFile full(fx->dir() + "/Cinefile1.Rpt");
        QVERIFY(full.open(QIODevice::ReadOnly));
        QByteArray shipped = full.readAll();
        full.close();
        QVERIFY(shipped.contains("\n# detail cover 30 beside\n"));
        shipped.replace("\n# detail cover 30 beside\n", "\ndetail cover 30 beside\n");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(shipped);
        f.close();
        {
            const reports::PreparedReport withCovers = prepared("Covers.Rpt");
            reports::PagePicture fullPage(layout);
            reports::paintOnePage(withCovers, layout, fullPage, 1);
            QImage fullSheet(fullPage.width(), fullPage.height(), QImage::Format_RGB32);
            fullSheet.fill(Qt::white);
            QPainter p(&fullSheet);
            reports::playPage(p, fullPage);
            p.end();
            QRect shown;
            for (int y = 0; y < fullSheet.height(); ++y)
                for (int x = 0; x < fullSheet.width(); ++x)
                    if (fullSheet.pixelColor(x, y) == QColor(Qt::red))
                        shown |= QRect(x, y, 1, 1);
            QVERIFY2(std::abs(shown.height() - 30 * dpmm) <= 2, qPrintable(QString::number(shown.height())));
            QVERIFY(shown.right() >= fullSheet.width() / 2);
        }

        // One cover beside an entry, and never before its columns' row.
        for (const char *wrong : {"detail cover 40 beside\ndetail cover 30 beside\n",
                                  "detail cover 40 beside indent 5\n",
                                  "column Title \"Title\" 10\ndetail cover 40 beside\ndetail row\n"}) {
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("REELQUIST-REPORT 1\n") + wrong);
            f.close();
            try {
                prepared("Covers.Rpt");
                QFAIL(wrong);
            } catch (const reports::EngineError &) {
            }
        }
    }
};

QTEST_MAIN(TstReports)
#include "tst_reports.moc"
