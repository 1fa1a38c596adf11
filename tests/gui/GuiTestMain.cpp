#include <QApplication>

#include <gtest/gtest.h>

// Widgets need a QApplication (the shared test main makes only a QCoreApplication). Without a
// chosen platform the tests run off screen, so test discovery at build time needs no display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Tests close their windows; that must not end the nested event loops of later tests.
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
