#pragma once
// One QApplication for a whole test program, alive until the process ends:
// Qt 5.15's offscreen platform never frees the screen it makes for an
// application, which the leak checker would report once the application is gone.

#include <gtest/gtest.h>

#include <QApplication>

class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!QCoreApplication::instance()) app_ = new QApplication(argc_, argv_);
    }
    static QApplication& app() { return *static_cast<QApplication*>(QCoreApplication::instance()); }

private:
    // QApplication keeps references to these for its whole life.
    static inline int argc_ = 1;
    static inline char name_[8] = "modules";
    static inline char* argv_[2] = {name_, nullptr};
    static inline QApplication* app_ = nullptr;
};

// Registers the environment before main runs the tests.
#define ORX_QT_APP_ENVIRONMENT()                                                    \
    [[maybe_unused]] static ::testing::Environment* const orx_qt_app_environment_ = \
        ::testing::AddGlobalTestEnvironment(new QtAppEnvironment)
