/*
 * Moves the settings record between its 280-byte stored image, the operator's copy and the link's
 * working state. One field table is expanded for the offset asserts, the store, the load and the
 * merge, so a new field must be added there to take part in them. Loading does no range check:
 * ClampSettings does that, correcting the record in place and filling LinkState with converted
 * units. MergeSettingsEcho carries such corrections back to the operator's copy without
 * overwriting later edits.
 */
#include "link/device_settings.h"

#include <cmath>
#include <cstring>

#include "platform/byte_order.h"

namespace vrk {
namespace {

using le::Get;
using le::Put;

// Every field with its stored offset and type; the asserts tie the struct to the file format.
#define VRK_DEVICE_SETTINGS_FIELDS(X) \
  X(u16, CommandFlags, 0)             \
  X(u16, RemoteFlags, 2)              \
  X(i16, CommutatorChannel, 4)        \
  X(u16, LineType, 6)                 \
  X(u16, MeterFlags, 8)               \
  X(u16, Reserved, 10)                \
  X(f, Minsignoise, 12)               \
  X(f, Maxsig, 16)                    \
  X(f, Minsig, 20)                    \
  X(f, P_Porog, 24)                   \
  X(f, I_Porog, 28)                   \
  X(f, Am_Porog, 32)                  \
  X(f, Fi_Porog, 36)                  \
  X(f, P_tm, 40)                      \
  X(f, I_tm, 44)                      \
  X(f, Am_tm, 48)                     \
  X(f, Fi_tm, 52)                     \
  X(i32, Rand_T, 56)                  \
  X(i32, Aver_T, 60)                  \
  X(f, StateGVP, 64)                  \
  X(f, StateAPC, 68)                  \
  X(f, Freq_Spectr, 72)               \
  X(f, SIN_LEV, 76)                   \
  X(f, SIN_FREQ, 80)                  \
  X(f, MTTS, 84)                      \
  X(f, O131, 88)                      \
  X(f, O42, 92)                       \
  X(f, Impedans, 96)                  \
  X(f, ECHO_T1, 100)                  \
  X(f, ECHO_LEV, 104)                 \
  X(f, ECHO_FREQ, 108)                \
  X(f, ECHO_PHASE1, 112)              \
  X(f, ECHO_T2, 116)                  \
  X(f, ECHO_LEV2, 120)                \
  X(f, ECHO_FREQ2, 124)               \
  X(f, ECHO_PHASE2, 128)              \
  X(f, ECHO_T, 132)                   \
  X(f, O81_LEV, 136)                  \
  X(f, O81_FREQ, 140)                 \
  X(f, O81_F1, 144)                   \
  X(f, O81_F2, 148)                   \
  X(f, O81_FT, 152)                   \
  X(u8, SweepOwner, 156)              \
  X(u8, FreqLaw, 157)                 \
  X(u8, SinLevelLaw, 158)             \
  X(u8, O131LevelLaw, 159)            \
  X(u8, O42LevelLaw, 160)             \
  X(u8, SinSweepBits, 161)            \
  X(u8, Alignment[0], 162)            \
  X(u8, Alignment[1], 163)            \
  X(f, SweepFreq, 164)                \
  X(f, SweepLevel, 168)               \
  X(f, AUTO_F1, 172)                  \
  X(f, AUTO_F2, 176)                  \
  X(f, AUTO_DF, 180)                  \
  X(f, AUTO_DT1, 184)                 \
  X(f, SIN_AUTO_L1, 188)              \
  X(f, SIN_AUTO_L2, 192)              \
  X(f, SIN_AUTO_DL, 196)              \
  X(f, SIN_AUTO_DT2, 200)             \
  X(f, O131_AUTO_L1, 204)             \
  X(f, O131_AUTO_L2, 208)             \
  X(f, O131_AUTO_DL, 212)             \
  X(f, O131_AUTO_DT2, 216)            \
  X(f, O42_AUTO_L1, 220)              \
  X(f, O42_AUTO_L2, 224)              \
  X(f, O42_AUTO_DL, 228)              \
  X(f, O42_AUTO_DT2, 232)             \
  X(f, AUTO_REMOTE, 236)              \
  X(f, SIN_REMOTE_LEV, 240)           \
  X(f, SIN_REMOTE_FREQ, 244)          \
  X(f, O131_REMOTE, 248)              \
  X(f, MTTS_REMOTE, 252)              \
  X(f, O42_REMOTE, 256)               \
  X(f, ECHO_REMOTE_LEV, 260)          \
  X(f, ECHO_REMOTE_FREQ, 264)         \
  X(f, ECHO_REMOTE_T1, 268)           \
  X(f, ECHO_REMOTE_T2, 272)           \
  X(f, LEVEL_COMMAND_REMOTE, 276)

// Only the offset is compared. No expansion here uses the type column, so giving a field another
// type of the same size still compiles.
#define VRK_CHECK_OFFSET(type, name, offset) \
  static_assert(offsetof(DeviceSettings, name) == (offset), "DeviceSettings." #name);
VRK_DEVICE_SETTINGS_FIELDS(VRK_CHECK_OFFSET)
#undef VRK_CHECK_OFFSET

// Clamps a field in place and reports the clamped value.
float Clamp(float& field, float max, float min) {
  // Limits are passed max first. With 3400 and 20 swapped, every input would come out as 3400.
  float out = 0;
  ClampValue(out, field, max, min);
  return out;
}

// Durations kept in another unit by the link: scaled, clamped, written back unscaled. The
// thousandth is taken by dividing by 1000: 0.001 has no exact float, and 3 s times 1000 times
// 0.001f came back as 3.0000002 s, which the dialog then showed as "3.00000".
float ClampSeconds(float& ms, float max, float min) {
  // The field is in ms, but the limits and the result are in seconds: with limits 10 and 0.1, a
  // field of 12000 becomes 10000 and 10 is returned.
  float v = ms / 1000;
  float out = 0;
  ClampValue(out, v, max, min);
  ms = v * 1000;
  return out;
}
// The opposite direction: the field is in seconds and the result in ms, held to 1000..60000. A
// field of 0.5 gives 500, is raised to 1000, and is written back as 1.
float ClampMillis(float& s) {
  float v = s * 1000;
  float out = 0;
  ClampValue(out, v, 60000, 1000);
  s = v / 1000;
  return out;
}

// Integers clamped as floats and rounded back.
int32_t ClampInteger(int32_t& field, float max, float min) {
  // A float holds whole numbers exactly up to 2^24, well above the largest limit used here
  // (2073600), so an in-range integer comes back unchanged.
  float v = static_cast<float>(field);
  float out = 0;
  ClampValue(out, v, max, min);
  field = static_cast<int32_t>(std::lround(v));
  return field;
}

// Zero means no reference, so the gap between 0 and 300 Hz collapses to zero before the clamp: 250
// becomes 0, 300 stays, 4000 becomes 3400. Negative values and NaN also end as 0.
float ClampReference(float& field) {
  if (field > 0 && field < 300) field = 0;
  return Clamp(field, 3400, 0);
}

}  // namespace

void StoreDeviceSettings(const DeviceSettings& s, uint8_t* out) {
#define VRK_STORE(type, name, offset) Put(out + (offset), s.name);
  VRK_DEVICE_SETTINGS_FIELDS(VRK_STORE)
#undef VRK_STORE
}

void LoadDeviceSettings(const uint8_t* in, DeviceSettings& s) {
#define VRK_LOAD(type, name, offset) Get(in + (offset), s.name);
  VRK_DEVICE_SETTINGS_FIELDS(VRK_LOAD)
#undef VRK_LOAD
}

// A three-way merge with `taken` as the common base. If taken and ui both hold 10 and the link
// holds 20, ui becomes 20; if ui now holds 5, it stays 5 and the result is true. Flag words are
// compared and kept whole, not bit by bit.
bool MergeSettingsEcho(DeviceSettings& ui, const DeviceSettings& taken,
                       const DeviceSettings& link) {
  bool edited = false;
  // Whole fields, compared bit for bit: a float the operator retyped is never mixed with the
  // link's bytes, and a NaN left alone counts as unchanged.
#define VRK_MERGE(type, name, offset)                          \
  if (std::memcmp(&ui.name, &taken.name, sizeof ui.name) != 0) \
    edited = true;                                             \
  else                                                         \
    ui.name = link.name;
  VRK_DEVICE_SETTINGS_FIELDS(VRK_MERGE)
#undef VRK_MERGE
  return edited;
}

// The second test is written as a negation because NaN fails every comparison: it passes the max
// test untouched and is then caught here. With limits 3400 and 300, 5000 gives 3400 and NaN gives
// 300. Both the source and the copy receive the result.
void ClampValue(float& out, float& value, float max, float min) {
  if (value > max) value = max;
  if (!(value >= min)) value = min;
  out = value;
}

void ClampSettings(DeviceSettings& d, LinkState& st, bool all) {
  // Meter, times, references and band width: always.
  st.Minsignoise = Clamp(d.Minsignoise, 80, -10);
  st.Maxsig = Clamp(d.Maxsig, 20, -100);
  st.Minsig = Clamp(d.Minsig, 20, -100);
  st.P_Porog = Clamp(d.P_Porog, 10, -60);
  st.I_Porog = Clamp(d.I_Porog, 10, -60);
  st.Am_Porog = Clamp(d.Am_Porog, 9, 2);
  st.Fi_Porog = Clamp(d.Fi_Porog, 90, 0);
  st.P_tm = Clamp(d.P_tm, 125, 2);
  st.I_tm = Clamp(d.I_tm, 125, 2);
  st.Am_tm = Clamp(d.Am_tm, 125, 2);
  st.Fi_tm = Clamp(d.Fi_tm, 125, 2);
  st.Rand_T = ClampInteger(d.Rand_T, 2073600, 0);
  st.Aver_T = ClampInteger(d.Aver_T, 600, 0);
  st.StateGVP = ClampReference(d.StateGVP);
  st.StateAPC = ClampReference(d.StateAPC);
  st.Freq_Spectr = Clamp(d.Freq_Spectr, 1600, 3.125f);

  // When this block is skipped, its fields in d stay as given, even out of range, and st keeps the
  // values of the last call that entered it.
  if (all || (d.CommandFlags & kCmdOwnGenerator)) {
    st.SIN_LEV = Clamp(d.SIN_LEV, 10, -60);
    st.SIN_FREQ = Clamp(d.SIN_FREQ, 3400, 20);
    st.MTTS = Clamp(d.MTTS, 0, -40);
    st.O131 = Clamp(d.O131, 0, -70);
    st.O42 = Clamp(d.O42, 0, -40);
    st.Impedans = Clamp(d.Impedans, 0, -40);
    // The limits are in seconds, so the record accepts 100..10000 ms here and 10..500 ms for
    // ECHO_T.
    st.ECHO_T1 = ClampSeconds(d.ECHO_T1, 10, 0.1f);
    st.ECHO_LEV = Clamp(d.ECHO_LEV, 0, -200);
    st.ECHO_FREQ = Clamp(d.ECHO_FREQ, 3400, 300);
    // Equal limits force both echo phases to zero, whatever the record holds.
    st.ECHO_PHASE1 = Clamp(d.ECHO_PHASE1, 0, 0);
    st.ECHO_T2 = ClampSeconds(d.ECHO_T2, 10, 0.1f);
    st.ECHO_LEV2 = Clamp(d.ECHO_LEV2, 0, -200);
    st.ECHO_FREQ2 = Clamp(d.ECHO_FREQ2, 3400, 300);
    st.ECHO_PHASE2 = Clamp(d.ECHO_PHASE2, 0, 0);
    st.ECHO_T = ClampSeconds(d.ECHO_T, 0.5f, 0.01f);
    st.O81_LEV = Clamp(d.O81_LEV, 0, -200);
    st.O81_FREQ = Clamp(d.O81_FREQ, 3800, 200);
    st.O81_F1 = Clamp(d.O81_F1, 3800, 200);
    st.O81_F2 = Clamp(d.O81_F2, 3800, 200);
    st.O81_FT = Clamp(d.O81_FT, 300, 0);

    st.SweepOwner = d.SweepOwner;
    st.FreqLaw = d.FreqLaw;
    st.SinSweepBits = d.SinSweepBits;
    // LinkState has one LevelLaw for the three generators, picked by the sweep's owner. For owner
    // 0 or 4..6 no branch matches and the previous law stays.
    if (d.SweepOwner == 1)
      st.LevelLaw = d.SinLevelLaw;
    else if (d.SweepOwner == 2)
      st.LevelLaw = d.O131LevelLaw;
    else if (d.SweepOwner == 3)
      st.LevelLaw = d.O42LevelLaw;
    // These two are copied without a clamp, so a reader of the state can't assume they are in
    // range.
    st.SweepFreq = d.SweepFreq;
    st.SweepLevel = d.SweepLevel;
    st.AUTO_F1 = Clamp(d.AUTO_F1, 3400, 20);
    st.AUTO_F2 = Clamp(d.AUTO_F2, 3400, 20);
    st.AUTO_DF = Clamp(d.AUTO_DF, 1000, -1000);
    // Dwell times change unit the other way from the echo durations: the record holds 1..60 s, the
    // state 1000..60000 ms.
    st.AUTO_DT1 = ClampMillis(d.AUTO_DT1);
    st.SIN_AUTO_L1 = Clamp(d.SIN_AUTO_L1, 10, -60);
    st.SIN_AUTO_L2 = Clamp(d.SIN_AUTO_L2, 10, -60);
    st.SIN_AUTO_DL = Clamp(d.SIN_AUTO_DL, 30, -30);
    st.SIN_AUTO_DT2 = ClampMillis(d.SIN_AUTO_DT2);
    st.O131_AUTO_L1 = Clamp(d.O131_AUTO_L1, 0, -70);
    st.O131_AUTO_L2 = Clamp(d.O131_AUTO_L2, 0, -70);
    st.O131_AUTO_DL = Clamp(d.O131_AUTO_DL, 30, -30);
    st.O131_AUTO_DT2 = ClampMillis(d.O131_AUTO_DT2);
    st.O42_AUTO_L1 = Clamp(d.O42_AUTO_L1, 0, -40);
    st.O42_AUTO_L2 = Clamp(d.O42_AUTO_L2, 0, -40);
    st.O42_AUTO_DL = Clamp(d.O42_AUTO_DL, 30, -30);
    st.O42_AUTO_DT2 = ClampMillis(d.O42_AUTO_DT2);
  }

  // Remote generator: always.
  st.AUTO_REMOTE = Clamp(d.AUTO_REMOTE, 15, 0);
  // The remote sine has the level limits of the own one, but its frequency starts at 300 Hz
  // instead of 20.
  st.SIN_REMOTE_LEV = Clamp(d.SIN_REMOTE_LEV, 10, -60);
  st.SIN_REMOTE_FREQ = Clamp(d.SIN_REMOTE_FREQ, 3400, 300);
  st.O131_REMOTE = Clamp(d.O131_REMOTE, 0, -70);
  st.MTTS_REMOTE = Clamp(d.MTTS_REMOTE, 0, -40);
  st.O42_REMOTE = Clamp(d.O42_REMOTE, 0, -40);
  st.ECHO_REMOTE_LEV = Clamp(d.ECHO_REMOTE_LEV, 0, -200);
  st.ECHO_REMOTE_FREQ = Clamp(d.ECHO_REMOTE_FREQ, 3400, 300);
  st.ECHO_REMOTE_T1 = ClampSeconds(d.ECHO_REMOTE_T1, 10, 0.1f);
  st.ECHO_REMOTE_T2 = ClampSeconds(d.ECHO_REMOTE_T2, 10, 0.1f);
  st.LEVEL_COMMAND_REMOTE = Clamp(d.LEVEL_COMMAND_REMOTE, 7, -40);
}

}  // namespace vrk
