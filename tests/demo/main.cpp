// The demonstration's tests run on Qt's offscreen platform unless another
// platform is chosen, so they need no display.
#include <gtest/gtest.h>

#include "application.h"

namespace {
// The offscreen platform reports each window operation it cannot do
// (raise, size hints); those lines say nothing about the program.
QtMessageHandler GDefaultHandler = nullptr;
void QuietOffscreen(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    if (Message.startsWith(QLatin1String("This plugin does not support"))) return;
    GDefaultHandler(Type, Context, Message);
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    GDefaultHandler = qInstallMessageHandler(QuietOffscreen);
    demo::TApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
