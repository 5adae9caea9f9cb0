#include "ui/about/FrmSplash.h"

#include "app/ModMain.h"
#include "ui/about/Gradient.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPixmap>

FrmSplash::FrmSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    const ModMain &g = modMain();
    lblCompanyProduct = serifLabel(this, "lblCompanyProduct", g.CompanyText, 10, false);
    lblProductName = serifLabel(this, "lblProductName", about::kProductName, 24, true);
    lblVersion = serifLabel(this, "lblVersion", g.VersionText, 11, true);
    lblCopyright = serifLabel(this, "lblCopyright", g.CopyrightText, 9, false);
    lblCompany = serifLabel(this, "lblCompany", g.CompanyText, 9, false);
    imgLogo = new QLabel(this);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setPixmap(QPixmap::fromImage(logoImage(88)));
    imgLogo->setFixedSize(88, 88);

    // The logo on the left; the company above the product's name, the
    // version under it and the notices at the bottom, on its right.
    auto *page = new QHBoxLayout(this);
    page->setContentsMargins(16, 12, 16, 12);
    page->setSpacing(16);
    page->addWidget(imgLogo, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(lblCompanyProduct);
    texts->addWidget(lblProductName);
    texts->addWidget(lblVersion);
    texts->addStretch(1);
    texts->addWidget(lblCopyright);
    texts->addWidget(lblCompany);
    page->addLayout(texts, 1);
    // The drawn size, larger when the desktop's font needs more.
    setFixedSize(QSize(5820 / 15, 2775 / 15).expandedTo(page->minimumSize()));
    PaintGradient(this, 125, 200, 255, 155, 25, 25);
}
