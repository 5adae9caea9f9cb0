#pragma once

#include "db/CsvTransfer.h"

#include <QDialog>

class CatalogueSession;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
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
    QCheckBox *ChkHeader;         // the first row holds column names
    QLabel *LblNotText;           // says when the first rows hold what the encoding cannot read
    // One row per column of the file: its name, where it goes (a list box that
    // stays open in the cell, its choice also the cell's text) and its first values.
    QTableWidget *Columns;
    QComboBox *CmbRatingOutOf;    // bare numbers of the rating column are out of 5 or 10
    QCheckBox *ChkRenumber;
    // Rows that match a film of the catalogue: added all the same, written into it, or left out.
    QRadioButton *OptMatchesAdd, *OptMatchesUpdate, *OptMatchesSkip;
    QPlainTextEdit *TxtSummary;   // what a trial run found
    QPushButton *CmdTry, *CmdImport, *CmdCancel;
    // The target list box of a column of the file.
    QComboBox *targetBox(int column) const;
    // The choices a target list box offers, in order: "(not imported)", the fields by their captions, ...
    static QStringList targetCaptions();

private:
    // Shows the plan: the file, its encoding, and a row per column.
    void showFile();
    // Reads the file again in another encoding.
    void setEncoding(int index);
    // Reads the file again with or without a row of names.
    void setHeaderRow(bool names);
    // Reads the file again as `replan` says, keeping what the user chose.
    void replan(db::csv::ImportPlan plan, bool sameColumns);
    // Grows the window to show every column of the file and every column of the table, within the screen.
    void fitToTable();
    void setTarget(int column, int index);
    void showTargets();
    void tryImport();

    CatalogueSession &m_session;
    db::csv::ImportPlan m_plan;
    db::csv::Encoding m_detected;
    QLabel *m_fileLabel, *m_encodingNote, *m_ratingLabel;
    bool m_showing = false; // the table is being filled: its changes are not the user's
};
