#pragma once
// The masks page "Маски" of the instrument settings dialog: the operator picks mask files per
// characteristic kind; the chosen files of a kind add up into its mask. The page owns the mask
// table and the operations on it that configuration and result files use.
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <cstdio>

#include "settings/core/mask.h"
#include "ui_masks_page.h"

class QListWidget;
class QRadioButton;

namespace vrk {

class Session;

// The page's controls are its form's members, with their designer names.
class TMasksPage : public QWidget, public Ui::MasksPageForm {
  Q_OBJECT
 public:
  // programDir: the program folder with a trailing slash (empty: the platform's). Joins the
  // session's registry, where the mask editor finds it.
  explicit TMasksPage(Session& session, QWidget* parent = nullptr, const QString& programDir = {});
  ~TMasksPage() override;

  QString ProgramDir;
  MaskTable Masks;           // indexed by mask kind
  uint32_t CurMaskKind = 0;  // kind of the checked kind radio

  // The dialog's FormCreate: the folder list at the program's MASKS folder, the checked kind
  // taken up.
  void FormCreate();
  // The page is entered: the file and folder lists are read again.
  void TabSheet5Enter();

  // The folder the file list shows (never the process's current folder, which stays put).
  QString MaskFolder() const { return maskFolder_; }
  void SetMaskFolder(const QString& folder);
  // The file list's pattern ("*.mFD" ...) and its extension without "*.".
  QString SrcListMask() const { return srcMask_; }
  QString DefaultExt() const { return srcMask_.mid(2); }
  // Reads the file list again.
  void UpdateSrcList();

  // Mask table operations. A file too large to be a mask counts as empty and is said in a
  // box (kMaskTooLargeText with the file and the reason).
  void CombineMasks();
  static const char kMaskTooLargeText[];
  bool WriteMaskList(std::FILE* file, int kind, int32_t& byteCount) const;
  void ReadMaskList(std::FILE* file, int kind);
  void SelectMaskKind(int kind);
  void LoadDosMask(const QString& name, const QString& ext, int kind, QString& last);

  void CheckMaskBox();
  void SetButtons();
  static int GetFirstSelection(QListWidget* list);
  void MoveSelected(QListWidget* list, QListWidget* target);
  void DeleteSelected(QListWidget* list);

  void IncludeBtnClick();
  void IncAllBtnClick();
  void ExcludeBtnClick();
  void ExcAllBtnClick();
  void Button1Click();
  void NewMask_ButtonClick();
  void EditMask_ButtonClick();
  void DriveComboBox1Change();
  void DirectoryListBox1Change();

  // RadioButton1 .. RadioButton13 by number (0 unused).
  std::array<QRadioButton*, 14> RadioButton{};

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillFolderList();
  void FillDriveBox();
  void ListChanged();
  void AppendFile(const QString& name);
  Session& session_;
  QString maskFolder_;
  QString srcMask_ = "*.mFD";
};

}  // namespace vrk
