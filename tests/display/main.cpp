// The display tests need an X server with a window manager (xsession.sh
// provides both); they refuse to run on any other platform.
#include <gtest/gtest.h>

#include <cstdio>

#include "application.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "display_tests: run through xsession.sh (needs QT_QPA_PLATFORM=xcb and DISPLAY)\n");
        return 1;
    }
    demo::TApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
