/*
 * Checks the program's small windows one at a time: the splash, the about box, the channel rename
 * dialog and the controls that open help pages. What the windows show or enable can depend on
 * files in the fixture's program folder, so the tests put picture.jpg or the Vrkwin.help pages
 * there first and then build a new window for each state. The help test records the pages opened
 * through an opener it sets on HelpService and resets at its end.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "controls/help_service.h"
#include "controls/label3d.h"
#include "mainwin/about_form.h"
#include "mainwin/globals.h"
#include "mainwin/rename_num_form.h"
#include "mainwin/splash_form.h"
#include "mainwin_test_util.h"
#include "results/form_save.h"

namespace vrk {
namespace {

class SmallWindowsTest : public ::testing::Test, public MainFormFixture {};

TEST_F(SmallWindowsTest, SplashLayoutFollowsTheScreen) {
  TForm1 splash(ProgramDir());
  splash.LayoutForScreen(QSize(1024, 768));
  // At 1024 by 768 the picture takes half of the screen each way, 512 by 384, and the labels stand
  // 20 to its right, at 532.
  EXPECT_EQ(splash.Image1->geometry(), QRect(0, 0, 512, 384));
  EXPECT_EQ(splash.Label3D1->x(), 532);
  EXPECT_EQ(splash.Label3D1->y(), 50);
  EXPECT_EQ(splash.Label3->x(), 532);
  EXPECT_EQ(splash.Label3->y(), 150);
  // The panel is measured from the bottom right corner, so its own size goes into the expected
  // position.
  EXPECT_EQ(splash.Panel1->x(), 1024 - splash.Panel1->width() - 50);
  EXPECT_EQ(splash.Panel1->y(), 768 - splash.Panel1->height() - 100);
  EXPECT_FALSE(splash.Panel1->isVisible());
  EXPECT_EQ(splash.Label3D1->Style(), lsLowered);
  EXPECT_TRUE(splash.Image1->pixmap().isNull());  // no picture.jpg
}

TEST_F(SmallWindowsTest, PictureIsShownWhenItDecodesAndIgnoredOtherwise) {
  // QFile::copy does not overwrite, so this also requires that the folder holds no picture yet.
  ASSERT_TRUE(QFile::copy(VRK_TEST_DATA "/mainwin/picture.jpg", ProgramDir() + "picture.jpg"));
  {
    TForm1 splash(ProgramDir());
    EXPECT_EQ(splash.Image1->pixmap().size(), QSize(64, 48));
  }
  QFile broken(ProgramDir() + "picture.jpg");
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The first bytes are those of a JPEG, so only decoding the file shows that it is no picture.
  broken.write("\xff\xd8\xff\xe0 this is no picture");
  broken.close();
  TForm1 splash(ProgramDir());  // start-up goes on without the picture
  EXPECT_TRUE(splash.Image1->pixmap().isNull());
}

TEST_F(SmallWindowsTest, AboutShowsVersionAndDate) {
  std::unique_ptr<TMainForm> form = MakeForm();
  form->ShowProgramVersion();
  TAboutForm about(form.get());
  EXPECT_EQ(about.windowTitle(), QString::fromUtf8("О программе..."));
  EXPECT_EQ(about.Label2->text(), QString::fromUtf8("Версия  6.10"));
  EXPECT_EQ(about.Label8->text(), "23.08.2005");
  // No picture.jpg: the image is empty and its area left out; with one it is shown.
  EXPECT_TRUE(about.Image1->pixmap().isNull());
  // The box is not shown here, so isVisible() would be false with or without a picture; isHidden()
  // tells whether the label itself was hidden.
  EXPECT_TRUE(about.Image1->isHidden());
  ASSERT_TRUE(QFile::copy(VRK_TEST_DATA "/mainwin/picture.jpg", ProgramDir() + "picture.jpg"));
  TAboutForm pictured(form.get());
  EXPECT_FALSE(pictured.Image1->pixmap().isNull());
  EXPECT_FALSE(pictured.Image1->isHidden());
}

TEST_F(SmallWindowsTest, AboutCommandShowsTheBoxModallyAndFreesIt) {
  std::unique_ptr<TMainForm> form = MakeForm();
  bool seen = false;
  // trigger() stays in the modal loop until the box closes, so the check is queued beforehand and
  // runs inside that loop. It must also close the box, or trigger() would not return.
  QTimer::singleShot(0, [&] {
    seen = form->AboutForm && form->AboutForm->isModal() && form->AboutForm->isVisible();
    if (form->AboutForm) form->AboutForm->close();
  });
  form->About1->trigger();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(form->AboutForm.isNull());
}

TEST_F(SmallWindowsTest, ChannelNameTakesAtMost28Characters) {
  TFormNum dialog;
  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(" Переименование канала"));
  EXPECT_EQ(dialog.Edit1->text(), " ");
  // The initial space would use up one of the 28 places. Of the 40 keys typed after clear(), the
  // last 12 are dropped.
  dialog.Edit1->clear();
  QTest::keyClicks(dialog.Edit1, QString(40, 'x'));
  EXPECT_EQ(dialog.Edit1->text(), QString(28, 'x'));
}

// Without help pages every help control is off; with them each opens its page.
TEST_F(SmallWindowsTest, HelpControlsAreOnOnlyWithTheHelpPagesInstalled) {
  std::vector<QString> opened;
  HelpService::SetOpener([&](const QString& p) { opened.push_back(p); });
  struct Case {
    const char* what;
    // Listed in the order of the clicks below, as the list is also the expected order of openings.
    std::vector<const char*> pages;  // empty with no folder at all
    bool contents, helpOnHelp, context;
  } cases[] = {
      {"no help folder", {}, false, false, false},
      {"the contents only", {"index.html"}, true, false, true},
      {"every page", {"index.html", "helponhelp.html", "53.html", "105.html"}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(ProgramDir() + "Vrkwin.help").removeRecursively();
    if (!c.pages.empty()) {
      ASSERT_TRUE(QDir(ProgramDir()).mkdir("Vrkwin.help"));
    }
    for (const char* page : c.pages) {
      QFile f(ProgramDir() + "Vrkwin.help/" + page);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    std::unique_ptr<TMainForm> form = MakeForm();
    auto* f1 = form->findChild<QAction*>("ContextHelp_Action");
    ASSERT_TRUE(f1);
    TFormNum channel;
    HelpService::SetHelpContext(&channel, 53);  // as the commutator's rename command does
    TFormSave comment;
    EXPECT_EQ(form->Help_Item->isEnabled(), c.contents);
    EXPECT_EQ(form->Help_Button->isEnabled(), c.contents);
    EXPECT_EQ(form->HelpContext_Item->isEnabled(), c.helpOnHelp);
    EXPECT_EQ(form->HelpContext_Button->isEnabled(), c.helpOnHelp);
    EXPECT_EQ(f1->isEnabled(), c.context);
    EXPECT_EQ(channel.BitBtn3->isEnabled(), c.context);
    EXPECT_EQ(comment.Button2->isEnabled(), c.context);

    opened.clear();
    // Clicking a disabled button or triggering a disabled action does nothing, so with no folder
    // nothing is recorded. With index.html alone the two context buttons are on but 53.html and
    // 105.html are absent, which leaves one opening.
    form->Help_Button->click();
    form->HelpContext_Item->trigger();
    channel.BitBtn3->click();
    comment.Button2->click();
    // The pages in the order clicked; a missing context page opens nothing.
    ASSERT_EQ(opened.size(), c.pages.size());
    for (size_t i = 0; i < opened.size(); ++i)
      EXPECT_TRUE(opened[i].endsWith("Vrkwin.help/" + QString(c.pages[i])))
          << opened[i].toStdString();
  }
  HelpService::SetOpener({});
}

TEST_F(SmallWindowsTest, HelpContextsOfTheMainWindow) {
  std::unique_ptr<TMainForm> form = MakeForm();
  // The control's own number, 52, must win over the 40 of the window around it.
  EXPECT_EQ(HelpService::HelpContextOf(form->TypeLine), 52);
  EXPECT_EQ(HelpService::HelpContextOf(form.get()), 40);
}

}  // namespace
}  // namespace vrk
