#pragma once

#include "db/CsvTransfer.h"

#include <QDialog>

class CatalogueSession;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

// Import from CSV: shows the file's encoding and first rows and where each of
// its columns goes, lets the user change both, try the import without
// storing anything, and returns the plan to import with.
class FrmCsvImport : public QDialog {
    Q_OBJECT
public:
    FrmCsvImport(CatalogueSession &session, db::csv::ImportPlan plan, QWidget *parent);

    const db::csv::ImportPlan &plan() const { return m_plan; }

    QComboBox *CmbEncoding;       // the file's encoding: the one found, or another
    QLabel *LblNotText;           // says when the first rows hold what the encoding cannot read
    QTableWidget *Columns;        // one row per column of the file: its header, target and first values
    QComboBox *CmbRatingOutOf;    // bare numbers of the rating column are out of 5 or 10
    QCheckBox *ChkRenumber;
    QPlainTextEdit *TxtSummary;   // what a trial run found
    QPushButton *CmdTry, *CmdImport, *CmdCancel;
    // The target combo of a column of the file.
    QComboBox *targetBox(int column) const;

private:
    // Shows the plan: the file, its encoding, and a row per column.
    void showFile();
    // Reads the file again in another encoding.
    void setEncoding(int index);
    void setTarget(int column, int index);
    void showTargets();
    void tryImport();

    CatalogueSession &m_session;
    db::csv::ImportPlan m_plan;
    db::csv::Encoding m_detected;
    QLabel *m_fileLabel, *m_encodingNote, *m_ratingLabel;
};
