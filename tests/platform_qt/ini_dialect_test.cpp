// "Vrkwin.ini" in one dialect: what the Qt side writes the plain reader reads back unchanged,
// what the README tells a user to write both read alike, and any line whatever reads the same to
// both, so that the Qt side's rewrite at every exit never changes a value.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QString>
#include <random>
#include <string>

#include "link/identification.h"
#include "platform/ini_file.h"
#include "tests/platform/temp_folder.h"

namespace vrk {
namespace {

class IniDialect : public ::testing::Test {
 protected:
  void Write(const std::string& text) {
    QFile f(QString::fromStdString(path_));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
  }
  // The value as the Qt side reads it (nothing when the key is missing).
  std::optional<std::string> QtValue(const QString& key) {
    QSettings ini(QString::fromStdString(path_), QSettings::IniFormat);
    if (!ini.contains(key)) return std::nullopt;
    return ini.value(key).toString().toStdString();
  }

  int argc_ = 1;
  char name_[8] = "test";
  char* argv_[2] = {name_, nullptr};
  QCoreApplication app_{argc_, argv_};
  test::TempFolder dir_;
  std::string path_ = dir_.File("Vrkwin.ini");
};

TEST_F(IniDialect, WhatTheQtSideWritesReadsBackUnchanged) {
  const char* const values[] = {
      "VRK-5 v3.02; serial 00012345678",
      "a;b",
      "C:\\vrk\\com",
      "say \"ready\"",
      "19200,8,N,1",
      "  outer blanks  ",
      "Анализатор №3, стойка 2",
      "@first",
      "key=value",
      "tab\there",
      "",
      "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10-if00-port0",
  };
  {
    QSettings ini(QString::fromStdString(path_), QSettings::IniFormat);
    int k = 0;
    for (const char* v : values) ini.setValue("Analyser/K" + QString::number(k++), v);
  }
  int k = 0;
  for (const char* v : values) {
    const std::string key = std::string("K").append(std::to_string(k++));
    EXPECT_EQ(ReadIniValue(path_, "Analyser", key), std::optional<std::string>(v)) << key;
  }
}

TEST_F(IniDialect, TheReadmesFormReadsAlikeAndSurvivesTheRewriteAtExit) {
  struct Case {
    const char* line;  // as a user writes it after the README
    const char* value;
  };
  const Case cases[] = {
      {"IdentificationText=\"VRK-5 v3.02; serial 00012345678\"", "VRK-5 v3.02; serial 00012345678"},
      {"IdentificationText=\"  MY ANALYSER, SERIAL 123456789\"", "  MY ANALYSER, SERIAL 123456789"},
      {"IdentificationText=\"VRK-5 \\\"A\\\" \\\\ 1234567890123456789\"",
       "VRK-5 \"A\" \\ 1234567890123456789"},
      {"IdentificationText=VRK-5 STANDARD TEXT 01234567890", "VRK-5 STANDARD TEXT 01234567890"},
      {"IdentificationText = VRK-5 STANDARD TEXT 01234567890   ; the user's note",
       "VRK-5 STANDARD TEXT 01234567890"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_EQ(std::string(c.value).size(), 31u);
    path_ = dir_.File(std::string("readme").append(std::to_string(n++)).append(".ini"));
    std::string text = "[Analyser]\r\n";
    text.append(c.line).append("\r\n[Ports]\r\nCOM3=/dev/ttyUSB0\r\n");
    Write(text);
    EXPECT_EQ(QtValue("Analyser/IdentificationText"), std::optional<std::string>(c.value));
    EXPECT_EQ(IdentificationTextFromIni(path_), c.value);
    // The exit stores the window layout through the Qt side, which writes the whole file anew.
    {
      QSettings ini(QString::fromStdString(path_), QSettings::IniFormat);
      ini.setValue("Vrkwin/WindowState", 2);
    }
    EXPECT_EQ(IdentificationTextFromIni(path_), c.value);
    EXPECT_EQ(ReadIniValue(path_, "Ports", "COM3"), "/dev/ttyUSB0");
  }
}

TEST_F(IniDialect, AnyValueLineReadsTheSameToBoth) {
  // Lines of the characters that quote, escape, separate and comment, and a few plain ones;
  // the next section shows whether the line ended where the Qt side ends it.
  // Hex and octal digits make escapes of \x and \0.
  const char* const pieces[] = {" ", ";", ",", "\"", "\\", "=", "\t", "\n", "a", "@",
                                "x", "0", "7", "f",  "#",  "[", "]",  "'",  "?", "Ж"};
  std::mt19937 random(38);
  for (int n = 0; n < 3000; ++n) {
    std::string raw;
    const int length = static_cast<int>(random() % 12);
    for (int i = 0; i < length; ++i) {
      const std::string piece = pieces[random() % std::size(pieces)];
      raw += piece == "\n" && random() % 3 != 0 ? "a" : piece;  // fewer line breaks
    }
    SCOPED_TRACE(raw);
    // A file of its own each time: the Qt side keeps what it read of a path it has seen.
    path_ = dir_.File(std::string("case").append(std::to_string(n)).append(".ini"));
    std::string text = "[S]\nv=";
    text.append(raw).append("\n[T]\nk=1\n");
    Write(text);
    const auto qt = QtValue("S/v");
    const auto plain = ReadIniValue(path_, "S", "v");
    ASSERT_EQ(plain.has_value(), qt.has_value());
    if (qt) {
      ASSERT_EQ(*plain, *qt);
    }
    ASSERT_EQ(ReadIniValue(path_, "T", "k"), QtValue("T/k"));
  }
}

}  // namespace
}  // namespace vrk
