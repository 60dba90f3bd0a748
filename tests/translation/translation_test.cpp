// Texts in the user's language: which catalogue a locale and LANGUAGE choose, the English
// fallback for a language without one, plurals, and the placeholders of a translated sentence.
// Every case is a process of its own, so each sets the locale and the environment it needs.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "actions/cut_list.h"
#include "actions/failure.h"
#include "companion/ombrix.h"
#include "images/clipboard_texts.h"
#include "platform/message_catalog.h"
#include "platform/translation.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// The catalogues of this build, and the locale and LANGUAGE of the case.
void speak(const char* locale, const char* language = nullptr) {
  setenv("TDL_LOCALEDIR", TDL_BUILD_LOCALEDIR, 1);
  if (language != nullptr) setenv("LANGUAGE", language, 1);
  else unsetenv("LANGUAGE");
  ASSERT_NE(setlocale(LC_MESSAGES, locale), nullptr) << locale << " is not generated: run scripts/install-deps.sh";
}

std::string summary(long added, long duplicates, long failed) {
  Ombrix::Outcome outcome;
  outcome.added = added;
  outcome.duplicates = duplicates;
  outcome.failed = failed;
  return outcome.summary();
}

struct Choice {
  const char* locale;
  const char* language;  // LANGUAGE, or null
  const char* cut;       // what 剪切 reads as
};

class LanguageChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(LanguageChoice, PicksTheCatalogue) {
  const Choice& choice = GetParam();
  speak(choice.locale, choice.language);
  EXPECT_STREQ(Tr::tr("剪切"), choice.cut);
}

INSTANTIATE_TEST_SUITE_P(Locales, LanguageChoice, ::testing::Values(
    Choice{"C", nullptr, "剪切"},
    Choice{"C", "en", "剪切"},  // as gettext does, LANGUAGE counts only outside the C locale
    Choice{"C.UTF-8", nullptr, "剪切"},
    Choice{"en_US.UTF-8", nullptr, "Mark to Move"},
    Choice{"zh_TW.UTF-8", nullptr, "標記要移動的項目"},
    Choice{"en_US.UTF-8", "zh_CN", "剪切"},
    Choice{"en_US.UTF-8", "zh_HK", "標記要移動的項目"},  // no zh_HK catalogue: the Traditional one
    Choice{"en_US.UTF-8", "de", "Mark to Move"},  // no German catalogue: English, not Chinese
    Choice{"zh_TW.UTF-8", "de:fr", "Mark to Move"},
    Choice{"en_US.UTF-8", "de:zh_CN", "剪切"},   // the first language that has an answer
    Choice{"en_US.UTF-8", "de:zh_TW", "標記要移動的項目"}),
    [](const ::testing::TestParamInfo<Choice>& info) {
      std::string name = std::string(info.param.locale) + "_" + (info.param.language ? info.param.language : "unset");
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(Translation, WithoutCataloguesEveryLanguageReadsAsToday) {
  setenv("TDL_LOCALEDIR", "/nonexistent", 1);
  setenv("LANGUAGE", "de", 1);
  ASSERT_NE(setlocale(LC_MESSAGES, "en_US.UTF-8"), nullptr);
  EXPECT_STREQ(Tr::tr("剪切"), "剪切");
  EXPECT_STREQ(Tr::trn("导入 %ld 项", "导入 %ld 项", 3), "导入 %ld 项");
}

TEST(Translation, UntranslatedGivesTheMessageIdsOnThisThreadOnly) {
  speak("en_US.UTF-8");
  {
    Tr::Untranslated source;
    EXPECT_STREQ(Tr::tr("剪切"), "剪切");
    std::string other;
    std::thread([&] { other = Tr::tr("剪切"); }).join();
    EXPECT_EQ(other, "Mark to Move");
  }
  EXPECT_STREQ(Tr::tr("剪切"), "Mark to Move");
}

TEST(Translation, FormatFillsPlaceholdersAndNothingElse) {
  struct Case {
    const char* pattern;
    std::vector<std::string_view> values;
    const char* expected;
  };
  const Case cases[] = {
      {"“%s”读取失败：%s", {"a.png", "No such file"}, "“a.png”读取失败：No such file"},
      {"%2$s, then %1$s", {"one", "two"}, "two, then one"},
      {"导入 %ld 项，%zu / %zu，%d", {"3", "1", "2", "4"}, "导入 3 项，1 / 2，4"},
      {"50% %% %x %5s %", {"unused"}, "50% % %x %5s %"},  // not ours: copied as it stands
      {"%s and %s and %3$s", {"only"}, "only and  and "},  // no value: nothing
      {"%s", {"%s %n %2$s"}, "%s %n %2$s"},                // a value is never a pattern
  };
  for (const Case& c : cases) {
    std::string got;
    switch (c.values.size()) {
      case 1: got = Tr::format(c.pattern, {c.values[0]}); break;
      case 2: got = Tr::format(c.pattern, {c.values[0], c.values[1]}); break;
      default: got = Tr::format(c.pattern, {c.values[0], c.values[1], c.values[2], c.values[3]}); break;
    }
    EXPECT_EQ(got, c.expected) << c.pattern;
  }
}

TEST(Translation, CountsTakeTheirPluralForm) {
  speak("en_US.UTF-8");
  EXPECT_EQ(summary(1, 0, 0), "Imported 1 item");
  EXPECT_EQ(summary(3, 2, 1), "Imported 3 items, 2 items already in the library, 1 item failed");
  EXPECT_EQ(summary(0, 0, 0), "Nothing to import");
  speak("zh_TW.UTF-8");
  EXPECT_EQ(summary(3, 1, 0), "匯入 3 項，1 項已在資料庫中");
  speak("C");
  EXPECT_EQ(summary(3, 2, 1), "导入 3 项，2 项库里已有，1 项失败");
}

TEST(Translation, TheEnglishFallbackHasPluralsToo) {
  speak("en_US.UTF-8", "de");
  EXPECT_EQ(summary(1, 5, 0), "Imported 1 item, 5 items already in the library");
}

TEST(Translation, FailuresNameTheFileFirstInEnglish) {
  speak("en_US.UTF-8");
  TestSupport::TempDir work;
  try {
    Images::base64(work / "missing.png", false);
    ADD_FAILURE() << "no failure for a missing picture";
  } catch (const Actions::Failure& failure) {
    EXPECT_EQ(failure.description, "“missing.png” could not be read: No such file or directory");
  }

  setenv("TDL_HOME", (work / "home").c_str(), 1);
  std::filesystem::create_directories(work / "Photos" / "inside");
  Actions::setCut({work / "Photos"});
  try {
    Actions::paste(work / "Photos" / "inside");
    ADD_FAILURE() << "no failure for a paste into the folder itself";
  } catch (const Actions::Failure& failure) {
    EXPECT_EQ(failure.description, "Some files were not moved: “Photos” cannot be moved into itself");
  }
}

TEST(MessageCatalog, ReadsTheBuiltCatalogueAndRefusesBrokenOnes) {
  const auto english = Platform::MessageCatalog::read(TDL_BUILD_LOCALEDIR "/en/LC_MESSAGES/tandrel.mo");
  ASSERT_TRUE(english);
  EXPECT_STREQ(english->find("剪切"), "Mark to Move");
  EXPECT_STREQ(english->find("导入 %ld 项", 1), "Imported %ld items");
  EXPECT_EQ(english->find("导入 %ld 项", 2), nullptr);
  EXPECT_EQ(english->find("not a message id"), nullptr);

  const std::string whole = TestSupport::readFile(TDL_BUILD_LOCALEDIR "/en/LC_MESSAGES/tandrel.mo");
  EXPECT_FALSE(Platform::MessageCatalog::parse(whole.substr(0, whole.size() - 1)));  // its last NUL gone
  EXPECT_FALSE(Platform::MessageCatalog::parse(whole.substr(0, 27)));
  EXPECT_FALSE(Platform::MessageCatalog::parse(std::string(28, '\0')));
  EXPECT_FALSE(Platform::MessageCatalog::read(TDL_BUILD_LOCALEDIR "/en/LC_MESSAGES"));  // a folder
}

}  // namespace
