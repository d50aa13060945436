// The hardening suites run on the host's guarded application, so that an
// error a module window lets through to the event loop is caught and counted
// (a walk's fixture listens for it) rather than ending the process.
#include "host/app/GuardedApplication.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    cv::host::GuardedApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
