#include <gtest/gtest.h>

#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <fstream>

#include "mainwin/settings_setup.h"
#include "session/session_state.h"
#include "set_device_fixture.h"
#include "settings/edit_mask.h"
#include "settings/masks.h"
#include "settings/masks_page.h"

namespace vrk {
namespace {

TEST(MasksInTheProgram, PageInTheDialogAndTheEditorMadeLast) {
  SetDeviceFixture f;
  TMasksPage* page = f.dialog->Masks_Page;
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->parentWidget(), f.dialog->TabSheet5);
  EXPECT_EQ(Masks(), &page->Masks);
  // The page's controls fit the dialog's fixed page size, so none is squeezed or cut.
  const QSize need = page->layout()->minimumSize();
  EXPECT_LE(need.width(), 504);
  EXPECT_LE(need.height(), 336);
  EXPECT_EQ(page->MaskFolder(), QDir::cleanPath(f.form->ProgramDir + "MASKS"));
  // The editor does not exist yet: its two buttons wait for it.
  EXPECT_FALSE(page->NewMask_Button->isEnabled());

  std::ofstream((f.form->ProgramDir + "MASKS/a.mFD").toStdString(), std::ios::binary)
      << "==\r\n0 1\r\n10 1\r\n==\r\n==\r\n";
  f.form->Mask_TBtnClick();
  EXPECT_EQ(f.dialog->PageControl1->currentWidget(), f.dialog->TabSheet5);
  ASSERT_EQ(page->SrcList->count(), 1);

  QWidget* editor = CreateMaskEditor(f.form.get());
  EXPECT_EQ(editor, f.form->Forms.Form_MaskEdit);
  EXPECT_TRUE(page->NewMask_Button->isEnabled());
  EXPECT_EQ(f.form->Forms.Form_MaskEdit->ProgramDir, f.form->ProgramDir);

  // A list change marks the session's content; the mask test sees the kind.
  f.form->SessionState.ContentFlags = 0;
  page->SrcList->item(0)->setSelected(true);
  page->IncludeBtn->click();
  EXPECT_EQ(f.form->SessionState.ContentFlags, 0x0010);
  EXPECT_TRUE(MaskViolated(0, 1, 5));
  EXPECT_EQ(MaskWindowHooks().SignalType(), -999);
  delete editor;
  EXPECT_EQ(f.form->Forms.Form_MaskEdit, nullptr);
  MaskWindowHooks() = {};
}

}  // namespace
}  // namespace vrk
