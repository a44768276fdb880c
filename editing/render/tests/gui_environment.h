#pragma once
// Text needs fonts, and fonts a QGuiApplication: a test that draws text
// includes this once to have one for all its tests (offscreen, as
// orx_add_test(... QT) sets QT_QPA_PLATFORM).
#include <gtest/gtest.h>

#include <QGuiApplication>

namespace orxr_test {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!QCoreApplication::instance()) app_ = new QGuiApplication(argc_, argv_);
    }

private:
    static inline int argc_ = 1;
    static inline char name_[16] = "render_test";
    static inline char* argv_[2] = {name_, nullptr};
    static inline QGuiApplication* app_ = nullptr;
};

[[maybe_unused]] inline ::testing::Environment* const gui =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace orxr_test
