#pragma once
// One QCoreApplication for a whole test program (created before the first
// test, destroyed after the last).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

namespace orxtest {

class QtEnvironment : public testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "launcher-test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};

}  // namespace orxtest
