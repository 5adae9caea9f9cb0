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
    const auto label = [this](const char *name, const QString &text, int x, int y, int w, int h, double pt,
                              bool bold) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        QFont f(QStringLiteral("Times New Roman"));
        f.setPointSizeF(pt);
        f.setBold(bold);
        l->setFont(f);
        l->setGeometry(x, y, w, h);
        return l;
    };
    lblCompanyProduct = label("lblCompanyProduct", g.CompanyText, 120, 12, 260, 20, 10, false);
    lblProductName = label("lblProductName", about::kProductName, 120, 38, 260, 44, 24, true);
    lblVersion = label("lblVersion", g.VersionText, 120, 86, 260, 20, 11, true);
    lblCopyright = label("lblCopyright", g.CopyrightText, 120, 130, 260, 18, 9, false);
    lblCompany = label("lblCompany", g.CompanyText, 120, 150, 260, 18, 9, false);
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(QPixmap::fromImage(logoImage(88)));
    imgLogo->setGeometry(16, 40, 88, 88);
    PaintGradient(this, 125, 200, 255, 155, 25, 25);
}
