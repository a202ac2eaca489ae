#include "mainwin/trend_catalogue.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vrk {
namespace {

struct Catalogue {
  TForm_Signal window;
  std::vector<uint8_t> record = std::vector<uint8_t>(23896, 0);
  QStringList titles;
  Catalogue() {
    Form_Signal = &window;
    CurrentResultsImage = [this] { return record; };
    window.OnTitleAdded = [this](const QString& t) { titles << t; };
    window.OnTitleRemoved = [this](const QString& t) { titles.removeOne(t); };
  }
  ~Catalogue() {
    Form_Signal = nullptr;
    CurrentResultsImage = nullptr;
  }
  void ImpedanceFreq(int tone, float f) { std::memcpy(&record[0x5748 + 4 * tone], &f, 4); }
};

TEST(TrendCatalogue, NamesComeFromTheMomentOfSelection) {
  Catalogue c;
  c.ImpedanceFreq(0, 300);
  SelectTrendParam(728, clRed);
  EXPECT_EQ(c.window.ParamSeries[728]->Title(), QString::fromUtf8("Z 300Гц"));
  c.ImpedanceFreq(0, 312.5f);
  SelectTrendParam(728, clBlue);  // recoloured: the shown graph keeps its title
  EXPECT_EQ(c.window.ParamSeries[728]->Title(), QString::fromUtf8("Z 300Гц"));
  EXPECT_EQ(c.window.ParamNames[728], QString::fromUtf8("Z 312.5Гц"));
  EXPECT_EQ(c.window.ParamSeries[728]->Color(), clBlue);
  SelectTrendParam(50, clLime);
  EXPECT_EQ(c.titles,
            (QStringList{QString::fromUtf8("Z 300Гц"), QString::fromUtf8("Сел.Пом.25Гц")}));
}

TEST(TrendCatalogue, RemovalByTitleDeselectsEveryMatch) {
  Catalogue c;
  SelectTrendParam(0, clRed);
  SelectTrendParam(576, clLime);
  c.window.ParamNames[2] = c.window.ParamNames[0];  // two graphs of one title
  SelectTrendParam(2, clBlue);
  ComboBox1Change(QString::fromUtf8("Сигнал"));
  EXPECT_FALSE(c.window.ParamSelected[0]);
  EXPECT_FALSE(c.window.ParamSelected[2]);
  EXPECT_TRUE(c.window.ParamSelected[576]);
  EXPECT_EQ(c.titles, QStringList{QString::fromUtf8("МЧС ГВП 100Гц")});
}

}  // namespace
}  // namespace vrk
