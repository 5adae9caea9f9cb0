#pragma once

#include "session/Loans.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDialog>
#include <QWidget>

class CatalogueSession;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// Lend This Film...: the borrower (from the list, or typed new), the day lent
// (today to begin with) and, when ticked, the day due. Enter lends.
class FrmLend : public QDialog {
    Q_OBJECT
public:
    FrmLend(CatalogueSession &session, qint64 filmId, const QString &title, QWidget *parent = nullptr);

    QComboBox *CmbBorrower;
    QDateEdit *dtLent, *dtDue;
    QCheckBox *chkDue;
    QPushButton *CmdLend, *CmdCancel;

private:
    void CmdLend_Click();

    CatalogueSession &m_session;
    qint64 m_filmId;
};

// Return This Film: the day it came back (today to begin with).
class FrmReturn : public QDialog {
    Q_OBJECT
public:
    FrmReturn(CatalogueSession &session, qint64 filmId, const QString &line, QWidget *parent = nullptr);

    QDateEdit *dtReturned;
    QPushButton *CmdReturn, *CmdCancel;

private:
    CatalogueSession &m_session;
    qint64 m_filmId;
};

// The films out (and, on asking, every loan there was): overdue ones first.
class LoansModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { MediaNo, Title, Borrower, Lent, Due, Returned, ColumnCount };
    explicit LoansModel(QObject *parent = nullptr);

    // Takes the loans, overdue first, then by the day due and the day lent.
    void setLoans(QList<Loan> loans, const QDate &today);
    const Loan &loan(int row) const { return m_loans[row]; }
    bool isOverdue(int row) const { return m_loans[row].overdue(m_today); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    QList<Loan> m_loans;
    QDate m_today;
};

// Loans...: every film out, sortable; Enter or a double-click goes to the
// film in the main window, as the browse window does. Not modal.
class FrmLoans : public QWidget {
    Q_OBJECT
public:
    FrmLoans(CatalogueSession &session, QWidget *parent = nullptr);

    // Reads the loans again (and after every loan made or ended).
    void fill();
    LoansModel *model() const { return m_model; }

    QTableView *Grid1;
    QCheckBox *chkHistory;
    QPushButton *CmdGoTo, *CmdReturn, *CmdPrint, *CmdClose;
    QLabel *lblCount;

signals:
    // The user asked for the list on paper or on screen.
    void printRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void goTo(int row);
    void returnSelected();
    int selectedRow() const;

    CatalogueSession &m_session;
    LoansModel *m_model;
};

// The borrowers' list editor, of the kind of the four lookup editors: a name
// to add (Add, then Insert) or delete, its note, and how many there are.
class FrmBorrowers : public QDialog {
    Q_OBJECT
public:
    FrmBorrowers(CatalogueSession &session, QWidget *parent = nullptr);

    QLabel *Label1, *Label2, *lblMsgBar1;
    QComboBox *CmbBorrower;
    QLineEdit *txtNote;
    QPushButton *CmdAdd, *CmdDelete, *CmdSaveNote, *CmdReturn;

    void ShowListCount();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fill(const QString &select = {});
    void CmdAdd_Click();
    void CmdDelete_Click();
    void showNote();

    CatalogueSession &m_session;
    QList<Borrower> m_list;
    bool m_inserting = false;
};
