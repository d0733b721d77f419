// Every test program runs inside a headless Qt application, so that fonts,
// painting and widgets work without a display. The programs of the libraries
// on Qt Core alone (core, database, tables, export) cannot see Qt Widgets' headers,
// and run inside a core application instead: so they also show that those
// libraries need nothing of Qt's graphics.

#if __has_include(<QApplication>)
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
