#pragma once
// The masks page "Маски" of the instrument settings dialog: the operator picks mask files per
// characteristic kind; the chosen files of a kind add up into its mask. The page owns the mask
// table and the operations on it that configuration and result files use.
#include <QString>
#include <QWidget>
#include <cstdint>
#include <cstdio>

#include "settings/core/mask.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QFrame;

namespace vrk {

class TMasksPage : public QWidget {
  Q_OBJECT
 public:
  // programDir: the program folder with a trailing slash (empty: the platform's).
  explicit TMasksPage(QWidget* parent = nullptr, const QString& programDir = {});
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

  // Mask table operations.
  void CombineMasks();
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

  // Designer controls.
  QFrame* Panel1;
  QRadioButton* RadioButton[14];  // 1..13 used, as RadioButton1 .. RadioButton13
  QLabel* ExtLabel[10];           // "(mSR)" .. "(mFZ)" beside kinds 2..8
  QListWidget *SrcList, *DstList, *DirectoryListBox1;
  QComboBox* DriveComboBox1;
  QPushButton *IncludeBtn, *IncAllBtn, *ExcludeBtn, *ExcAllBtn, *Button1, *NewMask_Button,
      *EditMask_Button;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FillFolderList();
  void FillDriveBox();
  void ListChanged();
  void AppendFile(const QString& name);
  QString maskFolder_;
  QString srcMask_ = "*.mFD";
};

// The single masks page while it exists, else null.
extern TMasksPage* MasksPage;

}  // namespace vrk
