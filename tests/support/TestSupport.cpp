#include "support/TestSupport.h"

#include "app/ModMain.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Statements.h"
#include "reports/ReportEngine.h"
#include "session/CatalogueSession.h"
#include "ui/main/FrmMain.h"
#include "widgets/Help.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace testsupport {

db::Film film(const QString &mediaNo, const QString &title, const QString &category, const QString &actor1,
              const QString &actor2)
{
    return {mediaNo, QStringLiteral("DVD"), QStringLiteral("***"), title, category, QStringLiteral("PG"),
            actor1, actor2, QStringLiteral("About ") + title};
}

QList<QVariantList> rowsOf(db::Connection &c, const QString &sql)
{
    QSqlQuery q = c.prepare(sql);
    if (!q.exec())
        return {};
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << (q.isNull(i) ? QVariant() : q.value(i));
        out << row;
    }
    return out;
}

void layFirstLayout(const QString &path, const QList<db::Film> &films, int userVersion)
{
    layLayout(path, films, 1, userVersion);
}

void layLayout(const QString &path, const QList<db::Film> &films, int layout, int userVersion)
{
    const QStringList schema = db::sql::layoutSchema(layout);
    const QStringList columns = db::mainColumnNames(layout);
    db::Connection c;
    c.create(path);
    db::Transaction tr(c);
    for (const QString &s : std::as_const(schema))
        c.execute(s);
    for (const QString &v : db::starterCategories())
        c.execute(db::sql::insertLookupValue(QStringLiteral("Category")), {v});
    for (const QString &v : db::starterMediaTypes())
        c.execute(db::sql::insertLookupValue(QStringLiteral("MediaType")), {v});
    c.execute(db::sql::kFirstOptions);
    c.execute(db::sql::kInsertReportTitle, {QStringLiteral("My Film Collection")});
    const QString insert = db::sql::insertRow(QStringLiteral("Main"), columns);
    for (const db::Film &f : films) {
        QVariantList values;
        for (qsizetype i = 0; i < columns.size(); ++i)
            values << db::storedValue(db::Col(i), f.values[size_t(i)]);
        c.execute(insert, values);
    }
    if (userVersion != 0)
        c.execute(db::sql::setLayoutVersion(userVersion));
    tr.commit();
}

QList<QVariantList> rowsOf(const QString &file, const QString &sql)
{
    db::Connection c;
    c.open(file);
    return rowsOf(c, sql);
}

QString selectionFormula(const std::optional<db::Range> &range)
{
    if (!range)
        return {};
    const auto literal = [](QString text) {
        return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    };
    return QStringLiteral("{Main.%1} >= %2 AND {Main.%1} <= %3").arg(range->field, literal(range->from), literal(range->to));
}

QString selectionFormula(const reports::ReportEngine &engine)
{
    QStringList parts;
    if (engine.Selection)
        parts << selectionFormula(engine.Selection);
    if (!engine.SelectionFormula.isEmpty())
        parts << engine.SelectionFormula;
    return parts.join(QStringLiteral(" AND "));
}

QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

std::unique_ptr<Fixture> openCatalogue(const QList<db::Film> &films, const QStringList &actors)
{
    auto fx = std::make_unique<Fixture>();
    fx->lay(films, actors);
    fx->openMain();
    return fx;
}

namespace {
QList<CatalogueSession *> g_sessions; // of the fixtures alive, newest last
} // namespace

CatalogueSession &session()
{
    Q_ASSERT(!g_sessions.isEmpty());
    return *g_sessions.last();
}

Fixture::Fixture(const QString &parent)
    : m_dir(parent.isEmpty() ? QDir::tempPath() + QStringLiteral("/reelquist-XXXXXX")
                             : parent + QStringLiteral("/reelquist-XXXXXX"))
{
    resetModMain();
    showHelp() = nullptr;
    feedback::testing::enable();
    feedback::testing::reset();
    ModMain &g = modMain();
    g.AppPath = m_dir.path() + QLatin1Char('/');
    InitAboutTexts();
    auto ended = m_ended;
    g.endProcess = [ended] { ++*ended; };
    m_session = std::make_unique<CatalogueSession>();
    g_sessions.append(m_session.get());
}

Fixture::~Fixture()
{
    m_main.reset();
    g_sessions.removeOne(m_session.get());
    m_session.reset();
    // A fixture that ends after a newer one was made (a test replacing its
    // fixture) must not wipe the newer one's settings: with no endProcess left,
    // its main window would end the whole test run, with status 0, on closing.
    if (g_sessions.isEmpty()) {
        resetModMain();
        showHelp() = nullptr;
    }
}

QString Fixture::catalogue() const
{
    return m_dir.path() + QStringLiteral("/Cinefile.mdb");
}

void Fixture::lay(const QList<db::Film> &films, const QStringList &actors)
{
    db::createCatalogue(catalogue(), films, actors);
}

void Fixture::layFirstLayout(const QList<db::Film> &films, int userVersion)
{
    testsupport::layFirstLayout(catalogue(), films, userVersion);
}

void Fixture::sql(const QString &statement, const QVariantList &params)
{
    db::Connection c;
    c.open(catalogue());
    c.execute(statement, params);
}

QVariant Fixture::scalar(const QString &statement, const QVariantList &params)
{
    db::Connection c;
    c.open(catalogue());
    QSqlQuery q = c.prepare(statement);
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

FrmMain *Fixture::openMain(bool activate)
{
    m_main = std::make_unique<FrmMain>(*m_session);
    m_main->Form_Load();
    if (!activate)
        return m_main.get();
    m_main->show();
    QApplication::setActiveWindow(m_main.get());
    if (!QTest::qWaitForWindowActive(m_main.get()))
        qWarning("main window not active");
    return m_main.get();
}

void repairCompact(const db::maintenance::Paths &paths)
{
    db::maintenance::writeBackup(paths);
    db::maintenance::removeWorkFile(paths);
    db::maintenance::compactInto(paths);
    db::maintenance::swapIn(paths);
}

QString errorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const db::DbError &e) {
        return e.description();
    }
    return {};
}

} // namespace testsupport
