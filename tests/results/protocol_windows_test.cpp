// The protocol in the main window: the Protocol command, the pictures of the real chart windows
// as 16-colour bitmaps, the saved page opened by a browser with its pictures.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "chart/color.h"
#include "controls/panel.h"
#include "link/identification.h"
#include "link/link_shared.h"
#include "mainwin/live_session.h"
#include "mainwin/results_setup.h"
#include "mainwin/settings_setup.h"
#include "mainwin/trend_catalogue.h"
#include "mainwin/views_setup.h"
#include "mainwin/window_arrangement.h"
#include "platform/code_page.h"
#include "platform/pty.h"
#include "platform/qt/qt_dispatcher.h"
#include "platform/serial_port.h"
#include "protocol_browser.h"
#include "results/protocol.h"
#include "results_fixture.h"
#include "settings/set_device_form.h"
#include "settings/settings_form.h"
#include "sim/engine/streams.h"
#include "sim/streams/engine_stream_source.h"
#include "sim/vrk5sim/core/analyser_sim.h"
#include "views/chart_window.h"

namespace vrk {
namespace {

// Most tests here fill a results block, show it through ShowFrame, click the Protocol button, then
// read what landed on disk: the temporary page, the bitmaps in REPORT and the saved copy.
// ProtocolWindowsTest builds the forms and feeds frames by hand; ProtocolLiveTest adds a simulated
// analyser on a pseudo terminal, so frames come from a running session. Page files are
// Windows-1251 and are converted to UTF-8 before being searched for Cyrillic text. ReadFile yields
// an empty string for a file that cannot be opened, so a missing picture shows up as a failed size
// check in ParseBmp16.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads four bytes as a little-endian number: 76 00 00 00 gives 118. Each char goes through
// uint8_t first, as a signed char of 0x80 or more would otherwise spread ones over the higher
// bytes. The caller must ensure that at + 3 lies inside the string.
uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// A 4-bit bitmap read by the layout alone: the headers, the 16 palette entries, the rows from
// the bottom up, each padded to 4 bytes, the left pixel in the high nibble.
QImage ParseBmp16(const std::string& b) {
  EXPECT_GE(b.size(), 118u);
  // EXPECT lets the function run on, so short input has to leave here before U32 reads past the
  // end.
  if (b.size() < 118) return {};
  EXPECT_EQ(b.substr(0, 2), "BM");
  EXPECT_EQ(U32(b, 2), b.size());
  EXPECT_EQ(U32(b, 10), 118u);  // pixels after 14 + 40 header bytes and 16 × 4 palette bytes
  EXPECT_EQ(U32(b, 14), 40u);
  // A positive height means rows stored bottom up; a top-down bitmap has a negative height and is
  // turned down below.
  const int w = static_cast<int>(U32(b, 18)), h = static_cast<int>(U32(b, 22));
  // Two 16-bit fields read as one number: planes in the low half, bit depth in the high half,
  // 0x00040001 together.
  EXPECT_EQ(U32(b, 26), 1u | 4u << 16);  // one plane, 4 bits per pixel
  EXPECT_EQ(U32(b, 30), 0u);             // BI_RGB
  EXPECT_EQ(U32(b, 46), 16u);
  // Bytes per row, rounded up to whole 32-bit words: 9 pixels are 36 bits, (36 + 31) / 32 = 2
  // words, so 8 bytes.
  const size_t stride = ((static_cast<size_t>(w) * 4 + 31) / 32) * 4;
  EXPECT_EQ(b.size(), 118 + stride * static_cast<size_t>(h));
  // The same size test again, this time as a guard: it keeps each pixel read below within the
  // string. The null image returned has size 0 × 0, which the caller's size comparison also
  // reports.
  if (w <= 0 || h <= 0 || b.size() != 118 + stride * static_cast<size_t>(h)) return {};
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    // The top line of the picture is the last row stored, so y = 0 reads row h - 1 and y = h - 1
    // reads the one at offset 118.
    const size_t row = 118 + stride * static_cast<size_t>(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const uint8_t byte = static_cast<uint8_t>(b[row + x / 2]);
      // Pixels 4 and 5 share byte 2: the even one takes the high nibble, the odd one the low.
      const int index = x % 2 ? byte & 0x0F : byte >> 4;
      const uint32_t entry = U32(b, 54 + 4 * static_cast<size_t>(index));  // B, G, R, 0
      image.setPixel(x, y,
                     qRgb(static_cast<int>((entry >> 16) & 0xFF),
                          static_cast<int>((entry >> 8) & 0xFF), static_cast<int>(entry & 0xFF)));
    }
  }
  return image;
}

// Fraction of pixels exactly equal to the colour. Both sides carry alpha 0xFF, since RGB32 images
// and qRgb are opaque. An empty image gives 0 / 0, a NaN, which fails the greater-than checks made
// on the result.
double Share(const QImage& image, QRgb colour) {
  long n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
  return static_cast<double>(n) / (image.width() * image.height());
}

class ProtocolWindowsTest : public ResultsFixture {
 protected:
  void SetUp() override {
    ResultsFixture::SetUp();
    for (auto create : {CreateResultWindow, CreateRandWindow, CreateBarWindow, CreateTrendWindow,
                        CreateOscillogramWindow, CreateTableWindow})
      create(form.get());
    device = CreateSetDeviceForm(form.get());
    settings = static_cast<TForm_Settings*>(CreateSettingsForm(form.get()));
    for (auto create : {CreateDiagLevWindow, CreateKgDiagWindow, CreateFreqDiagWindow})
      create(form.get());
    protocol = InstallProtocol(form.get());
    form->PrepareSession();  // as Start begins a session
    form->ClearSessionData();
    form->resize(1200, 900);
    form->show();
    // Lets the shown form handle its pending layout and show events before a test measures or
    // clicks anything.
    QApplication::processEvents();
  }
  // Sets the picture mask for sine signals, one bit per chart: 0x7F asks for seven pictures per
  // record, 0x03 for two. Slot 0 of the same array holds the mask for noise.
  void Pictures(uint8_t graphs) {
    settings->CheckBox36->setChecked(true);
    settings->ProtocolGraphs[1] = graphs;
  }
  // Presents one tone frame the way a session would, without a link: fill the block, show it, then
  // run the window refresh for its signal type.
  void SineFrame(int timeSec) {
    Frame(timeSec, -12.5f);
    r().SineMain.Frequency = 1020;
    r().GeneratorType = 0;
    r().RemoteReply = 99;
    // A sawtooth from -80 to -17 that repeats every 64 samples, so the spectrum is not a flat
    // line.
    for (int i = 0; i < 2048; ++i) r().Spectrum[i] = -80.0f + (i % 64);
    form->ShowFrame(r(), form->Link().UiSettings, true, 0, 0);
    RunStagedRefresh(MainArrangement(form.get()), r().SignalType, form->SessionState.RefreshStage,
                     form->LastRefreshType);
  }
  // Null when the view is not a ChartWindow, so pass only chart views: callers use the result
  // unchecked.
  ChartWindow* Chart(ViewWindow v) { return dynamic_cast<ChartWindow*>(form->GetViewWindow(v)); }

  QWidget* device = nullptr;
  TForm_Settings* settings = nullptr;
  TProtocolWindows* protocol = nullptr;
};

TEST_F(ProtocolWindowsTest, ProtocolCommandWritesARecordOnceAFrameShowsALine) {
  EXPECT_FALSE(form->Protocol_Button->isEnabled());
  SineFrame(10);
  ASSERT_TRUE(form->Protocol_Button->isEnabled());
  EXPECT_TRUE(form->N24->isEnabled());
  form->Protocol_Button->click();
  // The temporary page is read right after the click, so the record must already be on disk when
  // the click returns.
  const std::string text = ToUtf8(ReadFile(protocol->Protocol().TempPath()), CodePage::Windows1251);
  EXPECT_EQ(text.find("<HTML>\r\n"), 0u);
  EXPECT_NE(text.find("Запись №1 в протоколе измерений"), std::string::npos);
  EXPECT_EQ(form->StatusPanel(2)->Caption(), "  Запись №1 в протоколе измерений");
  // A disconnected analyser takes the command away.
  r().LineType = 10;
  // The same block with only the line type changed, so the disabled command can be put down to
  // that alone.
  form->ShowFrame(r(), form->Link().UiSettings, true, 0, 0);
  EXPECT_FALSE(form->Protocol_Button->isEnabled());
  EXPECT_FALSE(form->N24->isEnabled());
}

TEST_F(ProtocolWindowsTest, SinePicturesAreSixteenColourBitmapsOfTheirCharts) {
  Pictures(0x7F);
  device->findChild<QCheckBox*>("SIN_ACHCheckBox")->setChecked(true);
  // A minimised window is pictured at its normal size.
  QMdiSubWindow* spectrum = qobject_cast<QMdiSubWindow*>(Chart(ViewWindow::Spectr)->parentWidget());
  ASSERT_NE(spectrum, nullptr);
  spectrum->showNormal();
  spectrum->resize(500, 360);
  // As the operator's resize during a tone stores it: the tone's arrangement brings it back.
  const QRect bounds = spectrum->geometry();
  SetPlacementSlot(Chart(ViewWindow::Spectr)->Placements, bounds.top(), bounds.left(), 7,
                   bounds.width(), bounds.height());
  QApplication::processEvents();
  // Measured while the window is still normal, after its layout events have run; the last check of
  // the test compares against it.
  const QSize normal = Chart(ViewWindow::Spectr)->Chart1.Widget()->size();
  spectrum->showMinimized();
  QApplication::processEvents();
  SineFrame(10);
  form->Protocol_Button->click();

  const ViewWindow views[] = {ViewWindow::Signal, ViewWindow::Spectr, ViewWindow::Param,
                              ViewWindow::Modul,  ViewWindow::SN,     ViewWindow::SNF,
                              ViewWindow::Kg};
  const std::string text = ToUtf8(ReadFile(protocol->Protocol().TempPath()), CodePage::Windows1251);
  const std::string freq =
      form->GetViewWindow(ViewWindow::Result)->findChild<QLineEdit*>("freq")->text().toStdString();
  // An empty frequency would still build an entry to search for, one that proves nothing.
  ASSERT_FALSE(freq.empty());
  // Moves past each entry found, so the pictures must follow one another in the order of views,
  // not merely be present.
  size_t at = 0;
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    ChartWindow* w = Chart(views[k]);
    const std::string name = "pict1__1.w" + std::to_string(k);
    std::string entry = "  <p><align=center>" + w->windowTitle().toStdString() + "\r\n";
    // The SN and Kg pictures, numbers 4 and 6, carry a line with the frequency shown in the result
    // window.
    if (k == 4 || k == 6) entry += "  <br>Частота: " + freq + " Гц\r\n";
    entry += "  <p><IMG SRC=\".\\" + name + "\" align=\"center\"></P>\r\n";
    const size_t found = text.find(entry, at);
    ASSERT_NE(found, std::string::npos) << entry;
    at = found + entry.size();
    const QImage image = ParseBmp16(ReadFile(Dir() + "REPORT/" + name));
    EXPECT_EQ(image.size(), NormalChartSize(*w));
    // Its chart: the black plotting area and the button-face panel around it.
    EXPECT_GT(Share(image, qRgb(0, 0, 0)), 0.2);
    EXPECT_GT(Share(image, qRgb(0xC0, 0xC0, 0xC0)), 0.02);
  }
  // The loop took its expected sizes from NormalChartSize; this ties that function to a size
  // really measured before minimising.
  EXPECT_EQ(NormalChartSize(*Chart(ViewWindow::Spectr)), normal);
}

TEST_F(ProtocolWindowsTest, SavedProtocolOpensInTheBrowserWithItsPictures) {
  Pictures(0x03);
  SineFrame(10);
  form->Protocol_Button->click();
  // A second record, so the picture names must differ by record: its first chart is pict1__2.w0.
  SineFrame(11);
  form->Protocol_Button->click();
  QDir().mkpath(dir.path() + "/saved");
  // The name is given without an extension; the save adds .html and puts the base name before each
  // picture, as in proto_pict1__2.w0.
  dialogs.fileAnswers = {dir.path() + "/saved/proto"};
  form->Hooks.SaveProtocol();
  const std::string page = Dir() + "saved/proto.html";
  ASSERT_TRUE(FileExists(page));
  EXPECT_TRUE(FileExists(Dir() + "saved/proto_pict1__2.w0"));
  const BrowserView view = OpenInBrowser(page, Dir() + "shot.png");
  ASSERT_TRUE(view.error.empty()) << view.error;
  // For a look at the page: VRK_PROTOCOL_SHOT names a file the screenshot is copied to.
  if (const QString keep = qEnvironmentVariable("VRK_PROTOCOL_SHOT"); !keep.isEmpty())
    view.screenshot.save(keep);
  EXPECT_NE(view.dom.find("ПРОТОКОЛ ИЗМЕРЕНИЙ от"), std::string::npos);
  EXPECT_NE(view.dom.find("proto_pict1__2.w0"), std::string::npos);
  // Four pictures, each a black chart area somewhere on the page.
  EXPECT_EQ(ChartAreasShown(view.screenshot), 4);
}

// Counts overlapping matches too, as the search resumes one character after each hit: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A live session against the simulated analyser with automatic records, ended and saved.
class ProtocolLiveTest : public ProtocolWindowsTest {
 protected:
  void SetUp() override {
    ProtocolWindowsTest::SetUp();
    ASSERT_TRUE(pty.Open());
    sim.Start(pty.MasterFd());
    // Whatever port number the session asks for, it gets the slave end of the pseudo terminal
    // whose master end the simulator serves. This has to be in place before Start is clicked.
    form->LiveSession()->Control().SetPortOpener(
        [this](int, int* err) { return OpenSerialDevice(pty.SlavePath(), err); });
    std::string error;
    ASSERT_TRUE(sim::ParseScenario("loss=6 noise=-60", scenario, error)) << error;
    streams = std::make_unique<sim::EngineStreamSource>(scenario);
    sim.SetStreamSource(streams.get());
  }
  void TearDown() override {
    // The form belongs to the base fixture and would outlive the terminal and the simulator, yet
    // its port opener captures this fixture. It therefore goes first, while both still exist; the
    // simulator stops before its stream source is detached.
    form.reset();
    sim.Stop();
    sim.SetStreamSource(nullptr);
    ProtocolWindowsTest::TearDown();
  }
  // Reads the file afresh on each call, so a wait condition that uses it sees the page grow.
  std::string Temp() {
    return ToUtf8(ReadFile(protocol->Protocol().TempPath()), CodePage::Windows1251);
  }

  QtDispatcher dispatcher;  // the display thread's calls run on this thread, as in the program
  PtyPair pty;
  sim::AnalyserSim sim{kDefaultIdentificationText};
  sim::Scenario scenario;
  std::unique_ptr<sim::EngineStreamSource> streams;
};

TEST_F(ProtocolLiveTest, AutomaticRecordsOfASessionSavedAndShownInTheBrowser) {
  // A click, not setChecked, because only a click emits the clicked signal; the assertion further
  // down checks that the event box was ticked along with it.
  settings->AutoRep_CheckBox->click();  // by event with it
  settings->Interval_CheckBox->setChecked(true);
  settings->TimeInterval_CSpinEdit->setValue(4);
  settings->CheckBox36->setChecked(true);
  settings->ProtocolGraphs[0] = 0x02;  // noise: the spectrum
  settings->ProtocolGraphs[1] = 0x02;  // sine: the spectrum
  ASSERT_TRUE(settings->Event_CheckBox->isChecked());
  form->Start_Button->click();
  // A command flag is raised together with the value it concerns, and is or-ed in so that flags
  // already pending survive.
  EditUiSettings(form->Link(), [&](DeviceSettings& d) {
    d.LineType = 4;
    d.Maxsig = 20, d.Minsig = -55, d.Freq_Spectr = 25;
    d.CommandFlags |= kCmdLineType;
  });
  // The first frame: head, title and the start record; the noise's interval records follow.
  ASSERT_TRUE(WaitPumping([&] { return form->SessionState.ProtocolOpen == 1; }));
  EXPECT_EQ(Temp().find("<HTML>"), 0u);
  ASSERT_TRUE(WaitPumping([&] { return form->SessionState.ProtocolRecordNo >= 2; }));
  // The words after the number keep record 10 and later from matching.
  EXPECT_EQ(Count(Temp(), "Запись №1 в протоколе"), 1u);

  // A tone on the line: the generator's change and the signal's event.
  int before = form->SessionState.ProtocolRecordNo;
  EditUiSettings(form->Link(), [&](DeviceSettings& d) {
    d.SIN_LEV = -10, d.SIN_FREQ = 1020;
    d.CommandFlags |= kCmdOwnGenerator | kCmdSine;
  });
  // Waits for the text itself, since the record number also grows with interval records and would
  // not prove that the tone was noticed.
  ASSERT_TRUE(
      WaitPumping([&] { return Temp().find("ГАРМОНИЧЕСКИЙ СИГНАЛ") != std::string::npos; }));
  ASSERT_TRUE(WaitPumping([&] { return form->SessionState.ProtocolRecordNo >= before + 3; }));

  // A threshold edited: a change record with the new meter settings.
  EditUiSettings(form->Link(), [&](DeviceSettings& d) { d.P_Porog = -17.5f; });
  ASSERT_TRUE(
      WaitPumping([&] { return Temp().find("...........  -17.5  дБм") != std::string::npos; }));

  // Another line type: its change record.
  EditUiSettings(form->Link(), [&](DeviceSettings& d) {
    d.LineType = 5;
    d.CommandFlags |= kCmdLineType;
  });
  ASSERT_TRUE(WaitPumping([&] { return Temp().find("LL_2_M40000") != std::string::npos; }));
  // Waits for one more record after the line change, so the session does not end right on the
  // change record.
  before = form->SessionState.ProtocolRecordNo;
  ASSERT_TRUE(WaitPumping([&] { return form->SessionState.ProtocolRecordNo > before; }));

  QDir().mkpath(dir.path() + "/saved");
  // Both answers are queued before End is clicked, because ending the session asks whether to save
  // and then for a name.
  dialogs.messageAnswers = {IdYes};
  dialogs.fileAnswers = {dir.path() + "/saved/live"};
  form->End_Button->click();
  // Start becoming available again marks the end of the session; the saved page is looked at only
  // after that.
  ASSERT_TRUE(WaitPumping([&] { return form->Start_Button->isEnabled(); }));
  const std::string page = Dir() + "saved/live.html";
  ASSERT_TRUE(FileExists(page));
  const std::string saved = ToUtf8(ReadFile(page), CodePage::Windows1251);
  // The closing tag and its line break are 7 + 2 = 9 bytes; nothing may follow them.
  EXPECT_EQ(saved.substr(saved.size() - 9), "</HTML>\r\n");
  EXPECT_NE(saved.find("LL_2_M600"), std::string::npos);
  const size_t pictures = Count(saved, "<p><IMG SRC=\".\\live_pict1__");
  EXPECT_GE(pictures, 4u);
  // Equal counts mean that no image tag kept its temporary name without the live_ prefix.
  EXPECT_EQ(pictures, Count(saved, "<p><IMG SRC="));
  for (const std::string& p : protocol->Protocol().Pictures())
    EXPECT_TRUE(FileExists(Dir() + "saved/live_" + p)) << p;

  const BrowserView view = OpenInBrowser(page, Dir() + "live.png");
  ASSERT_TRUE(view.error.empty()) << view.error;
  if (const QString keep = qEnvironmentVariable("VRK_PROTOCOL_LIVE_SHOT"); !keep.isEmpty())
    view.screenshot.save(keep);
  EXPECT_NE(view.dom.find("ПРОТОКОЛ ИЗМЕРЕНИЙ от"), std::string::npos);
  EXPECT_NE(view.dom.find("LL_2_M40000"), std::string::npos);
}

}  // namespace
}  // namespace vrk
