#pragma once
// The game's own content in one data file that every test of a suite
// shares: built and opened once for the suite (the build is the slow part),
// installed as GameDB while each test runs.
#include "datastore/bmdb.h"
#include "support/fixture_db.h"

#include <gtest/gtest.h>

// The same content in a file built once for the whole test program and
// never opened by it: for tests that start the game on it or on a copy.
inline const QString& ShippedDataFile() {
    static const FixtureDb shipped{FixtureDb::ShippedContent{}};
    return shipped.Path();
}

template <class Base = ::testing::Test>
class ShippedSuite : public Base {
protected:
    static void SetUpTestSuite() {
        fx_ = new FixtureDb(FixtureDb::ShippedContent{});
        db_ = &fx_->Open();
    }
    static void TearDownTestSuite() {
        delete fx_;
        fx_ = nullptr;
        db_ = nullptr;
    }
    void SetUp() override {
        Base::SetUp();
        GameDB = db_;
    }
    void TearDown() override {
        GameDB = nullptr;
        Base::TearDown();
    }

    static inline FixtureDb* fx_ = nullptr;
    static inline clsBMDB* db_ = nullptr;
};
