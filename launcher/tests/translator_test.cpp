// orx::Translator with a running module host: the language choice, the
// catalogue's keys as the INI reader reports them, and the lookups.

#include "orx/translator.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <string>

#include "mh/interface.h"
#include "qt_environment.h"

namespace {

// Runs during static initialisation, because an environment has to be registered before
// RUN_ALL_TESTS. GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const qtEnvironment = testing::AddGlobalTestEnvironment(new orxtest::QtEnvironment);

// Keeps one module host for a whole suite and resets the settings for each test. A test writes a
// catalogue, stores its file name as the "language" setting and only then constructs a Translator,
// which takes its choice from there. The derived fixtures inherit the static set-up, so the host
// starts and stops once per suite, with a new temporary folder each time.
class TranslatorTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folders_ = new QTemporaryDir;
        // Set before InitModhost, so that whatever reads the variables from then on gets the
        // temporary folder. The final 1 overwrites an existing value: a later suite must replace
        // the path of the folder its predecessor deleted.
        setenv("ORX_CONFIG_DIR", (folders_->path() + "/config").toLocal8Bit().constData(), 1);
        setenv("ORX_LOG_DIR", (folders_->path() + "/log").toLocal8Bit().constData(), 1);
        char* argv[] = {name_, nullptr};
        mh::InitModhost(1, argv);
        // QFile creates no folders, so without this writeCatalogue could not open its file on a
        // fresh installation.
        QDir().mkpath(orx::languageDirectory());
    }
    static void TearDownTestSuite() {
        // The host stops first, since deleting the QTemporaryDir removes the configuration and log
        // folders with all they contain.
        mh::UninitModhost();
        delete folders_;
    }

    void SetUp() override {
        host_ = mh::GetInterface();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use host_
        // without checking it.
        ASSERT_NE(host_, nullptr);
        host_->settings->clear();
        // The default locale belongs to the whole process and some tests change it; setting it
        // here keeps their order from mattering.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override {
        for (const QString& file : written_) QFile::remove(file);
    }

    // A catalogue under a name of its own in the language folder, which the
    // test program shares with nobody else.
    QString writeCatalogue(const QByteArray& text) {
        // The process id keeps parallel runs apart and the list's size numbers the files of one
        // test: test-4711-0.ini, then test-4711-1.ini. Numbering restarts with each test, after
        // TearDown has removed the earlier files.
        const QString name = QStringLiteral("test-%1-%2.ini")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(written_.size());
        const QString path = orx::languageDirectory() + "/" + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        // Recorded even when writing failed, so that a partial file is removed too. The QFile
        // closes on return, which flushes the text before a Translator reads it.
        written_ << path;
        return name;
    }

    void chooseLanguage(const QString& fileName) {
        host_->settings->set("language", fileName.toUtf8().constData());
    }

    // Tells a missing setting from an empty one, which the text alone could not.
    std::string setting(const char* key) {
        bool found = false;
        const std::string text = host_->settings->get(key, &found);
        return found ? text : "<absent>";
    }

    mh::Interface* host_ = nullptr;
    QStringList written_;
    static inline QTemporaryDir* folders_ = nullptr;
    static inline char name_[] = "translator-test";
};

// The key looked up is context, dot, disambiguation, with null counting as empty: "MainWindow" and
// null give "MainWindow.", null and "id" give ".id".
struct LookupCase {
    const char* name;
    QByteArray catalogue;
    const char* context;
    const char* disambiguation;
    const char* expected;  // null: falls through to the base
};

class TranslatorLookupTest : public TranslatorTest,
                             public testing::WithParamInterface<LookupCase> {};

TEST_P(TranslatorLookupTest, LooksUpContextDotIdentifier) {
    const LookupCase& c = GetParam();
    chooseLanguage(writeCatalogue(c.catalogue));
    const orx::Translator translator;
    const QString result = translator.translate(c.context, "Source text", c.disambiguation, 3);
    // Null, not merely empty, is what tells Qt that a translator has no answer.
    if (c.expected)
        EXPECT_EQ(result, QString::fromUtf8(c.expected));
    else
        EXPECT_TRUE(result.isNull()) << result.toStdString();
}

// A section joins the key with a slash: "[Dialogs]" and "Main.ok" become "Dialogs/Main.ok", found
// under the context "Dialogs/Main" but not under "Main".
INSTANTIATE_TEST_SUITE_P(
    Catalogues, TranslatorLookupTest,
    testing::Values(
        LookupCase{"ContextAndIdentifier", "MainWindow.open=Öffnen\n", "MainWindow", "open",
                   "Öffnen"},
        LookupCase{"NoDisambiguationFallsThrough", "MainWindow.open=Öffnen\n", "MainWindow",
                   nullptr, nullptr},
        LookupCase{"NoDisambiguationSharesTheContextKey", "MainWindow.=Fenster\n", "MainWindow",
                   nullptr, "Fenster"},
        LookupCase{"NoContext", ".id=Ohne Kontext\n", nullptr, "id", "Ohne Kontext"},
        LookupCase{"OtherContext", "MainWindow.open=Öffnen\n", "Dialog", "open", nullptr},
        LookupCase{"ColonsInTheContext", "orxa::PlayerItem2.err_open=\"打开文件失败(%1)\"\n",
                   "orxa::PlayerItem2", "err_open", "打开文件失败(%1)"},
        LookupCase{"QuotedComma", "A.list=\"eins, zwei\"\n", "A", "list", "eins, zwei"},
        LookupCase{"SectionBecomesAPrefix", "[Dialogs]\nMain.ok=Gut\n", "Dialogs/Main", "ok",
                   "Gut"},
        LookupCase{"SectionHidesTheBareKey", "[Dialogs]\nMain.ok=Gut\n", "Main", "ok", nullptr},
        LookupCase{"CommentsAreNotEntries", "; A.x=nein\nA.y=ja\n", "A", "x", nullptr}),
    [](const testing::TestParamInfo<LookupCase>& info) { return info.param.name; });

TEST_F(TranslatorTest, InstalledTranslatorAnswersTrAndOtherwiseTheSourceTextShows) {
    chooseLanguage(writeCatalogue("MainWindow.open=Öffnen\n"));
    orx::Translator translator;
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(QCoreApplication::translate("MainWindow", "Open", "open"), "Öffnen");
    // Without a disambiguation the key is "MainWindow.", which the catalogue lacks, so the source
    // text comes back although "MainWindow.open" exists.
    EXPECT_EQ(QCoreApplication::translate("MainWindow", "open"), "open");
    EXPECT_EQ(QCoreApplication::translate("MainWindow", "Close", "close"), "Close");
    // No compiled catalogue is ever loaded into the base.
    EXPECT_TRUE(translator.isEmpty());
    QCoreApplication::removeTranslator(&translator);
}

struct ChoiceCase {
    const char* name;
    QLocale locale;
    const char* chosen;
};

class TranslatorChoiceTest : public TranslatorTest,
                             public testing::WithParamInterface<ChoiceCase> {};

// SetUp has cleared the settings, so constructing the Translator has to choose by locale and
// record the file name in both the settings and appInfo.
TEST_P(TranslatorChoiceTest, WithoutASettingTheSystemLocaleChooses) {
    const ChoiceCase& c = GetParam();
    QLocale::setDefault(c.locale);
    const orx::Translator translator;
    EXPECT_EQ(setting("language"), c.chosen);
    EXPECT_EQ(host_->appInfo->value("language"), mh::Value(c.chosen));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, TranslatorChoiceTest,
    testing::Values(
        ChoiceCase{"ChineseTaiwan", QLocale(QLocale::Chinese, QLocale::Taiwan), "zh-CN.ini"},
        ChoiceCase{"ChineseTraditionalHongKong",
                   QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::HongKong),
                   "zh-CN.ini"},
        ChoiceCase{"German", QLocale(QLocale::German, QLocale::Germany), "en-US.ini"}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST_F(TranslatorTest, SettingNamingAMissingFileKeepsItsTextAndTranslatesNothing) {
    chooseLanguage("fr-FR.ini");
    // With this locale a fresh choice would give zh-CN.ini, so the checks below show that a
    // missing file does not trigger one.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const orx::Translator translator;
    EXPECT_TRUE(translator.translate("orxa::PlayerItem2", "x", "err_open").isNull());
    EXPECT_EQ(setting("language"), "fr-FR.ini");
    EXPECT_EQ(host_->appInfo->value("language"), mh::Value("fr-FR.ini"));
}

TEST_F(TranslatorTest, SettingCannotReachOutsideTheLanguageFolder) {
    const QString outside =
        QDir(orx::languageDirectory()).absoluteFilePath("../outside-catalogue.ini");
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The entry matches the lookup below, so a null result means the file was not read, not that
    // the key was absent.
    f.write("A.b=outside\n");
    f.close();
    written_ << outside;
    chooseLanguage("../outside-catalogue.ini");
    const orx::Translator translator;
    EXPECT_TRUE(translator.translate("A", "b", "b").isNull());
    EXPECT_EQ(setting("language"), "../outside-catalogue.ini");
}

// The shipped catalogues, read as the program reads them.
struct ShippedCase {
    const char* file;
    const char* identifier;
    const char* expected;
};

class ShippedCatalogueTest : public TranslatorTest,
                             public testing::WithParamInterface<ShippedCase> {};

TEST_P(ShippedCatalogueTest, TranslatesTheMovieItemErrors) {
    const ShippedCase& c = GetParam();
    const QByteArray text = [&] {
        // If the variable is unset or the file cannot be opened, the text stays empty and the
        // assertion below ends the test.
        QFile f(QString::fromLocal8Bit(std::getenv("ORX_BIN_DIR")) + "/language/" + c.file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(text.isEmpty()) << c.file;
    chooseLanguage(writeCatalogue(text));
    const orx::Translator translator;
    // Filling in the placeholder checks that it survived reading: "(%1)" becomes "(-5)".
    EXPECT_EQ(translator.translate("orxa::PlayerItem2", "error", c.identifier).arg(-5),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Catalogues, ShippedCatalogueTest,
    testing::Values(ShippedCase{"zh-CN.ini", "err_open", "打开文件失败(-5)"},
                    ShippedCase{"zh-CN.ini", "err_memory", "内存申请失败(-5)"},
                    ShippedCase{"zh-CN.ini", "err_duration", "视频时长获取出错(-5)"},
                    ShippedCase{"zh-CN.ini", "err_unknown", "未知错误(-5)"},
                    ShippedCase{"en-US.ini", "err_open", "Failed to open the file (-5)"},
                    ShippedCase{"en-US.ini", "err_memory", "Memory allocation failed (-5)"},
                    ShippedCase{"en-US.ini", "err_duration",
                                "Could not read the video duration (-5)"},
                    ShippedCase{"en-US.ini", "err_unknown", "Unknown error (-5)"}));

}  // namespace
