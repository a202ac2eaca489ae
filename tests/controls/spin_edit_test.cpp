/*
 * Drives the numeric edit field through its methods, synthetic key presses and focus events, then
 * checks the text, the step and the number of beeps. The fixture supplies a fresh field with wide
 * limits and counts beeps through a replaced handler. Reading the value also selects the step from
 * the caret position, so many tests place the caret before they step. Writes pass through the
 * limits and end as text, which is what the tests compare.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <QToolButton>
#include <QWidget>

#include "controls/beep.h"
#include "controls/nvqxc_spin_edit.h"

namespace vrk {
namespace {

class SpinEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The handler is shared by the whole program and captures this fixture, so TearDown must
    // remove it before the fixture is destroyed.
    SetMessageBeepHandler([this] { ++beeps; });
    // A new field has both limits at 0, which pins every written value to 0; without a wider range
    // the step tests could not move.
    edit.SetMinValue(-10000);
    edit.SetMaxValue(10000);
  }
  void TearDown() override { SetMessageBeepHandler({}); }

  // The order matters: setText moves the caret to the end, so the caret has to be placed after it.
  void SetTextAt(const QString& text, int caret) {
    edit.setText(text);
    edit.setCursorPosition(caret);
  }

  TNvQXCSpinEdit edit;
  int beeps = 0;
};

TEST_F(SpinEditTest, CaretChoosesTheStep) {
  struct Case {
    const char* text;
    int caret;
    double step;
  };
  // The digit to the right of the caret gives the step: in "1234" caret 1 stands before the 2, so
  // the step is 100. A caret just before the separator counts as standing before the first
  // decimal, so "12.34" gives 0.1 at both 2 and 3.
  const Case cases[] = {
      {"12.34", 3, 0.1}, {"12.34", 4, 0.01}, {"12.34", 1, 1},   {"12.34", 2, 0.1},
      {"1234", 1, 100},  {"1234", 3, 1},     {"12,34", 3, 0.1}, {"12.34", 5, 1},  // end: design
  };
  for (const Case& c : cases) {
    SetTextAt(c.text, c.caret);
    // Called for its side effect: the read updates the step that GetIncrement returns.
    edit.GetValue();
    EXPECT_DOUBLE_EQ(edit.GetIncrement(), c.step) << c.text << " caret " << c.caret;
  }
}

TEST_F(SpinEditTest, ArrowsStepTheDigitRightOfTheCaret) {
  SetTextAt("12.34", 3);  // before the 3
  edit.UpClick();
  EXPECT_EQ(edit.text(), "12.44");
  SetTextAt("12.34", 5);  // at the end: the design step 1
  edit.UpClick();
  EXPECT_EQ(edit.text(), "13.34");
  // The write puts the caret at 0, so further steps keep the step the first one chose.
  SetTextAt("12.34", 4);
  edit.DownClick();
  EXPECT_EQ(edit.text(), "12.33");
  EXPECT_EQ(edit.cursorPosition(), 0);
  edit.DownClick();
  EXPECT_EQ(edit.text(), "12.32");
}

TEST_F(SpinEditTest, ReadsTheNumberAtTheStartOfTheText) {
  struct Case {
    const char* text;
    double value;
  };
  // Reading stops at the first character that cannot continue the number: "1.2.3" gives 1.2 and
  // "2e" gives 2, as the exponent has no digits. Words for infinity, hexadecimal forms and
  // overflow such as 1e999 give 0.
  const Case cases[] = {{"1,5", 1.5},    {"1.2.3", 1.2},   {"-", 0},   {"", 0},
                        {"  7.5x", 7.5}, {"-3,25", -3.25}, {"abc", 0}, {"+4", 4},
                        {"1E-5", 1e-5},  {"2e", 2},        {"inf", 0}, {"nan", 0},
                        {"0x1p3", 0},    {"1e999", 0}};
  for (const Case& c : cases) {
    edit.setText(c.text);
    EXPECT_DOUBLE_EQ(edit.GetValue(), c.value) << '"' << c.text << '"';
  }
}

TEST_F(SpinEditTest, WritesAreLimitedAndPinnedWhenTheLimitsAreEqual) {
  edit.SetMinValue(0);
  edit.SetMaxValue(3400);
  edit.SetValue(5000);
  EXPECT_EQ(edit.text(), "3400");
  edit.SetValue(-1);
  EXPECT_EQ(edit.text(), "0");
  edit.SetValue(12.5);
  EXPECT_EQ(edit.text(), "12.5");
  TNvQXCSpinEdit pinned;  // defaults 0 and 0
  pinned.SetValue(42);
  EXPECT_EQ(pinned.text(), "0");
}

TEST_F(SpinEditTest, EveryWriteRunsTheChangeHandler) {
  int changes = 0;
  // QLineEdit's textChanged stays silent when the new text equals the old, so Change cannot depend
  // on that signal alone.
  QObject::connect(&edit, &TNvQXCSpinEdit::Change, [&] { ++changes; });
  edit.SetValue(3);
  edit.SetValue(3);  // same text: still a change, as the edit control reports it
  EXPECT_EQ(changes, 2);
}

TEST_F(SpinEditTest, TypingIsFilteredByCharacterAndLength) {
  edit.setText("");
  QTest::keyClicks(&edit, "1a2,");
  EXPECT_EQ(edit.text(), "12,");
  EXPECT_EQ(beeps, 1);

  // The limit applies to further digits only: the point still enters as a fourth character, and
  // Backspace works on the overlong text without a beep.
  edit.MaxLength = 3;
  QTest::keyClick(&edit, '5');  // the text already has 3 characters
  EXPECT_EQ(edit.text(), "12,");
  EXPECT_EQ(beeps, 2);
  QTest::keyClick(&edit, '.');  // a point is always accepted
  EXPECT_EQ(edit.text(), "12,.");
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(edit.text(), "12,");
  EXPECT_EQ(beeps, 2);
}

TEST_F(SpinEditTest, EnterRelimitsTheTextAndBeeps) {
  edit.SetMinValue(0);
  edit.SetMaxValue(3400);
  edit.setText("");
  QTest::keyClicks(&edit, "5000");
  QTest::keyClick(&edit, Qt::Key_Return);
  EXPECT_EQ(edit.text(), "3400");
  // Typing 5000 is accepted silently although it exceeds the maximum; the single beep comes from
  // Enter.
  EXPECT_EQ(beeps, 1);
}

TEST_F(SpinEditTest, DisabledEditorRefusesTypingButKeepsTheArrows) {
  edit.setText("5");
  edit.setCursorPosition(1);
  edit.EditorEnabled = false;
  QTest::keyClick(&edit, '7');
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClick(&edit, '.');
  EXPECT_EQ(edit.text(), "5");
  // The digit, Backspace and the point are each refused with one beep; the point's exemption from
  // the length limit does not help here.
  EXPECT_EQ(beeps, 3);
  QTest::keyClick(&edit, Qt::Key_Up);  // one key press moves the value once
  EXPECT_EQ(edit.text(), "6");
  edit.DownButton()->click();
  EXPECT_EQ(edit.text(), "5");
}

TEST_F(SpinEditTest, ReadOnlyArrowsBeepAndChangeNothing) {
  edit.setText("5");
  edit.setReadOnly(true);
  edit.UpClick();
  QTest::keyClick(&edit, Qt::Key_Down);
  EXPECT_EQ(edit.text(), "5");
  EXPECT_EQ(beeps, 2);
}

TEST_F(SpinEditTest, LeavingTheFieldRewritesTheNearerLimit) {
  edit.SetMinValue(300);
  edit.SetMaxValue(3400);
  // Sending the event directly runs the focus handling without a shown window or a second widget
  // to take the focus.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  edit.setText("junk");
  QApplication::sendEvent(&edit, &out);
  // Text without a number reads as 0, which lies below 300, so the lower limit is written.
  EXPECT_EQ(edit.text(), "300");
  edit.setText("99999");
  QApplication::sendEvent(&edit, &out);
  EXPECT_EQ(edit.text(), "3400");
}

TEST_F(SpinEditTest, FocusSelectsTheTextOnlyWithAutoSelect) {
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  edit.setText("123");
  QApplication::sendEvent(&edit, &in);
  EXPECT_EQ(edit.selectedText(), "123");
  edit.deselect();
  edit.AutoSelect = false;
  QApplication::sendEvent(&edit, &in);
  EXPECT_FALSE(edit.hasSelectedText());
}

TEST_F(SpinEditTest, DesignStepIsTakenAgainAfterTheLimitsChange) {
  // The fixture has just set the limits, so the next read adopts 3.125 as the design step: 25 +
  // 3.125 = 28.125.
  edit.SetIncrement(3.125);
  SetTextAt("25", 2);
  edit.UpClick();
  EXPECT_EQ(edit.text(), "28.125");
  // A later write of the step alone is replaced by the design step at the end of the text.
  edit.SetIncrement(10);
  SetTextAt("25", 2);
  edit.UpClick();
  EXPECT_EQ(edit.text(), "28.125");
  // Writing a limit lets the next read take the current step as the design step.
  edit.SetIncrement(10);
  // The order matters: the step of 10 is in place when the limit is written, so the next read
  // adopts it and 25 becomes 35.
  edit.SetMaxValue(20000);
  SetTextAt("25", 2);
  edit.UpClick();
  EXPECT_EQ(edit.text(), "35");
}

TEST_F(SpinEditTest, CheckLengthCutsTheText) {
  edit.setText("123456");
  // With the default MaxLength, six characters are left whole.
  edit.CheckLength();
  EXPECT_EQ(edit.text(), "123456");
  edit.MaxLength = 4;
  edit.CheckLength();
  EXPECT_EQ(edit.text(), "1234");
}

}  // namespace
}  // namespace vrk
