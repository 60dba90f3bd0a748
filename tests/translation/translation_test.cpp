// Texts in the user's language: which catalogue a locale and LANGUAGE choose, the English
// fallback for a language without one, plurals, and the placeholders of a translated sentence.
// Every case is a process of its own, so each sets the locale and the environment it needs.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cctype>
#include <cstdint>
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
  // LANGUAGE is removed when none is given, so that a value inherited from the shell cannot decide
  // a case. The assertion below returns from this helper only; the calling test runs on after it
  // fails.
  setenv("TDL_LOCALEDIR", TDL_BUILD_LOCALEDIR, 1);
  if (language != nullptr) setenv("LANGUAGE", language, 1);
  else unsetenv("LANGUAGE");
  ASSERT_NE(setlocale(LC_MESSAGES, locale), nullptr) << locale << " is not generated: run scripts/install-deps.sh";
}

// Sets the three counts alone and leaves the rest of the outcome at its defaults, so the tests can
// compare whole sentences.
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
  // The message id is itself the Simplified Chinese text. A row that expects 剪切 therefore looks
  // the same whether the text was left alone or Simplified Chinese was chosen.
  EXPECT_STREQ(Tr::tr("剪切"), choice.cut);
}

// The row with zh_TW and "de:fr" shows that LANGUAGE, once set, displaces the locale's own
// language: neither listed language has a catalogue, and the answer is English, not Traditional
// Chinese.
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
      // GoogleTest accepts only letters, digits and underscores in these names, and they must
      // differ. The row en_US.UTF-8 with "de:zh_CN" becomes en_US_UTF_8_de_zh_CN.
      std::string name = std::string(info.param.locale) + "_" + (info.param.language ? info.param.language : "unset");
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// A language whose locale is not generated (over ssh, in containers): setlocale fails and leaves
// the process in C, yet the environment's language decides, in its usual order.
struct Asked {
  // The three locale variables stand in the order of their rank for messages: the first one set
  // wins. Null means that the variable is removed.
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  const char* language;  // LANGUAGE, or null
  const char* cut;
};

class UngeneratedLocale : public ::testing::TestWithParam<Asked> {};

TEST_P(UngeneratedLocale, StillChoosesTheCatalogue) {
  const Asked& asked = GetParam();
  setenv("TDL_LOCALEDIR", TDL_BUILD_LOCALEDIR, 1);
  // Sets or removes each of the four variables, so nothing from the surrounding environment leaks
  // into the case.
  const std::pair<const char*, const char*> variables[] = {
      {"LC_ALL", asked.lcAll}, {"LC_MESSAGES", asked.lcMessages}, {"LANG", asked.lang}, {"LANGUAGE", asked.language}};
  for (const auto& [name, value] : variables) {
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  // The empty name makes setlocale read the environment. Null is the wanted answer here: where the
  // locale does exist, the case stops instead of testing something else.
  ASSERT_EQ(setlocale(LC_MESSAGES, ""), nullptr) << "the case needs a locale that is not generated";
  EXPECT_STREQ(Tr::tr("剪切"), asked.cut);
}

// In each row the highest-ranking locale variable that is set must name a locale that is not
// generated. The last row may use zh_TW.UTF-8 in LANG because LC_ALL outranks it and makes
// setlocale fail.
INSTANTIATE_TEST_SUITE_P(Environments, UngeneratedLocale, ::testing::Values(
    Asked{nullptr, nullptr, "en_GB.UTF-8", nullptr, "Mark to Move"},
    Asked{nullptr, nullptr, "de_DE.UTF-8", "fr:en", "Mark to Move"},
    Asked{nullptr, nullptr, "zh_HK.UTF-8", nullptr, "標記要移動的項目"},
    Asked{nullptr, "zh_MO.UTF-8", "C.UTF-8", nullptr, "標記要移動的項目"},      // LC_MESSAGES before LANG
    Asked{nullptr, nullptr, "zh_SG.UTF-8", nullptr, "剪切"},
    Asked{nullptr, nullptr, "fr_FR.UTF-8", "zh_HK:en", "標記要移動的項目"},      // LANGUAGE first, as gettext reads it
    Asked{"de_DE.UTF-8", nullptr, "zh_TW.UTF-8", nullptr, "Mark to Move"}),  // LC_ALL before a generated LANG
    [](const ::testing::TestParamInfo<Asked>& info) {
      // Names the variable that wins; the index in front keeps names distinct when two rows share
      // a locale. The row with zh_MO.UTF-8 becomes 3_zh_MO_UTF_8.
      std::string name = std::to_string(info.index) + "_" + (info.param.lcAll      ? info.param.lcAll
                                                             : info.param.lcMessages ? info.param.lcMessages
                                                                                     : info.param.lang);
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// A compiled catalogue as msgfmt lays it out, little-endian: the header, the tables of originals
// and translations, a hash table of `hashSlots`, then the strings. Entries are sorted by msgid.
std::string compiled(const std::vector<std::pair<std::string, std::string>>& entries,
                     const std::vector<std::uint32_t>& hashSlots = {}) {
  // Writes the low byte first, whatever the byte order of the machine: 28 becomes 1C 00 00 00.
  const auto word = [](std::uint32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes += char((value >> shift) & 0xff);
    return bytes;
  };
  const std::uint32_t count = std::uint32_t(entries.size());
  // The header takes seven words, 28 bytes, and each entry takes 8 bytes in each of the two
  // tables. With three entries the originals start at 28, the translations at 52 and the hash
  // table at 76; seven slots then move the strings to 104.
  const std::uint32_t hashAt = 28 + 16 * count;
  std::uint32_t stringAt = hashAt + 4 * std::uint32_t(hashSlots.size());
  std::string tables[2], strings;
  // The first round writes the message ids, the second the translations. Both append to the same
  // strings, so offsets keep growing across the rounds.
  for (int side = 0; side < 2; ++side)
    for (const auto& entry : entries) {
      const std::string& text = side == 0 ? entry.first : entry.second;
      // The length leaves out the closing NUL but counts a NUL inside the text, which separates
      // plural forms.
      tables[side] += word(std::uint32_t(text.size())) + word(stringAt + std::uint32_t(strings.size()));
      strings += text + '\0';
    }
  std::string hash;
  for (const std::uint32_t slot : hashSlots) hash += word(slot);
  // The header words are the magic number, revision, entry count, offsets of both tables, then
  // size and offset of the hash table. The damaged catalogues rely on these positions: revision at
  // byte 4, count at 8, hash table offset at 24.
  return word(0x950412de) + word(0) + word(count) + word(28) + word(28 + 8 * count) +
         word(std::uint32_t(hashSlots.size())) + word(hashAt) + tables[0] + tables[1] + hash + strings;
}

// Works on a copy, so one sound catalogue can serve for several kinds of damage. The four bytes
// from offset on must lie within the string.
std::string withWord(std::string bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = char((value >> (8 * i)) & 0xff);
  return bytes;
}

// The length is given because the text would otherwise end at the inner NUL. Each form takes 14
// bytes in UTF-8, so 14 + 1 + 14 = 29; the English pair below takes 17 + 1 + 18 = 36. Change the
// number along with the text.
const std::string plurals("导入 %ld 项\0导入 %ld 项", 29);

std::string english(const std::string& pluralForms, const std::vector<std::uint32_t>& hashSlots = {}) {
  // The empty message id carries the catalogue's header, where the plural rule stands. The entries
  // must stay in byte order: 剪 starts with E5 89 and comes before 导 with E5 AF.
  return compiled({{"", "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: " + pluralForms + "\n"},
                   {"剪切", "Cut"},
                   {plurals, std::string("Imported %ld item\0Imported %ld items", 36)}},
                  hashSlots);
}

// Catalogues that glibc's gettext would crash on (SIGSEGV, SIGFPE) or loop in forever.
struct Damage {
  // Becomes the test's name unchanged, so it may hold only letters, digits and underscores.
  const char* name;
  std::string bytes;
};

std::vector<Damage> damagedCatalogues() {
  const std::string sound = english("nplurals=2; plural=(n != 1);");
  // Byte 28 + 8 + 4 = 40 is the string offset of the second original. A hash slot holds an entry's
  // number counted from 1, or 0 when empty, so 900 points past the three entries. In the table of
  // eight slots the odd ones are filled: a probe that starts on one and steps by 2 never meets an
  // empty slot, which a prime size prevents.
  return {
      {"count_past_the_tables", withWord(sound, 8, 0x0fffffff)},
      {"string_past_the_end", withWord(sound, 28 + 8 + 4, 0x7ffffff0)},
      {"hash_table_past_the_end", withWord(english("nplurals=2; plural=(n != 1);", {0, 1, 2, 3, 0, 0, 0}), 24, 0x7ffffff0)},
      {"hash_slot_past_the_strings", english("nplurals=2; plural=(n != 1);", {0, 900, 0, 0, 0, 0, 0})},
      {"hash_table_without_an_empty_slot", english("nplurals=2; plural=(n != 1);", {1, 1, 1, 1, 1, 1, 1})},
      {"hash_table_of_no_prime_size", english("nplurals=2; plural=(n != 1);", {0, 1, 0, 1, 0, 1, 0, 1})},
      {"newer_revision", withWord(sound, 4, 1)},
      {"plural_divides_by_zero", english("nplurals=2; plural=n/0;")},
      {"plural_remainder_by_zero", english("nplurals=2; plural= n % 00 ;")},
      {"plural_divides_by_an_expression", english("nplurals=2; plural=n%(1-1);")},
  };
}

class DamagedCatalogue : public ::testing::TestWithParam<Damage> {};

// The catalogue is never handed to gettext: the texts stay as they are, and nothing crashes.
TEST_P(DamagedCatalogue, IsNeitherReadNorHandedToGettext) {
  EXPECT_FALSE(Platform::MessageCatalog::parse(GetParam().bytes));
  TestSupport::TempDir folder;
  std::filesystem::create_directories(folder / "en" / "LC_MESSAGES");
  TestSupport::writeFile(folder / "en" / "LC_MESSAGES" / "tandrel.mo", GetParam().bytes);
  speak("en_US.UTF-8");
  // Must come after speak, which points TDL_LOCALEDIR at the built catalogues; in the other order
  // the damaged one would not be consulted.
  setenv("TDL_LOCALEDIR", folder.path().c_str(), 1);
  EXPECT_STREQ(Tr::tr("剪切"), "剪切");
  // No entry holds this text, so a search for it could not end early on a match.
  EXPECT_STREQ(Tr::tr("不在目录里的文字"), "不在目录里的文字");
  EXPECT_STREQ(Tr::trn("导入 %ld 项", "导入 %ld 项", 3), "导入 %ld 项");
}

INSTANTIATE_TEST_SUITE_P(Catalogues, DamagedCatalogue, ::testing::ValuesIn(damagedCatalogues()),
                         [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(Translation, SoundHandMadeCataloguesAreRead) {
  // The counterparts of the damaged ones: dividing by a constant other than zero is accepted, and
  // so is a hash table of seven slots with empty ones left.
  for (const std::string& bytes : {english("nplurals=2; plural=(n != 1);"),
                                   english("nplurals=2; plural=n%10==1 && n%100!=11 ? 0 : n / 2;"),
                                   english("nplurals=2; plural=(n != 1);", {0, 1, 2, 3, 0, 0, 0})}) {
    const auto catalog = Platform::MessageCatalog::parse(bytes);
    ASSERT_TRUE(catalog);
    EXPECT_STREQ(catalog->find("剪切"), "Cut");
    // The second argument is the number of the plural form, not a count: 1 asks for the second
    // form.
    EXPECT_STREQ(catalog->find("导入 %ld 项", 1), "Imported %ld items");
  }
}

// One damaged catalogue keeps gettext out of the whole folder; the others still speak, read by us.
TEST(Translation, CataloguesBesideADamagedOneStillServe) {
  TestSupport::TempDir folder;
  // Two languages get copies of the built catalogues, while de gets one whose plural rule divides
  // by zero.
  for (const char* language : {"en", "zh_TW", "de"})
    std::filesystem::create_directories(folder / language / "LC_MESSAGES");
  for (const char* language : {"en", "zh_TW"})
    std::filesystem::copy_file(std::string(TDL_BUILD_LOCALEDIR) + "/" + language + "/LC_MESSAGES/tandrel.mo",
                               folder / language / "LC_MESSAGES" / "tandrel.mo");
  TestSupport::writeFile(folder / "de" / "LC_MESSAGES" / "tandrel.mo", english("nplurals=2; plural=n/0;"));
  // The damaged de stands first in LANGUAGE and has to be passed over for zh_TW to answer. The
  // summary below checks that sentences with counts come through as well.
  speak("zh_TW.UTF-8", "de:zh_TW");
  setenv("TDL_LOCALEDIR", folder.path().c_str(), 1);
  EXPECT_STREQ(Tr::tr("剪切"), "標記要移動的項目");
  EXPECT_EQ(summary(3, 1, 0), "匯入 3 項，1 項已在資料庫中");
}

TEST(Translation, WithoutCataloguesEveryLanguageReadsAsToday) {
  // With no catalogue at all there is no English fallback either, so even an English locale shows
  // the message ids.
  setenv("TDL_LOCALEDIR", "/nonexistent", 1);
  setenv("LANGUAGE", "de", 1);
  ASSERT_NE(setlocale(LC_MESSAGES, "en_US.UTF-8"), nullptr);
  EXPECT_STREQ(Tr::tr("剪切"), "剪切");
  EXPECT_STREQ(Tr::trn("导入 %ld 项", "导入 %ld 项", 3), "导入 %ld 项");
}

TEST(Translation, UntranslatedGivesTheMessageIdsOnThisThreadOnly) {
  speak("en_US.UTF-8");
  {
    // The object works through its lifetime: the ids show until the block ends, and the last check
    // finds the translation back.
    Tr::Untranslated source;
    EXPECT_STREQ(Tr::tr("剪切"), "剪切");
    std::string other;
    // The new thread runs while the object is still alive, yet gets the translation. Joining at
    // once makes sure the text is written before it is compared.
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
    // The values are passed as a braced list, whose length is fixed in the source, so each size
    // needs its own call. The default branch reads four values: a new row with three would need a
    // case of its own.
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
  // Each count chooses its own form, and a part whose count is 0 is left out. With 3, 2 and 1 the
  // sentence has two plurals and one singular; with three zeros a separate text takes its place.
  EXPECT_EQ(summary(1, 0, 0), "Imported 1 item");
  EXPECT_EQ(summary(3, 2, 1), "Imported 3 items, 2 items already in the library, 1 item failed");
  EXPECT_EQ(summary(0, 0, 0), "Nothing to import");
  // Switches the language within one process, so a choice remembered from the English lines above
  // would show here.
  speak("zh_TW.UTF-8");
  EXPECT_EQ(summary(3, 1, 0), "匯入 3 項，1 項已在資料庫中");
  speak("C");
  EXPECT_EQ(summary(3, 2, 1), "导入 3 项，2 项库里已有，1 项失败");
}

TEST(Translation, TheEnglishFallbackHasPluralsToo) {
  speak("en_US.UTF-8", "de");
  // Both forms occur in one sentence: 1 takes the singular and 5 the plural.
  EXPECT_EQ(summary(1, 5, 0), "Imported 1 item, 5 items already in the library");
}

TEST(Translation, FailuresNameTheFileFirstInEnglish) {
  speak("en_US.UTF-8");
  TestSupport::TempDir work;
  try {
    // Expected to throw; the line after it is reached only when it does not. The message names the
    // file without its folder.
    Images::base64(work / "missing.png", false);
    ADD_FAILURE() << "no failure for a missing picture";
  } catch (const Actions::Failure& failure) {
    EXPECT_EQ(failure.description, "“missing.png” could not be read: No such file or directory");
  }

  // Set before the cut, so that what is kept under this root lands in the temporary folder.
  setenv("TDL_HOME", (work / "home").c_str(), 1);
  std::filesystem::create_directories(work / "Photos" / "inside");
  // Cuts a folder and then pastes into its own subfolder, a move that cannot be carried out.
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
  // The rule has two forms, numbered 0 and 1. A form beyond them gives null, not the last one.
  EXPECT_EQ(english->find("导入 %ld 项", 2), nullptr);
  EXPECT_EQ(english->find("not a message id"), nullptr);

  const std::string whole = TestSupport::readFile(TDL_BUILD_LOCALEDIR "/en/LC_MESSAGES/tandrel.mo");
  EXPECT_FALSE(Platform::MessageCatalog::parse(whole.substr(0, whole.size() - 1)));  // its last NUL gone
  // One byte short of the 28-byte header.
  EXPECT_FALSE(Platform::MessageCatalog::parse(whole.substr(0, 27)));
  // Long enough for a header, but without the magic number at its start.
  EXPECT_FALSE(Platform::MessageCatalog::parse(std::string(28, '\0')));
  EXPECT_FALSE(Platform::MessageCatalog::read(TDL_BUILD_LOCALEDIR "/en/LC_MESSAGES"));  // a folder
}

}  // namespace
