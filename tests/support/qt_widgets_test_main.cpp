// Test main for widgets: a QApplication on the offscreen platform unless the
// environment names another. The tests run as on a Japanese desktop: the
// application's locale is Japanese, so a main window built without
// DISPLAY/LANGUAGE shows the Japanese texts whatever the machine's language.

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
