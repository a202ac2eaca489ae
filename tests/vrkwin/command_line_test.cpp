// The words the program is started with, one argument each, as a shell or the desktop entry's
// "vrkwin %f" hands them over: a result file whose path has a blank or runs through a folder
// whose name begins with "on" opens for replay, and "/on" counts only as a word of its own.
#include <filesystem>

#include "mainwin/live_session.h"
#include "program_fixture.h"
#include "results/play_form.h"

namespace vrk {
namespace {

class CommandLineTest : public ProgramFixture {
 protected:
  // The program started again with these arguments, as its entry starts it.
  void Restart(const QStringList& words) {
    main.reset();
    slot.Release();
    dialogs.shown.clear();
    main.reset(StartUp(slot, NewSession(), ProgramDir(), words, DefaultAutoForms()));
    ASSERT_NE(main, nullptr);
    main->StartIdle();
    ASSERT_TRUE(Await([this] { return main->StartUpEnded(); }));
    main->show();
    files = main->findChild<TResultFiles*>();
    ASSERT_NE(files, nullptr);
  }
};

TEST_F(CommandLineTest, EachArgumentIsOneWordAndOnIsAWordOfItsOwn) {
  RecordPair("run", {Frame(1, -1), Frame(2, -2), Frame(3, -3)});
  namespace fs = std::filesystem;
  for (const char* folder : {"my runs", "onboard"}) {
    fs::create_directory(Dir() + folder);
    for (const char* ext : {".vwd", ".vwr"})
      fs::copy_file(Dir() + "DATA/run" + ext, Dir() + folder + "/run" + ext);
  }
  const QString dir = ProgramDir();
  struct Case {
    QStringList words;
    QString opened;  // the file the replay window names
    bool plays;      // the replay started at once
  };
  const Case cases[] = {
      {{dir + "my runs/run.vwr"}, dir + "my runs/run.vwr", false},
      {{dir + "onboard/run.vwd"}, dir + "onboard/run.vwd", false},
      {{dir + "onboard/run.vwr", "/On"}, dir + "onboard/run.vwr", true},
      {{"/onward", dir + "my runs/run.vwd"}, dir + "my runs/run.vwd", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.join(" | ").toStdString());
    Restart(c.words);
    for (const auto& box : dialogs.shown) ADD_FAILURE() << box.text.toStdString();
    ASSERT_EQ(main->SessionState.ReplayMode, 1);
    ASSERT_NE(files->PlayForm(), nullptr);
    EXPECT_EQ(files->PlayForm()->windowTitle(), c.opened);
    EXPECT_EQ(main->LiveSession()->DisplayThreadExists(), c.plays);
    EXPECT_EQ(main->Start_Button->isEnabled(), !c.plays);
    dialogs.messageAnswers = {IdYes};
    main->End_ButtonClick();
    EXPECT_EQ(main->SessionState.ReplayMode, 0);
  }
}

}  // namespace
}  // namespace vrk
