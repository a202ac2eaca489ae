/*
 * Turns one record of a DOS result stream, plus the pair's trailer, into the in-memory results and
 * settings. DecodeDosRecord walks the stream strictly forward: the two fixed blocks, the generator
 * and remote settings, the thresholds with channel and meter, then the series that belong to the
 * result code. A block whose item flag is off takes up no bytes, so flags, code and signal type
 * must be right before the call, or later reads land on the wrong fields. MoveMainBlock works on
 * bytes already in memory, while the rest reads directly into its targets.
 */
#include "results/core/dos_codec.h"

#include "link/results_tools.h"

namespace vrk {

std::string DosToWinText(const uint8_t* src, size_t n) {
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = src[i];
    // The tests form one chain, so a byte is converted at most once: 0xB0 becomes 0xF0 and is not
    // then taken for the 0xF0 that maps to 0xA8.
    if (b >= 0x80 && b <= 0xDF)
      b = static_cast<uint8_t>(b + 0x40);
    else if (b >= 0xE0 && b <= 0xEF)
      b = static_cast<uint8_t>(b + 0x10);
    else if (b == 0xF0)
      b = 0xA8;
    else if (b == 0xF1)
      b = 0xB8;
    out[i] = static_cast<char>(b);
  }
  return out;
}

// The text is cut before it is converted, so bytes left behind the terminator never reach the
// result.
std::string DosText(const uint8_t* p, size_t width) {
  const std::string raw = BoundedText(p, width);
  return DosToWinText(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
}

// Fields are picked by byte offset, not by overlaying a struct, so compiler padding plays no part.
// The comment fills bytes 14 to 45, bytes 50 and 51 are passed over, and 52 is the last of the 53.
// The magic is only stored; comparing it with kDosFileMagic is left to the caller.
void DecodeDosTrailer(const uint8_t* p, DosTrailer& t) {
  t.magic = le::GetI32(p);
  t.start.time = le::GetI32(p + 4);
  t.start.millitm = le::GetU16(p + 8);
  t.start.timezone = le::GetI16(p + 10);
  t.start.dstflag = le::GetI16(p + 12);
  t.comment = DosText(p + 14, 32);
  t.serialNumber = le::GetI16(p + 46);
  t.softVersion = le::GetI16(p + 48);
  t.commutator = p[52];
}

namespace {

// The main block M and the auxiliary block A into the results by result code.
void MoveMainBlock(const uint8_t* m, const uint8_t* a, int code, TResultsBlock& r) {
  // Offsets are in bytes from the start of each block. The 16-bit counters are sign-extended to 32
  // bits.
  auto f = [m](int at) { return le::GetF32(m + at); };
  auto i16 = [m](int at) { return static_cast<int32_t>(le::GetI16(m + at)); };
  auto af = [a](int at) { return le::GetF32(a + at); };
  const int T = r.SignalType;
  switch (code) {
    case 0:
      r.NoiseMain.Noise = f(20);
      r.NoiseMain.NoisePs = f(36);
      return;
    case -1:
      r.McsMain = {f(20), f(4), f(28)};
      return;
    case -2:
      r.O131 = {f(20), f(4), f(28)};
      return;
    case -3:
      r.O42.Noise = f(20);
      r.O42.Signal = f(4);
      r.O42.SignalNoise = f(28);
      r.O42.ProductsPercent[0] = f(24);
      r.O42.ProductsPercent[1] = f(32);
      r.O42.ProductsPercent[2] = f(40);
      return;
    case -4:
    case -5: {
      // Without a positive signal type the hit and interruption fields keep whatever r held
      // before.
      if (T > 0) {
        r.SineEvents.GainHitThreshold = af(4);
        r.SineEvents.PhaseHitThreshold = af(0);
        // Two arrays of five 16-bit counters lie back to back: totals at 104 to 112, increases at
        // 114 to 122.
        for (int k = 0; k < 5; ++k) {
          r.InterruptionTotals[k] = i16(104 + 2 * k);
          r.InterruptionIncreases[k] = i16(114 + 2 * k);
        }
        r.PhaseHitTotal = i16(76);
        r.PhaseHitIncrease = i16(78);
        r.GainHitTotal = i16(84);
        r.GainHitIncrease = i16(86);
      }
      EventsBlock& e = r.Events;
      e.TotalAgain = i16(88);
      e.TotalIncrease = i16(90);
      e.PercentAgain = f(92);
      e.RelTimeAgain = f(96);
      e.Impulses = i16(136);
      e.ImpulsesIncrease = i16(138);
      e.ImpulsePercent = f(140);
      e.ImpulseRelTime = f(144);
      e.ImpulseThreshold = af(12);
      e.InterruptionThreshold = af(8);
      e.ElapsedTime = static_cast<float>(le::GetI32(m + 148));
      if (T > 0) {
        // Fills LevelMeter[2] to LevelMeter[8] and leaves the first two entries alone. For
        // example, k = 2 puts the float at 132 into LevelMeter[4]; with signal type 0 that same
        // float goes to NoiseLevelMeter instead.
        const int at[7] = {12, 100, 132, 80, 72, 8, 16};
        for (int k = 0; k < 7; ++k) r.LevelMeter[2 + k] = f(at[k]);
      } else if (T == 0) {
        r.NoiseLevelMeter = f(132);
      }
      return;
    }
    default:
      break;
  }
  // Reached by every code without a case of its own, positive ones included. With a signal type of
  // zero or below the block has been consumed from the stream but nothing is taken from it.
  if (T <= 0) return;
  SineMainBlock& s = r.SineMain;
  s.Noise = f(20);
  s.NoisePs = f(36);
  s.SignalLevel = f(4);
  s.KPercent[0] = f(24);
  s.KPercent[1] = f(32);
  s.KPercent[2] = f(40);
  s.SignalNoise = f(28);
  s.SignalNoisePs = f(44);
  // The block holds the element for index 2 first (48, then 52 and 56); the amplitude jitter at 60
  // to 68 is arranged the same way.
  s.PhaseJitter[0] = f(52);
  s.PhaseJitter[1] = f(56);
  s.PhaseJitter[2] = f(48);
  s.AmplJitter[0] = f(64);
  s.AmplJitter[1] = f(68);
  s.AmplJitter[2] = f(60);
  s.Frequency = f(8);
  s.FrequencyShift = f(16);
}

// The factor is applied only after a successful read, so a stored 0.25 with factor 1000 becomes
// 250.
bool Scaled(FieldReader& rd, float& v, float factor) {
  if (!rd.Field(v)) return false;
  v *= factor;
  return true;
}

// A raw response series with its reference frequency and mask name, made relative.
bool Response(FieldReader& rd, ByteSource& in, const float* freqs, float* series, float& ref,
              std::string& mask) {
  // The raw values stay in a local buffer until the reference frequency, which follows them in the
  // stream, is known. A cut before that point leaves series untouched; a cut inside the mask name
  // leaves series and ref already updated.
  float raw[kResponseTones];
  if (!Fields(rd, raw, kResponseTones) || !rd.Field(ref)) return false;
  NormalizeResponse(raw, freqs, ref);
  for (int i = 0; i < kResponseTones; ++i) series[i] = raw[i];
  uint8_t name[8];
  if (!in.Read(name, sizeof name)) return false;
  mask = BoundedText(name, sizeof name);
  return true;
}

}  // namespace

bool DecodeDosRecord(ByteSource& in, int16_t code, const RecordItemSet& it, bool commutator,
                     TResultsBlock& r, DeviceSettings& ui, DosReaderState& state,
                     DosRecordOut& out) {
  FieldReader rd{in};
  // Cleared for each record, so no channel, mask or meter report carries over from the one before.
  out = DosRecordOut{};
  const bool events = code == -4 || code == -5;
  const int T = r.SignalType;
  if (it[0]) {
    uint8_t m[kDosMainBlockSize], a[kDosAuxBlockSize];
    // Both blocks must arrive whole before either is used, so a cut here changes nothing in r.
    if (!in.Read(m, sizeof m) || !in.Read(a, sizeof a)) return false;
    MoveMainBlock(m, a, code, r);
  }
  if (it[1] && !events) {
    DeviceSettings& s = ui;
    // The order of this chain is the file layout, and && stops it at the first short read.
    // Reordering the terms would assign values to the wrong settings.
    if (!(rd.Field(s.SIN_LEV) && rd.Field(s.SIN_FREQ) && rd.Field(s.O131) && rd.Field(s.MTTS) &&
          rd.Field(s.O42) && rd.Field(s.Impedans) && rd.Field(s.ECHO_LEV) &&
          rd.Field(s.ECHO_FREQ) && Scaled(rd, s.ECHO_T1, 1000) && Scaled(rd, s.ECHO_T2, 1000) &&
          Scaled(rd, s.ECHO_T, 1000) && rd.Field(s.AUTO_F1) && rd.Field(s.AUTO_F2) &&
          rd.Field(s.AUTO_DF) && rd.Field(s.AUTO_DT1) && rd.Field(s.SweepFreq) &&
          rd.Field(s.SIN_AUTO_L1) && rd.Field(s.SIN_AUTO_L2) && rd.Field(s.SIN_AUTO_DL) &&
          rd.Field(s.SIN_AUTO_DT2) && rd.Field(s.SweepLevel) && rd.Field(s.O81_LEV) &&
          rd.Field(s.O81_FREQ) && rd.Field(s.O81_F1) && rd.Field(s.O81_F2) && rd.Field(s.O81_FT) &&
          rd.Field(r.GeneratorType)))
      return false;
    // Uses the generator type just read, which takes precedence over the signal type. Signal types
    // with no branch here, such as 0 and -1, leave the sweep settings as they were.
    if (r.GeneratorType == 7) {
      s.SweepOwner = 1;
      s.FreqLaw = 1;
      s.SinLevelLaw = 1;
      s.SinSweepBits = 3;
    } else if (T > 0) {
      s.SweepOwner = 4;
      s.SinSweepBits = 0;
    } else if (T == -2) {
      s.SweepOwner = 5;
    } else if (T == -3) {
      s.SweepOwner = 6;
    }
    if (!rd.Field(r.RemoteReply)) return false;
    if (r.RemoteReply != 0) {
      out.remoteEvent = true;
      uint8_t skipped[32];
      // The 32 bytes are read only to move the stream on to the remote settings.
      if (!(in.Read(skipped, sizeof skipped) && Scaled(rd, s.AUTO_REMOTE, 1000) &&
            rd.Field(s.SIN_REMOTE_LEV) && rd.Field(s.SIN_REMOTE_FREQ) && rd.Field(s.O131_REMOTE) &&
            rd.Field(s.MTTS_REMOTE) && rd.Field(s.O42_REMOTE) && rd.Field(s.ECHO_REMOTE_LEV) &&
            rd.Field(s.ECHO_REMOTE_FREQ) && Scaled(rd, s.ECHO_REMOTE_T1, 1000) &&
            Scaled(rd, s.ECHO_REMOTE_T2, 1000) && rd.Field(s.LEVEL_COMMAND_REMOTE)))
        return false;
    }
  }
  if (it[2] && !events) {
    DeviceSettings& s = ui;
    if (!(rd.Field(s.Am_Porog) && rd.Field(s.Fi_Porog) && rd.Field(s.I_Porog) &&
          rd.Field(s.P_Porog) && rd.Field(s.Am_tm) && rd.Field(s.Fi_tm) && rd.Field(s.I_tm) &&
          rd.Field(s.P_tm) && rd.Field(s.Rand_T)))
      return false;
    r.Events.RegistrationTime = s.Rand_T;
    if (!(rd.Field(s.Aver_T) && rd.Field(s.Maxsig) && rd.Field(s.Minsig) &&
          rd.Field(s.Minsignoise) && rd.Field(r.LineType)))
      return false;
    if (commutator) {
      int16_t channel;
      if (!rd.Field(channel)) return false;
      std::string name;
      // Channel 0 has no name text behind it. For other channels the text is read even when the
      // channel is unchanged, since the meter byte comes after it.
      if (channel != 0) {
        uint8_t text[28];
        if (!in.Read(text, sizeof text)) return false;
        name = DosText(text, sizeof text);
      }
      // Channels 3, 3, 5 in successive records give a report for the first and the third. The
      // initial lastChannel of -999 lets the first ordinary channel number count as a change.
      if (channel != state.lastChannel) {
        state.lastChannel = channel;
        out.channelChanged = true;
        out.channel = channel;
        out.channelName = name;
      }
    }
    uint8_t meter;
    if (!rd.Field(meter)) return false;
    out.meterState = meter;
  }
  if (code > 0) {
    if (it[3] && !Fields(rd, r.ParasiticMod, 17)) return false;
    if (it[14] && !Fields(rd, r.AmplJitterSpectrum, 98)) return false;
    if (it[15] && !Fields(rd, r.PhaseJitterSpectrum, 98)) return false;
  }
  switch (code) {
    case 0:
      if (it[4] && !(Fields(rd, r.BandNoise, 255) && Fields(rd, r.BandNoisePs, 255))) return false;
      break;
    case -1:
    case -9: {
      ResponseSeriesImage& s = code == -1 ? r.McsSeries : r.O81Series;
      // One frequency list serves all the series that follow and is stored ahead of them; Response
      // needs it already filled to normalize.
      if ((it[5] || it[6] || it[7]) && !Fields(rd, s.Freq, kResponseTones)) return false;
      if (it[5]) {
        if (!Response(rd, in, s.Freq, s.Attenuation, ui.StateAPC, out.maskName[0])) return false;
        // Set only after the whole response and its mask name were read, so a true flag vouches
        // for maskName.
        out.maskGiven[0] = true;
      }
      if (it[6]) {
        if (!Response(rd, in, s.Freq, s.GroupDelay, ui.StateGVP, out.maskName[1])) return false;
        out.maskGiven[1] = true;
      }
      if (code == -1 && it[7] && !Fields(rd, s.SignalNoise, kResponseTones)) return false;
      break;
    }
    case -7:
      // Set before any read, so it holds even if the record is cut or has no impedance series.
      r.ImpedanceState = 1.0f;
      if ((it[10] || it[11] || it[12]) && !Fields(rd, r.ResponseRaw.Freq, kResponseTones))
        return false;
      if (it[10] && !Fields(rd, r.ImpedanceZ, kResponseTones)) return false;
      if (it[11] && !Fields(rd, r.ImpedanceC, kResponseTones)) return false;
      if (it[12] && !Fields(rd, r.ImpedanceL, kResponseTones)) return false;
      break;
    case -6:
      if (it[8] && !rd.Field(r.EchoLoss)) return false;
      if (it[9] && !Fields(rd, r.Spectrum, 4096)) return false;
      break;
    default:
      break;
  }
  // Code -6 has its own 4096-value spectrum under item 9, and the other codes named here take
  // none. This shorter one overwrites only the first 2048 values of the same array.
  if (it[13] && code != -4 && code != -5 && code != -6 && code != -9) {
    if (!Fields(rd, r.Spectrum, 2048) || !rd.Field(ui.Freq_Spectr)) return false;
  }
  return true;
}

}  // namespace vrk
