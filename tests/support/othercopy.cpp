// A second copy of the program on the same catalogue, driven line by line.
//   othercopy FOLDER
// Opens FOLDER/Cinefile.mdb with the real main window (offscreen) and reads
// commands from its input, one a line; after each it prints one line:
//   the status message | the boxes shown, " / " between them | the nine fields, ";" between them
// Commands:
//   goto MEDIANO          show the entry with this media number
//   set COLUMN TEXT       type TEXT into the field of COLUMN (as a user would replace it)
//   answer yes|no|ok|cancel  the answer to the next box
//   update | delete | next | compact | deleteall
//   add MEDIANO TITLE     add one entry in add mode, then leave add mode
//   addmode               begin add mode (the number proposed is the first field)
//   number MEDIANO        type a media number in add mode
//   insert TITLE          type the title and click Insert
//   leave                 leave add mode by Esc
//   cover PATH | nocover  set the shown entry's cover from a picture file, or remove it
//   lend BORROWER         lend the entry shown, today, to BORROWER
//   deleteborrower NAME   delete a borrower from the list
#include "app/Feedback.h"
#include "app/ModMain.h"
#include "session/CatalogueSession.h"
#include "ui/main/CoverBox.h"
#include "ui/main/FrmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdio>
#include <iostream>
#include <string>

namespace fbt = feedback::testing;

namespace {

QString oneLine(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void setField(QWidget *field, const QString &text)
{
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(field))
        combo->setEditText(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        plain->setPlainText(text);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    QApplication app(argc, argv);
    fbt::enable();
    ModMain &g = modMain();
    g.AppPath = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    g.endProcess = [] {};
    CatalogueSession session;
    FrmMain w(session);
    w.Form_Load();
    fbt::reset();

    std::string line;
    while (std::getline(std::cin, line)) {
        const QString command = QString::fromStdString(line);
        const QString verb = command.section(QLatin1Char(' '), 0, 0);
        const QString rest = command.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("goto")) {
            session.finding().GoToEntry(QStringLiteral("MediaNo"), rest);
        } else if (verb == QLatin1String("set")) {
            setField(w.fieldFor(rest.section(QLatin1Char(' '), 0, 0)), rest.section(QLatin1Char(' '), 1));
            w.MarkChanged();
        } else if (verb == QLatin1String("answer")) {
            fbt::answerNext(rest == QLatin1String("yes")      ? feedback::Answer::Yes
                            : rest == QLatin1String("ok")     ? feedback::Answer::Ok
                            : rest == QLatin1String("cancel") ? feedback::Answer::Cancel
                                                              : feedback::Answer::No);
            std::puts("queued");
            std::fflush(stdout);
            continue;
        } else if (verb == QLatin1String("update")) {
            w.CmdUpdate_Click();
        } else if (verb == QLatin1String("delete")) {
            fbt::answerNext(feedback::Answer::Yes);
            w.CmdDelete_Click();
        } else if (verb == QLatin1String("next")) {
            w.CmdNext_Click();
        } else if (verb == QLatin1String("compact")) {
            session.commands().RepairDatabase(false);
        } else if (verb == QLatin1String("deleteall")) {
            fbt::answerNext(feedback::Answer::Yes);
            fbt::answerNext(feedback::Answer::Yes);
            w.DeleteAllRecords();
        } else if (verb == QLatin1String("add")) {
            w.CmdAdd_Click();
            w.txtMediaNo->setText(rest.section(QLatin1Char(' '), 0, 0));
            w.txtTitle->setText(rest.section(QLatin1Char(' '), 1));
            w.CmdAdd_Click();
            w.LeaveAddMode(true);
        } else if (verb == QLatin1String("addmode")) {
            w.CmdAdd_Click();
        } else if (verb == QLatin1String("number")) {
            w.txtMediaNo->setText(rest);
        } else if (verb == QLatin1String("insert")) {
            w.txtTitle->setText(rest);
            w.CmdAdd_Click();
        } else if (verb == QLatin1String("leave")) {
            w.LeaveAddMode(true);
        } else if (verb == QLatin1String("cover")) {
            w.imgCover->takeFile(rest);
        } else if (verb == QLatin1String("nocover")) {
            w.imgCover->removeCover();
        } else if (verb == QLatin1String("lend")) {
            if (const std::optional<qint64> film = session.loans().shownFilm())
                session.loans().Lend(*film, rest, Loans::today(), {});
        } else if (verb == QLatin1String("deleteborrower")) {
            session.loans().DeleteBorrower(rest);
        }
        QStringList boxes;
        for (const feedback::Shown &b : fbt::boxes())
            boxes << oneLine(b.text);
        QStringList fields;
        for (QWidget *f : w.entryFields())
            fields << oneLine(FrmMain::fieldText(f));
        fbt::reset();
        const QString reply = w.lblMsgBar1->text() + QLatin1String("|") + boxes.join(QLatin1String(" / "))
            + QLatin1String("|") + fields.join(QLatin1Char(';'));
        std::puts(reply.toUtf8().constData());
        std::fflush(stdout);
    }
    session.EndProgram();
    return 0;
}
