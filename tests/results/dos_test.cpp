// The DOS version's result pairs: fixtures F1 to F10 made by the test's own builder from the
// format's tables and frozen in tests/data/results/dos/, read through the reader and through
// the replay of the main window.
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "controls/panel.h"
#include "controls/string_table.h"
#include "dos_pair_builder.h"
#include "results/core/dos_codec.h"
#include "results/play_form.h"
#include "results_fixture.h"
#include "session/session_threads.h"

namespace vrk {
namespace {

using test::Bytes;
using test::DosPairBuilder;
using test::MainBlock;

// Midnight UTC at the start of 1 January 2000, in Unix seconds.
constexpr int32_t kStart = 946684800;

// 152 + 16 = 168 bytes, the figure the size and cut tests count from.
Bytes Main(const MainBlock& m) {
  return Bytes().Raw(m.m).Raw(m.a);
}

// The generator block: 26 floats, the generator type, the remote reply and its part.
Bytes Generator(int generatorType, int remoteReply = 0) {
  // 26 * 4 + 2 + 2 = 108 bytes; a nonzero reply adds 32 filler bytes and 11 floats, 184 in all.
  Bytes b;
  // Times go in as seconds and are expected back in milliseconds: 0.005 is read as ECHO_T1 = 5 and
  // 0.25 as ECHO_T = 250.
  const float values[26] = {-10,    1020,  -11, -12,  -13,  -14, -15,  800, 0.005f,
                            0.006f, 0.25f, 300, 3400, 100,  30,  1500, -30, 0,
                            10,     30,    -20, -16,  1000, 200, 3600, 60};
  for (float v : values) b.F(v);
  b.I16(generatorType).I16(remoteReply);
  if (remoteReply != 0) {
    b.Fill(32, 0xEE);
    const float remote[11] = {0.007f, -21, 1100, -22, -23, -24, -25, 900, 0.002f, 0.003f, -26};
    for (float v : remote) b.F(v);
  }
  return b;
}

// The meter block: thresholds, dead times, registration and averaging times, input range, line
// type, the commutator channel and the warning byte.
Bytes Meter(int lineType, int warning, bool commutator = false, int channel = 0,
            const std::vector<uint8_t>& name866 = {}) {
  // 54 bytes without a commutator. With one, the channel number adds 2, and a nonzero channel adds
  // its 28-byte name as well, 84 in all. The name is copied without a limit, so it must fit in 28
  // bytes.
  Bytes b;
  for (float v : {-31.f, 32.f, -33.f, -34.f, 3.5f, 3.6f, 3.7f, 3.8f}) b.F(v);
  b.I32(900).I32(10);
  b.F(20).F(-55).F(26);
  b.U8(static_cast<uint8_t>(lineType));
  if (commutator) {
    b.I16(channel);
    if (channel != 0) {
      std::vector<uint8_t> t(28, 0);
      std::copy(name866.begin(), name866.end(), t.begin());
      b.Raw(t);
    }
  }
  b.U8(static_cast<uint8_t>(warning));
  return b;
}

// Each value is computed from its index rather than by repeated adding, so rounding does not build
// up and a test can work out element i as first + step * i.
Bytes Floats(int n, float first, float step) {
  Bytes b;
  for (int i = 0; i < n; ++i) b.F(first + step * i);
  return b;
}

// 2048 * 4 + 4 = 8196 bytes.
Bytes Spectrum() {
  return Floats(2048, -100, 0.01f).F(50.0f);  // and the band width of the stored spectrum
}

const std::vector<uint8_t> kComment866 = {0x8F, 0x90, 0x8E, 0x81, 0x80, 0xE0, 0xF1};
const std::vector<uint8_t> kChannel866 = {0x8A, 0xA0, 0xAD, 0xA0, 0xAB, ' ', '2'};  // "Канал 2"

// The values differ from one another, so a field read from the wrong offset shows up. The jitter
// triples are not in offset order: PhaseJitter[0], [1] and [2] come from offsets 52, 56 and 48,
// and AmplJitter[2] comes from 60, ahead of [0] at 64.
MainBlock SineMain() {
  MainBlock m;
  m.F(20, -60);
  m.F(36, -62);
  m.F(4, -10.5f);
  m.F(24, 0.1f);
  m.F(32, 0.2f);
  m.F(40, 0.3f);
  m.F(28, 49.5f);
  m.F(44, 51.5f);
  m.F(52, 1.1f);
  m.F(56, 2.2f);
  m.F(48, 3.3f);
  m.F(64, 4.4f);
  m.F(68, 5.5f);
  m.F(60, 6.6f);
  m.F(8, 1020.5f);
  m.F(16, 0.5f);
  return m;
}

// A sine record of every item.
Bytes SineAll(bool commutator, int channel, int warning) {
  // The blocks must follow in this order, since the record has no marks between them. The
  // commutator argument has to match the flag later given to the decoder, or everything after the
  // line type is shifted. The length is 9378 bytes without a commutator and 9408 with a named
  // channel.
  return Main(SineMain())
      .Raw(Generator(7).b)
      .Raw(Meter(4, warning, commutator, channel, kChannel866).b)
      .Raw(Floats(17, -40, 1).b)
      .Raw(Floats(98, -70, 0.1f).b)
      .Raw(Floats(98, -80, 0.1f).b)
      .Raw(Spectrum().b);
}

// Counts and thresholds of the event record. Several increases are 0xFFFF, which must come back as
// -1 and not 65535; the totals are 1 to 5, so the last one, 5, is paired with an increase of -1.
MainBlock EventMain() {
  MainBlock m;
  for (int k = 0; k < 5; ++k) {
    m.I16(104 + 2 * k, k + 1);
    m.I16(114 + 2 * k, k == 4 ? 0xFFFF : 0);
  }
  m.I16(76, 7);
  m.I16(78, 0xFFFF);
  m.I16(84, 8);
  m.I16(86, 2);
  m.I16(88, 0xFFFF);
  m.I16(90, 3);
  m.F(92, 9.5f);
  m.F(96, 0.25f);
  m.I16(136, 11);
  m.I16(138, 1);
  m.F(140, 1.5f);
  m.F(144, 0.125f);
  m.I32(148, 3725);
  m.F(12, -5.5f);
  m.F(100, -6.5f);
  m.F(132, -7.5f);
  m.F(80, -8.5f);
  m.F(72, -9.5f);
  m.AF(0, 45);
  m.AF(4, 6);
  m.AF(8, -40);
  m.AF(12, -18);
  return m;
}

// 38 values, the reference frequency and an 8-byte mask name: 152 + 4 + 8 = 164 bytes.
Bytes Response(float first, float ref, const char* mask) {
  Bytes b = Floats(38, first, 2);
  b.F(ref).Text(mask, 8);
  return b;
}

// The name is also the stem of the two frozen files, as in F1.vdd.hex and F1.vdr.hex.
struct Fixture {
  const char* name;
  DosPairBuilder pair;
};

// The ten fixtures.
std::vector<Fixture> Fixtures() {
  // The order counts: the size test picks F6 and F8 from this list by index, as [5] and [7].
  std::vector<Fixture> v;
  auto trailer = [](DosPairBuilder& p, int32_t magic = kDosFileMagic, int commutator = 0) {
    p.Trailer(magic, kStart, 0, 300, 0, kComment866, 1234, 610, commutator);
  };
  {  // F1: noise, item 0 only
    // 1999 ms is just short of two seconds; the replay test expects TimeSec 1, so the time is cut
    // and not rounded.
    DosPairBuilder p;
    MainBlock m;
    m.F(20, -50.5f);
    m.F(36, -52.25f);
    p.Add(1999, 0, 0x0001, Main(m));
    trailer(p);
    v.push_back({"F1", p});
  }
  {  // F2: sine, every item, commutator channel 2, warning byte 2
    DosPairBuilder p;
    p.Add(5000, 80, 0xFFFF, SineAll(true, 2, 2));
    trailer(p, kDosFileMagic, 1);
    v.push_back({"F2", p});
  }
  {  // F3: O.131 with a remote reply: 32 skipped bytes of 0xEE
    // 0x0006 leaves out bit 0, the main block, so the record opens with the 184-byte generator
    // block and the meter block follows at once.
    DosPairBuilder p;
    p.Add(1000, -2, 0x0006, Generator(1, 40).Raw(Meter(4, 0).b));
    trailer(p);
    v.push_back({"F3", p});
  }
  {  // F4: -4 at position 0, a sine, then -4 again
    // The flags of the -4 records also ask for the generator and meter blocks, yet only the
    // 168-byte main block is written: this kind has no others, whatever its flags say.
    DosPairBuilder p;
    p.Add(1000, -4, 0x0007, Main(EventMain()));
    p.Add(2000, 80, 0x0001, Main(SineMain()));
    p.Add(3000, -4, 0x0007, Main(EventMain()));
    trailer(p);
    v.push_back({"F4", p});
  }
  {  // F5: multi-frequency with A(f), group delay and S/N
    // The 38 frequencies, 100 to 3800 Hz, come before the responses. The 1000 Hz reference of both
    // responses is therefore point 9.
    DosPairBuilder p;
    p.Add(1000, -1, 0x00E0,
          Floats(38, 100, 100)
              .Raw(Response(1, 1000, "amask").b)
              .Raw(Response(5, 1000, "gmask").b)
              .Raw(Floats(38, 30, 0.5f).b));
    trailer(p);
    v.push_back({"F5", p});
  }
  {  // F6: O.81 of every item: no S/N, no spectrum
    // The flags ask for every item, so the decoder must leave out the two absent ones because of
    // the result code.
    DosPairBuilder p;
    p.Add(1000, -9, 0xFFFF,
          Main(MainBlock())
              .Raw(Generator(8).b)
              .Raw(Meter(4, 0).b)
              .Raw(Floats(38, 100, 100).b)
              .Raw(Response(1, 1000, "o81a").b)
              .Raw(Response(5, 1000, "o81g").b));
    trailer(p);
    v.push_back({"F6", p});
  }
  {  // F7: impedance: series, then the spectrum
    // Four series of 38 floats take 608 bytes and the spectrum 8196, so the spectrum is found only
    // if all four are read in full.
    DosPairBuilder p;
    p.Add(1000, -7, 0x3C00,
          Floats(38, 300, 80)
              .Raw(Floats(38, 600, 1).b)
              .Raw(Floats(38, 0.01f, 0.001f).b)
              .Raw(Floats(38, 1.5f, 0.1f).b)
              .Raw(Spectrum().b));
    trailer(p);
    v.push_back({"F7", p});
  }
  {  // F8: echo with its echogram
    // The echogram has 4096 points, twice as many as the spectrum, and no band width after it.
    DosPairBuilder p;
    p.Add(1000, -6, 0xFFFF,
          Main(MainBlock())
              .Raw(Generator(5).b)
              .Raw(Meter(0, 0).b)
              .F(27.5f)
              .Raw(Floats(4096, -90, 0.01f).b));
    trailer(p);
    v.push_back({"F8", p});
  }
  {  // F9: a trailer of another magic number
    // Everything but the magic number is well formed, so a refusal can only come from that number.
    DosPairBuilder p;
    p.Add(1000, 0, 0x0001, Main(MainBlock()));
    trailer(p, 0x2999F);
    v.push_back({"F9", p});
  }
  {  // F10: one channel twice
    // Both records are identical, so any difference between their results must come from state
    // kept between the two reads.
    DosPairBuilder p;
    p.Add(1000, 80, 0x0004, Meter(4, 0, true, 3, kChannel866));
    p.Add(2000, 80, 0x0004, Meter(4, 0, true, 3, kChannel866));
    trailer(p, kDosFileMagic, 1);
    v.push_back({"F10", p});
  }
  return v;
}

// 32 bytes to a line, for readable diffs; FromHex splits on any white space, so the layout does
// not matter when reading.
std::string Hex(const std::vector<uint8_t>& b) {
  std::ostringstream s;
  static const char* digits = "0123456789abcdef";
  for (size_t i = 0; i < b.size(); ++i) {
    s << digits[b[i] >> 4] << digits[b[i] & 15] << ((i % 32 == 31) ? '\n' : ' ');
  }
  s << '\n';
  return s.str();
}

// A file that cannot be opened gives an empty vector, not an error; a word that is not hex makes
// stoi throw.
std::vector<uint8_t> FromHex(const std::string& path) {
  std::ifstream in(path);
  std::vector<uint8_t> b;
  std::string word;
  while (in >> word) b.push_back(static_cast<uint8_t>(std::stoi(word, nullptr, 16)));
  return b;
}

// The fixtures as read once.
const std::vector<uint8_t>& Frozen(const std::string& path) {
  // References into a std::map stay valid when more entries are added, so ReadRecord can hold the
  // index and the data at once. The cache also spares the cut test from parsing the files on each
  // of its thousands of passes.
  static std::map<std::string, std::vector<uint8_t>> files;
  auto it = files.find(path);
  if (it == files.end()) it = files.emplace(path, FromHex(path)).first;
  return it->second;
}

const std::string kFixtureDir = std::string(VRK_TEST_DATA) + "/results/dos/";

// The frozen fixtures are what the builder makes (VRK_WRITE_FIXTURES=1 writes them anew).
TEST(DosFixtures, TheFrozenFilesAreTheBuildersPairs) {
  // The variable only has to be set; its value is not looked at, so even 0 turns writing on.
  const bool write = std::getenv("VRK_WRITE_FIXTURES") != nullptr;
  for (const Fixture& f : Fixtures()) {
    for (const char* ext : {".vdd", ".vdr"}) {
      const auto& bytes = std::string(ext) == ".vdd" ? f.pair.index.b : f.pair.data.b;
      const std::string path = kFixtureDir + f.name + ext + ".hex";
      // The temporary stream is closed at the end of this statement, so the next line reads the
      // complete new file. When writing, the comparison still checks that Hex and FromHex undo
      // each other.
      if (write) std::ofstream(path) << Hex(bytes);
      EXPECT_EQ(FromHex(path), bytes) << path;
    }
  }
}

// Reads record k of a frozen fixture at the codec level.
struct Read {
  // Both structures start zeroed, so a field still at zero after a read was either not touched or
  // read as zero.
  TResultsBlock r{};
  DeviceSettings ui{};
  DosRecordOut out;
  bool ok = false;
  size_t used = 0;
};

// The caller keeps the state, so two calls can act as successive records of one replay. The signal
// type is passed apart from the result code because a -4 record does not tell which signal it
// belongs to. The cut is an offset from the start of the data file and must not lie before the
// record's own offset.
Read ReadRecord(const std::string& name, int k, DosReaderState& state, int signalType,
                bool commutator, size_t cut = SIZE_MAX, Read base = {}) {
  const std::vector<uint8_t>& index = Frozen(kFixtureDir + name + ".vdd.hex");
  const std::vector<uint8_t>& data = Frozen(kFixtureDir + name + ".vdr.hex");
  // Index entries are 12 bytes long and stand back to back.
  const ResultIndexEntry e = DecodeIndexEntry(&index[12 * k]);
  RecordItemSet items;
  SaveFlagsFromWord(e.flags, items);
  Read x = base;
  x.r.SignalType = static_cast<int16_t>(signalType);
  // The source runs up to the trailer, not to the next record, so reading too far would not fail
  // by itself; the used count is what shows it.
  const size_t end = std::min(data.size() - kDosTrailerSize, cut);
  MemorySource in(data.data() + e.offset, end - e.offset);
  x.ok = DecodeDosRecord(in, e.resultCode, items, commutator, x.r, x.ui, state, x.out);
  x.used = in.Position();
  return x;
}

// The record of a one-record pair: its data without the trailer.
Bytes RecordOf(const DosPairBuilder& pair) {
  // Data no longer than a trailer gives an empty record.
  Bytes b;
  const auto& d = pair.data.b;
  if (d.size() > kDosTrailerSize) b.b.assign(d.begin(), d.end() - kDosTrailerSize);
  return b;
}

TEST(DosRecords, SizesOfTheKinds) {
  // The sine size adds up as 168 + 108 + 54 for the main, generator and meter blocks, 68 + 392 +
  // 392 for the three series and 8196 for the spectrum: 9378.
  struct Case {
    int code;
    uint16_t flags;
    Bytes record;
    size_t size;
  } cases[] = {
      {80, 0xFFFF, SineAll(false, 0, 0), 9378},
      {0, 0xFFFF,
       Main(MainBlock())
           .Raw(Generator(6).b)
           .Raw(Meter(4, 0).b)
           .Raw(Floats(510, -60, 0).b)
           .Raw(Spectrum().b),
       10566},
      {-4, 0xFFFF, Main(EventMain()), 168},
      {-9, 0xFFFF, RecordOf(Fixtures()[5].pair), 810},
      {-6, 0xFFFF, RecordOf(Fixtures()[7].pair), 16718},
  };
  for (Case& c : cases) {
    ASSERT_EQ(c.record.size(), c.size) << c.code;
    RecordItemSet items;
    SaveFlagsFromWord(c.flags, items);
    TResultsBlock r{};
    // A -4 record is decoded under the signal it accompanies, here a sine.
    r.SignalType = static_cast<int16_t>(c.code == -4 ? 80 : c.code);
    DeviceSettings ui{};
    DosReaderState state;
    DosRecordOut out;
    MemorySource in(c.record.b);
    EXPECT_TRUE(DecodeDosRecord(in, static_cast<int16_t>(c.code), items, false, r, ui, state, out))
        << c.code;
    // The source holds exactly one record, so success with the position at its end means that
    // nothing was left over or missing.
    EXPECT_EQ(in.Position(), c.size) << c.code;
  }
}

TEST(DosRecords, SineOfEveryItem) {
  DosReaderState state;
  const Read x = ReadRecord("F2", 0, state, 80, true);
  ASSERT_TRUE(x.ok);
  EXPECT_EQ(x.r.SineMain.SignalLevel, -10.5f);
  EXPECT_EQ(x.r.SineMain.PhaseJitter[0], 1.1f);
  EXPECT_EQ(x.r.SineMain.PhaseJitter[1], 2.2f);
  EXPECT_EQ(x.r.SineMain.PhaseJitter[2], 3.3f);
  EXPECT_EQ(x.r.SineMain.AmplJitter[0], 4.4f);
  EXPECT_EQ(x.r.SineMain.AmplJitter[2], 6.6f);
  EXPECT_EQ(x.r.SineMain.Frequency, 1020.5f);
  EXPECT_FLOAT_EQ(x.ui.ECHO_T1, 5);
  EXPECT_FLOAT_EQ(x.ui.ECHO_T2, 6);
  EXPECT_FLOAT_EQ(x.ui.ECHO_T, 250);
  EXPECT_EQ(x.ui.SweepFreq, 1500);
  EXPECT_EQ(x.ui.O81_FT, 60);
  EXPECT_EQ(x.r.GeneratorType, 7);
  // These three come from the single generator type 7; type 1 in F3 gives SweepOwner 5 instead.
  EXPECT_EQ(x.ui.SweepOwner, 1);
  EXPECT_EQ(x.ui.SinSweepBits, 3);
  EXPECT_EQ(x.ui.FreqLaw, 1);
  EXPECT_EQ(x.ui.Rand_T, 900);
  // One stored integer, 900, fills both the setting and the registration time of the results.
  EXPECT_EQ(x.r.Events.RegistrationTime, 900);
  EXPECT_EQ(x.ui.Minsignoise, 26);
  EXPECT_EQ(x.r.LineType, 4);
  EXPECT_TRUE(x.out.channelChanged);
  EXPECT_EQ(x.out.channel, 2);
  EXPECT_EQ(x.out.channelName, "\xCA\xE0\xED\xE0\xEB 2");
  EXPECT_EQ(x.out.meterState, 2);
  EXPECT_EQ(x.r.ParasiticMod[16], -24);
  // The last of 98 points in the second jitter series: -80 + 97 * 0.1.
  EXPECT_FLOAT_EQ(x.r.PhaseJitterSpectrum[97], -80 + 9.7f);
  EXPECT_EQ(x.ui.Freq_Spectr, 50);
}

// The nonzero reply 40 brings in the remote part. Its 32 filler bytes are 0xEE, so a decoder that
// skipped too few would take filler for a level and miss -21.
TEST(DosRecords, TheRemotePartAfterItsSkippedBytesIsNotShifted) {
  DosReaderState state;
  const Read x = ReadRecord("F3", 0, state, -2, false);
  ASSERT_TRUE(x.ok);
  EXPECT_TRUE(x.out.remoteEvent);
  EXPECT_EQ(x.r.RemoteReply, 40);
  EXPECT_FLOAT_EQ(x.ui.AUTO_REMOTE, 7);
  EXPECT_EQ(x.ui.SIN_REMOTE_LEV, -21);
  EXPECT_FLOAT_EQ(x.ui.ECHO_REMOTE_T2, 3);
  EXPECT_EQ(x.ui.LEVEL_COMMAND_REMOTE, -26);
  EXPECT_EQ(x.ui.Am_Porog, -31);  // the meter block after it
  EXPECT_EQ(x.ui.SweepOwner, 5);
}

// The same kind of record is read twice, first under a sine and then under noise, to show that the
// signal type decides which fields are filled.
TEST(DosRecords, EventCountsAreSignedInt16) {
  DosReaderState state;
  Read x = ReadRecord("F4", 2, state, 80, false);
  ASSERT_TRUE(x.ok);
  EXPECT_EQ(x.used, 168u);  // no generator or meter block for -4
  EXPECT_EQ(x.r.InterruptionTotals[4], 5);
  EXPECT_EQ(x.r.InterruptionIncreases[4], -1);
  EXPECT_EQ(x.r.PhaseHitIncrease, -1);
  EXPECT_EQ(x.r.Events.TotalAgain, -1);
  EXPECT_EQ(x.r.Events.ElapsedTime, 3725.0f);
  EXPECT_EQ(x.r.Events.ImpulseThreshold, -18);
  EXPECT_EQ(x.r.SineEvents.PhaseHitThreshold, 45);
  EXPECT_EQ(x.r.LevelMeter[2], -5.5f);
  EXPECT_EQ(x.r.LevelMeter[3], -6.5f);
  x = ReadRecord("F4", 0, state, 0, false);  // with noise: the level is the noise level meter's
  EXPECT_EQ(x.r.NoiseLevelMeter, -7.5f);
  // The record holds 1 here, but under noise it is not stored; the second read began from zeroed
  // results, so the 0 is not left from the first.
  EXPECT_EQ(x.r.InterruptionTotals[0], 0);
}

TEST(DosRecords, ResponsesAreMadeRelativeAndTheirMasksNamed) {
  DosReaderState state;
  const Read x = ReadRecord("F5", 0, state, -1, false);
  ASSERT_TRUE(x.ok);
  // Raw 1, 3, 5, ... at 100, 200, ... Hz; the value at the 1000 Hz reference is 19.
  EXPECT_EQ(x.r.McsSeries.Attenuation[0], 1 - 19.0f);
  EXPECT_EQ(x.r.McsSeries.Attenuation[9], 0.0f);
  EXPECT_EQ(x.r.McsSeries.GroupDelay[9], 0.0f);
  // The raw delay at point 9 is 5 + 2 * 9 = 23, which becomes the zero of the curve, so the first
  // point is -18.
  EXPECT_EQ(x.r.McsSeries.GroupDelay[0], 5 - 23.0f);
  EXPECT_EQ(x.ui.StateAPC, 1000);
  EXPECT_EQ(x.ui.StateGVP, 1000);
  EXPECT_EQ(x.r.McsSeries.SignalNoise[2], 31);
  EXPECT_EQ(x.out.maskName[0], "amask");
  EXPECT_EQ(x.out.maskName[1], "gmask");
}

TEST(DosRecords, O81HasNoSignalNoiseAndNoSpectrumImpedanceHasItAfterItsSeries) {
  DosReaderState state;
  Read x = ReadRecord("F6", 0, state, -9, false);
  ASSERT_TRUE(x.ok);
  // 168 + 108 + 54 + 152 + 2 * 164 = 810: the read stops right after the second mask name.
  EXPECT_EQ(x.used, 810u);
  EXPECT_EQ(x.r.O81Series.Freq[37], 3800);
  EXPECT_EQ(x.out.maskName[1], "o81g");
  x = ReadRecord("F7", 0, state, -7, false);
  ASSERT_TRUE(x.ok);
  // No byte of the fixture holds this 1; decoding an impedance record sets it.
  EXPECT_EQ(x.r.ImpedanceState, 1.0f);
  EXPECT_EQ(x.r.ImpedanceZ[1], 601);
  EXPECT_FLOAT_EQ(x.r.ImpedanceL[0], 1.5f);
  EXPECT_EQ(x.ui.Freq_Spectr, 50);
  x = ReadRecord("F8", 0, state, -6, false);
  ASSERT_TRUE(x.ok);
  EXPECT_EQ(x.r.EchoLoss, 27.5f);
  EXPECT_FLOAT_EQ(x.r.Spectrum[4095], -90 + 40.95f);
}

// Results and output start afresh on both reads and only the state is carried over, so it is the
// state that remembers channel 3.
TEST(DosRecords, OneChannelTwiceIsOneChange) {
  DosReaderState state;
  Read x = ReadRecord("F10", 0, state, 80, true);
  EXPECT_TRUE(x.out.channelChanged);
  x = ReadRecord("F10", 1, state, 80, true);
  EXPECT_FALSE(x.out.channelChanged);
}

// Tries every length from 0 to one byte short of the full record, each with a new state. Decoding
// must fail each time without its position passing the cut, while blocks that were complete keep
// their values.
TEST(DosRecords, ACutRecordEndsTheStepAndKeepsWhatWasRead) {
  const std::vector<uint8_t> data = FromHex(kFixtureDir + "F2.vdr.hex");
  const size_t recordEnd = data.size() - kDosTrailerSize;
  for (size_t cut = 0; cut < recordEnd; ++cut) {
    DosReaderState state;
    const Read x = ReadRecord("F2", 0, state, 80, true, cut);
    ASSERT_FALSE(x.ok) << cut;
    ASSERT_LE(x.used, cut) << cut;
    if (cut >= 168) {
      ASSERT_EQ(x.r.SineMain.SignalLevel, -10.5f) << cut;
    }
    // The registration time is the integer after the eight floats of the meter block, so it ends
    // 36 bytes into that block, at byte 312 of the record.
    if (cut >= 168 + 108 + 36) {
      ASSERT_EQ(x.ui.Rand_T, 900) << cut;
    }
  }
}

TEST(DosText, TheDosProgramsByteRule) {
  // The bytes take in the ends of the shifted ranges: 0x80 to 0xAF move up by 0x40, 0xE0 to 0xEF
  // by 0x10, and 0xF0 and 0xF1 have values of their own. 0xB0 also moves by 0x40 and so lands on
  // the same byte as 0xE0.
  const uint8_t in[] = {0x8F, 0x90, 0x8E, 0x81, 0x80, 0xE0, 0xF1,
                        0xF0, 0xA0, 0xAF, 0xEF, 'A',  0xB0};
  // The literal is split before the A because a hex escape takes in every hex digit that follows,
  // and A is one.
  EXPECT_EQ(DosToWinText(in, sizeof in),
            "\xCF\xD0\xCE\xC1\xC0\xF0\xB8\xA8\xE0\xEF\xFF"
            "A\xF0");
  // With no zero byte among the eight, only the given width ends the text.
  const uint8_t unterminated[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  EXPECT_EQ(DosText(unterminated, 8), "abcdefgh");
}

// The replay of the main window.
class DosReplayTest : public ResultsFixture {
 protected:
  // Unpacks both files of the pair into the test directory before opening, since a replay needs
  // the two together. The result is null when the pair was refused, as with F9.
  TPlayForm* Open(const char* name) {
    for (const char* ext : {".vdd", ".vdr"}) {
      const auto bytes = FromHex(kFixtureDir + name + ext + ".hex");
      std::ofstream(Dir() + name + ext, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    files->OpenResultFile(QString::fromStdString(Dir() + name + ".vdr"));
    form->Start_Button->setEnabled(false);
    files->ReplayStarted();
    return files->PlayForm();
  }
};

TEST_F(DosReplayTest, TrailerCommentClockAndTheFirstNoiseRecord) {
  TPlayForm* play = Open("F1");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(std::string(form->SessionState.FileComment), "\xCF\xD0\xCE\xC1\xC0\xF0\xB8");
  EXPECT_EQ(form->SessionState.WinFileReplay, 0);
  // The serial and soft numbers of the trailer land in these two calibration cells.
  EXPECT_EQ(form->DeviceCalibr[9], 1234);
  EXPECT_EQ(form->DeviceCalibr[10], 610);
  ASSERT_EQ(files->ReadRecord(), 1);
  EXPECT_EQ(r().TimeSec, 1);
  EXPECT_EQ(r().NoiseMain.Noise, -50.5f);
  form->ShowClock();
  // 946684800 + 1 s in the DOS program's zone, standard time in January.
  EXPECT_EQ(form->Time_Panel->Caption(), "19:00:01");
  EXPECT_EQ(form->Date_Panel->Caption(), "31.12.1999");
}

TEST_F(DosReplayTest, WarningChannelAndAWrongMagic) {
  ASSERT_NE(Open("F2"), nullptr);
  ASSERT_EQ(files->ReadRecord(), 1);
  EXPECT_EQ(form->StatusPanel(3)->Caption(), TMainForm::StatusText(13) + " ");  // 1002: overload
  EXPECT_EQ(form->SessionState.MeterState, 2);
  // The list counts from 0, so channel 2 is entry 1.
  EXPECT_EQ(form->Commutator->currentIndex(), 1);
  EXPECT_EQ(form->Commutator->currentText(), QString::fromUtf8("Канал 2"));
  // The answer is queued before the click, because ending the replay asks for confirmation. The
  // list of shown messages is then cleared, so that the count below covers F9 alone.
  dialogs.messageAnswers = {IdYes};
  form->End_ButtonClick();
  dialogs.shown.clear();
  EXPECT_EQ(Open("F9"), nullptr);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].text, LoadStr(283));
  // A data file shorter than its trailer is not read before its start.
  std::ofstream(Dir() + "short.vdr", std::ios::binary) << std::string(20, '\x9E');
  // Twelve bytes make one whole index entry, so the short data file is what the refusal is about.
  std::ofstream(Dir() + "short.vdd", std::ios::binary) << std::string(12, '\0');
  files->OpenResultFile(QString::fromStdString(Dir() + "short.vdd"));
  EXPECT_EQ(files->PlayForm(), nullptr);
  EXPECT_EQ(dialogs.shown.back().text, LoadStr(283));
}

TEST_F(DosReplayTest, MasksAreAskedForByTheirBaseNamesAndTheFirstEventRecordIsRead) {
  std::vector<std::string> asked;
  // Stands in for the mask loader and joins name, extension and kind into one string, so a single
  // comparison checks all three and the order: the attenuation mask with kind 0, then the group
  // delay mask with kind 1.
  files->LoadDosMask = [&](const std::string& name, const char* ext, int kind, std::string& last) {
    asked.push_back(name + ext + std::to_string(kind));
    last = name;
  };
  ASSERT_NE(Open("F5"), nullptr);
  ASSERT_EQ(files->ReadRecord(), 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"amask.vma0", "gmask.vmd1"}));
  dialogs.messageAnswers = {IdYes};
  form->End_ButtonClick();

  ASSERT_NE(Open("F4"), nullptr);
  ASSERT_EQ(files->ReadRecord(), 1);  // -4 at the start: read, the signal still unknown
  // An event record does not set the signal, so -999 stays until the sine record that follows.
  EXPECT_EQ(r().SignalType, -999);
  EXPECT_EQ(r().Events.ElapsedTime, 3725.0f);
  ASSERT_EQ(files->ReadRecord(), 1);
  EXPECT_EQ(r().SignalType, 80);
}

// Plays across both clock changes of 2000 under two host zones. The expected times are the same
// for both hosts, and after each replay the zone must be local again.
TEST_F(DosReplayTest, TheZoneOfTheDosProgramWhateverTheHostsAndOnlyDuringTheReplay) {
  for (const char* tz : {"UTC0", "MSK-3"}) {
    setenv("TZ", tz, 1);
    // The C library takes up the changed variable only after this call.
    tzset();
    struct Case {
      int32_t start;
      // Records at 9 and 10 seconds fall on either side of the change. 954658790 + 10 is 07:00
      // UTC, where 01:59:59 is followed by 03:00:00; 972799190 + 10 is 06:00 UTC, where the clock
      // goes back to 01:00:00.
      const char *before, *after, *date;
    } cases[] = {{954658790, "01:59:59", "03:00:00", "02.04.2000"},
                 {972799190, "01:59:59", "01:00:00", "29.10.2000"}};
    for (const Case& c : cases) {
      DosPairBuilder p;
      // Without flags or bytes the records carry only their times; both have offset 0 and the data
      // file is just the trailer.
      p.Add(9000, -10, 0, Bytes());
      p.Add(10000, -10, 0, Bytes());
      p.Trailer(kDosFileMagic, c.start, 0, 300, 0, {}, 1, 1, 0);
      std::ofstream(Dir() + "z.vdd", std::ios::binary)
          .write(reinterpret_cast<const char*>(p.index.b.data()),
                 static_cast<long>(p.index.size()));
      std::ofstream(Dir() + "z.vdr", std::ios::binary)
          .write(reinterpret_cast<const char*>(p.data.b.data()), static_cast<long>(p.data.size()));
      files->OpenResultFile(QString::fromStdString(Dir() + "z.vdd"));
      ASSERT_NE(files->PlayForm(), nullptr) << tz;
      for (const char* expected : {c.before, c.after}) {
        files->ReadRecord();
        form->ShowClock();
        EXPECT_EQ(form->Time_Panel->Caption(), expected) << tz << " " << c.start;
        EXPECT_EQ(form->Date_Panel->Caption(), c.date) << tz;
      }
      dialogs.messageAnswers = {IdYes};
      form->End_ButtonClick();
      // Checked only after the replay has ended, since until then the DOS program's zone is in
      // force.
      EXPECT_EQ(files->Zone().Kind(), ZoneKind::Local);
    }
  }
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace vrk
