#include "controls/string_table.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <vector>

namespace vrk {
namespace {

// Code points of a text, for comparing look-alike Latin and Cyrillic letters.
std::vector<char32_t> CodePoints(const QString& s) {
  std::vector<char32_t> out;
  for (char32_t c : s.toUcs4()) out.push_back(c);
  return out;
}

TEST(StringTable, MixedLatinAndCyrillicLettersAreKept) {
  struct Case {
    int id;
    int index;      // position of the letter in the text
    char32_t code;  // its code point
  };
  const Case cases[] = {
      {242, 0, U'O'},                        // "Oтстройка" begins with a Latin O
      {242, 1, U'\u0442'},                   // followed by a Cyrillic т
      {132, 7, U'A'},                        // "Шаблон A(f) нарушен": Latin A
      {133, 18, U'A'},      {346, 7, U'K'},  // "Шаблон K+(L) нарушен": Latin K
      {347, 18, U'K'},      {122, 0, U'\u0421'},  // "Собственный генератор": Cyrillic С
      {103, 0, U'\u0421'},                        // "Сиг/Шум": Cyrillic С
      {104, 0, U'\u0421'},  {329, 1, U'm'},  // "Иmax": Latin after Cyrillic
      {335, 0, U'\u041f'},                   // "Пmin": Cyrillic П
      {116, 54, U'\u041e'},                  // "...(МСЭ-Т,рек.О.42)": Cyrillic О
      {187, 30, U'O'},                       // the maker's name in Latin
  };
  for (const Case& c : cases) {
    const std::vector<char32_t> cp = CodePoints(LoadStr(c.id));
    ASSERT_LT(static_cast<std::size_t>(c.index), cp.size()) << "string " << c.id;
    EXPECT_EQ(cp[c.index], c.code) << "string " << c.id << " at " << c.index;
  }
}

TEST(StringTable, TextsUsedAtStartUpAreExact) {
  EXPECT_EQ(LoadStr(22), QString::fromUtf8("Недостаточно памяти !"));
  EXPECT_EQ(LoadStr(70), QString::fromUtf8("Больше 3-х копий задачи запускать нельзя!"));
  EXPECT_EQ(LoadStr(90), QString::fromUtf8("Прогресс"));
  EXPECT_EQ(LoadStr(284), QString::fromUtf8("Загрузка программы успешно завершена!"));
  // Blanks and quotation marks that belong to the entries.
  EXPECT_EQ(LoadStr(68), QString::fromUtf8("СКО") + QString(23, ' '));
  EXPECT_EQ(LoadStr(197), QString::fromUtf8("\"Мертвое\" время"));
  EXPECT_EQ(LoadStr(267), QString::fromUtf8("Продукты нелинейных искажений 2-го  порядка"));
}

TEST(StringTable, EveryEntryIsValidUtf8AndMissingOnesAreEmpty) {
  ASSERT_GT(StringTableSize(), 0);
  for (int i = 0; i < StringTableSize(); ++i) {
    const int id = StringTableIdAt(i);
    const QByteArray raw(StringTableEntry(id));
    EXPECT_EQ(QString::fromUtf8(raw).toUtf8(), raw) << "string " << id;
    EXPECT_FALSE(raw.contains('\xef')) << "replacement character in string " << id;
  }
  EXPECT_EQ(StringTableEntry(1), nullptr);
  EXPECT_TRUE(LoadStr(-5).isEmpty());
  EXPECT_TRUE(LoadStr(100000).isEmpty());
  EXPECT_EQ(StringTableIdAt(StringTableSize()), -1);
}

}  // namespace
}  // namespace vrk
