/*
 * Drives the program settings dialog through its controls and checks what each change does to the
 * rest of the program: the main window's Options, the global RecordItems, the window arrangement
 * and the mask hooks. State travels both ways, as a ticked box writes its option at once, while
 * the packed words (record items, extra options, protocol) read the controls or set them all
 * together. The protocol and visibility pages reuse one set of boxes for several signal kinds, so
 * choosing a kind must load that kind's stored mask without altering another's. The main form has
 * to exist before the dialog, which is created for it and registers itself in the form's Forms.
 */
#include "settings/settings_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "controls/help_service.h"
#include "controls/mask_edit.h"
#include "controls/vcl.h"
#include "mainwin/settings_setup.h"
#include "mainwin/window_arrangement.h"
#include "mainwin_test_util.h"
#include "results/core/result_codec.h"
#include "session/session_state.h"
#include "settings/masks.h"

namespace vrk {
namespace {

QString U(const char* s) {
  return QString::fromUtf8(s);
}

class SettingsFixture : public MainFormFixture {
 public:
  SettingsFixture() {
    // RecordItems is global and may still hold values from an earlier test. Starting from zeros
    // proves that the ones seen later were written by the dialog.
    RecordItems.fill(0);  // the dialog's start sets them
    form = MakeForm();
    dialog = static_cast<TForm_Settings*>(CreateSettingsForm(form.get()));
  }
  ~SettingsFixture() { form.reset(); }
  std::unique_ptr<TMainForm> form;
  // The fixture does not delete the dialog, and tests must not use this pointer once the form has
  // been reset.
  TForm_Settings* dialog = nullptr;
};

TEST(ProgramSettings, StartStateAndThePagesTheMainWindowOpens) {
  SettingsFixture f;
  TForm_Settings* d = f.dialog;
  EXPECT_EQ(f.form->Forms.Form_Settings, d);
  EXPECT_EQ(d->windowTitle(), U("Установки"));
  // The tab order differs from the numbers in the names: index 3 is TabSheet5 and index 4 is
  // TabSheet4.
  const char* pages[] = {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet5", "TabSheet4"};
  const char* captions[] = {"Сохранение", "Графики", "Дополнительно", "Протокол", "Видимость окон"};
  const int help[] = {104, 71, 61, 99, 62};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(d->PageControl1->widget(i)->objectName(), pages[i]);
    EXPECT_EQ(d->PageControl1->tabText(i), U(captions[i]));
    EXPECT_EQ(HelpService::HelpContextOf(d->PageControl1->widget(i)), help[i]);
  }
  // "Протокол" is the page shown first, and its help context the control's.
  EXPECT_EQ(d->PageControl1->currentWidget(), d->TabSheet5);
  EXPECT_EQ(HelpService::HelpContextOf(d->PageControl1), 99);
  // The handler is called directly with index 1, and the control must take over that page's help
  // context, 71.
  d->PageControl1Change(1);
  EXPECT_EQ(HelpService::HelpContextOf(d->PageControl1), 71);

  for (uint8_t v : RecordItems) EXPECT_EQ(v, 1);
  EXPECT_EQ(d->ProtocolGraphs, ProtocolGraphSet{});
  // One mask per signal kind, indexed by the kind number that KindVis and the arrangement also
  // use.
  EXPECT_EQ(d->WindowVisibility, (WindowVisibilitySet{396, 390, 138, 150, 198, 130, 10, 8, 0}));
  // 0x100 stands for the hints and 0x80 for RadioButton1, the 0.1 resolution option. The option
  // word test below clears each of them in turn.
  EXPECT_EQ(d->ExtraWord(), 0x180);
  EXPECT_EQ(d->ProtocolWord(), 0);
  EXPECT_EQ(d->RecordItemBoxes(), 0xFFFF);
  // The item index, not the number in the box's name, decides the bit: CheckBox26 is item 14 and
  // CheckBox25 is item 15.
  EXPECT_EQ(d->ItemBox[14]->objectName(), "CheckBox26");
  EXPECT_EQ(d->ItemBox[15]->objectName(), "CheckBox25");
  EXPECT_EQ(d->MaskEdit(21)->Text(), "01.01.1999; 00:00:00");
  EXPECT_FALSE(d->TimeInterval_CSpinEdit->isEnabled());
  EXPECT_EQ(d->TimeInterval_CSpinEdit->value(), 600);
  // The main window reads the options the dialog starts with.
  EXPECT_TRUE(f.form->Options.AutoChangeForm);
  EXPECT_TRUE(f.form->Options.Resolution01);
  EXPECT_FALSE(f.form->Options.AutoProtocol);

  // The five commands of the "Установки" menu are built now and open their pages.
  const char* items[] = {"N19", "N20", "N21", "N25", "N44"};
  for (int i = 0; i < 5; ++i) {
    QAction* a = f.form->findChild<QAction*>(items[i]);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isEnabled()) << items[i];
    a->trigger();
    // The menu items use the same order as the pages array, so the fourth command, N25, must open
    // TabSheet5.
    EXPECT_EQ(d->PageControl1->currentWidget()->objectName(), pages[i]);
    EXPECT_TRUE(d->isVisible());
  }
  QTest::keyClick(d, Qt::Key_Escape);
  EXPECT_FALSE(d->isVisible());
}

TEST(ProgramSettings, RecordItemBoxesWriteTheirItemAndMarkTheContent) {
  SettingsFixture f;
  // Cleared first, because creating the dialog may already have marked the content as changed.
  f.form->SessionState.ContentFlags = 0;
  f.dialog->ItemBox[14]->setChecked(false);  // CheckBox26: amplitude jitter
  EXPECT_EQ(RecordItems[14], 0);
  EXPECT_EQ(RecordItems[15], 1);
  EXPECT_EQ(f.form->SessionState.ContentFlags, 0x0001);
  // Item i is bit i of the word, so clearing item 14 removes 0x4000 from 0xFFFF and leaves 0xBFFF.
  EXPECT_EQ(SaveFlagsToWord(), 0xBFFF);

  // A replay leaves the items of its last frame; its end takes the boxes' again.
  SaveFlagsFromWord(0x0001);
  ASSERT_TRUE(RecordItemsFromBoxes);
  // SaveFlagsFromWord changed the items but not the boxes, which is why the boxes can still give
  // back 0xBFFF after a replay.
  RecordItemsFromBoxes();
  EXPECT_EQ(SaveFlagsToWord(), 0xBFFF);

  // 0x2001 is bit 13 plus bit 0. Items whose bits are absent are switched off, so the word
  // replaces the former selection and is not added to it.
  f.dialog->SetRecordItemBoxes(0x2001);
  EXPECT_EQ(SaveFlagsToWord(), 0x2001);
  EXPECT_TRUE(f.dialog->ItemBox[13]->isChecked());
}

TEST(ProgramSettings, OptionWordsMoveTheControlsAndTheMainWindowsOptions) {
  SettingsFixture f;
  TForm_Settings* d = f.dialog;
  d->BeepBox[3]->setChecked(true);  // CheckBox28 "Скачке уровня"
  EXPECT_TRUE(f.form->Options.BeepFlags[3]);
  d->RadioButton2->setChecked(true);
  EXPECT_FALSE(f.form->Options.Resolution01);
  // The start word 0x180 loses 0x80 when RadioButton2 is chosen and gains 0x08 from BeepBox[3],
  // which gives 0x108.
  EXPECT_EQ(d->ExtraWord(), 0x108);

  // The word is 0xC1. It sets the controls of its bits and also clears those whose bits are
  // missing, here BeepBox[3] and the hints.
  d->SetExtraWord(0x01 | 0x40 | 0x80);
  EXPECT_TRUE(d->BeepBox[0]->isChecked());
  EXPECT_FALSE(d->BeepBox[3]->isChecked());
  EXPECT_TRUE(d->CheckBox33->isChecked());
  EXPECT_TRUE(f.form->Options.PrecisionMessages);
  EXPECT_TRUE(d->RadioButton1->isChecked());
  EXPECT_FALSE(d->HintCheckBox->isChecked());
  EXPECT_FALSE(ShowHints());
  EXPECT_EQ(d->ExtraWord(), 0xC1);
  d->SetExtraWord(0x180);
  EXPECT_TRUE(ShowHints());

  // Stored: automatic entries with the interval and pictures, without the event.
  d->SetProtocolWord(0x105);
  // Ticking the automatic protocol by hand also ticks the entry by event. Restoring a word must
  // not leave that side effect behind, or ProtocolByEvent would be true below and the word would
  // not read back as 0x105.
  EXPECT_EQ(d->ProtocolWord(), 0x105);
  EXPECT_TRUE(d->Interval_CheckBox->isEnabled());
  // isVisibleTo tells whether the box would be visible if the dialog were shown. Plain isVisible
  // would be false here, since this test does not show the dialog.
  EXPECT_TRUE(d->GroupBox7->isVisibleTo(d));
  EXPECT_TRUE(f.form->Options.AutoProtocol);
  EXPECT_FALSE(f.form->Options.ProtocolByEvent);
  d->SetProtocolWord(0);
  EXPECT_EQ(d->ProtocolWord(), 0);
  EXPECT_FALSE(d->GroupBox7->isVisibleTo(d));
}

TEST(ProgramSettings, AutomaticProtocolTurnsOnTheEntriesByEventOnly) {
  SettingsFixture f;
  TForm_Settings* d = f.dialog;
  d->AutoRep_CheckBox->setChecked(true);
  EXPECT_TRUE(d->Event_CheckBox->isChecked());
  EXPECT_FALSE(d->Interval_CheckBox->isChecked());
  for (QWidget* w :
       {static_cast<QWidget*>(d->Event_CheckBox), static_cast<QWidget*>(d->Interval_CheckBox),
        static_cast<QWidget*>(d->TimeInterval_CSpinEdit),
        static_cast<QWidget*>(d->IntervalUnit_Label)})
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  d->Interval_CheckBox->setChecked(true);
  d->AutoRep_CheckBox->setChecked(true);  // no change, no handler
  EXPECT_TRUE(d->Interval_CheckBox->isChecked());
  // Switching the automatic protocol off also clears both kinds of entry, so a later switch-on
  // begins again from the default of entries by event.
  d->AutoRep_CheckBox->setChecked(false);
  EXPECT_FALSE(d->Event_CheckBox->isChecked());
  EXPECT_FALSE(d->Interval_CheckBox->isChecked());
  EXPECT_FALSE(d->TimeInterval_CSpinEdit->isEnabled());
}

TEST(ProgramSettings, ProtocolPageFollowsTheSignalKind) {
  SettingsFixture f;
  TForm_Settings* d = f.dialog;
  // The picture boxes are shared by the signal kinds. Choosing a kind gives them new captions,
  // enables those that apply and loads the marks stored for that kind.
  EXPECT_EQ(d->ProtocolPageKind, 0);
  EXPECT_EQ(d->TableGraph_CheckBox->text(), U("Селективные помехи"));
  EXPECT_FALSE(d->LevDiag_CheckBox->isEnabled());
  d->CheckBox36->setChecked(true);
  EXPECT_TRUE(d->RadioGroup3->isVisibleTo(d));

  d->GraphRep[1]->setChecked(true);  // SIN
  EXPECT_EQ(d->ProtocolPageKind, 1);
  EXPECT_EQ(d->TableGraph_CheckBox->text(), U("Паразитная модуляция.Затухание продуктов."));
  for (QCheckBox* b : {d->LevDiag_CheckBox, d->FreqDiag_CheckBox, d->KgDiag_CheckBox})
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_EQ(d->LevDiag_CheckBox->text(), U("Сиг/Шум(L),С/ШумПс(L)."));

  d->GraphRep[5]->setChecked(true);  // echo
  EXPECT_EQ(d->Spectr_CheckBox->text(), U("Эхограмма"));
  EXPECT_FALSE(d->SpSignal_CheckBox->isEnabled());
  EXPECT_FALSE(d->TableGraph_CheckBox->isEnabled());
  d->Spectr_CheckBox->setChecked(true);
  // The spectrum box is bit 0x02 of the mask, and for kind 5 the same box carries the echogram's
  // caption.
  EXPECT_EQ(d->ProtocolGraphs[5], 0x02);
  EXPECT_TRUE(d->ProtocolGraphWanted(5, 0x02));
  EXPECT_FALSE(d->ProtocolGraphWanted(5, 0x01));

  // Another kind shows its own marks; back to echo shows the echogram's again.
  d->GraphRep[3]->setChecked(true);  // O.131
  EXPECT_FALSE(d->Spectr_CheckBox->isChecked());
  EXPECT_EQ(d->LevDiag_CheckBox->text(), U("Сиг/Шум(L)"));
  EXPECT_FALSE(d->KgDiag_CheckBox->isEnabled());
  // Unticking the shared box while the page switches must not be stored as a user's edit.
  // Otherwise kind 5 would lose its 0x02, or kind 3 would receive it.
  EXPECT_EQ(d->ProtocolGraphs[5], 0x02);
  EXPECT_EQ(d->ProtocolGraphs[3], 0);
  d->GraphRep[5]->setChecked(true);
  EXPECT_TRUE(d->Spectr_CheckBox->isChecked());
  d->GraphRep[7]->setChecked(true);  // O.81
  EXPECT_EQ(d->TableGraph_CheckBox->text(), U("ГВП,АЧХ.Частотные характеристики (МСЭ-Т,рек.О.81)"));
  EXPECT_FALSE(d->Spectr_CheckBox->isEnabled());
  EXPECT_EQ(d->Spectr_CheckBox->text(), U("Спектр сигнала"));

  // Pictures off: the page hides its kinds and no chart is wanted.
  d->CheckBox36->setChecked(false);
  EXPECT_FALSE(d->GroupBox7->isVisibleTo(d));
  // ProtocolGraphWanted also depends on the pictures switch, so the mark set earlier for echo no
  // longer counts.
  EXPECT_FALSE(d->ProtocolGraphWanted(5, 0x02));
}

TEST(ProgramSettings, VisibilityPageEditsOnlyItsKindsMask) {
  SettingsFixture f;
  TForm_Settings* d = f.dialog;
  // Noise at start: trends, table, main parameters, random events.
  EXPECT_EQ(d->VisibilityPageKind, 0);
  EXPECT_TRUE(d->SigVis_CheckBox->isChecked());
  EXPECT_TRUE(d->TabGrVis_CheckBox->isChecked());
  EXPECT_TRUE(d->ResVis_CheckBox->isChecked());
  EXPECT_TRUE(d->RandVis_CheckBox->isChecked());
  EXPECT_FALSE(d->SpVis_CheckBox->isChecked());

  d->KindVis[2]->setChecked(true);  // МЧС: 138 = spectrum, table, main parameters
  EXPECT_FALSE(d->RandVis_CheckBox->isEnabled());
  EXPECT_EQ(d->TabGrVis_CheckBox->text(), U("ГВП,АЧХ,Сиг/Шум. Частотные характеристики(МЧС)."));
  d->SpVis_CheckBox->setChecked(false);
  WindowVisibilitySet expected = kDefaultWindowVisibility;
  expected[2] = 136;
  // Comparing the whole set shows that clearing the spectrum bit, 138 - 2 = 136, changed entry 2
  // and left the other kinds alone.
  EXPECT_EQ(d->WindowVisibility, expected);

  d->KindVis[1]->setChecked(true);  // SIN
  d->FreqVis_CheckBox->setChecked(true);
  // 390 does not contain 0x20, so the entry becomes 422.
  EXPECT_EQ(d->WindowVisibility[1], 390 | 0x20);
  d->KindVis[0]->setChecked(true);  // back to noise
  // The box is emptied and disabled for noise, yet the bit stored for SIN remains, as the
  // arrangement's answer for kind 1 confirms below.
  EXPECT_FALSE(d->FreqVis_CheckBox->isChecked());
  EXPECT_FALSE(d->FreqVis_CheckBox->isEnabled());
  EXPECT_TRUE(d->SigVis_CheckBox->isChecked());
  EXPECT_EQ(d->WindowVisibility[0], 396);

  // The arrangement reads the masks.
  EXPECT_EQ(MainArrangement(f.form.get()).WindowVisibility(2), 136);
  EXPECT_EQ(MainArrangement(f.form.get()).WindowVisibility(1), 390 | 0x20);

  d->KindVis[7]->setChecked(true);  // O.81
  for (QCheckBox* b :
       {d->SpVis_CheckBox, d->ResVis_CheckBox, d->RandVis_CheckBox, d->OscVis_CheckBox})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  // The start mask of kind 7 is 8, a single bit, and it belongs to the table's box.
  EXPECT_TRUE(d->TabGrVis_CheckBox->isChecked());

  d->AutoChangeForm_CheckBox->setChecked(false);
  EXPECT_FALSE(f.form->Options.AutoChangeForm);
}

TEST(ProgramSettings, RecordingWindowsPullTypedDatesIntoRange) {
  SettingsFixture f;
  TForm_Settings* d = f.dialog;
  d->show();
  const struct {
    int edit;
    const char* typed;
    const char* shown;
  } cases[] = {
      {2, "45132030277599", "31.12.2030; 23:55:59"},
      {7, "00000000", "01.01.0001; 00:00:00"},
      {21, "2902200119", "29.02.2001; 19:00:00"},
  };
  for (const auto& c : cases) {
    TMaskEdit* e = d->MaskEdit(c.edit);
    e->setFocus();
    // Typing begins at the cursor, so it has to stand on the first digit of the day.
    e->setCursorPosition(0);
    QTest::keyClicks(e, c.typed);
    // In the first row 45, 13 and 27 become 31, 12 and 23. The minutes 75 become 55 and not 59,
    // because the tens digit is limited to 5 and the units digit is kept. Zeros for day, month and
    // year are raised to 1. Digits that are not typed keep their start value, as the time does in
    // the second row.
    EXPECT_EQ(e->Text(), c.shown) << c.edit;
  }
  // The other windows keep theirs.
  EXPECT_EQ(d->MaskEdit(3)->Text(), "01.01.1999; 00:00:00");

  // Start of window 3: an unfinished text is reset when the edit is left.
  TMaskEdit* e6 = d->MaskEdit(6);
  {
    // The blocker lives only to the end of this scope. With signals on, the change handler could
    // correct the text before the exit handler is tested.
    QSignalBlocker block(e6);  // a text the change handler has not seen
    e6->setText("1");
  }
  EXPECT_TRUE(e6->displayText().contains('*'));
  // The exit handler is called directly, so the result does not depend on how focus moves in the
  // test environment.
  d->MaskEdit6Exit();
  EXPECT_EQ(e6->Text(), "01.01.1999; 00:00:00");
}

TEST(ProgramSettings, ViewMaskIsTheMasksOption) {
  SettingsFixture f;
  ASSERT_TRUE(MaskWindowHooks().ViewMask);
  EXPECT_TRUE(MaskWindowHooks().ViewMask());
  f.dialog->ViewMask->setChecked(false);
  EXPECT_FALSE(MaskWindowHooks().ViewMask());
  // The hook reads a control of the dialog, so it must be emptied when the form goes, or later
  // callers would reach a destroyed object. The fixture's own reset then finds an empty pointer
  // and does nothing.
  f.form.reset();
  EXPECT_FALSE(MaskWindowHooks().ViewMask);
}

}  // namespace
}  // namespace vrk
