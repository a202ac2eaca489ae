/*
 * Returns a fresh DeviceSettings by value, so a test can change its copy without affecting
 * another.
 */
#pragma once
// The settings dialog's start values, for link sessions run against the simulated analyser.
#include "link/device_settings.h"

namespace vrk::test {

inline DeviceSettings DialogDefaults() {
  // Value-initialised first, so members not assigned below hold no leftover memory contents.
  // Chained assignments run from right to left and give each member in the chain the same number,
  // as with the four 125 values.
  DeviceSettings s{};
  s.Maxsig = 20, s.Minsig = -55, s.P_Porog = -14, s.I_Porog = -24, s.Am_Porog = 2, s.Fi_Porog = 15;
  s.P_tm = s.I_tm = s.Am_tm = s.Fi_tm = 125;
  s.Rand_T = 900, s.StateGVP = 1900, s.StateAPC = 1020, s.Freq_Spectr = 25;
  s.SIN_LEV = -10, s.SIN_FREQ = 1020, s.MTTS = s.O131 = s.O42 = -10, s.Impedans = -15;
  s.ECHO_T1 = s.ECHO_T2 = 1000, s.ECHO_LEV = -10, s.ECHO_FREQ = 1600, s.ECHO_T = 50;
  s.O81_LEV = -13, s.O81_FREQ = 1900, s.O81_F1 = 200, s.O81_F2 = 3800, s.O81_FT = 100;
  s.SIN_REMOTE_LEV = -23, s.SIN_REMOTE_FREQ = 1020, s.O131_REMOTE = s.MTTS_REMOTE = -23;
  s.O42_REMOTE = -23, s.ECHO_REMOTE_LEV = -13, s.ECHO_REMOTE_FREQ = 1600;
  s.ECHO_REMOTE_T1 = s.ECHO_REMOTE_T2 = 2000, s.LEVEL_COMMAND_REMOTE = -13;
  s.AUTO_DT1 = s.SIN_AUTO_DT2 = s.O131_AUTO_DT2 = s.O42_AUTO_DT2 = 30;
  return s;
}

}  // namespace vrk::test
