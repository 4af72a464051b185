/*
 * Registers a googletest environment during static initialisation; its SetUp builds the
 * QApplication that application() hands out, so that reference holds only until TearDown.
 */
#include "tests/support/QtTestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QtGlobal>
#include <memory>

namespace testqt {
namespace {

std::unique_ptr<QApplication> gApp;

class QtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        // QApplication keeps references to argc and argv, so they are static to outlive it.
        static int argc = 1;
        static char name[] = "fretlume-test";
        static char* argv[] = {name, nullptr};
        gApp = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { gApp.reset(); }
};

[[maybe_unused]] ::testing::Environment* const gRegistered = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

QApplication& application() { return *gApp; }

}  // namespace testqt
