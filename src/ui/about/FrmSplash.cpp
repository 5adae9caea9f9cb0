#include "ui/about/FrmSplash.h"

#include "app/ModMain.h"
#include "ui/about/Gradient.h"

#include <QLabel>
#include <QPixmap>

FrmSplash::FrmSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(5820 / 15, 2775 / 15);
    const ModMain &g = modMain();
    lblCompanyProduct = placedLabel(this, "lblCompanyProduct", g.CompanyText, 120, 12, 260, 20, 10, false);
    lblProductName = placedLabel(this, "lblProductName", about::kProductName, 120, 38, 260, 44, 24, true);
    lblVersion = placedLabel(this, "lblVersion", g.VersionText, 120, 86, 260, 20, 11, true);
    lblCopyright = placedLabel(this, "lblCopyright", g.CopyrightText, 120, 130, 260, 18, 9, false);
    lblCompany = placedLabel(this, "lblCompany", g.CompanyText, 120, 150, 260, 18, 9, false);
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(QPixmap::fromImage(logoImage(88)));
    imgLogo->setGeometry(16, 40, 88, 88);
    PaintGradient(this, 125, 200, 255, 155, 25, 25);
}
