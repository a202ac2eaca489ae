/*
 * The masks settings page: it browses folders for mask files, keeps the files chosen for each mask
 * kind and has them combined into the table it owns. The radio buttons set CurMaskKind and
 * srcMask_, on which the lists and buttons depend. The include and exclude buttons change Files
 * and Active of the current kind and end in ListChanged, which combines the files, refreshes the
 * windows and reports the change. Stored lists enter through ReadMaskList and single named masks
 * through LoadDosMask. Row i of DstList must stand for Files[i] of the current kind, because
 * removal goes by index.
 */
#include "settings/masks_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstring>

#include "controls/dialogs.h"
#include "controls/string_table.h"
#include "controls/vcl.h"
#include "platform/code_page.h"
#include "platform/program_folder.h"
#include "platform/replace_file.h"
#include "platform/small_file.h"
#include "platform/system_error.h"
#include "session/session.h"
#include "settings/edit_mask.h"
#include "settings/masks.h"
#include "settings/set_device_controls.h"

namespace vrk {

const char TMasksPage::kMaskTooLargeText[] =
    "Файл маски '%1' не прочитан: %2. Маска считается пустой; выберите файл маски.";

namespace {

std::string Std(const QString& s) {
  return s.toStdString();
}

bool ViewMaskChecked() {
  const MaskHooks& h = MaskWindowHooks();
  return h.ViewMask ? h.ViewMask() : true;
}

}  // namespace

TMasksPage::TMasksPage(Session& session, QWidget* parent, const QString& programDir)
    : QWidget(parent), session_(session) {
  setObjectName("MasksPage");
  ProgramDir = programDir.isEmpty() ? QString::fromStdString(ProgramFolder()) + "/" : programDir;
  // The dialog's construction: every kind inactive and empty, the default colours.
  InitMaskTable(Masks);
  CurMaskKind = 0;
  // The table is initialised before its address is published, so no reader meets it unfilled. The
  // destructor withdraws the address again.
  SetMasks(&Masks);
  session_.Forms.MasksPage = this;

  Ui::MasksPageForm::setupUi(this);
  FitPage(this);
  // The kinds by number: RadioButton[k + 1] is kind k; 10 and 11 choose the extension of kind 0,
  // 12 and 13 that of kind 1.
  RadioButton = {nullptr,       RadioButton1,  RadioButton2,  RadioButton3, RadioButton4,
                 RadioButton5,  RadioButton6,  RadioButton7,  RadioButton8, RadioButton9,
                 RadioButton10, RadioButton11, RadioButton12, RadioButton13};

  for (int i = 1; i <= 13; ++i) OnRadioClick(RadioButton[i], [this] { CheckMaskBox(); });
  OnButtonClick(IncludeBtn, [this] { IncludeBtnClick(); });
  OnButtonClick(IncAllBtn, [this] { IncAllBtnClick(); });
  OnButtonClick(ExcludeBtn, [this] { ExcludeBtnClick(); });
  OnButtonClick(ExcAllBtn, [this] { ExcAllBtnClick(); });
  OnButtonClick(Button1, [this] { Button1Click(); });
  OnButtonClick(NewMask_Button, [this] { NewMask_ButtonClick(); });
  OnButtonClick(EditMask_Button, [this] { EditMask_ButtonClick(); });
  OnComboChange(DriveComboBox1, [this] { DriveComboBox1Change(); });
  connect(DirectoryListBox1, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    // SetMaskFolder clears the list and so deletes this item; the path is copied out first, and
    // the item must not be used afterwards.
    SetMaskFolder(item->data(Qt::UserRole).toString());
    DirectoryListBox1Change();
  });

  // Comes last because it works through the widgets and the RadioButton array set up above.
  FormCreate();
}

TMasksPage::~TMasksPage() {
  if (session_.Forms.MasksPage == this) session_.Forms.MasksPage = nullptr;
  // Inside the class Masks means the member table, so the global accessor needs the vrk:: prefix.
  // The pointer is withdrawn only while it still names this table.
  if (vrk::Masks() == &Masks) SetMasks(nullptr);
}

void TMasksPage::FormCreate() {
  SetMaskFolder(ProgramDir + "MASKS");
  // Follows the folder because it sets the pattern of the checked kind and fills the file list
  // again with it.
  CheckMaskBox();
}

void TMasksPage::TabSheet5Enter() {
  // Setting the same folder again rereads the disk, so files and subfolders made since the last
  // visit appear.
  SetMaskFolder(maskFolder_);
}

void TMasksPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  TabSheet5Enter();
  SetButtons();
}

void TMasksPage::SetMaskFolder(const QString& folder) {
  // Stored first, since the fills below read it. cleanPath drops a trailing slash, which the path
  // joins and the prefix test below count on; an empty folder means the program's MASKS folder.
  maskFolder_ = QDir::cleanPath(folder.isEmpty() ? ProgramDir + "MASKS" : folder);
  FillFolderList();
  FillDriveBox();
  UpdateSrcList();
}

void TMasksPage::FillFolderList() {
  // The path from the root down to the folder, then its subfolders, indented like a tree.
  DirectoryListBox1->clear();
  QStringList parts = maskFolder_.split('/', Qt::SkipEmptyParts);
  QString path = "/";
  int depth = 0;
  // For "/data/masks" the rows are "/", "data" and "masks" with 0, 2 and 4 blanks, and the
  // subfolders get 6. The full path goes into UserRole because the row shows only its last part.
  auto add = [this](const QString& text, const QString& full, int indent) {
    auto* item = new QListWidgetItem(QString(indent * 2, ' ') + text, DirectoryListBox1);
    item->setData(Qt::UserRole, full);
    return item;
  };
  QListWidgetItem* current = add("/", "/", depth);
  for (const QString& p : parts) {
    path = path == "/" ? "/" + p : path + "/" + p;
    current = add(p, path, ++depth);
  }
  current->setSelected(true);
  DirectoryListBox1->setCurrentItem(current);
  const QStringList subs =
      QDir(maskFolder_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString& s : subs)
    add(s, (maskFolder_ == "/" ? "" : maskFolder_) + "/" + s, depth + 1);
}

void TMasksPage::FillDriveBox() {
  QStringList roots = {"/", QDir::homePath(), QDir::cleanPath(ProgramDir)};
  roots.removeDuplicates();
  DriveComboBox1->clear();
  int best = 0, bestLen = -1;
  for (int i = 0; i < roots.size(); ++i) {
    DriveComboBox1->addItem(roots[i], roots[i]);
    const QString& r = roots[i];
    // The longest root that contains the folder is selected. The slash added to r keeps "/opt/app"
    // from matching "/opt/app2", and "/" contains every folder, so there is a match even outside
    // the other roots.
    const bool inside = r == "/" || maskFolder_ == r || maskFolder_.startsWith(r + "/");
    if (inside && r.size() > bestLen) best = i, bestLen = static_cast<int>(r.size());
  }
  DriveComboBox1->setCurrentIndex(best);
}

void TMasksPage::UpdateSrcList() {
  SrcList->clear();
  // Patterns match whatever the letter case of the extension.
  SrcList->addItems(
      QDir(maskFolder_).entryList({srcMask_}, QDir::Files, QDir::Name | QDir::IgnoreCase));
}

// Brings the page in line with the checked radio button: sets the current kind and its file
// pattern, then refills both lists. Rebuilding DstList from Files restores the match between rows
// and entries after a change made elsewhere.
void TMasksPage::CheckMaskBox() {
  for (int k = 0; k < kMaskKinds; ++k) {
    if (!RadioButton[k + 1]->isChecked()) continue;
    CurMaskKind = static_cast<uint32_t>(k);
    if (k == 0)
      srcMask_ = RadioButton[10]->isChecked() ? "*.mFD" : "*.vma";
    else if (k == 1)
      srcMask_ = RadioButton[12]->isChecked() ? "*.mGD" : "*.vmd";
    else
      srcMask_ = QString::fromStdString(MaskPattern(k));
    UpdateSrcList();
    break;
  }
  DstList->clear();
  for (const MaskFileRef& f : Masks[CurMaskKind].Files)
    DstList->addItem(QString::fromStdString(f.Name));
  SetButtons();
}

void TMasksPage::SetButtons() {
  // Taking files in needs files to take; taking them out and writing the combined mask need a kind
  // that is in force.
  const bool any = SrcList->count() > 0;
  IncludeBtn->setEnabled(any);
  IncAllBtn->setEnabled(any);
  const bool active = Masks[CurMaskKind].Active;
  ExcludeBtn->setEnabled(active);
  ExcAllBtn->setEnabled(active);
  Button1->setEnabled(active);
  // The editor is made last at start-up; until it exists its buttons cannot work.
  const bool editor = session_.Forms.Form_MaskEdit != nullptr;
  NewMask_Button->setEnabled(editor);
  EditMask_Button->setEnabled(editor);
}

int TMasksPage::GetFirstSelection(QListWidget* list) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->isSelected()) return i;
  // No row is selected; the include and exclude handlers use this to leave without touching the
  // mask.
  return -1;
}

// The folder is stored with the name, because the user may move to another folder before taking
// the next file. The caller adds the matching row to DstList.
void TMasksPage::AppendFile(const QString& name) {
  Masks[CurMaskKind].Files.push_back({Std(name), Std(maskFolder_)});
}

void TMasksPage::MoveSelected(QListWidget* list, QListWidget* target) {
  // From the last item to the first, as the old list boxes did: several files chosen at once
  // enter in the reverse of their order in the file list.
  for (int i = list->count() - 1; i >= 0; --i) {
    if (!list->item(i)->isSelected()) continue;
    target->addItem(list->item(i)->text());
    AppendFile(list->item(i)->text());
  }
}

void TMasksPage::DeleteSelected(QListWidget* list) {
  std::vector<MaskFileRef>& files = Masks[CurMaskKind].Files;
  // Backwards, so that a removal does not shift rows still to be visited: with rows 1 and 3
  // chosen, 3 goes first and 1 keeps its index in both the list and Files. takeItem hands over
  // ownership, hence the delete.
  for (int i = list->count() - 1; i >= 0; --i) {
    if (!list->item(i)->isSelected()) continue;
    delete list->takeItem(i);
    if (i < static_cast<int>(files.size())) files.erase(files.begin() + i);
  }
}

// The common end of the include and exclude buttons. Files and Active must be final before the
// call, since the buttons' state and the combined mask are worked out from them.
void TMasksPage::ListChanged() {
  TMASK& m = Masks[CurMaskKind];
  m.Recheck = true;
  SetButtons();
  CombineMasks();
  if (MaskWindowHooks().ContentChanged) MaskWindowHooks().ContentChanged();
}

void TMasksPage::IncludeBtnClick() {
  if (GetFirstSelection(SrcList) < 0) return;
  MoveSelected(SrcList, DstList);
  Masks[CurMaskKind].Active = true;
  ListChanged();
}

void TMasksPage::IncAllBtnClick() {
  if (SrcList->count() == 0) return;
  // Names already chosen are not looked for: a file taken twice counts twice.
  for (int i = 0; i < SrcList->count(); ++i) {
    DstList->addItem(SrcList->item(i)->text());
    AppendFile(SrcList->item(i)->text());
  }
  Masks[CurMaskKind].Active = true;
  ListChanged();
}

void TMasksPage::ExcludeBtnClick() {
  if (GetFirstSelection(DstList) < 0) return;
  DeleteSelected(DstList);
  TMASK& m = Masks[CurMaskKind];
  // The curves of a kind whose last file went stay, but the kind is out of force.
  if (m.Files.empty()) m.Active = false;
  ListChanged();
}

void TMasksPage::ExcAllBtnClick() {
  DstList->clear();
  TMASK& m = Masks[CurMaskKind];
  m.Files.clear();
  m.Active = false;
  // Unlike excluding the last file by selection, this also sets both curve counts to zero.
  m.UpperCount = 0;
  m.LowerCount = 0;
  ListChanged();
}

void TMasksPage::CombineMasks() {
  std::vector<std::string> tooLarge;
  vrk::CombineMasks(Masks[CurMaskKind], &tooLarge);
  // The windows are refreshed first, so they do not wait for the user to close the messages below.
  RefreshMaskWindows(static_cast<int>(CurMaskKind));
  for (const std::string& path : tooLarge) {
    const QString name = QString::fromStdString(path);
    const std::string reason = TooLargeFileText(QFileInfo(name).size(), kMaskFileLimit);
    // Both placeholders are filled by one arg call, so a "%2" inside a file name is not taken for
    // the second placeholder.
    CurrentDialogs().MessageBox(
        this, QString::fromUtf8(kMaskTooLargeText).arg(name, QString::fromStdString(reason)),
        LoadStr(7), MsgButtons::Ok, MsgIcon::Warning);
  }
}

bool TMasksPage::WriteMaskList(std::FILE* file, int kind, int32_t& byteCount) const {
  if (kind < 0 || kind >= kMaskKinds) return false;
  std::vector<std::string> names;
  // Only names are stored, without their folders; ReadMaskList looks for the folder anew.
  for (const MaskFileRef& f : Masks[kind].Files) names.push_back(f.Name);
  return vrk::WriteMaskList(file, names, byteCount);
}

void TMasksPage::ReadMaskList(std::FILE* file, int kind) {
  // Read before any check, so the file position moves past the list even when its names are not
  // used.
  const MaskListRead r = ReadMaskListFrom(file);
  if (!r.HaveCount || kind < 0 || kind >= kMaskKinds) return;
  if (!ViewMaskChecked()) return;  // the names were only read over
  TMASK& m = Masks[kind];
  m.Files.clear();
  m.Active = false;
  // A stored name is looked for in the folder the file list shows, then in the program folder,
  // then in its MASKS folder. Names with a folder part are not opened.
  const std::string folders[] = {Std(maskFolder_), Std(QDir::cleanPath(ProgramDir)),
                                 Std(QDir::cleanPath(ProgramDir + "MASKS"))};
  for (const std::string& name : r.Names) {
    if (!IsSafeMaskName(name)) continue;
    // The first folder that holds the file wins and is stored with the name. A name found nowhere
    // is left out, and when none is found the kind stays inactive.
    for (const std::string& folder : folders) {
      if (ResolveMaskFile(folder, name).empty()) continue;
      m.Files.push_back({name, folder});
      m.Active = true;
      break;
    }
  }
  // Also after a cut list: what was taken is combined.
  SelectMaskKind(kind);
}

void TMasksPage::SelectMaskKind(int kind) {
  if (kind >= 0 && kind < kMaskKinds && Masks[kind].Active) {
    QRadioButton* r = RadioButton[kind + 1];
    // Checking a button that is already checked emits no signal, so CheckMaskBox is then called
    // directly to refill the lists.
    if (!r->isChecked())
      r->setChecked(true);  // runs CheckMaskBox
    else
      CheckMaskBox();
  }
  CombineMasks();
}

void TMasksPage::LoadDosMask(const QString& name, const QString& ext, int kind, QString& last) {
  if (!ViewMaskChecked() || kind < 0 || kind >= kMaskKinds) return;
  TMASK& m = Masks[kind];
  // The same name, in whatever letter case, is not loaded again while the kind has files. With an
  // empty list the search is repeated, so a file that appeared later is found; for this last may
  // also hold the name of a missing file.
  if (name.compare(last, Qt::CaseInsensitive) == 0 && !m.Files.empty()) return;
  last = name;
  m.Files.clear();
  const std::string file = Std(name + ext);
  if (IsSafeMaskName(file) && !ResolveMaskFile(Std(maskFolder_), file).empty()) {
    m.Files.push_back({file, Std(maskFolder_)});
    m.Active = true;
  } else {
    m.Active = false;
  }
  // The kind is selected even when no file was found, so that the emptied list shows, and before
  // CombineMasks, which works on CurMaskKind.
  QRadioButton* r = RadioButton[kind + 1];
  if (!r->isChecked())
    r->setChecked(true);
  else
    CheckMaskBox();
  CombineMasks();
}

void TMasksPage::Button1Click() {
  FileDialogRequest req;
  req.title = LoadStr(286);
  req.defaultExt = DefaultExt();
  req.filter = srcMask_ + "|" + srcMask_ + "|" + MaskFileFilter();
  req.filterIndex = 1;
  req.fileName = "newmask";
  req.folder = ProgramDir + "MASKS";
  // Declining to replace a file opens the dialog again with that file's name and folder. A
  // cancelled dialog, a failed write or a successful one ends the loop.
  for (;;) {
    const QString path = CurrentDialogs().SaveFile(this, req);
    if (path.isEmpty()) return;
    if (QFileInfo::exists(path)) {
      if (!AskReplaceFile(this, path)) {
        req.fileName = QFileInfo(path).fileName();
        req.folder = QFileInfo(path).absolutePath();
        continue;
      }
    }
    const std::vector<std::string> lines =
        CombinedMaskLines(Masks[CurMaskKind], Std(path), Std(LoadStr(95)), Std(LoadStr(287)));
    if (const int err = WriteFileReplacing(Std(path), MaskTextBytes(lines))) {
      CurrentDialogs().MessageBox(this,
                                  "Не удалось записать комбинированную маску в файл '" + path +
                                      "': " + QString::fromStdString(SystemErrorText(err)) +
                                      ".\nПрежний файл не изменён. Выберите другую папку или имя.",
                                  LoadStr(5), MsgButtons::Ok, MsgIcon::Error);
      return;
    }
    break;
  }
  // The new file may lie in the folder on display, and it may be the first one there, so the
  // buttons follow the list.
  UpdateSrcList();
  SetButtons();
}

void TMasksPage::NewMask_ButtonClick() {
  if (TForm_MaskEdit* editor = session_.Forms.Form_MaskEdit) editor->New1Click();
}

void TMasksPage::EditMask_ButtonClick() {
  if (TForm_MaskEdit* editor = session_.Forms.Form_MaskEdit) editor->Open1Click();
}

void TMasksPage::DriveComboBox1Change() {
  SetMaskFolder(DriveComboBox1->currentData().toString());
  SetButtons();
}

void TMasksPage::DirectoryListBox1Change() {
  SetButtons();
}

}  // namespace vrk
