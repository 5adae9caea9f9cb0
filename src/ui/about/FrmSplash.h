#pragma once

#include <QWidget>

class QLabel;

// The window shown while the program starts.
class FrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit FrmSplash(QWidget *parent = nullptr);

    QLabel *lblProductName, *lblVersion, *lblCopyright, *lblCompany, *lblCompanyProduct, *imgLogo;
};
