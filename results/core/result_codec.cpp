/*
 * Turns result headers, index entries, comments and measurement records into byte images and back.
 * The first three have fixed sizes; a record varies. The caller's flags choose its common part,
 * the result code and the save items choose its blocks. Writing and reading share BlockFields, a
 * template over the stream type, so one field list fixes the order for both. The record does not
 * carry its flags, result code or signal type, so a decoder must be given them first.
 */
#include "results/core/result_codec.h"

#include <algorithm>
#include <cstring>

namespace vrk {

// Empty until assigned; calling an empty std::function throws std::bad_function_call.
std::function<void()> RecordItemsFromBoxes;
// Filled through a lambda because an initializer of {1} would set item 0 alone and leave the
// others 0.
RecordItemSet RecordItems = [] {
  RecordItemSet items;
  items.fill(1);
  return items;
}();

// Any nonzero item sets its bit: with only items 0 and 2 on, the word is 0x0005.
uint16_t SaveFlagsToWord(const RecordItemSet& items) {
  uint16_t word = 0;
  for (int k = 0; k < kRecordItemCount; ++k)
    if (items[k]) word |= static_cast<uint16_t>(1u << k);
  return word;
}

void SaveFlagsFromWord(uint16_t word, RecordItemSet& items) {
  // Each item is overwritten with exactly 0 or 1, so nothing of the previous set survives.
  for (int k = 0; k < kRecordItemCount; ++k) items[k] = (word >> k) & 1u;
}

namespace {

// Header order of the identification items: serial number, software version, device type,
// hardware modification, firmware date (day, month, year), calibration date (day, month,
// year), the four mode words.
constexpr int kHeaderCalibrItems[14] = {9, 10, 7, 8, 13, 12, 11, 16, 15, 14, 17, 18, 19, 20};

}  // namespace

std::array<uint8_t, kHeaderSize> EncodeHeader(const ResultHeader& h) {
  // Zeroing the image first gives the bytes not written below, 10, 11 and 49, a fixed value.
  std::array<uint8_t, kHeaderSize> b{};
  le::PutI32(&b[0], h.start.time);
  le::PutU16(&b[4], h.start.millitm);
  le::PutI16(&b[6], h.start.timezone);
  le::PutI16(&b[8], h.start.dstflag);
  le::PutI32(&b[12], h.magic);
  // Fourteen 2-byte values fill bytes 16 to 43, right up to the version at 44. DecodeHeader uses
  // the same table, so a changed entry moves the value in both directions.
  for (int i = 0; i < 14; ++i) le::PutI16(&b[16 + 2 * i], h.calibr[kHeaderCalibrItems[i]]);
  // Copying at most 5 bytes keeps byte 49 zero, which ends the text.
  std::memcpy(&b[44], h.version.data(), std::min<size_t>(h.version.size(), 5));
  b[50] = h.commutator;
  return b;
}

void DecodeHeader(const uint8_t* p, ResultHeader& h) {
  h.start.time = le::GetI32(p);
  h.start.millitm = le::GetU16(p + 4);
  h.start.timezone = le::GetI16(p + 6);
  h.start.dstflag = le::GetI16(p + 8);
  h.magic = le::GetI32(p + 12);
  for (int i = 0; i < 14; ++i) h.calibr[kHeaderCalibrItems[i]] = le::GetI16(p + 16 + 2 * i);
  // The field is 6 bytes wide; the cut to 5 holds even if the last byte is not zero.
  h.version = BoundedText(p + 44, 6).substr(0, 5);
  h.commutator = p[50];
}

bool IsOldResultLayout(const std::string& version) {
  // "6.07" itself is not old and "6.1" is not either, since '1' sorts after '0'. An empty version
  // sorts below everything and counts as old.
  return std::string("6.07") > version;
}

std::array<uint8_t, kIndexEntrySize> EncodeIndexEntry(const ResultIndexEntry& e) {
  // The four fields take 4 + 2 + 2 + 4 = 12 bytes, with no gap.
  std::array<uint8_t, kIndexEntrySize> b{};
  le::PutI32(&b[0], e.timeSec);
  le::PutI16(&b[4], e.resultCode);
  le::PutU16(&b[6], e.flags);
  le::PutI32(&b[8], e.offset);
  return b;
}

ResultIndexEntry DecodeIndexEntry(const uint8_t* p) {
  // The values are matched to the struct by position. Swapping timeSec and offset in
  // ResultIndexEntry would still compile and exchange the two silently.
  return {le::GetI32(p), le::GetI16(p + 4), le::GetU16(p + 6), le::GetI32(p + 8)};
}

std::array<uint8_t, kCommentSize> EncodeComment(const std::string& text) {
  std::array<uint8_t, kCommentSize> b{};
  // At most 31 bytes are copied, so the last byte stays zero however long the text is.
  std::memcpy(b.data(), text.data(), std::min(text.size(), kCommentSize - 1));
  return b;
}

std::string DecodeComment(const uint8_t* p) {
  return BoundedText(p, kCommentSize);
}

// The numbers are indexes into RecordExtras::masks, and their order here is the order of the lists
// in a record. Encoder and decoder both loop over this result, so reordering it changes the file
// format. Signal type 0 has no lists.
std::vector<int> MaskKindsOf(int signalType) {
  if (signalType == -9 || signalType == -1) return {0, 1};
  if (signalType == -2) return {4};
  if (signalType == -3) return {5};
  if (signalType == -7) return {8};
  if (signalType > 0) return {2, 3, 6, 7};
  return {};
}

namespace {

// The chain of && stops at the first field that fails, so a short read leaves the later fields as
// they were. Moving a term moves the field in written and read records alike.
template <class IO>
bool EventsFields(IO& io, EventsBlock& e) {
  return io.Field(e.ElapsedTime) && io.Field(e.Total) && io.Field(e.RelTime) &&
         io.Field(e.Percent) && io.Field(e.ImpulseThreshold) && io.Field(e.InterruptionThreshold) &&
         io.Field(e.TotalAgain) && io.Field(e.TotalIncrease) && io.Field(e.PercentAgain) &&
         io.Field(e.RelTimeAgain) && io.Field(e.Impulses) && io.Field(e.ImpulsesIncrease) &&
         io.Field(e.ImpulsePercent) && io.Field(e.ImpulseRelTime) && io.Field(e.RegistrationTime);
}

// The sine event block: SineEvents words 1 to 14, the interruption counts and increases, the
// phase-hit and gain-hit counts with their increases (112 bytes).
template <class IO>
bool SineEventFields(IO& io, TResultsBlock& r) {
  SineEventsBlock& s = r.SineEvents;
  // Fourteen values come from SineEvents and fourteen from the totals and increases; at four bytes
  // each that makes the 112.
  return io.Field(s.SecondImpulses) && io.Field(s.SecondRelTime) && io.Field(s.SecondPercent) &&
         Fields(io, s.Interruptions, 5) && io.Field(s.InterruptionRelTime) &&
         io.Field(s.InterruptionPercent) && io.Field(s.Ep18) && io.Field(s.Ep19) &&
         io.Field(s.GainHitThreshold) && io.Field(s.PhaseHitThreshold) &&
         Fields(io, r.InterruptionTotals, 5) && Fields(io, r.InterruptionIncreases, 5) &&
         io.Field(r.PhaseHitTotal) && io.Field(r.PhaseHitIncrease) && io.Field(r.GainHitTotal) &&
         io.Field(r.GainHitIncrease);
}

template <class IO>
bool SineMainFields(IO& io, SineMainBlock& m) {
  return io.Field(m.Noise) && io.Field(m.NoisePs) && io.Field(m.SignalLevel) &&
         Fields(io, m.KPercent, 3) && io.Field(m.SignalNoise) && io.Field(m.SignalNoisePs) &&
         Fields(io, m.PhaseJitter, 3) && Fields(io, m.AmplJitter, 3) && io.Field(m.Frequency) &&
         io.Field(m.FrequencyShift);
}

// The blocks of one result code, in file order.
template <class IO>
bool BlockFields(IO& io, int code, const RecordItemSet& it, bool oldLayout, TResultsBlock& r) {
  auto on = [&](int k) { return it[k] != 0; };
  // A block that is switched off counts as success: false means only that a field failed.
  auto spectrum = [&] { return !on(13) || Fields(io, r.Spectrum, 2048); };
  // Only codes -4 and -5 look at the signal type, because those codes alone do not tell which
  // fields follow.
  const int T = r.SignalType;
  // All positive codes share one layout. The old layout drops the item 0 blocks even when item 0
  // is on, here and for code 0.
  if (code > 0) {
    if (on(0) && !oldLayout &&
        !(EventsFields(io, r.Events) && SineEventFields(io, r) && Fields(io, r.LevelMeter, 9)))
      return false;
    if (on(2) && !SineMainFields(io, r.SineMain)) return false;
    if (!spectrum()) return false;
    if (on(14) && !Fields(io, r.AmplJitterSpectrum, 98)) return false;
    if (on(15) && !Fields(io, r.PhaseJitterSpectrum, 98)) return false;
    if (on(3) && !Fields(io, r.ParasiticMod, 17)) return false;
    return true;
  }
  switch (code) {
    case 0:
      if (on(0) && !oldLayout && !(EventsFields(io, r.Events) && io.Field(r.NoiseLevelMeter)))
        return false;
      if (on(2) && !(io.Field(r.NoiseMain.Noise) && io.Field(r.NoiseMain.NoisePs))) return false;
      if (!spectrum()) return false;
      return !on(4) || (Fields(io, r.BandNoise, 255) && Fields(io, r.BandNoisePs, 255));
    case -1: {
      McsMainBlock& m = r.McsMain;
      ResponseSeriesImage& s = r.McsSeries;
      if (on(2) && !(io.Field(m.Noise) && io.Field(m.Signal) && io.Field(m.SignalNoise)))
        return false;
      if (!spectrum()) return false;
      // The frequencies are stored once, ahead of the curves, if any of the three curves is
      // wanted. With only item 6 on, the record holds Freq and then GroupDelay.
      if ((on(5) || on(6) || on(7)) && !Fields(io, s.Freq, kResponseTones)) return false;
      if (on(5) && !Fields(io, s.Attenuation, kResponseTones)) return false;
      if (on(6) && !Fields(io, s.GroupDelay, kResponseTones)) return false;
      return !on(7) || Fields(io, s.SignalNoise, kResponseTones);
    }
    case -2: {
      O131Block& m = r.O131;
      if (on(2) && !(io.Field(m.Noise) && io.Field(m.Signal) && io.Field(m.SignalNoise)))
        return false;
      return spectrum();
    }
    case -3: {
      O42Block& m = r.O42;
      if (on(2) && !(io.Field(m.Noise) && io.Field(m.Signal) && io.Field(m.SignalNoise) &&
                     Fields(io, m.ProductsPercent, 3)))
        return false;
      return spectrum();
    }
    case -4:
      if (!on(0)) return true;
      // The sine part follows only for a positive signal type. A wrong r.SignalType would shift
      // everything read after this point.
      return EventsFields(io, r.Events) && (T <= 0 || SineEventFields(io, r));
    case -5:
      if (!on(0)) return true;
      // A positive type has nine levels, type 0 a single one, and a negative type none.
      if (T > 0) return Fields(io, r.LevelMeter, 9);
      if (T == 0) return io.Field(r.NoiseLevelMeter);
      return true;
    case -6:
      if (on(8) && !io.Field(r.EchoLoss)) return false;
      // This spectrum has 4096 values under item 9, while the shared lambda takes 2048 under item
      // 13.
      return !on(9) || Fields(io, r.Spectrum, 4096);
    case -7:
      if (!spectrum()) return false;
      // Items 10 to 12 share one prefix of impedance, state and frequencies, written once if any
      // of them is on.
      if ((on(10) || on(11) || on(12)) && !(io.Field(r.Impedance) && io.Field(r.ImpedanceState) &&
                                            Fields(io, r.ResponseRaw.Freq, kResponseTones)))
        return false;
      if (on(10) && !Fields(io, r.ImpedanceZ, kResponseTones)) return false;
      if (on(11) && !Fields(io, r.ImpedanceC, kResponseTones)) return false;
      return !on(12) || Fields(io, r.ImpedanceL, kResponseTones);
    case -9: {
      ResponseSeriesImage& s = r.O81Series;
      if (!spectrum()) return false;
      // Item 7 alone still brings the frequencies, with no curve after them.
      if ((on(5) || on(6) || on(7)) && !Fields(io, s.Freq, kResponseTones)) return false;
      if (on(5) && !Fields(io, s.Attenuation, kResponseTones)) return false;
      return !on(6) || Fields(io, s.GroupDelay, kResponseTones);
    }
    // An unknown code has no blocks, so its record ends after the common part.
    default:
      return true;
  }
}

// Counts and lengths are capped at 0x7FFF because GetMaskList reads them as signed. The stored
// length includes the closing zero: "a.msk" becomes 6 followed by six bytes. An empty list is just
// a zero count.
void PutMaskList(std::vector<uint8_t>& out, const std::vector<std::string>& names) {
  uint8_t b[2];
  le::PutU16(b, static_cast<uint16_t>(std::min<size_t>(names.size(), 0x7FFF)));
  out.insert(out.end(), b, b + 2);
  // The loop has the same limit as the count above, so the count matches the names that follow.
  for (size_t i = 0; i < names.size() && i < 0x7FFF; ++i) {
    const std::string name = names[i].substr(0, 0x7FFE);
    le::PutU16(b, static_cast<uint16_t>(name.size() + 1));
    out.insert(out.end(), b, b + 2);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
  }
}

// Counts and lengths are signed 16-bit in the files: a negative one ends the read.
bool GetMaskList(ByteSource& in, std::vector<std::string>& names) {
  uint8_t b[2];
  if (!in.Read(b, 2)) return false;
  const int count = le::GetI16(b);
  if (count < 0) return false;
  // The old list is dropped only once the count is valid. A failure further on leaves the names
  // read so far.
  names.clear();
  std::vector<uint8_t> text;
  for (int i = 0; i < count; ++i) {
    if (!in.Read(b, 2)) return false;
    const int length = le::GetI16(b);
    if (length < 0) return false;
    text.resize(static_cast<size_t>(length));
    // A length of zero reads no text but still adds an entry, which keeps the number of names
    // equal to the count.
    if (length && !in.Read(text.data(), text.size())) return false;
    names.push_back(BoundedText(text.data(), text.size()));
  }
  return true;
}

}  // namespace

std::vector<uint8_t> EncodeStoredMaskList(const std::vector<std::string>& names) {
  std::vector<uint8_t> out;
  PutMaskList(out, names);
  return out;
}

std::vector<uint8_t> EncodeWinRecord(uint16_t flags, const RecordItemSet& items,
                                     const TResultsBlock& results, const DeviceSettings& ui,
                                     const RecordExtras& extras) {
  std::vector<uint8_t> out;
  out.reserve(20000);
  FieldWriter w{out};
  // BlockFields takes a non-const block because the reader fills it; the copy lets the writer
  // share it and leaves the caller's results untouched.
  TResultsBlock r = results;
  uint16_t word = SaveFlagsToWord(items);
  if (flags & kHasSaveFlags) w.Field(word);
  if (flags & kHasLineType) w.Field(r.LineType);
  if (flags & kHasChannel) {
    uint8_t text[kChannelTextSize] = {};
    // The buffer starts zeroed and takes at most 27 bytes, so the text always ends in a zero.
    std::memcpy(text, extras.channel.data(), std::min(extras.channel.size(), kChannelTextSize - 1));
    w.Bytes(text, sizeof text);
  }
  if (flags & kHasMeterWarning) {
    uint8_t state = extras.meterState;
    w.Field(state);
  }
  uint8_t image[kDeviceSettingsSize];
  // The whole settings image is built once, and the two slices below are cut from it.
  StoreDeviceSettings(ui, image);
  // The flag alone is not enough: item 2 must be on too. The decoder repeats this test with the
  // items from the stored word, or with its caller's items when kHasSaveFlags is off, and those
  // must then match.
  if ((flags & kHasMeterSettings) && items[2]) {
    w.Bytes(image + kMeterSliceBegin, kMeterSliceEnd - kMeterSliceBegin);
    for (int kind : MaskKindsOf(r.SignalType)) PutMaskList(out, extras.masks[kind]);
  }
  if ((flags & kHasGeneratorSettings) && items[1]) {
    w.Bytes(image + kGeneratorSliceBegin, kGeneratorSliceEnd - kGeneratorSliceBegin);
    w.Field(r.GeneratorType);
    w.Field(r.GenFreq);
    w.Field(r.GenLevel);
    w.Field(r.RemoteReply);
  }
  // New records always use the current layout, hence the false.
  BlockFields(w, r.ResultCode, items, false, r);
  return out;
}

size_t WinRecordSize(uint16_t flags, const RecordItemSet& items, const TResultsBlock& r,
                     const RecordExtras& extras) {
  // Default settings are enough, since the slices have a fixed length whatever they hold. The size
  // costs a full encoding.
  DeviceSettings ui{};
  return EncodeWinRecord(flags, items, r, ui, extras).size();
}

bool DecodeWinRecord(ByteSource& in, uint16_t flags, int16_t resultCode, bool oldLayout,
                     RecordItemSet& items, TResultsBlock& r, DeviceSettings& ui,
                     RecordExtras& extras, RecordSeen& seen) {
  FieldReader rd{in};
  // Each mark is set only after its item was read, so after a failure the marks show how far the
  // common part got.
  seen = RecordSeen{};
  if (flags & kHasSaveFlags) {
    uint16_t word;
    if (!rd.Field(word)) return false;
    // This must come before the blocks below, as the record's own items decide which of them are
    // present.
    SaveFlagsFromWord(word, items);
    seen.saveFlags = true;
  }
  if (flags & kHasLineType) {
    if (!rd.Field(r.LineType)) return false;
    seen.lineType = true;
  }
  if (flags & kHasChannel) {
    uint8_t text[kChannelTextSize];
    if (!rd.Bytes(text, sizeof text)) return false;
    extras.channel = BoundedText(text, sizeof text);
    seen.channel = true;
  }
  if (flags & kHasMeterWarning) {
    if (!rd.Field(extras.meterState)) return false;
    seen.meterWarning = true;
  }
  if ((flags & kHasMeterSettings) && items[2]) {
    uint8_t slice[kMeterSliceEnd - kMeterSliceBegin];
    // The full slice is consumed, including the two bytes not used, so the stream stands at the
    // next item.
    if (!rd.Bytes(slice, sizeof slice)) return false;
    uint8_t image[kDeviceSettingsSize];
    // The current settings are stored first and the slice is laid over them, so settings outside
    // the slice survive the load.
    StoreDeviceSettings(ui, image);
    // MeterFlags through StateAPC; the two bytes of Freq_Spectr are half a float.
    std::memcpy(image + kMeterSliceBegin, slice, sizeof slice - 2);
    LoadDeviceSettings(image, ui);
    seen.meterSettings = true;
    // Nothing in this function reads r.SignalType; the caller must have set it, or the wrong lists
    // are expected.
    for (int kind : MaskKindsOf(r.SignalType)) {
      if (!GetMaskList(in, extras.masks[kind])) return false;
      seen.masks[kind] = true;
    }
  }
  if ((flags & kHasGeneratorSettings) && items[1]) {
    uint8_t slice[kGeneratorSliceEnd - kGeneratorSliceBegin];
    if (!rd.Bytes(slice, sizeof slice)) return false;
    uint8_t image[kDeviceSettingsSize];
    StoreDeviceSettings(ui, image);
    // SIN_LEV up to LEVEL_COMMAND_REMOTE, whose stored half is not taken.
    std::memcpy(image + kGeneratorSliceBegin, slice, sizeof slice - 2);
    LoadDeviceSettings(image, ui);
    if (!(rd.Field(r.GeneratorType) && rd.Field(r.GenFreq) && rd.Field(r.GenLevel) &&
          rd.Field(r.RemoteReply)))
      return false;
    // Reached only when all four generator values were read.
    ui.SweepFreq = r.GenFreq;
    ui.SweepLevel = r.GenLevel;
    seen.generatorSettings = true;
  }
  // The code comes from the parameter, not from r.ResultCode, which this function leaves alone.
  return BlockFields(rd, resultCode, items, oldLayout, r);
}

}  // namespace vrk
