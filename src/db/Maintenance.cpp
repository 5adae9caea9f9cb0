#include "db/Maintenance.h"

#include "db/Connection.h"
#include "db/DbError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace db::maintenance {
namespace {

void reached(Step s)
{
    if (stepHook)
        stepHook(s);
}

[[noreturn]] void fail(const QString &what)
{
    throw DbError(ErrUnspecified, what);
}

void syncPath(const QString &path, bool directory = false)
{
    const int fd = ::open(QFile::encodeName(path).constData(), directory ? O_RDONLY | O_DIRECTORY : O_RDWR);
    if (fd < 0)
        fail(QStringLiteral("Could not open '%1' to write it to disk.").arg(path));
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    if (!ok)
        fail(QStringLiteral("Could not write '%1' to disk.").arg(path));
}

void renameOver(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("Could not rename '%1' to '%2'.").arg(from, to));
}

} // namespace

Paths Paths::in(const QString &appPath)
{
    return {appPath + QStringLiteral("Cinefile.mdb"), appPath + QStringLiteral("Cinefile.BAK"),
            appPath + QStringLiteral("CinefileREBUILT.mdb")};
}

void writeBackup(const Paths &p)
{
    const QString work = p.bak + QStringLiteral(".new");
    QFile::remove(work);
    if (!QFile::copy(p.mdb, work)) {
        QFile::remove(work);
        fail(QStringLiteral("Could not copy '%1' to '%2'.").arg(p.mdb, p.bak));
    }
    try {
        syncPath(work);
        renameOver(work, p.bak);
        syncPath(QFileInfo(p.bak).absolutePath(), true);
    } catch (...) {
        QFile::remove(work);
        throw;
    }
    reached(Step::BackupWritten);
}

void removeWorkFile(const Paths &p)
{
    if (QFileInfo::exists(p.rebuilt) && !QFile::remove(p.rebuilt))
        fail(QStringLiteral("Could not remove the old work file '%1'.").arg(p.rebuilt));
    reached(Step::OldWorkFileRemoved);
}

void compactInto(const Paths &p)
{
    {
        Connection source;
        source.open(p.mdb);
        source.execute(QStringLiteral("VACUUM INTO ?"), {p.rebuilt});
    }
    {
        // Only a copy that reads back whole may replace the catalogue.
        Connection copy;
        copy.open(p.rebuilt);
        QSqlQuery check = copy.prepare(QStringLiteral("PRAGMA quick_check"));
        if (!check.exec() || !check.next() || check.value(0).toString() != QLatin1String("ok"))
            fail(QStringLiteral("The compacted copy '%1' did not pass its check.").arg(p.rebuilt));
    }
    syncPath(p.rebuilt);
    reached(Step::Compacted);
}

void swapIn(const Paths &p)
{
    renameOver(p.rebuilt, p.mdb);
    syncPath(QFileInfo(p.mdb).absolutePath(), true);
    reached(Step::Swapped);
}

} // namespace db::maintenance
