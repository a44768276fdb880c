// The store's writer thread: changes in memory at once and written in
// batches, nothing lost at save or when the store goes, a huge file read in
// part at start without losing any of its keys, lists merged between stores.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "intern_pool.h"
#include "settings_store.h"
#include "test_support.h"

namespace mh {
namespace {

using namespace std::chrono_literals;

class SettingsBatchTest : public ::testing::Test {
protected:
    std::string file() const { return dir_.path().toStdString() + "/settings.ini"; }
    // A store whose writer waits for save() (or its end) to write.
    std::unique_ptr<SettingsStore> openHeld(size_t startReadBytes = size_t{1} << 20) {
        SettingsStore::Limits limits;
        limits.quiet = limits.batchAtMost = 1h;
        limits.startReadBytes = startReadBytes;
        return std::make_unique<SettingsStore>(file(), pool_, limits);
    }
    bool fileHas(const std::string& key, const std::string& value) {
        SettingsStore reader(file(), pool_);
        bool found = false;
        return reader.get(key.c_str(), &found) == value && found;
    }

    QTemporaryDir dir_;
    InternPool pool_;
};

TEST_F(SettingsBatchTest, ChangesAreReadAtOnceAndWrittenTogether) {
    auto store = openHeld();
    for (int i = 0; i < 11; ++i) store->set(("start." + std::to_string(i)).c_str(), "1");
    EXPECT_EQ(store->get("start.10", nullptr), "1");
    EXPECT_EQ(store->writes(), 0);
    EXPECT_FALSE(fileHas("start.0", "1"));
    EXPECT_TRUE(store->save());
    EXPECT_EQ(store->writes(), 1);
    EXPECT_TRUE(fileHas("start.0", "1"));
    EXPECT_TRUE(fileHas("start.10", "1"));
}

TEST_F(SettingsBatchTest, TheWriterWritesWithoutBeingAsked) {
    SettingsStore store(file(), pool_);
    store.set("trackdesk.volume", "35");
    EXPECT_TRUE(test::waitFor([&] { return fileHas("trackdesk.volume", "35"); }));
}

TEST_F(SettingsBatchTest, WhatIsNotWrittenYetIsWrittenWhenTheStoreGoes) {
    openHeld()->set("trackdesk.volume", "35");
    EXPECT_TRUE(fileHas("trackdesk.volume", "35"));
}

// As --uninstall does it: changes still waiting, then clear and save.
TEST_F(SettingsBatchTest, ClearThenSaveLeavesAnEmptyFile) {
    test::writeText(file(), "[General]\nlanguage=zh-CN.ini\n");
    auto store = openHeld();
    store->set("language", "en-US.ini");
    store->clear();
    EXPECT_TRUE(store->save());
    EXPECT_EQ(test::readText(file()), "[General]\n");
}

TEST_F(SettingsBatchTest, ListsOfTwoStoresAreMergedInTheFile) {
    auto a = openHeld();
    auto b = openHeld();
    a->putFirst("recent.files", "/a.mp4", 10);
    ASSERT_TRUE(a->save());
    b->putFirst("recent.files", "/b.mp4", 10);
    ASSERT_TRUE(b->save());
    a->putFirst("recent.files", "/c.mp4", 10);
    EXPECT_EQ(a->get("recent.files", nullptr), "/c.mp4\n/a.mp4") << "not written yet";
    ASSERT_TRUE(a->save());
    EXPECT_EQ(a->get("recent.files", nullptr), "/c.mp4\n/b.mp4\n/a.mp4");
    EXPECT_TRUE(fileHas("recent.files", "/c.mp4\n/b.mp4\n/a.mp4"));
    b->removeEntry("recent.files", "/a.mp4");
    ASSERT_TRUE(b->save());
    EXPECT_TRUE(fileHas("recent.files", "/c.mp4\n/b.mp4"));
}

// A file far larger than what is read at start (as another version or a
// runaway writer may leave it), with a key of the program's near its end.
TEST_F(SettingsBatchTest, AHugeFileIsReadInPartAtStartAndNoKeyOfItIsLost) {
    constexpr int kBulk = 2000;
    std::string text = "[General]\n";
    for (int i = 0; i < kBulk; ++i)
        text += "bulk." + std::to_string(100000 + i) + "=some value of no interest\n";
    text += "zz.volume=40\n";
    test::writeText(file(), text);

    test::Reports reports;
    auto store = openHeld(4096);
    store->setReporter(reports.sink());
    EXPECT_TRUE(test::contains(reports.joined(), "read at start")) << reports.joined();
    bool found = false;
    store->get("bulk.100000", &found);
    EXPECT_TRUE(found);
    // The program writes a default for a key it does not find...
    store->get("zz.volume", &found);
    if (!found) store->set("zz.volume", "100");
    store->set("new.key", "1");
    ASSERT_TRUE(store->save());
    // ...which does not win over the value the file holds.
    EXPECT_EQ(store->get("zz.volume", nullptr), "40");
    store->set("zz.volume", "45");  // a change the user makes
    ASSERT_TRUE(store->save());

    SettingsStore reader(file(), pool_);
    for (int i = 0; i < kBulk; ++i) {
        const std::string key = "bulk." + std::to_string(100000 + i);
        ASSERT_EQ(reader.get(key.c_str(), nullptr), "some value of no interest") << key;
    }
    EXPECT_EQ(reader.get("zz.volume", nullptr), "45");
    EXPECT_EQ(reader.get("new.key", nullptr), "1");
}

TEST_F(SettingsBatchTest, TheRestOfAHugeFileIsReadInTheBackground) {
    std::string text = "[General]\n";
    for (int i = 0; i < 2000; ++i) text += "bulk." + std::to_string(100000 + i) + "=x\n";
    text += "zz.volume=40\n";
    test::writeText(file(), text);
    auto store = openHeld(4096);
    EXPECT_TRUE(test::waitFor([&] { return store->get("zz.volume", nullptr) == "40"; }));
    EXPECT_EQ(store->writes(), 0) << "reading writes nothing";
}

}  // namespace
}  // namespace mh
