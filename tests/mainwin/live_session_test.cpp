// A live session from the main window's commands against the simulated analyser on a
// pseudo-terminal.
#include "mainwin/live_session.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <cerrno>

#include "controls/panel.h"
#include "controls/string_table.h"
#include "live_fixture.h"
#include "platform/memory_port.h"
#include "session/session_state.h"

namespace vrk {
namespace {

QString U(const char* s) {
  return QString::fromUtf8(s);
}

class LiveSessionTest : public ::testing::Test, public LiveFixture {
 protected:
  LiveSessionTest() : LiveFixture(ScenarioOf("loss=6 noise=-60")) {}
  void SetUp() override {
    // Set before Open() starts the simulator, so the channel count is in place when the first
    // session connects.
    sim.SetCommutatorChannels(4);
    ASSERT_TRUE(Open());
  }
  // Unlike the fixture's Close(), this clicks no End and needs no answer to a box. The window goes
  // before the simulator, so a running link still has its partner while it shuts down.
  void TearDown() override {
    form.reset();  // ends a link that is still running
    sim.Stop();
  }
};

TEST_F(LiveSessionTest, StartConnectsAndEndShutsTheAnalyserDown) {
  form->Start_Button->click();
  // Nothing pumps events between the click and these checks, so the panels, the title and the
  // commutator list must be ready when the click returns.
  EXPECT_EQ(form->StatusPanel(2)->Caption(), U("Режим работы с анализатором "));
  EXPECT_EQ(form->StatusPanel(0)->Caption(), U(" Порт:1"));
  EXPECT_EQ(form->StatusPanel(1)->Caption(), "115200");
  EXPECT_EQ(form->windowTitle(), U("Vrkwin: Режим работы с анализатором"));
  EXPECT_FALSE(form->Start_Button->isEnabled());
  EXPECT_EQ(form->SessionState.FileMagic, 0x43400);
  ASSERT_EQ(form->Commutator->count(), 5);  // four channels, no names file
  // The channels count from 0 and one item stands before them, so the fourth channel, number 3, is
  // item 4.
  EXPECT_EQ(form->Commutator->itemText(4), "3 " + LoadStr(348));
  EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown[0].text.toStdString();

  // A second Start while the link runs does nothing.
  form->StartClick();
  // The slot was called directly because Qt ignores click() on a disabled button.
  EXPECT_FALSE(form->Start_Button->isEnabled());

  // Counted before End, since the reset may reach the simulator either before or after the Start
  // button comes back; the later wait covers both.
  const int resetsBefore = sim.State().resets;
  dialogs.messageAnswers = {IdYes};
  form->End_Button->click();
  EXPECT_TRUE(WaitPumping([&] { return form->Start_Button->isEnabled(); }));
  EXPECT_FALSE(form->Start_Button->isChecked());
  EXPECT_EQ(form->windowTitle(), "Vrkwin");
  EXPECT_TRUE(WaitPumping([&] { return sim.State().resets > resetsBefore; }));
  EXPECT_FALSE(form->LiveSession()->LinkThreadExists());
}

TEST_F(LiveSessionTest, StartAsSoonAsEndOffersItStartsTheNextSession) {
  form->Start_Button->click();
  ASSERT_TRUE(form->LiveSession()->LinkThreadExists());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Given anew in each round, as each End asks its question again.
    dialogs.messageAnswers = {IdYes};
    form->End_Button->click();
    ASSERT_TRUE(WaitPumping([&] { return form->Start_Button->isEnabled(); }));
    // Taken before the click, so that the growth checked below comes from the new link and not
    // from the session just ended.
    const size_t logged = sim.Commands().size();
    form->Start_Button->click();  // at once
    EXPECT_FALSE(form->Start_Button->isEnabled());
    EXPECT_TRUE(form->LiveSession()->LinkThreadExists());
    EXPECT_EQ(form->windowTitle(), U("Vrkwin: Режим работы с анализатором"));
    EXPECT_EQ(form->StatusPanel(2)->Caption(), U("Режим работы с анализатором "));
    EXPECT_GT(sim.Commands().size(), logged);  // the new link's first commands
  }
  // One box for each of the three Ends. A restart that met a port still held by the old link would
  // have added a box of its own.
  ASSERT_EQ(dialogs.shown.size(), 3u) << dialogs.shown.back().text.toStdString();
  for (const auto& box : dialogs.shown) EXPECT_EQ(box.text, LoadStr(153));  // End's questions
}

TEST_F(LiveSessionTest, APortThatCannotBeOpenedShowsTheBoxAndStartComesBack) {
  // The error number chooses the wording: EBUSY with a null port has to be reported as a port in
  // use. The box names COM1 from the window's port setting, as the opener ignores the number it is
  // given.
  form->LiveSession()->Control().SetPortOpener([&](int, int* err) {
    if (err) *err = EBUSY;
    return std::unique_ptr<SerialPort>();
  });
  form->Start_Button->click();
  EXPECT_TRUE(WaitPumping([&] { return form->Start_Button->isEnabled(); }));
  ASSERT_FALSE(dialogs.shown.empty());
  EXPECT_TRUE(dialogs.shown[0].text.startsWith(U("COM1: Нет доступа ! COM - порт занят!")))
      << dialogs.shown[0].text.toStdString();
}

TEST_F(LiveSessionTest, AnAnalyserWithoutDsrShowsTheLinkBox) {
  // Shared with the opener below, so the pair lives as long as the opener does. The DSR line is
  // dropped before the link takes its end, so the link never sees it up.
  auto pair = std::make_shared<MemoryPortPair>();
  pair->A().SetModemLines(false, true);
  form->LiveSession()->Control().SetPortOpener(
      [pair](int, int*) -> std::unique_ptr<SerialPort> { return pair->TakeA(); });
  form->Start_Button->click();
  EXPECT_TRUE(WaitPumping([&] { return form->Start_Button->isEnabled(); }));
  ASSERT_FALSE(dialogs.shown.empty());
  EXPECT_TRUE(dialogs.shown[0].text.startsWith(U("COM1: Нет сигнала DSR !")))
      << dialogs.shown[0].text.toStdString();
}

TEST_F(LiveSessionTest, FramesAppearInThePanelsWhileTheSessionRuns) {
  // Written straight into the settings instead of through EditUiSettings, since no link is running
  // yet to read them at the same time.
  form->Link().UiSettings.CommandFlags = kCmdLineType;  // the line type goes out first
  form->Start_Button->click();
  EXPECT_TRUE(WaitPumping([&] { return form->FlowSignal->Caption().trimmed() != ""; }));
  // The text has a fixed width while the hours have two digits, so comparing strings compares
  // times: this holds from the first full second on.
  EXPECT_TRUE(WaitPumping([&] { return form->TimeCadr->Caption() > " 00:00:00"; }));
  EXPECT_EQ(form->GenState_Panel->Caption(), U("Блок"));  // nothing switched the generator on
  EXPECT_EQ(form->BadBlock->Caption(), "0");
  EXPECT_EQ(form->BadAnswer->Caption(), "0");
  EXPECT_EQ(form->TypeLine->currentIndex(), TMainForm::TypeLineItemOf(4));

  // The operator's line type reaches the analyser as command 15 at a following hand-over.
  form->TypeLine->setCurrentIndex(1);
  // setCurrentIndex() does not emit activated(), which Qt keeps for the user's own choice, so the
  // test emits it.
  emit form->TypeLine->activated(1);  // "PSTN 2  M  600": line mode word 11
  // Waits for the value and not just for command 15, which has already gone out for the first line
  // type. The state is copied so that the iterator stays valid while the simulator works on; bit
  // 0x20 is masked out, so 11 and 43 both pass.
  EXPECT_TRUE(WaitPumping([&] {
    const auto state = sim.State();
    const auto it = state.lastCommand.find(15);
    return it != state.lastCommand.end() && it->second.size() > 1 && (it->second[1] & ~0x20) == 11;
  }));

  // Pause freezes the values but the frames go on.
  form->Pause_Button->click();
  EXPECT_EQ(form->Link().Pause.load(), 1);
  const QString before = form->TimeCadr->Caption();
  EXPECT_TRUE(WaitPumping([&] { return form->TimeCadr->Caption() != before; }));
  form->Pause_Button->click();

  dialogs.messageAnswers = {IdYes};
  form->End_Button->click();
  EXPECT_TRUE(WaitPumping([&] { return form->Start_Button->isEnabled(); }));
  // Start comes back only when the display thread has gone as well, so no late frame can reach the
  // window.
  EXPECT_FALSE(form->LiveSession()->DisplayThreadExists());
}

TEST_F(LiveSessionTest, StopHoldsThePresentationAndTheSecondStopGoesOnWithoutRepeats) {
  std::vector<std::uint64_t> presented;  // the hand-over each presented frame came with
  form->Hooks.CheckAutoProtocol = [&] { presented.push_back(form->Link().HandOvers); };
  form->Link().UiSettings.CommandFlags = kCmdLineType;
  form->Start_Button->click();
  ASSERT_TRUE(WaitPumping([&] { return presented.size() >= 3; }));

  form->Stop_Button->click();
  EXPECT_TRUE(form->SessionState.Stop);
  // A condition that is never true makes WaitPumping a plain delay that keeps handling events.
  // Frames already on their way may still arrive in these 400 ms, so the count to hold is taken
  // afterwards.
  WaitPumping([] { return false; }, 400);  // what was under way when Stop came
  const size_t held = presented.size();
  const QString clock = form->TimeCadr->Caption();
  WaitPumping([] { return false; }, 1500);
  EXPECT_EQ(presented.size(), held);
  EXPECT_EQ(form->TimeCadr->Caption(), clock);

  form->Stop_Button->click();
  EXPECT_FALSE(form->SessionState.Stop);
  EXPECT_TRUE(WaitPumping([&] { return presented.size() >= held + 3; }));
  // Strictly rising numbers rule out both a frame presented twice and an older one coming late,
  // across the stop as well as before and after it.
  for (size_t i = 1; i < presented.size(); ++i) EXPECT_LT(presented[i - 1], presented[i]) << i;

  dialogs.messageAnswers = {IdYes};
  form->End_Button->click();
  EXPECT_TRUE(WaitPumping([&] { return form->Start_Button->isEnabled(); }));
}

}  // namespace
}  // namespace vrk
