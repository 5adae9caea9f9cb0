#include "app/ModMain.h"

#include "app/ErrorText.h"
#include "app/Feedback.h"
#include "app/MediaNumber.h"
#include "db/DbError.h"
#include "db/MainTable.h"
#include "ui/main/FrmMain.h"
#include "Version.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>

#include <cmath>

#include <cstdio>
#include <unistd.h>

namespace {

std::unique_ptr<ModMain> &instance()
{
    static std::unique_ptr<ModMain> g = std::make_unique<ModMain>();
    return g;
}

void defaultEndProcess()
{
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace

ModMain &modMain()
{
    return *instance();
}

void resetModMain()
{
    instance() = std::make_unique<ModMain>();
}

void ShowCurrentRecord()
{
    ModMain &g = modMain();
    FrmMain *w = g.frmMain;
    if (!w)
        return;
    g.LoadingRecord = true;
    db::Recordset &rs = g.CriteriaMode ? g.CriteriaRecordset : g.MainRecordset;
    // Each field gets its column's text, or stays empty when there is none
    // (Null, no current row, a closed record set).
    const auto fields = w->entryFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        QString text;
        try {
            const QVariant v = rs.value(QLatin1String(FrmMain::kEntryColumns[i]));
            if (!v.isNull())
                text = v.toString();
        } catch (const db::DbError &) {
        }
        FrmMain::setFieldText(fields[i], text);
    }
    g.LoadingRecord = false;
}

int TwipsToPixels(double twips)
{
    return int(std::lround(twips / 15.0));
}

void SetBusyPointer(bool flag)
{
    feedback::setBusyPointer(flag);
}

void SelectAllText(QLineEdit *textBox)
{
    textBox->setSelection(0, int(textBox->text().size()));
}

void FormatMediaNo(QLineEdit *textBox)
{
    const QString formatted = medianumber::sixDigitForm(textBox->text());
    if (formatted != textBox->text())
        textBox->setText(formatted);
}

void SetViewOrder(const QString &field)
{
    ModMain &g = modMain();
    SetBusyPointer(true);
    g.MainRecordset.close();
    try {
        if (const db::View *v = db::viewForField(field)) {
            QString caption = field;
            SetViewCaption(caption);
            g.MainRecordset.open(g.CatalogueConnection, QLatin1String(v->sql), db::CursorType::Keyset,
                                 db::LockType::Optimistic);
            g.MainRecordset.viewField = field;
        }
    } catch (...) {
        ShowCurrentRecord();
        SetBusyPointer(false);
        throw;
    }
    ShowCurrentRecord();
    SetBusyPointer(false);
}

void SetViewCaption(QString &field)
{
    field = field.toUpper();
    const db::View *view = db::viewForFieldAnyCase(field);
    FrmMain *w = modMain().frmMain;
    if (!view || !w)
        return;
    for (const db::View &v : db::views())
        w->viewMenuItem(QLatin1String(v.field))->setChecked(&v == view);
    w->lblMsgBar2->setText(QLatin1String(view->caption));
}

void SetCriteriaLock(bool lock)
{
    FrmMain *w = modMain().frmMain;
    if (!w)
        return;
    w->CmdAdd->setEnabled(!lock);
    w->CmdDelete->setEnabled(!lock);
    w->mnuRepairDatabase->setEnabled(!lock);
    w->mnuFileDeleteAll->setEnabled(!lock);
    w->mnuView->menuAction()->setEnabled(!lock);
}

void SaveViewOrder()
{
    modMain().SavedViewField = modMain().MainRecordset.viewField;
}

void AddBackslash(QString &path)
{
    while (path.endsWith(QLatin1Char(' ')))
        path.chop(1);
    // Both separators count as an ending; on this platform the one added is "/".
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path.append(QLatin1Char('/'));
}

QString StripAtNull(const QString &text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QString GetWindowsDir()
{
    // The shared data directory of the desktop stands for the system directory
    // (XDG_DATA_HOME, normally ~/.local/share). Empty when it cannot be told.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dir.isEmpty())
        return {};
    dir = StripAtNull(dir);
    AddBackslash(dir);
    return dir;
}

QString ResolveAppPath()
{
    QString dir = qEnvironmentVariable("REELQUIST_HOME");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    dir = QDir(dir).absolutePath();
    AddBackslash(dir);
    return dir;
}

void InitAboutTexts()
{
    ModMain &g = modMain();
    g.CopyrightText = about::kCopyright;
    g.CompanyText = about::kCompany;
    g.VersionText = QStringLiteral("Version %1.%2.%3")
                        .arg(REELQUIST_VERSION_MAJOR)
                        .arg(REELQUIST_VERSION_MINOR)
                        .arg(REELQUIST_VERSION_PATCH);
}

void DisplayHelpOnHelp(QWidget *window, qint32 contextNumber)
{
    const QString file = modMain().AppPath + QStringLiteral("TheReelquist.hlp");
    if (contextNumber >= 9998)
        return;
    if (modMain().showHelp)
        modMain().showHelp(window, file, contextNumber);
}

void EndProgram()
{
    ModMain &g = modMain();
    // Every step is tried, whatever the one before did.
    db::Recordset *sets[] = {&g.MainRecordset, &g.CriteriaRecordset, &g.ActorsRecordset,
                             &g.CategoryRecordset, &g.RatedRecordset, &g.MediaTypeRecordset};
    for (db::Recordset *rs : sets) {
        try {
            rs->close();
        } catch (...) {
        }
    }
    try {
        g.CatalogueConnection.close();
    } catch (...) {
    }
    SetBusyPointer(false);
    if (g.endProcess)
        g.endProcess();
    else
        defaultEndProcess();
}
