// The windows' layouts: they follow the desktop's font, grow with the window,
// fit the screen and name every input for a screen reader.
#include "support/Films.h"
#include "support/TestSupport.h"

#include "reports/FrmReportTitle.h"
#include "session/CatalogueSession.h"
#include "ui/about/FrmAbout.h"
#include "ui/about/FrmSplash.h"
#include "ui/find/FrmBrowse.h"
#include "ui/find/FrmCounts.h"
#include "ui/find/FrmSearch.h"
#include "ui/lookup/FrmLookup.h"
#include "ui/main/FrmMain.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QtTest>

#include <functional>
#include <memory>

using namespace testsupport;

namespace {

using Make = std::function<QWidget *(FrmMain *)>;

const QList<db::Film> &kFilms = films::twoForTheLayout();

void addWindows()
{
    QTest::addColumn<Make>("make");
    QTest::newRow("main") << Make([](FrmMain *w) -> QWidget * { return w; });
    QTest::newRow("search") << Make([](FrmMain *w) -> QWidget * { return new FrmSearch(w->session(), w); });
    QTest::newRow("search, criteria") << Make([](FrmMain *w) -> QWidget * {
        auto *s = new FrmSearch(w->session(), w);
        s->optSetCriteria->click();
        return s;
    });
    QTest::newRow("browse") << Make([](FrmMain *w) -> QWidget * {
        auto *b = new FrmBrowse(w->session(), w);
        b->fill();
        return b;
    });
    QTest::newRow("counts") << Make([](FrmMain *w) -> QWidget * { return new FrmCounts(w->session(), w); });
    for (auto [name, member] : {std::pair{"actors", FrmLookup::Actors}, {"categories", FrmLookup::Category},
                                {"rated", FrmLookup::Rated}, {"media types", FrmLookup::MediaType}})
        QTest::newRow(name) << Make([member](FrmMain *w) -> QWidget * {
            return new FrmLookup(member, w->session(), w);
        });
    QTest::newRow("report title") << Make([](FrmMain *w) -> QWidget * {
        return new FrmReportTitle(w->session(), w);
    });
    QTest::newRow("about") << Make([](FrmMain *) -> QWidget * { return new FrmAbout(nullptr, 60000); });
    QTest::newRow("splash") << Make([](FrmMain *) -> QWidget * { return new FrmSplash; });
}

bool isInput(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

QString shownText(QString text)
{
    text.replace("&&", "\x01");
    text.remove('&');
    return text.replace("\x01", "&");
}

// The program's own controls: the named widgets a window is built of.
QList<QWidget *> controls(QWidget *window)
{
    QList<QWidget *> out;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_") && w->isVisibleTo(window)
            && w->isWindow() == false && w->window() == window)
            out << w;
    return out;
}

} // namespace

class TstLayout : public QObject {
    Q_OBJECT

    std::unique_ptr<Fixture> fx;
    QFont desktopFont;

    QPointer<QWidget> shown;

    QWidget *open(const Make &make)
    {
        fx.reset();
        fx = std::make_unique<Fixture>();
        fx->lay(kFilms);
        FrmMain *w = fx->openMain();
        QWidget *window = make(w);
        if (window != w)
            window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        shown = window;
        return window;
    }
    void close(QWidget *window)
    {
        if (fx && window != fx->main())
            delete window;
        fx.reset();
    }

private slots:
    void initTestCase() { desktopFont = QApplication::font(); }
    void cleanup()
    {
        // A failed check returns early: the window it left open goes here.
        if (shown)
            close(shown);
        fx.reset();
        QApplication::setFont(desktopFont);
    }

    void everyInputHasASpokenName_data() { addWindows(); }
    void everyInputHasASpokenName()
    {
        QFETCH(Make, make);
        QWidget *window = open(make);
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (isInput(w))
                QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName() + " of " + window->objectName()));
            // A button that shows only dots says what it opens.
            if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->text() == "...")
                QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));
        }
        close(window);
    }

    void fieldsAreNamedByTheirCaptions()
    {
        QWidget *window = open([](FrmMain *w) -> QWidget * { return w; });
        auto *w = static_cast<FrmMain *>(window);
        QCOMPARE(w->txtRating->accessibleName(), QString("Rating"));
        QCOMPARE(w->txtTitle->accessibleName(), QString("Title"));
        QCOMPARE(w->txtMediaNo->accessibleName(), QString("Media No."));
        QCOMPARE(w->CmbActor2->accessibleName(), QString("Supporting Actor"));
        QCOMPARE(w->CmbActor2->lineEdit()->accessibleName(), QString("Supporting Actor"));
        QCOMPARE(w->txtDescription->accessibleName(), QString("Description"));
        close(window);
    }

    void theMainWindowsBoxesGrowWithIt()
    {
        QWidget *window = open([](FrmMain *w) -> QWidget * { return w; });
        auto *w = static_cast<FrmMain *>(window);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QList<QWidget *> boxes{w->txtTitle, w->CmbCategory, w->CmbRated, w->CmbActor1, w->CmbActor2,
                                     w->CmbMediaType, w->txtDescription};
        QList<int> widths;
        for (QWidget *b : boxes)
            widths << b->width();
        const int descriptionHeight = w->txtDescription->height();
        w->resize(w->size() * 2);
        QTRY_VERIFY(w->txtTitle->width() > widths[0]);
        for (int i = 0; i < boxes.size(); ++i)
            QVERIFY2(boxes[i]->width() > widths[i], qPrintable(boxes[i]->objectName()));
        QVERIFY(w->txtDescription->height() > descriptionHeight);
        // The captions stay beside their boxes.
        QVERIFY(w->Label3->geometry().right() < w->txtTitle->x());
        QCOMPARE(w->Label3->geometry().center().y(), w->txtTitle->geometry().center().y());
        close(window);
    }

    void theStatusStripIsRegularSerifAndTheCreditsItalic()
    {
        QWidget *window = open([](FrmMain *w) -> QWidget * { return w; });
        auto *w = static_cast<FrmMain *>(window);
        QVERIFY(w->txtTitle->font().bold());
        for (QLabel *l : {w->lblMsgBar1, w->lblMsgBar2, w->lblMsgBar3}) {
            QVERIFY2(!l->font().bold(), qPrintable(l->objectName()));
            QVERIFY(!l->font().italic());
            QCOMPARE(l->font().family(), QString("Times New Roman"));
            QVERIFY(QFontInfo(l->font()).family() != QFontInfo(w->txtTitle->font()).family());
        }
        QVERIFY(!w->lblDeveloper->font().bold());
        QVERIFY(w->lblDeveloper->font().italic());
        // Sized from the desktop's font, as drawn: 9.75 pt beside 8.25 pt.
        QVERIFY(w->lblMsgBar1->font().pointSizeF() > QApplication::font().pointSizeF());
        close(window);
    }

    void disabledMenusStayLegible()
    {
        QWidget *window = open([](FrmMain *w) -> QWidget * { return w; });
        auto *w = static_cast<FrmMain *>(window);
        w->mnuView->menuAction()->setEnabled(false);
        // The menu bar keeps the desktop's colours: a greyed caption stays
        // apart from the bar behind it, as on every other window.
        const QPalette bar = w->menuBar()->palette();
        QCOMPARE(bar.color(QPalette::Window), QApplication::palette(w->menuBar()).color(QPalette::Window));
        const int apart = std::abs(bar.color(QPalette::Disabled, QPalette::ButtonText).lightness()
                                   - bar.color(QPalette::Window).lightness());
        QVERIFY2(apart >= 40, qPrintable(QString::number(apart)));
        close(window);
    }

    void aDarkThemeKeepsTheCaptionsReadable()
    {
        const QPalette light = QApplication::palette();
        QPalette dark(QColor(53, 53, 53));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        QApplication::setPalette(dark);
        QWidget *window = open([](FrmMain *w) -> QWidget * { return w; });
        auto *w = static_cast<FrmMain *>(window);
        const QColor behind = w->centralWidget()->palette().color(QPalette::Window);
        for (QLabel *l : {w->Label3, w->Label5, w->lblDeveloper}) {
            const int apart = std::abs(l->palette().color(QPalette::WindowText).lightness() - behind.lightness());
            QVERIFY2(apart >= 85, qPrintable(l->objectName() + " " + QString::number(apart)));
        }
        close(window);
        QApplication::setPalette(light);
    }

    void noEmptyBandAtTheDefaultSize_data()
    {
        QTest::addColumn<Make>("make");
        QTest::newRow("counts") << Make([](FrmMain *w) -> QWidget * { return new FrmCounts(w->session(), w); });
        QTest::newRow("about") << Make([](FrmMain *) -> QWidget * { return new FrmAbout(nullptr, 60000); });
    }
    void noEmptyBandAtTheDefaultSize()
    {
        QFETCH(Make, make);
        QWidget *window = open(make);
        const auto closing = qScopeGuard([&] { close(window); });
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QApplication::processEvents();
        // Rows of the window no control covers, from its top to its bottom.
        const int most = 2 * window->style()->pixelMetric(QStyle::PM_LayoutTopMargin) + 2;
        QList<std::pair<int, int>> covered;
        for (QWidget *c : controls(window)) {
            const int top = c->mapTo(window, QPoint(0, 0)).y();
            covered.append({top, top + c->height()});
            // A label is no taller than its text (blank lines in it are no text).
            if (auto *l = qobject_cast<QLabel *>(c); l && l->pixmap().isNull() && !l->text().trimmed().isEmpty()) {
                QLabel trimmed(l->text().trimmed());
                trimmed.setFont(l->font());
                trimmed.setWordWrap(l->wordWrap());
                const int needed = l->wordWrap() ? trimmed.heightForWidth(l->width()) : trimmed.sizeHint().height();
                QVERIFY2(l->height() <= needed + most,
                         qPrintable(QStringLiteral("%1 is %2 high for text %3 high").arg(l->objectName()).arg(l->height()).arg(needed)));
            }
        }
        std::sort(covered.begin(), covered.end());
        int reached = 0;
        covered.append({window->height(), window->height()});
        for (const auto &[top, bottom] : std::as_const(covered)) {
            QVERIFY2(top - reached <= most, qPrintable(QStringLiteral("an empty band from %1 to %2 of %3")
                                                         .arg(reached).arg(top).arg(window->height())));
            reached = std::max(reached, bottom);
        }
    }

    void atA14PointFontNothingOverlapsOrIsCut_data() { addWindows(); }
    void atA14PointFontNothingOverlapsOrIsCut()
    {
        QFETCH(Make, make);
        QFont big = desktopFont;
        big.setPointSizeF(14);
        QApplication::setFont(big);
        QWidget *window = open(make);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QApplication::processEvents();
        const QRect screen = window->screen()->availableGeometry();
        QVERIFY2(window->width() <= screen.width() && window->height() <= screen.height(),
                 qPrintable(QString("%1x%2").arg(window->width()).arg(window->height())));

        const QList<QWidget *> all = controls(window);
        for (QWidget *a : all) {
            const QRect ra(a->mapTo(window, QPoint(0, 0)), a->size());
            QVERIFY2(window->rect().contains(ra), qPrintable(a->objectName() + " lies outside the window"));
            for (QWidget *b : all) {
                if (a >= b || a->isAncestorOf(b) || b->isAncestorOf(a))
                    continue;
                // The browse grid's caption waits under the grid by design.
                if (qobject_cast<FrmBrowse *>(window) && (a->objectName() == "Label1" || b->objectName() == "Label1"))
                    continue;
                const QRect rb(b->mapTo(window, QPoint(0, 0)), b->size());
                QVERIFY2(!ra.intersects(rb), qPrintable(a->objectName() + " overlaps " + b->objectName()));
            }
            QString text;
            int room = 0;
            if (auto *l = qobject_cast<QLabel *>(a); l && !l->wordWrap() && l->pixmap().isNull()) {
                text = shownText(l->text());
                room = l->contentsRect().width() - 2 * l->margin() - 2 * l->indent() * (l->indent() > 0);
            } else if (auto *b = qobject_cast<QAbstractButton *>(a)) {
                text = shownText(b->text());
                room = b->width() - 4;
            }
            if (!text.isEmpty())
                QVERIFY2(a->fontMetrics().horizontalAdvance(text) <= room,
                         qPrintable(QString("'%1' of %2 is cut (%3 > %4)")
                                        .arg(text, a->objectName())
                                        .arg(a->fontMetrics().horizontalAdvance(text))
                                        .arg(room)));
            if (auto *l = qobject_cast<QLabel *>(a); l && l->wordWrap())
                QVERIFY2(l->heightForWidth(l->width()) <= l->height() + 1, qPrintable(l->objectName() + " is cut"));
        }
        close(window);
    }
};

QTEST_MAIN(TstLayout)
#include "tst_layout.moc"
