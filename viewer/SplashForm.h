#pragma once
#include <QWidget>

// The start-up splash: a borderless, always-on-top picture with the product name and the maker's
// copyright line; it closes itself after three seconds or on a click.
class TSplashForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 484;
    static constexpr int ClientHeight = 238;
    static constexpr int DisplayTime = 3000; // milliseconds
    static const char* const CopyrightLine;

    explicit TSplashForm(QWidget* Parent = nullptr);
    // Shows the splash centred over Owner and starts its timer.
    void ShowOver(const QWidget* Owner);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
};
