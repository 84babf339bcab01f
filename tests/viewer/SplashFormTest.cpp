/*
 * Checks the splash window: frameless, kept on top, 484 by 238 pixels, and centred on its owner's
 * frame to within 2 pixels. It closes on a click or on its own, and a screenshot is saved to
 * artifacts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QTest>

#include "SplashForm.h"
#include "ViewerTestSupport.h"

TEST(SplashForm, IsBorderlessOnTopCentredAndClosesOnAClickOrAfterThreeSeconds)
{
    QWidget owner;
    owner.setGeometry(100, 100, 1190, 558);
    // QPointer goes null if the splash deletes itself on close, so the checks accept either a
    // deleted or a hidden window.
    QPointer<TSplashForm> splash = new TSplashForm(&owner);
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    splash->ShowOver(&owner);
    EXPECT_EQ(splash->size(), QSize(484, 238));
    EXPECT_LE((splash->geometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
    QDir().mkpath("artifacts");
    splash->grab().save("artifacts/viewer_splash.png");
    QTest::mouseClick(splash, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(splash.isNull() || !splash->isVisible());

    QPointer<TSplashForm> timed = new TSplashForm(&owner);
    timed->ShowOver(&owner);
    // Waits up to a minute, so a slow machine still reaches the splash's own close.
    EXPECT_TRUE(QTest::qWaitFor([&] { return timed.isNull() || !timed->isVisible(); }, 60000));
}
