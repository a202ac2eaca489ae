// Vrkcal's result screens: the family of routines that show one kind of measurement result at
// fixed text cells or as a graph in the lower half of the screen, reading the results the
// measurement engine left after decoding a frame. The program calls ShowMainResults and
// ShowSpectrum; the others are there for the remaining measurement kinds.
#pragma once

#include "link/dsp/measure_engine.h"

namespace vrk::dos {

class ResultScreens {
 public:
  explicit ResultScreens(MeasureEngine& engine) : e_(engine) {}

  // The family draws only while enabled (ShowMainResults, ShowLevelMeter and ShowRandomEvents
  // draw regardless).
  void Enable(bool on) { enabled_ = on; }
  // The generator level the attenuation lines are measured against.
  void SetGeneratorLevel(float dbm) { generatorLevel_ = dbm; }

  void ShowMainResults(int colour);
  void ShowSpectrum(int bandColour, int outsideColour);

  void ShowOperativeFrame(int colour);
  void ShowEventCounts(int colour);
  void ShowPhaseJitter(int colour);
  void ShowLevelJitter(int colour);
  void ShowO131Results(int colour);
  void ShowMultiToneResults(int textColour, int delayColour, int responseColour, int snColour);
  void ShowO42Results(int colour);
  void ShowNoiseLevels(int colour);
  void ShowBandNoise(int colourA, int colourB);
  void ShowO132Results(int colour);
  void ShowParasiticModulation(int colour);
  void ShowMultiToneGraph(int textColour, int delayColour, int responseColour, int snColour);
  void ShowHistogram(int barColour, bool accumulate);
  void ShowEcho(int colour);
  void ShowImpedance(int colour);
  void ShowLevelMeter(int colour);
  void ShowRandomEvents(int colour);
  void ShowO81(int colourA, int colourB, bool graph);
  static void DrawThickLine(int x1, int y1, int x2, int y2, int width);

 private:
  void Frame(double low, double high, int divisions, int& x0, int& y0, int& x1, int& y1);

  MeasureEngine& e_;
  bool enabled_ = false;
  float generatorLevel_ = 0;
  int impedanceColour_ = 10;
  int histogram_[101] = {};
};

}  // namespace vrk::dos
