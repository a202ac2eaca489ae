// The protocol file: head and title, the record kinds and their section orders from scripted
// frames, the history, the automatic triggers, the pictures and the saving, on a host without
// windows.
#include "results/core/protocol_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>

#include "controls/string_table.h"
#include "results/core/pair_files.h"

namespace vrk {
namespace {

// A file that is missing or cannot be opened reads as an empty string, so a test comparing with ""
// does not tell an empty protocol from an absent one. Binary mode keeps the CR LF pairs that the
// expected bytes contain.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held. The stream is a temporary, so the bytes are flushed and the
// file closed when the statement ends and the next line can read it back. A failed write goes
// unnoticed here.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Shared by the host and by Sections below, so the times in the expected text and in the protocol
// come from the same rule.
const ZoneRule kZone(ZoneKind::DosEastern);
constexpr int32_t kStart = 1770000000;  // 2026-02-02 02:40:00 UTC, 21:40:00 EST the day before

// Stands in for the windows: the tests fill the options and queue the answers beforehand, and the
// calls that TProtocol makes are collected in vectors to be compared afterwards.
struct FakeHost : ProtocolHost {
  ProtocolRecordOptions options;
  DeviceSettings settings{};
  bool replay = false;
  std::string commutator;
  std::vector<std::string> reports, statuses;
  std::deque<std::string> names;
  std::deque<bool> overwrite;
  std::vector<std::string> asked;  // overwrite questions
  std::vector<std::pair<ProtocolChart, std::string>> pictures;
  std::vector<int> refreshedWith;  // signal type of the frame each refresh drew
  // Set by the fixture to read the live block's signal type. It has to be set before the first
  // RefreshCharts, since calling an empty std::function throws.
  std::function<int()> blockType;
  bool pictureFails = false;

  ProtocolRecordOptions Options() const override { return options; }
  DeviceSettings Settings() const override { return settings; }
  void FillSources(ProtocolSources& src) const override {
    src.Text = [](int id) { return StringTableEntry(id); };
    src.CommutatorHasItems = !commutator.empty();
    src.CommutatorText = commutator;
  }
  bool Replaying() const override { return replay; }
  ResultStartTime StartTime() const override { return {kStart, 0, 0, 0}; }
  ZoneRule Zone() const override { return kZone; }
  int SerialNumber() const override { return 1234; }
  int SoftVersion() const override { return 56; }
  // A month away from kStart on purpose of comparison: a title dated 04.03.2026 came from today's
  // date, one dated 01.02 or 02.02.2026 from the session's start and the frame time.
  LocalTime Today() const override { return {2026, 3, 4, 5, 6, 7}; }
  // The caption and the file's content both carry the chart's number, so chart 0 gives "Окно 0"
  // and a file holding "BM0". The simulated failure returns before anything is recorded or
  // written, leaving neither an entry in pictures nor a file.
  Picture WritePicture(ProtocolChart chart, const std::string& path, std::string& caption,
                       std::string& error) override {
    if (pictureFails) {
      error = "нет места";
      return Picture::Failed;
    }
    pictures.emplace_back(chart, FileNamePart(path));
    caption = "Окно " + std::to_string(static_cast<int>(chart));
    WriteFile(path, "BM" + std::to_string(static_cast<int>(chart)));
    return Picture::Written;
  }
  // Notes the type at the moment of the call, which shows whose frame was in the block while the
  // charts were drawn, even if the block is put back afterwards.
  void RefreshCharts() override { refreshedWith.push_back(blockType()); }
  std::string FrequencyText() const override { return "1020"; }
  void ShowRecordStatus(const std::string& text) override { statuses.push_back(text); }
  void Report(const std::string& text) override { reports.push_back(text); }
  // An empty queue answers with an empty name, which is how the dialog is cancelled. This also
  // ends a save that keeps asking for another name.
  std::string AskSaveName() override {
    if (names.empty()) return {};
    std::string n = names.front();
    names.pop_front();
    return n;
  }
  // Without a scripted answer the reply is No, so a test that means to replace a file has to queue
  // true.
  bool AskOverwrite(const std::string& path) override {
    asked.push_back(path);
    bool yes = !overwrite.empty() && overwrite.front();
    if (!overwrite.empty()) overwrite.pop_front();
    return yes;
  }
};

// TProtocol is given the host and pointers to the block and counters, and the tests change these
// behind its back to set up a state. The order of the members matters: dir is built from tmp, and
// p comes last so that it is destroyed before what it points to.
class ProtocolFile : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  std::string dir = tmp.path().toStdString() + "/";
  FakeHost host;
  TResultsBlock block{};
  uint8_t open = 0, latch = 0;
  std::atomic<uint8_t> remote{0};
  int32_t recordNo = 1;
  int lastRefresh = -999;
  std::unique_ptr<TProtocol> p;

  void SetUp() override {
    // The value for no frame yet: a manual record made in this state writes nothing.
    block.SignalType = -999;
    block.LineType = 4;
    // Just outside the 0 to 98 that bring in the remote generator's section, so tests that want
    // that section set a reply of their own.
    block.RemoteReply = 99;
    block.GeneratorType = 6;
    block.Events.RegistrationTime = 100;  // a random-events period still running
    host.blockType = [this] { return block.SignalType; };
    p = std::make_unique<TProtocol>(
        host, dir, 1, &block, ProtocolCounters{&open, &recordNo, &latch, &lastRefresh, &remote});
    p->StartSession(host.settings);
  }
  std::string File() { return ReadFile(p->TempPath()); }
  // A presented frame as the frame presentation calls the protocol.
  void Frame(int signalType, int timeSec, int lineType = 4) {
    block.SignalType = static_cast<int16_t>(signalType);
    block.TimeSec = timeSec;
    block.LineType = static_cast<uint8_t>(lineType);
    // The start record comes before the triggers are checked, as in a session's first frame. With
    // open already set, a frame can add to the file only through CheckAutoProtocol.
    if (!open && host.options.AutoRecord) p->WriteProtocol(3);
    p->CheckAutoProtocol();
  }

  // The text of section writers on a given frame and snapshot, as the record should hold them.
  std::string Sections(const TResultsBlock& snap, int recordNo,
                       std::initializer_list<void (ProtocolSections::*)()> writers) {
    // Builds expected text with the same section writers the protocol uses, so these tests check
    // which sections appear, in what order and from which frame, not the wording inside them. The
    // result is plain text; callers pass it through ProtocolFileBytes before comparing it with the
    // file.
    TResultsBlock s = snap;
    ProtocolSources src;
    host.FillSources(src);
    src.Block = &block;
    src.Snapshot = &s;
    src.Settings = &host.settings;
    src.RecordNo = recordNo;
    // Date and time come from the snapshot given, not from the live block, as the two can be
    // different frames.
    FormatFrameTime(kZone, host.StartTime(), s.TimeSec, src.Date, src.Time);
    ProtocolSections w(src);
    for (auto f : writers) (w.*f)();
    return w.Text();
  }
  using W = ProtocolSections;
};

const std::string kHeadText =
    "<HTML>\n<HEAD>\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
    "charset=windows-1251\">\n</HEAD>\n<BODY>\n<FONT FACE=\"Courier New\" SIZE=2>\n<pre>";

// The serial number 1234 and the 56 are the FakeHost's answers and have to change together with
// them.
std::string Title(const char* date) {
  return std::string("  ПРОТОКОЛ ИЗМЕРЕНИЙ от ") + date + "\n  ==============================" +
         "\n\n  Анализатор телефонных каналов Ortix VRK-5 (СЕР.НОМЕР:1234, F.56, V.6.10)\n\n";
}

TEST_F(ProtocolFile, FirstFrameWritesHeadTitleAndAStartRecordWithoutNumber) {
  host.options.AutoRecord = true;
  block.RemoteReply = 40;  // a reply word of 0 to 98 gets the remote section
  Frame(80, 5);
  ASSERT_EQ(open, 1);
  const std::string expected =
      kHeadText + Title("04.03.2026") +
      Sections(p->Snapshot(), 1,
               {&W::WriteProtocolLineType, &W::WriteProtocolMeterSettings,
                &W::WriteProtocolGeneratorSettings, &W::WriteProtocolRemoteGenerator});
  // The record number stays 1 after this because a start record does not use one up; the first
  // numbered record is still number 1.
  EXPECT_EQ(File(), ProtocolFileBytes(expected));
  EXPECT_EQ(recordNo, 1);
  EXPECT_TRUE(host.statuses.empty());
  // The head is written once; the second frame of the session only appends.
  Frame(80, 6);
  EXPECT_EQ(File(), ProtocolFileBytes(expected));
}

TEST_F(ProtocolFile, StartRecordSectionsByConnection) {
  // Generator-only connections get no meter settings; a disconnected analyser only its line.
  struct Case {
    int lineType, remoteReply;
    std::vector<void (ProtocolSections::*)()> writers;
  } cases[] = {
      {0, 99, {&W::WriteProtocolLineType, &W::WriteProtocolGeneratorSettings}},
      {3,
       10,
       {&W::WriteProtocolLineType, &W::WriteProtocolGeneratorSettings,
        &W::WriteProtocolRemoteGenerator}},
      {10, 10, {&W::WriteProtocolLineType}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lineType);
    // Clearing the flag makes the next record begin the protocol anew: the whole file is compared
    // below, so nothing of the previous case may remain in it.
    open = 0;
    block.RemoteReply = static_cast<int16_t>(c.remoteReply);
    block.SignalType = 80;
    block.LineType = static_cast<uint8_t>(c.lineType);
    p->WriteProtocol(3);
    std::string expected = kHeadText + Title("04.03.2026");
    // One writer at a time, because an initializer_list cannot be made from a vector. Joining the
    // pieces gives the same text as one call with the whole list.
    for (auto w : c.writers) expected += Sections(p->Snapshot(), 1, {w});
    EXPECT_EQ(File(), ProtocolFileBytes(expected));
  }
}

TEST_F(ProtocolFile, ReplayDatesTheTitleByTheFrameTime) {
  host.replay = true;
  block.SignalType = 0;
  block.TimeSec = 3 * 3600;  // 00:40 EST on 2026-02-02
  p->StartSession(host.settings);
  p->WriteProtocol(0);
  // The block already stands at three hours here, yet the title has the date of second 0, 21:40 on
  // 1 February. The same block gives 2 February below, once the first record has left its frame in
  // the history.
  EXPECT_NE(File().find(ProtocolFileBytes(Title("01.02.2026"))), std::string::npos);
  open = 0;
  block.TimeSec = 3 * 3600;
  p->WriteProtocol(0);  // the manual record takes the frame into the history first
  EXPECT_NE(File().find(ProtocolFileBytes(Title("02.02.2026"))), std::string::npos);
}

TEST_F(ProtocolFile, ManualRecordBeforeAnyFrameWritesNothing) {
  p->WriteProtocol(0);
  EXPECT_EQ(open, 0);
  EXPECT_EQ(File(), "");  // opened for appending and closed, as each record is
  // These lie on either side of the kinds 0 to 3 and are ignored without opening the protocol.
  for (int kind : {-1, 4}) p->WriteProtocol(kind);
  EXPECT_EQ(open, 0);
}

TEST_F(ProtocolFile, ManualRecordOrder) {
  block.SignalType = 80;
  block.RemoteReply = 40;
  block.TimeSec = 100;
  p->WriteProtocol(0);
  // Unlike the start record, a manual one has a numbered header right after the line type, puts
  // the generator before the meter settings and ends with the results.
  const std::string expected =
      kHeadText + Title("04.03.2026") +
      Sections(block, 1,
               {&W::WriteProtocolLineType, &W::WriteProtocolRecordHeader,
                &W::WriteProtocolGeneratorSettings, &W::WriteProtocolRemoteGenerator,
                &W::WriteProtocolMeterSettings, &W::WriteProtocolSinResults});
  EXPECT_EQ(File(), ProtocolFileBytes(expected));
  EXPECT_EQ(recordNo, 2);
  ASSERT_EQ(host.statuses.size(), 1u);
  EXPECT_EQ(host.statuses[0], "Запись №1 в протоколе измерений");
  // A manual record describes the frame on the screen, so that frame goes into both places of the
  // history at once instead of moving up by one per frame.
  EXPECT_EQ(p->Snapshot().TimeSec, 100);
  EXPECT_EQ(p->Prev().TimeSec, 100);
}

TEST_F(ProtocolFile, KindWithoutResultsWriterStillUsesANumber) {
  block.SignalType = -8;
  p->WriteProtocol(0);
  const std::string f = File();
  EXPECT_NE(f.find(ProtocolFileBytes("ГАРМОНИЧЕСКИЙ СИГНАЛ")), std::string::npos);
  EXPECT_EQ(recordNo, 2);
}

TEST_F(ProtocolFile, IntervalRecordWhenTheDifferenceEqualsTheInterval) {
  host.options = {.AutoRecord = true, .ByInterval = true, .IntervalSec = 600};
  // The snapshot the interval goes by is the frame before the last one.
  for (int t : {1, 599, 600, 601}) Frame(0, t);
  // The check runs before the history moves on. During frame 601 it still saw 599, and 599 - 0 is
  // below 600; during frame 602 it sees 600, the difference equals the interval and the record is
  // made.
  EXPECT_EQ(p->Snapshot().TimeSec, 600);
  EXPECT_EQ(recordNo, 1);  // 599 was one second short
  Frame(0, 602);
  EXPECT_EQ(recordNo, 2);
  EXPECT_EQ(p->LastIntervalTime, 600);
  // The interval now counts from 600, the recorded snapshot's time and not the 602 of the frame
  // that set it off, so the 601 seen here is one second into the next interval.
  Frame(0, 603);
  EXPECT_EQ(recordNo, 2);
}

TEST_F(ProtocolFile, SignalChangeGivesOneEventRecordWithTwoNumbersAndTheirPictures) {
  host.options = {.AutoRecord = true, .ByEvent = true, .Pictures = true};
  // Graphs is indexed by the kind of signal, 0 for noise and 1 for sine, and bit 0x01 asks for
  // chart 0, the oscillogram. Both kinds need it here because the event record covers one of each.
  host.options.Graphs[0] = host.options.Graphs[1] = 0x01;
  Frame(80, 1);
  Frame(80, 2);
  Frame(0, 3);
  const std::string before = File();
  // After three frames the snapshot is the sine of second 2 and the noise of second 3 is behind
  // it. The change is therefore noticed on the fourth frame, not on the third.
  const TResultsBlock oldSnapshot = p->Snapshot();
  EXPECT_EQ(oldSnapshot.SignalType, 80);
  Frame(0, 4);
  const std::string record = File().substr(before.size());
  // The second half describes the frame being presented, second 4, so seconds 2 and 4 are recorded
  // and the first noise frame, second 3, is not.
  TResultsBlock after = block;
  const std::string half1 =
      Sections(oldSnapshot, 1, {&W::WriteProtocolRecordHeader, &W::WriteProtocolSinResults});
  const std::string half2 = Sections(after, 2,
                                     {&W::WriteProtocolMeterSettings, &W::WriteProtocolRecordHeader,
                                      &W::WriteProtocolNoiseResults});
  auto picture = [](const char* name) {
    return std::string("  <p><align=center>Окно 0\n  <p><IMG SRC=\".\\") + name +
           "\" align=\"center\"></P>\n";
  };
  EXPECT_EQ(record,
            ProtocolFileBytes(half1 + picture("pict1__1.w0") + half2 + picture("pict1__2.w0")));
  EXPECT_EQ(recordNo, 3);
  // Each half redrew the charts from its own snapshot; the frame is back afterwards.
  EXPECT_EQ(host.refreshedWith, (std::vector<int>{80, 0}));
  EXPECT_EQ(block.SignalType, 0);
  EXPECT_EQ(block.TimeSec, 4);
  // A change between two sine frequencies is a change too.
  Frame(90, 5);
  Frame(90, 6);
  Frame(80, 7);
  // Counted only now, so that records made by the change from noise to 90 on the way here are left
  // out.
  const int before2 = recordNo;
  Frame(80, 8);
  EXPECT_EQ(recordNo, before2 + 2);
}

TEST_F(ProtocolFile, CompletedRegistrationPeriodGivesOneEventRecordUntilANewPeriodStarts) {
  host.options = {.AutoRecord = true, .ByEvent = true};
  block.Events.RegistrationTime = 10;
  // Elapsed time of each frame; the snapshot lags two frames behind.
  const float elapsed[] = {1, 5, 10, 11, 12, 13, 1, 2, 3, 10, 11, 12};
  int t = 1;
  std::vector<int> records;
  for (float e : elapsed) {
    block.Events.ElapsedTime = e;
    Frame(0, t++);
    records.push_back(recordNo);
  }
  // The 10 at the third frame is seen at the fifth, which adds an event record's two numbers. The
  // latch then holds through 11, 12 and 13. The 1 of the new period is seen at the ninth frame and
  // releases it, so the second 10 counts at the twelfth.
  EXPECT_EQ(records, (std::vector<int>{1, 1, 1, 1, 3, 3, 3, 3, 3, 3, 3, 5}));
  // Without automatic records the latch still follows the periods.
  host.options = {};
  block.Events.ElapsedTime = 1;
  // Three frames are needed: the first two still see the 11 and 12 left from before, and the third
  // is the first to see the new period's 1 and clear the latch.
  for (int i = 0; i < 3; ++i) Frame(0, t++);
  EXPECT_EQ(latch, 0);
}

TEST_F(ProtocolFile, SinePicturesInOrderWithFrequencySubtitles) {
  host.options.Pictures = true;
  host.options.Graphs[1] = 0x7F;
  host.options.SinDiagrams = true;
  block.SignalType = 80;
  recordNo = 7;
  p->WriteProtocol(0);
  std::vector<std::string> names;
  for (auto& [chart, name] : host.pictures) names.push_back(name);
  // The name holds the record's number, 7, and the extension the chart's, which is also its bit in
  // Graphs: 0x7F has bits 0 to 6 set and gives w0 to w6.
  EXPECT_EQ(names,
            (std::vector<std::string>{"pict1__7.w0", "pict1__7.w1", "pict1__7.w2", "pict1__7.w3",
                                      "pict1__7.w4", "pict1__7.w5", "pict1__7.w6"}));
  EXPECT_EQ(host.pictures[4].first, ProtocolChart::LevelDiagram);
  EXPECT_EQ(host.pictures[5].first, ProtocolChart::FrequencyDiagram);
  EXPECT_EQ(host.pictures[6].first, ProtocolChart::DistortionDiagram);
  EXPECT_EQ(p->Pictures(), names);
  const std::string f = File();
  EXPECT_NE(f.find(ProtocolFileBytes("  <p><align=center>Окно 4\n  <br>Частота: 1020 Гц\n"
                                     "  <p><IMG SRC=\".\\pict1__7.w4\" align=\"center\"></P>\n"
                                     "  <p><align=center>Окно 5\n"
                                     "  <p><IMG SRC=\".\\pict1__7.w5\" align=\"center\"></P>\n"
                                     "  <p><align=center>Окно 6\n  <br>Частота: 1020 Гц\n")),
            std::string::npos);
  // The diagrams of the other signals go by their own check boxes and bits.
  struct Case {
    // The mode is the index into Graphs that belongs to the signal type. A set bit is not enough
    // by itself: 0x7F for type -2 yields charts 0 to 4, and 0x50 for type -3 yields chart 6 but
    // not chart 4.
    int signalType, mode;
    uint8_t graphs;
    bool o131, o42;
    std::vector<ProtocolChart> charts;
  } cases[] = {
      {-2,
       3,
       0x7F,
       true,
       false,
       {ProtocolChart::Oscillogram, ProtocolChart::Spectrum, ProtocolChart::Trends,
        ProtocolChart::Table, ProtocolChart::LevelDiagram}},
      {-2, 3, 0x10, false, true, {}},
      {-3, 4, 0x50, false, true, {ProtocolChart::DistortionDiagram}},
      {80, 1, 0x70, false, false, {}},  // the sine's diagrams are not being built
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signalType);
    host.pictures.clear();
    // Assigning the whole structure also drops the previous case's bits and the SinDiagrams set
    // above, which the last case relies on.
    host.options = {.Pictures = true, .O131Diagram = c.o131, .O42Diagram = c.o42};
    host.options.Graphs[c.mode] = c.graphs;
    block.SignalType = static_cast<int16_t>(c.signalType);
    p->WriteProtocol(0);
    std::vector<ProtocolChart> charts;
    for (auto& [chart, name] : host.pictures) charts.push_back(chart);
    EXPECT_EQ(charts, c.charts);
  }
  // No pictures at all without the option.
  host.pictures.clear();
  host.options.Pictures = false;
  p->WriteProtocol(0);
  EXPECT_TRUE(host.pictures.empty());
}

TEST_F(ProtocolFile, UnwritableProtocolAndPicturesAreReportedOncePerSession) {
  ::mkdir((dir + "REPORT").c_str(), 0777);
  ::mkdir(p->TempPath().c_str(), 0777);  // a folder where the file should be
  block.SignalType = 0;
  p->WriteProtocol(0);
  p->WriteProtocol(0);
  ASSERT_EQ(host.reports.size(), 1u);
  EXPECT_NE(host.reports[0].find("protocol1.vrk"), std::string::npos);
  EXPECT_EQ(open, 0);  // the head is tried again with the next record
  ::rmdir(p->TempPath().c_str());
  // A new session allows reports again, so the failing pictures can add a second one to the list.
  p->StartSession(host.settings);
  host.options = {.Pictures = true};
  // Two charts in each of two records make four failed pictures, and the total of two reports
  // below shows that they gave a single message.
  host.options.Graphs[0] = 3;
  host.pictureFails = true;
  p->WriteProtocol(0);
  p->WriteProtocol(0);
  ASSERT_EQ(host.reports.size(), 2u);
  EXPECT_NE(host.reports[1].find("нет места"), std::string::npos);
  // A picture's reference is written only once its file exists, so a failed one leaves no broken
  // image in the page.
  EXPECT_EQ(File().find("IMG"), std::string::npos);
}

TEST_F(ProtocolFile, GraphWanted) {
  host.options.Pictures = true;
  host.options.Graphs[0] = 0x08;
  struct Case {
    // The bit is a mask, not a chart number: 8 is the one set in Graphs[0] above. Writing
    // lastRefresh directly works because TProtocol reads it through the pointer given in SetUp.
    int lastRefresh, signalType, bit;
    bool pictures, wanted;
  } cases[] = {
      {0, 0, 8, true, true},      {0, 0, 2, true, false}, {0, 0, 8, false, false},
      {80, 0, 2, false, true},     // a new kind redraws whatever the options
      {80, 90, 2, false, false},   // one sine frequency to another is no new kind
      {-999, -8, 8, true, false},  // a type without a kind
      {-999, 0, 1, false, true},
  };
  for (const Case& c : cases) {
    lastRefresh = c.lastRefresh;
    block.SignalType = static_cast<int16_t>(c.signalType);
    host.options.Pictures = c.pictures;
    EXPECT_EQ(p->IsGraphWanted(c.bit), c.wanted) << c.lastRefresh << " " << c.signalType;
  }
}

TEST_F(ProtocolFile, SettingsChangeRecords) {
  host.options = {.AutoRecord = true, .ByEvent = true};
  // The first frame opens the protocol with its start record and the next two fill the history, so
  // the cases begin from a running session.
  Frame(0, 1);
  Frame(0, 2);
  Frame(0, 3);
  struct Case {
    const char* what;
    int signalType;
    std::function<void()> change;
    bool record;
  } cases[] = {
      {"nothing", 0, [] {}, false},
      {"threshold", 0, [this] { host.settings.P_Porog += 1; }, true},
      {"timer", 0, [this] { host.settings.Rand_T += 1; }, true},
      {"channel", 0, [this] { host.settings.CommutatorChannel += 1; }, true},
      {"generator", 0, [this] { block.GeneratorType = 0; }, true},
      {"level", 0, [this] { block.GenLevel += 1; }, true},
      {"level while a reply arrived", 0,
       [this] {
         // A level changed while a reply arrived is still taken as the new known value: the next
         // case clears the flag and expects no record, though the level differs from the last one
         // recorded.
         remote = 1;
         block.GenLevel += 1;
       },
       false},
      {"echo time, no echo", 0, [this] { host.settings.ECHO_T += 1; }, false},
      {"echo time, echo", -6, [this] { host.settings.ECHO_T += 1; }, true},
      {"O.81 sweep, O.81", -9, [this] { host.settings.O81_FT += 1; }, true},
      {"NaN stays NaN", 0, [this] { host.settings.Maxsig = std::nanf(""); }, true},
      {"NaN again", 0, [] {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    remote = 0;
    block.SignalType = static_cast<int16_t>(c.signalType);
    c.change();
    const int before = recordNo;
    const size_t size = File().size();
    p->CheckSettingsChanged();
    EXPECT_EQ(File().size() > size, c.record);
    // A settings change takes one number, where a change of signal takes two.
    EXPECT_EQ(recordNo, before + (c.record ? 1 : 0));
  }
}

class ProtocolSave : public ProtocolFile {
 protected:
  std::string target = dir + "out/";
  void SetUp() override {
    ProtocolFile::SetUp();
    ::mkdir(target.c_str(), 0777);
    host.options = {.Pictures = true};
    host.options.Graphs[1] = 0x01;
    block.SignalType = 80;
    // Both records leave an oscillogram in REPORT, pict1__1.w0 and pict1__2.w0, which the saves
    // below have to move and refer to by new names.
    p->WriteProtocol(0);  // record 1
    p->WriteProtocol(0);  // record 2
  }
};

TEST_F(ProtocolSave, SavedPageWithPicturesBesideIt) {
  const std::string temp = File();
  host.names = {target + "proto"};
  ASSERT_TRUE(p->SaveProtocol());
  EXPECT_TRUE(host.reports.empty()) << host.reports[0];
  EXPECT_EQ(open, 0);
  // Saving starts the numbering over, so the next protocol's pictures are again named from 1.
  EXPECT_EQ(recordNo, 1);
  const std::string saved = ReadFile(target + "proto.html");
  EXPECT_EQ(ReadFile(target + "proto_pict1__2.w0"), "BM0");
  EXPECT_FALSE(FileExists(dir + "REPORT/pict1__2.w0"));
  EXPECT_TRUE(FileExists(target + "proto_pict1__1.w0"));
  // Every line of the temporary protocol once, the references rewritten, the tail at the end.
  std::string expected =
      temp + ProtocolFileBytes("  " + std::string(73, '=') + " \n</BODY>\n</HTML>\n");
  EXPECT_EQ(ReadFile(p->TempPath()), expected);  // the temporary stays until the next session
  for (const char* n : {"pict1__1.w0", "pict1__2.w0"}) {
    const std::string ref = std::string(".\\") + n, now = std::string(".\\proto_") + n;
    // The prefix is the chosen name without its extension. It keeps pictures of several protocols
    // apart in one folder, although their own names repeat.
    expected.replace(expected.find(ref), ref.size(), now);
  }
  EXPECT_EQ(saved, expected);
  EXPECT_EQ(saved.substr(saved.size() - 9), "</HTML>\r\n");
  EXPECT_EQ(saved.find("proto.html.part"), std::string::npos);
  EXPECT_FALSE(FileExists(target + "proto.html.part"));
  // Saved once, the protocol is closed: a second save offers nothing.
  host.names = {target + "again"};
  EXPECT_FALSE(p->SaveProtocol());
  // The name is still queued, so the dialog was not even opened.
  EXPECT_EQ(host.names.size(), 1u);
}

TEST_F(ProtocolSave, NamesAndPrefixes) {
  struct Case {
    std::string chosen, page, picture;
  } cases[] = {
      {"my.dir/proto", "my.dir/proto.html", "my.dir/proto_pict1__2.w0"},
      {"report.htm", "report.htm", "report_pict1__2.w0"},
      {"a.b.html", "a.b.html", "a.b_pict1__2.w0"},
  };
  ::mkdir((target + "my.dir").c_str(), 0777);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    // SetUp wrote the first case's records. A save closes the protocol, so later cases need a new
    // session and two records to have a pict1__2.w0 again.
    if (open == 0) {
      p->StartSession(host.settings);
      p->WriteProtocol(0);
      p->WriteProtocol(0);
    }
    host.names = {target + c.chosen};
    ASSERT_TRUE(p->SaveProtocol());
    EXPECT_TRUE(FileExists(target + c.page));
    EXPECT_TRUE(FileExists(target + c.picture));
    EXPECT_NE(ReadFile(target + c.page).find(".\\" + FileNamePart(c.picture)), std::string::npos);
  }
}

TEST_F(ProtocolSave, ExistingNameAsksAndNoShowsTheDialogAgain) {
  WriteFile(target + "proto.html", "old");
  host.names = {target + "proto", target + "proto", target + "other.html"};
  host.overwrite = {false, true};
  ASSERT_TRUE(p->SaveProtocol());
  EXPECT_EQ(host.asked, (std::vector<std::string>{target + "proto.html", target + "proto.html"}));
  EXPECT_NE(ReadFile(target + "proto.html"), "old");
  // The third name was not needed: No led back to the dialog, and Yes to the same name ended it.
  EXPECT_EQ(host.names.size(), 1u);
}

TEST_F(ProtocolSave, FailedSaveKeepsTheOldPageAndSaysSo) {
  WriteFile(target + "proto.html", "old page\r\n");
  ::mkdir((target + "proto.html.part").c_str(), 0777);  // the page cannot be staged
  host.names = {target + "proto.html"};
  host.overwrite = {true};
  EXPECT_FALSE(p->SaveProtocol());
  EXPECT_EQ(ReadFile(target + "proto.html"), "old page\r\n");
  ASSERT_EQ(host.reports.size(), 1u);
  EXPECT_NE(host.reports[0].find("не сохранен"), std::string::npos);
  // The user's file and the reason in Russian, never the staged name.
  EXPECT_NE(host.reports[0].find("'" + target + "proto.html': это папка, а не файл"),
            std::string::npos)
      << host.reports[0];
  EXPECT_EQ(host.reports[0].find(".part"), std::string::npos) << host.reports[0];
  // The page is put in place before the pictures are moved, so when it fails they are still where
  // the temporary protocol refers to them.
  EXPECT_TRUE(FileExists(dir + "REPORT/pict1__2.w0"));  // the pictures stay in REPORT
  EXPECT_FALSE(FileExists(target + "proto_pict1__2.w0"));
}

TEST_F(ProtocolSave, MissingPictureIsReported) {
  std::remove((dir + "REPORT/pict1__1.w0").c_str());
  host.names = {target + "proto"};
  // A lost picture does not stop the save: the page and the remaining picture still arrive, and
  // the missing one is named in a report.
  ASSERT_TRUE(p->SaveProtocol());
  ASSERT_EQ(host.reports.size(), 1u);
  EXPECT_NE(host.reports[0].find("pict1__1.w0"), std::string::npos);
  EXPECT_TRUE(FileExists(target + "proto_pict1__2.w0"));
}

TEST_F(ProtocolSave, MarkerInAChannelNameMovesNothing) {
  // A file outside REPORT that a raw name would have the save delete and move.
  WriteFile(dir + "a", "keep");
  // The name has the form of a picture line. Its angle brackets are written as entities, so it
  // shows as text in the page and does not match when the save looks for picture lines.
  host.commutator = "<p><IMG SRC=\".\\..\\a\" align";
  Frame(80, 50);
  block.LineType = 5;
  p->WriteProtocol(2);
  const std::string temp = File();
  EXPECT_NE(temp.find("&lt;p&gt;&lt;IMG SRC=\".\\..\\a\" align"), std::string::npos);
  // Even a raw marker line in the file is left alone when this protocol did not write it.
  WriteFile(p->TempPath(), temp + "<p><IMG SRC=\".\\..\\a\" align=\"center\"></P>\r\n");
  host.names = {target + "proto"};
  ASSERT_TRUE(p->SaveProtocol());
  EXPECT_EQ(ReadFile(dir + "a"), "keep");
  EXPECT_FALSE(FileExists(target + "proto_..\\a"));
  EXPECT_NE(ReadFile(target + "proto.html").find("<p><IMG SRC=\".\\..\\a\" align"),
            std::string::npos);
}

TEST_F(ProtocolSave, CancelledDialogKeepsTheProtocolInReport) {
  EXPECT_FALSE(p->SaveProtocol());
  // Cancelling closes the protocol as well. The tail is already written, so the temporary file is
  // a complete page that can be opened from REPORT with its pictures beside it.
  EXPECT_EQ(open, 0);
  EXPECT_TRUE(FileExists(dir + "REPORT/pict1__2.w0"));
  const std::string f = File();
  EXPECT_EQ(f.substr(f.size() - 9), "</HTML>\r\n");
}

}  // namespace
}  // namespace vrk
