/*
 * Starts the test run. With no platform chosen it runs offscreen. With xcb asked for but no
 * DISPLAY set, it exits with CTest's skip code before any QApplication is made.
 */
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// What CTest takes for a skipped test.
constexpr int kSkipped = 77;
} // namespace

int main(int argc, char** argv)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    else if (std::strcmp(platform, "xcb") == 0 && !std::getenv("DISPLAY")) {
        std::fputs("No display to run the window tests on (DISPLAY is not set).\n", stderr);
        return kSkipped;
    }
    // QApplication removes the arguments it knows from argv before gtest parses the rest.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
