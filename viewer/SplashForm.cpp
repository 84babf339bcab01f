/*
 * Shows a fixed-size, frameless splash whose whole picture is painted in code. ShowOver places it
 * over the owner, shows it and arms a one-shot close; a mouse press closes it sooner. Since it
 * deletes itself on close, it must be created with new and not used after either close.
 */
#include "SplashForm.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

const char* const TSplashForm::CopyrightLine = "Copyright \u00A9 2026 Brelmont. All rights reserved.";

TSplashForm::TSplashForm(QWidget* Parent)
    : QWidget(Parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // The timer's context object is this window, so closing it by a click before the timeout also
    // drops the pending close.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(ClientWidth, ClientHeight);
}

void TSplashForm::ShowOver(const QWidget* Owner)
{
    if (Owner) {
        const QRect area = Owner->frameGeometry();
        // Example: an owner frame at (100,100) sized 1190 by 558 has centre (694,378); subtracting
        // (242,119) puts the splash's top-left at (452,259).
        move(area.center() - QPoint(ClientWidth / 2, ClientHeight / 2));
    }
    show();
    raise();
    QTimer::singleShot(DisplayTime, this, &QWidget::close);
}

// The picture: a deep-blue field with a row of frame bars, as the frame list and graph show a
// stream, drawn here so the program carries no image files.
void TSplashForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(24, 62, 128));
    sky.setColorAt(1, QColor(8, 24, 64));
    painter.fillRect(rect(), sky);

    const int bars = 44;
    const double barWidth = double(width()) / bars;
    for (int i = 0; i < bars; ++i) {
        // At i = 0 the level is 0.35, so the bar is 0.35 × 238 × 0.45 ≈ 37.5 px tall and 9 px wide
        // inside its 11 px slot.
        const double level = 0.35 + 0.3 * std::sin(i * 0.45) + 0.15 * std::sin(i * 1.7);
        const double barHeight = level * height() * 0.45;
        QRectF bar(i * barWidth + 1, height() - barHeight, barWidth - 2, barHeight);
        painter.fillRect(bar, QColor(90, 160, 230, i % 2 ? 90 : 130));
    }

    QFont title(QStringLiteral("Arial"));
    title.setStyleHint(QFont::SansSerif);
    title.setPixelSize(47);
    title.setBold(true);
    painter.setFont(title);
    const QRect titleBox(0, 48, width(), 70);
    painter.setPen(QColor(0, 0, 128));
    // The dark copy, 3 px down and right, goes first so the white title lands on it as a shadow.
    painter.drawText(titleBox.translated(3, 3), Qt::AlignCenter, QStringLiteral("Framescope"));
    painter.setPen(Qt::white);
    painter.drawText(titleBox, Qt::AlignCenter, QStringLiteral("Framescope"));

    QFont small(QStringLiteral("Tahoma"));
    small.setStyleHint(QFont::SansSerif);
    small.setPixelSize(17);
    painter.setFont(small);
    painter.drawText(QRect(0, height() - 44, width(), 30), Qt::AlignCenter, QString::fromUtf8(CopyrightLine));
}

void TSplashForm::mousePressEvent(QMouseEvent*)
{
    close();
}
