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
#include "settings/edit_mask.h"
#include "settings/masks.h"

namespace vrk {

TMasksPage* MasksPage = nullptr;

namespace {

struct KindRadio {
  const char* caption;
  const char* ext;  // label beside the radio; null for the kinds with extension radios
};
const KindRadio kKinds[kMaskKinds] = {
    {"АЧХ", nullptr},
    {"ГВП", nullptr},
    {"С/Ш(L) - SIN", "(mSR)"},
    {"С/Шпс(L) - SIN", "(mSP)"},
    {"С/Ш(L) - O.131", "(m1R)"},
    {"Нелинейн.иск.", "(mKN)"},
    {"Сиг/Шум(f)-SIN", "(mFR)"},
    {"С/ШумПс(f)-SIN", "(mFP)"},
    {"Z (f)", "(mFZ)"},
};

std::string Std(const QString& s) {
  return s.toStdString();
}

bool ViewMaskChecked() {
  const MaskHooks& h = MaskWindowHooks();
  return h.ViewMask ? h.ViewMask() : true;
}

}  // namespace

TMasksPage::TMasksPage(QWidget* parent, const QString& programDir) : QWidget(parent) {
  setObjectName("MasksPage");
  ProgramDir = programDir.isEmpty() ? QString::fromStdString(ProgramFolder()) + "/" : programDir;
  // The dialog's construction: every kind inactive and empty, the default colours.
  InitMaskTable(Masks);
  CurMaskKind = 0;
  SetMasks(&Masks);
  MasksPage = this;

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameShape(QFrame::StyledPanel);
  auto* kindGrid = new QGridLayout(Panel1);
  kindGrid->setContentsMargins(6, 2, 6, 2);
  kindGrid->setVerticalSpacing(0);
  auto* kindGroup = new QButtonGroup(this);
  auto* afGroup = new QButtonGroup(this);
  auto* gdGroup = new QButtonGroup(this);
  RadioButton[0] = nullptr;
  for (int i = 1; i <= 13; ++i) {
    RadioButton[i] = new QRadioButton(Panel1);
    RadioButton[i]->setObjectName(QString("RadioButton%1").arg(i));
  }
  for (QLabel*& l : ExtLabel) l = nullptr;
  int row = 0;
  for (int k = 0; k < kMaskKinds; ++k) {
    QRadioButton* r = RadioButton[k + 1];
    r->setText(QString::fromUtf8(kKinds[k].caption));
    kindGroup->addButton(r);
    kindGrid->addWidget(r, row, 0);
    if (k < 2) {
      // Kinds 0 and 1 choose between two extensions, on an indented row of their own.
      QRadioButton* a = RadioButton[k == 0 ? 10 : 12];
      QRadioButton* b = RadioButton[k == 0 ? 11 : 13];
      a->setText(k == 0 ? "mFD" : "mGD");
      b->setText(k == 0 ? "vma" : "vmd");
      (k == 0 ? afGroup : gdGroup)->addButton(a);
      (k == 0 ? afGroup : gdGroup)->addButton(b);
      auto* ext = new QHBoxLayout;
      ext->setContentsMargins(20, 0, 0, 0);
      ext->addWidget(a);
      ext->addWidget(b);
      ext->addStretch(1);
      kindGrid->addLayout(ext, ++row, 0, 1, 2);
    } else {
      ExtLabel[k] = new QLabel(QString::fromUtf8(kKinds[k].ext), Panel1);
      ExtLabel[k]->setObjectName("Label_" + QString::fromUtf8(kKinds[k].ext).mid(1, 3));
      kindGrid->addWidget(ExtLabel[k], row, 1);
    }
    ++row;
  }
  RadioButton[1]->setChecked(true);
  RadioButton[10]->setChecked(true);
  RadioButton[12]->setChecked(true);

  auto* srcLabel = new QLabel("Доступные маски:", this);
  SrcList = new QListWidget(this);
  SrcList->setObjectName("SrcList");
  SrcList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  DriveComboBox1 = new QComboBox(this);
  DriveComboBox1->setObjectName("DriveComboBox1");
  DriveComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  DriveComboBox1->setMinimumContentsLength(6);
  DirectoryListBox1 = new QListWidget(this);
  DirectoryListBox1->setObjectName("DirectoryListBox1");
  auto* dstLabel = new QLabel("Выбранные маски:", this);
  DstList = new QListWidget(this);
  DstList->setObjectName("DstList");
  DstList->setSelectionMode(QAbstractItemView::ExtendedSelection);

  auto button = [this](const char* name, const QString& text, const QString& hint) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
  };
  IncludeBtn = button("IncludeBtn", ">", "Установить выделенную маску");
  IncAllBtn = button("IncAllBtn", ">>", "Установить все маски");
  ExcludeBtn = button("ExcludeBtn", "X", "Удалить выделенную маску");
  ExcAllBtn = button("ExcAllBtn", "XX", "Удалить все маски");
  Button1 = button("Button1", "Сохранить комбинированную маску", {});
  NewMask_Button = button("NewMask_Button", "Новая маска", {});
  EditMask_Button = button("EditMask_Button", "Редактировать маску", {});
  for (QPushButton* b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExcAllBtn}) b->setFixedWidth(36);
  ExcludeBtn->setEnabled(false);
  ExcAllBtn->setEnabled(false);
  Button1->setEnabled(false);

  // The dialog's pages are 504 x 336: labels and buttons in a smaller face with tight padding,
  // the chosen list's label over the arrow buttons.
  QFont small = font();
  small.setPixelSize(13);
  for (QWidget* w : std::initializer_list<QWidget*>{srcLabel, dstLabel, Button1, NewMask_Button,
                                                    EditMask_Button, DriveComboBox1})
    w->setFont(small);
  for (QPushButton* b : {Button1, NewMask_Button, EditMask_Button})
    b->setStyleSheet("QPushButton { padding: 3px 6px; }");
  auto* lists = new QGridLayout;
  lists->setContentsMargins(0, 0, 0, 0);
  lists->setHorizontalSpacing(4);
  lists->setVerticalSpacing(3);
  lists->addWidget(srcLabel, 0, 0);
  lists->addWidget(dstLabel, 0, 1, 1, 2);
  lists->addWidget(SrcList, 1, 0);
  auto* btnCol = new QVBoxLayout;
  btnCol->addStretch(1);
  for (QPushButton* b : {IncludeBtn, IncAllBtn, ExcludeBtn, ExcAllBtn}) btnCol->addWidget(b);
  btnCol->addStretch(2);
  lists->addLayout(btnCol, 1, 1);
  lists->addWidget(DstList, 1, 2, 3, 1);
  lists->addWidget(DriveComboBox1, 2, 0);
  lists->addWidget(DirectoryListBox1, 3, 0);
  lists->setRowStretch(1, 3);
  lists->setRowStretch(3, 2);
  lists->setColumnStretch(0, 1);
  lists->setColumnStretch(2, 1);
  auto* top = new QHBoxLayout;
  top->setSpacing(4);
  top->addWidget(Panel1, 0, Qt::AlignTop);
  top->addLayout(lists, 1);
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(4);
  bottom->addWidget(Button1);
  bottom->addStretch(1);
  bottom->addWidget(NewMask_Button);
  bottom->addWidget(EditMask_Button);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(3, 3, 3, 3);
  page->setSpacing(4);
  page->addLayout(top, 1);
  page->addLayout(bottom);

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
    SetMaskFolder(item->data(Qt::UserRole).toString());
    DirectoryListBox1Change();
  });

  FormCreate();
}

TMasksPage::~TMasksPage() {
  if (MasksPage == this) MasksPage = nullptr;
  if (vrk::Masks() == &Masks) SetMasks(nullptr);
}

void TMasksPage::FormCreate() {
  SetMaskFolder(ProgramDir + "MASKS");
  CheckMaskBox();
}

void TMasksPage::TabSheet5Enter() {
  SetMaskFolder(maskFolder_);
}

void TMasksPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  TabSheet5Enter();
  SetButtons();
}

void TMasksPage::SetMaskFolder(const QString& folder) {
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
  const bool any = SrcList->count() > 0;
  IncludeBtn->setEnabled(any);
  IncAllBtn->setEnabled(any);
  const bool active = Masks[CurMaskKind].Active;
  ExcludeBtn->setEnabled(active);
  ExcAllBtn->setEnabled(active);
  Button1->setEnabled(active);
  // The editor is made last at start-up; until it exists its buttons cannot work.
  NewMask_Button->setEnabled(Form_MaskEdit != nullptr);
  EditMask_Button->setEnabled(Form_MaskEdit != nullptr);
}

int TMasksPage::GetFirstSelection(QListWidget* list) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->isSelected()) return i;
  return -1;
}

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
  for (int i = list->count() - 1; i >= 0; --i) {
    if (!list->item(i)->isSelected()) continue;
    delete list->takeItem(i);
    if (i < static_cast<int>(files.size())) files.erase(files.begin() + i);
  }
}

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
  m.UpperCount = 0;
  m.LowerCount = 0;
  ListChanged();
}

void TMasksPage::CombineMasks() {
  vrk::CombineMasks(Masks[CurMaskKind]);
  RefreshMaskWindows(static_cast<int>(CurMaskKind));
}

bool TMasksPage::WriteMaskList(std::FILE* file, int kind, int32_t& byteCount) const {
  if (kind < 0 || kind >= kMaskKinds) return false;
  std::vector<std::string> names;
  for (const MaskFileRef& f : Masks[kind].Files) names.push_back(f.Name);
  return vrk::WriteMaskList(file, names, byteCount);
}

void TMasksPage::ReadMaskList(std::FILE* file, int kind) {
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
                                      "': " + QString::fromLocal8Bit(std::strerror(err)) +
                                      ".\nПрежний файл не изменён. Выберите другую папку или имя.",
                                  LoadStr(5), MsgButtons::Ok, MsgIcon::Error);
      return;
    }
    break;
  }
  UpdateSrcList();
  SetButtons();
}

void TMasksPage::NewMask_ButtonClick() {
  if (Form_MaskEdit) Form_MaskEdit->New1Click();
}

void TMasksPage::EditMask_ButtonClick() {
  if (Form_MaskEdit) Form_MaskEdit->Open1Click();
}

void TMasksPage::DriveComboBox1Change() {
  SetMaskFolder(DriveComboBox1->currentData().toString());
  SetButtons();
}

void TMasksPage::DirectoryListBox1Change() {
  SetButtons();
}

}  // namespace vrk
