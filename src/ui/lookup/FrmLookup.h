#pragma once

#include <QDialog>

class CatalogueSession;
class QComboBox;
class QLabel;
class QPushButton;
namespace db { enum class Lookup; }

// The lookup list editors (actors, categories, certificates, media
// types, directors): one window design; the differences between them are one row of
// data each.
class FrmLookup : public QDialog {
    Q_OBJECT
public:
    enum Member { Actors, Category, Rated, MediaType, Directors };
    struct Info;

    FrmLookup(Member member, CatalogueSession &session, QWidget *parent);
    ~FrmLookup() override;

    QComboBox *valueBox() const { return m_valueBox; }
    // Loads the window as its member does and shows it modally.
    // Loads and shows the window; false when its list could not be read (said already).
    bool showModal();
    // Reads the list (the actor list is kept filled instead) and empties the
    // status line.
    void Form_Load();
    void ShowListCount();

    QLabel *Label1;
    QPushButton *CmdAdd, *CmdDelete, *CmdReturn;
    QLabel *lblMsgBar1;

    void CmdAdd_Click();
    void CmdDelete_Click();
    void CmdReturn_Click();

protected:
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    void ResetForm();
    db::Lookup list() const;
    void setTag(const char *tag);
    QString tag() const;
    // The place in the lists of a value about to be deleted (see lookuplists::remove).
    int placeOf(const QString &value, bool every) const;

    const Info &m_info;
    CatalogueSession &m_session;
    QComboBox *m_valueBox;
};

struct FrmLookup::Info {
    const char *form, *caption, *valueBox, *label;
    const char *one, *other;
    const char *emptyOnAdd, *duplicateOnAdd, *emptyOnDelete;
    int emptyOnDeleteIcon;
    bool searchBeforeDelete;
    const char *notFound;
    int notFoundIcon;
    const char *notFoundTitle;
    const char *confirm;
    int confirmIcon;
    const char *confirmTitle;
    bool keptAlive; // hidden on leaving, list kept for the next opening
};
