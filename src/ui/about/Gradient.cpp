#include "ui/about/Gradient.h"

#include "widgets/DesktopLook.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <cmath>

QImage gradientImage(QSize size, float startRed, float startGreen, float startBlue, float endRed, float endGreen,
                     float endBlue)
{
    const int w = std::max(1, size.width());
    const int h = std::max(1, size.height());
    QImage img(w, h, QImage::Format_RGB32);
    float r = startRed, g = startGreen, b = startBlue;
    const float dR = (endRed - startRed) / float(h);
    const float dG = (endGreen - startGreen) / float(h);
    const float dB = (endBlue - startBlue) / float(h);
    const auto channel = [](float v) { return std::clamp(int(std::nearbyint(v)), 0, 255); };
    for (int y = 0; y < h; ++y) {
        const QRgb c = qRgb(channel(r), channel(g), channel(b));
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        std::fill(line, line + w, c);
        r += dR;
        g += dG;
        b += dB;
    }
    return img;
}

void PaintGradient(QWidget *window, float startRed, float startGreen, float startBlue, float endRed, float endGreen,
                   float endBlue)
{
    const QImage img = gradientImage(window->size(), startRed, startGreen, startBlue, endRed, endGreen, endBlue);
    QPalette pal = window->palette();
    pal.setBrush(QPalette::Window, QBrush(img));
    window->setPalette(pal);
    window->setAutoFillBackground(true);
}

QImage logoImage(int side)
{
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(side * 0.04, side * 0.04, side * 0.92, side * 0.92);
    p.setPen(QPen(QColor(40, 40, 40), side * 0.03));
    p.setBrush(QColor(70, 70, 80));
    p.drawEllipse(outer);
    // Five holes of a film reel around a hub.
    p.setBrush(QColor(230, 230, 235));
    const QPointF c = outer.center();
    const double ring = side * 0.27, hole = side * 0.12;
    for (int i = 0; i < 5; ++i) {
        const double a = (i * 72.0 - 90.0) * M_PI / 180.0;
        p.drawEllipse(QPointF(c.x() + ring * std::cos(a), c.y() + ring * std::sin(a)), hole, hole);
    }
    p.setBrush(QColor(200, 160, 40));
    p.drawEllipse(c, side * 0.07, side * 0.07);
    return img;
}

QLabel *serifLabel(QWidget *parent, const char *name, const QString &text, double pt, bool bold)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(look::designedFont(pt, bold, false, QStringLiteral("Times New Roman")));
    // The background is the design's own gradient whatever the desktop's
    // theme, so the text keeps the dark colour it was drawn in.
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(pal);
    return l;
}
