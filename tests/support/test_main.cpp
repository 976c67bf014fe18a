#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryFile>

// Every test binary runs inside one application object on the offscreen
// platform, so windows can be created and driven without a display. The
// offscreen screen is a small laptop's, 1366x768 (windows must fit it).
int main(int argc, char** argv)
{
    QTemporaryFile screens;
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (asked.isEmpty() || asked == "offscreen") {
        QByteArray platform("offscreen");
        if (screens.open()) {
            screens.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                              "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
            screens.flush();
            platform += ":configfile=" + screens.fileName().toLocal8Bit();
        }
        qputenv("QT_QPA_PLATFORM", platform);
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
