/*
 * Builds the settings dialog in code and keeps its boxes in step with the session's options and
 * with three arrays: RecordItems, ProtocolGraphs and WindowVisibility. A click runs the box's
 * handler, which copies the tick into the array or the options. Two pages share one set of boxes
 * among eight signal kinds: choosing a kind loads its bit mask into the boxes, and a click on a
 * box writes its bit back to that mask. The word methods pack the ticks into 16-bit words and set
 * the boxes from such words. The frame has to be built before the pages, and the pages before the
 * defaults are copied to the session.
 */
#include "settings/settings_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/help_service.h"
#include "controls/mask_edit.h"
#include "controls/splash_progress.h"
#include "controls/string_table.h"
#include "controls/vcl.h"
#include "results/core/result_codec.h"
#include "session/session.h"
#include "settings/set_device_controls.h"

namespace vrk {

namespace {

// Tab order, with each page's help context last. BuildFrame's sheet array has to run in the same
// order, with TabSheet5 ahead of TabSheet4.
const DialogPage kPages[] = {{"TabSheet1", "Сохранение", 104},
                             {"TabSheet2", "Графики", 71},
                             {"TabSheet3", "Дополнительно", 61},
                             {"TabSheet5", "Протокол", 99},
                             {"TabSheet4", "Видимость окон", 62}};

// The recorded items: designer name and caption, by item number.
const struct {
  // The row number is the index in RecordItems and the bit in SetRecordItemBoxes, so the rows must
  // not be sorted by name: CheckBox26 is item 14 and CheckBox25 is item 15.
  const char* name;
  const char* caption;
} kItems[16] = {{"CheckBox11", "Основные параметры"},
                {"CheckBox12", "Состояние генератора"},
                {"CheckBox13", "Состояние измерителя"},
                {"CheckBox14", "Паразитная модуляция"},
                {"CheckBox15", "Селективные помехи"},
                {"CheckBox16", "АЧХ"},
                {"CheckBox17", "ГВП"},
                {"CheckBox18", "Сиг/Шум"},
                {"CheckBox19", "Эхо"},
                {"CheckBox20", "Эхограмма"},
                {"CheckBox21", "Z, Ом"},
                {"CheckBox22", "С, нф"},
                {"CheckBox23", "L, мГн"},
                {"CheckBox24", "Спектр"},
                {"CheckBox26", "Спектр дрожания амплитуды"},
                {"CheckBox25", "Спектр дрожания фазы"}};

// The row number is the index in BeepFlags and in the Beep array of the extra word; the designer
// names do not follow it, as CheckBox32 is beep 0.
const struct {
  const char* name;
  const char* caption;
} kBeeps[6] = {{"CheckBox32", "Сигнале вне диапазона"}, {"CheckBox31", "Смене сигнала"},
               {"CheckBox27", "Скачке фазы"},           {"CheckBox28", "Скачке уровня"},
               {"CheckBox30", "Импульсной помехе"},     {"CheckBox29", "Перерыве связи"}};

// Signal kinds of the protocol and visibility pages, in kind order.
const char* const kKindCaptions[8] = {"Шум",  "SIN", "МЧС",      "O.131",
                                      "O.42", "Эхо", "Импеданс", "O.81"};
const char* const kGraphRepNames[8] = {"GraphRep_Noise", "GraphRep_Sin", "GraphRep_MTTS",
                                       "GraphRep_O131",  "GraphRep_O42", "GraphRep_ECHO",
                                       "GraphRep_Imped", "GraphRep_O81"};
const char* const kVisNames[8] = {"NoiseVis", "SinVis",  "MTTSVis",  "O131Vis",
                                  "O42Vis",   "ECHOVis", "ImpedVis", "O81Vis"};

// Recording window hint and edit mask.
const char* const kWindowHint =
    "Задается интервал времени, в течении которого производится сохранение данных на диск";
const char* const kTimeHint = "день/месяц/год  час/минута/секунда";
// The last part of the mask is the character shown for a digit not yet typed. MaskEdit6Exit looks
// for that '*', so the two must change together.
const char* const kTimeMask = "!00/00/0000; 00:00:00;1;*";

QString U(const char* s) {
  return QString::fromUtf8(s);
}

// The tick is set before the caller connects a handler, so a box's starting state reaches the
// arrays and options by other means: the constructor's fills and SyncOptions.
QCheckBox* MakeBox(QWidget* parent, const char* name, const QString& caption, bool checked) {
  auto* b = new QCheckBox(caption, parent);
  b->setObjectName(name);
  b->setChecked(checked);
  return b;
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QRadioButton(caption, parent);
  b->setObjectName(name);
  return b;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& caption) {
  auto* g = new QGroupBox(caption, parent);
  g->setObjectName(name);
  return g;
}

// A check box or radio button counts by its state; any other sender (the dialog) as checked.
bool SenderChecked(QObject* sender) {
  // A null sender fails the cast and so counts as checked too.
  if (auto* b = qobject_cast<QAbstractButton*>(sender); b && b->isCheckable())
    return b->isChecked();
  return true;
}

// The index of the first checked button, else -1.
template <size_t N>
int CheckedIndex(const std::array<QRadioButton*, N>& buttons) {
  // Null entries are skipped, which allows for an array that is still being filled. On -1 the
  // callers keep the kind they had.
  for (size_t i = 0; i < N; ++i)
    if (buttons[i] && buttons[i]->isChecked()) return static_cast<int>(i);
  return -1;
}

}  // namespace

TForm_Settings::TForm_Settings(Session& session, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      session_(session) {
  setObjectName("Form_Settings");
  setWindowTitle(U("Установки"));
  setModal(false);
  QFont f("Arial");
  f.setPixelSize(13);
  setFont(f);
  // The frame comes first because it creates the sheets that the page builders use as parents.
  BuildFrame();
  BuildSavePage();
  BuildGraphsPage();
  BuildExtraPage();
  BuildProtocolPage();
  BuildVisibilityPage();
  StepSplashProgress(10);
  // Lets waiting events, such as the splash repaint, run in the middle of construction.
  QApplication::processEvents();
  // Matches the sixteen item boxes, which are built ticked.
  RecordItems.fill(1);
  session_.Options.BeepFlags.fill(false);
  Point_ComboBox->setCurrentIndex(0);
  Graph_List->setCurrentIndex(0);
  ProtocolGraphs.fill(0);
  WindowVisibility = kDefaultWindowVisibility;
  HelpService::SetHelpContext(PageControl1, 104);
  PageControl1->setCurrentWidget(TabSheet5);
  // PageControl1Change listens to tabBarClicked, which a page chosen from code does not send, so
  // the context of the opening page is set by hand.
  HelpService::SetHelpContext(PageControl1, PageHelpContext(TabSheet5));
  // Some boxes got their starting state before their handlers were connected, so the session has
  // not heard of them. This copies them over, for example the 0.1 resolution and the automatic
  // change of windows, both on at the start.
  SyncOptions();
  adjustSize();
  // The size is fixed at what the finished pages ask for, so this has to follow the builders.
  setFixedSize(sizeHint());
}

TForm_Settings::~TForm_Settings() = default;

void TForm_Settings::BuildFrame() {
  // Addresses of the members, so that the frame builder can fill them in; the page builders below
  // depend on these pointers.
  QWidget** sheets[] = {&TabSheet1, &TabSheet2, &TabSheet3, &TabSheet5, &TabSheet4};
  PageControl1 = BuildPagedFrame(this, kPages, sheets, BitBtn1, BitBtn2);
  connect(PageControl1, &QTabWidget::tabBarClicked, this, &TForm_Settings::PageControl1Change);
  // The dialog is hidden, not destroyed: its boxes hold the settings that ExtraWord, ProtocolWord
  // and RecordItemBoxes read later.
  OnButtonClick(BitBtn1, [this] { hide(); });
  OnButtonClick(BitBtn2, [this] {
    HelpService::HelpContext(PageHelpContext(PageControl1->currentWidget()));
  });
}

void TForm_Settings::BuildSavePage() {
  auto* page = new QHBoxLayout(TabSheet1);
  auto* items = MakeGroup(TabSheet1, "GroupBox1", U("Сохраняемые данные"));
  auto* grid = new QVBoxLayout(items);
  grid->setSpacing(2);
  for (int k = 0; k < 16; ++k) {
    ItemBox[k] = MakeBox(items, kItems[k].name, U(kItems[k].caption), true);
    grid->addWidget(ItemBox[k]);
    OnCheckBoxClick(ItemBox[k], [this, k] { RecordItemClick(k); });
  }
  grid->addStretch(1);
  page->addWidget(items);

  auto* windows = MakeGroup(TabSheet1, "GroupBox2", U("Интервалы записи"));
  auto* g = new QGridLayout(windows);
  g->setVerticalSpacing(3);
  g->addWidget(new QLabel(U("Начало записи"), windows), 0, 1);
  g->addWidget(new QLabel(U("Конец записи"), windows), 0, 2);
  for (int k = 0; k < 10; ++k) {
    const QByteArray boxName = "CheckBox" + QByteArray::number(k + 1);
    WindowBox[k] = MakeBox(windows, boxName.constData(), U("№") + QString::number(k + 1), false);
    WindowBox[k]->setToolTip(U(kWindowHint));
    g->addWidget(WindowBox[k], k + 1, 0);
    for (int e = 0; e < 2; ++e) {
      auto* edit = new TMaskEdit(windows);
      // Window k has its start in edit 2k+2 and its end in 2k+3, kept at TimeEdit[2k] and
      // TimeEdit[2k+1]. Window 3 has k = 2, so its edits are MaskEdit6 and MaskEdit7 at indexes 4
      // and 5.
      edit->setObjectName("MaskEdit" + QString::number(2 * k + 2 + e));
      edit->SetEditMask(U(kTimeMask));
      // The default goes in before Change is connected, so EditChange does not run for it.
      edit->SetText(U(kDefaultRecordingTime));
      edit->setMaxLength(20);
      edit->setToolTip(U(kTimeHint));
      // Wide enough for a complete date and time in the current font, with 16 pixels over for the
      // frame.
      edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance("00.00.0000; 00:00:00") + 16);
      TimeEdit[2 * k + e] = edit;
      g->addWidget(edit, k + 1, 1 + e);
      connect(edit, &TMaskEdit::Change, this, [this, edit] { EditChange(edit); });
    }
  }
  // Start of window 3 alone resets an unfinished text when it loses the focus.
  MaskEdit(6)->installEventFilter(this);
  // Row 0 holds the headings and rows 1 to 10 the windows; the empty row 11 takes the spare
  // height.
  g->setRowStretch(11, 1);
  page->addWidget(windows, 1);
}

void TForm_Settings::BuildExtraPage() {
  auto* page = new QGridLayout(TabSheet3);
  auto* beeps = MakeGroup(TabSheet3, "GroupBox3", U("Звуковой сигнал при:"));
  auto* bl = new QVBoxLayout(beeps);
  for (int i = 0; i < 6; ++i) {
    BeepBox[i] = MakeBox(beeps, kBeeps[i].name, U(kBeeps[i].caption), false);
    bl->addWidget(BeepBox[i]);
    OnCheckBoxClick(BeepBox[i], [this, i] { BeepClick(i); });
  }
  page->addWidget(beeps, 0, 0, 2, 1);

  auto* messages = MakeGroup(TabSheet3, "GroupBox4", U("Сообщения о"));
  auto* ml = new QVBoxLayout(messages);
  CheckBox33 = MakeBox(messages, "CheckBox33", U("Потере точности"), false);
  ml->addWidget(CheckBox33);
  OnCheckBoxClick(CheckBox33, [this] { CheckBox33Click(); });
  page->addWidget(messages, 0, 1);

  auto* resolution = MakeGroup(TabSheet3, "RadioGroup1", U("Выбор разрешения 0.1/0.01"));
  auto* rl = new QVBoxLayout(resolution);
  RadioButton1 = MakeRadio(resolution, "RadioButton1", U("Разрешение 0.1"));
  RadioButton2 = MakeRadio(resolution, "RadioButton2", U("Разрешение 0.01"));
  RadioButton1->setChecked(true);
  rl->addWidget(RadioButton1);
  rl->addWidget(RadioButton2);
  page->addWidget(resolution, 1, 1);

  auto* replay = MakeGroup(TabSheet3, "GroupBox5", U("Воспроизведение файла результатов"));
  auto* pl = new QVBoxLayout(replay);
  ViewMask = MakeBox(replay, "ViewMask", U("Отображение масок, сохраненных в файле"), true);
  pl->addWidget(ViewMask);
  page->addWidget(replay, 2, 0, 1, 2);

  HintCheckBox = MakeBox(TabSheet3, "HintCheckBox", U("Индикация подсказок"), true);
  OnCheckBoxClick(HintCheckBox, [this] { HintCheckBoxClick(); });
  page->addWidget(HintCheckBox, 3, 0, 1, 2);
  page->setRowStretch(4, 1);
  // The two radio buttons exclude each other, so choosing either one toggles this one, and a
  // single connection covers both. It is made after the starting tick, which therefore does not
  // call SyncOptions.
  connect(RadioButton1, &QRadioButton::toggled, this, [this] { SyncOptions(); });
}

void TForm_Settings::BuildProtocolPage() {
  auto* page = new QVBoxLayout(TabSheet5);
  auto* top = new QGridLayout;
  AutoRep_CheckBox = MakeBox(TabSheet5, "AutoRep_CheckBox", U("Автозапись протокола"), false);
  Event_CheckBox = MakeBox(TabSheet5, "Event_CheckBox", U("по событию"), false);
  Interval_CheckBox = MakeBox(TabSheet5, "Interval_CheckBox", U("через интервал"), false);
  // These two, the interval and its unit depend on automatic recording, which starts unticked;
  // AutoRep_CheckBoxClick enables them.
  Event_CheckBox->setEnabled(false);
  Interval_CheckBox->setEnabled(false);
  TimeInterval_CSpinEdit = new QSpinBox(TabSheet5);
  TimeInterval_CSpinEdit->setObjectName("TimeInterval_CSpinEdit");
  TimeInterval_CSpinEdit->setRange(0, 100000);
  TimeInterval_CSpinEdit->setValue(600);
  TimeInterval_CSpinEdit->setEnabled(false);
  TimeInterval_CSpinEdit->setToolTip(
      U("Интервал времени,через который производится периодическая запись протокола"));
  IntervalUnit_Label = new QLabel(U("c"), TabSheet5);
  IntervalUnit_Label->setObjectName("Label5");
  IntervalUnit_Label->setEnabled(false);
  top->addWidget(AutoRep_CheckBox, 0, 0, 1, 3);
  top->addWidget(Event_CheckBox, 1, 0);
  top->addWidget(Interval_CheckBox, 2, 0);
  top->addWidget(TimeInterval_CSpinEdit, 2, 1);
  top->addWidget(IntervalUnit_Label, 2, 2);
  top->setColumnStretch(3, 1);
  page->addLayout(top);
  OnCheckBoxClick(AutoRep_CheckBox, [this] { AutoRep_CheckBoxClick(); });
  // The event box feeds the session's options. The interval box has no handler here because
  // SyncOptions does not copy it; ProtocolWord reads it from the box.
  OnCheckBoxClick(Event_CheckBox, [this] { SyncOptions(); });

  CheckBox36 = MakeBox(TabSheet5, "CheckBox36", U("Запись графических данных"), false);
  page->addWidget(CheckBox36);
  OnCheckBoxClick(CheckBox36, [this] { CheckBox36Click(CheckBox36); });

  auto* row = new QHBoxLayout;
  RadioGroup3 = MakeGroup(TabSheet5, "RadioGroup3", U("Тип сигнала"));
  auto* kinds = new QVBoxLayout(RadioGroup3);
  kinds->setSpacing(1);
  for (int i = 0; i < 8; ++i) {
    GraphRep[i] = MakeRadio(RadioGroup3, kGraphRepNames[i], U(kKindCaptions[i]));
    kinds->addWidget(GraphRep[i]);
  }
  // Ticked before the radio buttons get their handlers, so CheckSignal is called by hand at the
  // end of this method.
  GraphRep[0]->setChecked(true);
  row->addWidget(RadioGroup3);
  GroupBox7 = MakeGroup(TabSheet5, "GroupBox7", U("График"));
  auto* graphs = new QVBoxLayout(GroupBox7);
  graphs->setSpacing(1);
  SpSignal_CheckBox = MakeBox(GroupBox7, "SpSignal_CheckBox", U("Осциллограмма сигнала"), false);
  Spectr_CheckBox = MakeBox(GroupBox7, "Spectr_CheckBox", LoadStr(265), false);
  Signal_CheckBox = MakeBox(GroupBox7, "Signal_CheckBox", U("Выбранные параметры"), false);
  TableGraph_CheckBox = MakeBox(GroupBox7, "TableGraph_CheckBox", LoadStr(151), false);
  LevDiag_CheckBox =
      MakeBox(GroupBox7, "LevDiag_CheckBox", LoadStr(103) + "(L)," + LoadStr(104) + "(L).", false);
  FreqDiag_CheckBox =
      MakeBox(GroupBox7, "FreqDiag_CheckBox", U("A(f), Cиг/Шум(f), C/ШумПс(f)"), false);
  KgDiag_CheckBox = MakeBox(GroupBox7, "KgDiag_CheckBox", LoadStr(115), false);
  // ProtocolBoxes copies the pointers as they are now, so the seven boxes must exist by this
  // point.
  for (QCheckBox* b : ProtocolBoxes()) {
    graphs->addWidget(b);
    OnCheckBoxClick(b, [this, b] { CheckGraph(b); });
  }
  for (QRadioButton* b : GraphRep) OnRadioClick(b, [this, b] { CheckSignal(b); });
  row->addWidget(GroupBox7, 1);
  page->addLayout(row, 1);
  // Hidden until pictures are written.
  RadioGroup3->setVisible(false);
  GroupBox7->setVisible(false);
  // The dialog as sender counts as checked, so the boxes take the enabling, captions and ticks of
  // the first kind.
  CheckSignal(this);
}

void TForm_Settings::BuildVisibilityPage() {
  auto* page = new QVBoxLayout(TabSheet4);
  AutoChangeForm_CheckBox =
      MakeBox(TabSheet4, "AutoChangeForm_CheckBox", U("Автоматическая смена окон"), true);
  OnCheckBoxClick(AutoChangeForm_CheckBox, [this] { SyncOptions(); });
  page->addWidget(AutoChangeForm_CheckBox);
  auto* row = new QHBoxLayout;
  auto* kindsGroup = MakeGroup(TabSheet4, "RadioGroup4", U("Тип сигнала"));
  auto* kinds = new QVBoxLayout(kindsGroup);
  kinds->setSpacing(1);
  for (int i = 0; i < 8; ++i) {
    KindVis[i] = MakeRadio(kindsGroup, kVisNames[i], U(kKindCaptions[i]));
    kinds->addWidget(KindVis[i]);
    QRadioButton* b = KindVis[i];
    // CheckSignalVis uses the nine window boxes made further down, so no kind may be ticked until
    // they exist. That is why the first kind is chosen on the last line of this method.
    OnRadioClick(b, [this, b] { CheckSignalVis(b); });
  }
  row->addWidget(kindsGroup);
  auto* windows = MakeGroup(TabSheet4, "GroupBox8", U("Окно"));
  auto* wl = new QVBoxLayout(windows);
  wl->setSpacing(1);
  OscVis_CheckBox = MakeBox(windows, "OscVis_CheckBox", U("Осциллограмма сигнала"), false);
  SpVis_CheckBox = MakeBox(windows, "SpVis_CheckBox", LoadStr(265), false);
  SigVis_CheckBox = MakeBox(windows, "SigVis_CheckBox", U("Выбранные параметры"), false);
  TabGrVis_CheckBox = MakeBox(windows, "TabGrVis_CheckBox", LoadStr(151), false);
  LevVis_CheckBox =
      MakeBox(windows, "LevVis_CheckBox", LoadStr(103) + "(L)," + LoadStr(104) + "(L).", false);
  FreqVis_CheckBox = MakeBox(windows, "FreqVis_CheckBox", U("A(f), Cиг/Шум(f), C/ШумПс(f)"), false);
  KgVis_CheckBox = MakeBox(windows, "KgVis_CheckBox", LoadStr(115), false);
  ResVis_CheckBox = MakeBox(windows, "ResVis_CheckBox", U("Основные параметры"), false);
  RandVis_CheckBox = MakeBox(windows, "RandVis_CheckBox", U("Случайные события"), false);
  for (QCheckBox* b : VisibilityBoxes()) {
    wl->addWidget(b);
    OnCheckBoxClick(b, [this, b] { CheckGraphVis(b); });
  }
  row->addWidget(windows, 1);
  page->addLayout(row, 1);
  // The page starts on noise with its windows ticked.
  KindVis[0]->setChecked(true);
}

// The position in this array is the bit in a ProtocolGraphs mask: SpSignal_CheckBox is 0x01,
// LevDiag_CheckBox at index 4 is 0x10. A new order would give existing masks another meaning.
std::array<QCheckBox*, 7> TForm_Settings::ProtocolBoxes() const {
  return {SpSignal_CheckBox, Spectr_CheckBox,   Signal_CheckBox, TableGraph_CheckBox,
          LevDiag_CheckBox,  FreqDiag_CheckBox, KgDiag_CheckBox};
}

// The position is the bit in a WindowVisibility mask. The first seven follow the order of
// ProtocolBoxes; ResVis_CheckBox is 0x80 and RandVis_CheckBox 0x100, which is why these masks need
// sixteen bits.
std::array<QCheckBox*, 9> TForm_Settings::VisibilityBoxes() const {
  return {OscVis_CheckBox,  SpVis_CheckBox, SigVis_CheckBox, TabGrVis_CheckBox, LevVis_CheckBox,
          FreqVis_CheckBox, KgVis_CheckBox, ResVis_CheckBox, RandVis_CheckBox};
}

int TForm_Settings::PageHelpContext(const QWidget* page) {
  return PageHelpContextOf(kPages, page);
}

// Copies the current ticks into the session's options as a whole, so it may be repeated freely.
// The null tests are for controls whose page is not built yet; the option of a missing control
// stays as it was.
void TForm_Settings::SyncOptions() {
  FrameOptions& o = session_.Options;
  if (AutoRep_CheckBox) o.AutoProtocol = AutoRep_CheckBox->isChecked();
  if (Event_CheckBox) o.ProtocolByEvent = Event_CheckBox->isChecked();
  if (AutoChangeForm_CheckBox) o.AutoChangeForm = AutoChangeForm_CheckBox->isChecked();
  if (RadioButton1) o.Resolution01 = RadioButton1->isChecked();
  for (int i = 0; i < 6; ++i)
    if (BeepBox[i]) o.BeepFlags[i] = BeepBox[i]->isChecked();
  if (CheckBox33) o.PrecisionMessages = CheckBox33->isChecked();
}

// Takes the tick into RecordItems and sets the low bit of the session's ContentFlags, even when
// the value has not changed.
void TForm_Settings::RecordItemClick(int k) {
  RecordItems[k] = ItemBox[k]->isChecked() ? 1 : 0;
  session_.SessionState.ContentFlags |= 0x0001;
}

void TForm_Settings::BeepClick(int index) {
  session_.Options.BeepFlags[index] = BeepBox[index]->isChecked();
}

void TForm_Settings::CheckBox33Click() {
  session_.Options.PrecisionMessages = CheckBox33->isChecked();
}

// Runs on each change of a recording time and replaces the text when NormalizeRecordingTime gives
// back something else.
void TForm_Settings::EditChange(TMaskEdit* edit) {
  const QString text = edit->Text();
  const QString fixed = QString::fromStdString(NormalizeRecordingTime(text.toStdString()));
  // Text that needs no correction stops here, which also ends the round that SetText starts if it
  // reports a change of its own.
  if (fixed == text) return;
  // Put back where the typing goes on.
  const int at = edit->cursorPosition();
  edit->SetText(fixed);
  edit->setCursorPosition(at);
}

void TForm_Settings::MaskEdit6Exit() {
  TMaskEdit* edit = MaskEdit(6);
  // Looks at the displayed text, where untyped digits show as '*'. A single one is enough to bring
  // back the whole default; the digits already typed are not kept.
  if (edit->displayText().contains('*')) edit->SetText(U(kDefaultRecordingTime));
}

void TForm_Settings::AutoRep_CheckBoxClick() {
  const bool a = AutoRep_CheckBox->isChecked();
  // The event box follows the automatic box both ways. The interval box is cleared when automatic
  // recording goes off, but is not ticked when it comes on.
  Event_CheckBox->setChecked(a);
  Event_CheckBox->setEnabled(a);
  Interval_CheckBox->setEnabled(a);
  TimeInterval_CSpinEdit->setEnabled(a);
  IntervalUnit_Label->setEnabled(a);
  if (!a) Interval_CheckBox->setChecked(false);
  // The automatic and event boxes both have a place in the options, so they are copied after both
  // are settled.
  SyncOptions();
}

void TForm_Settings::CheckBox36Click(QObject* sender) {
  const bool on = CheckBox36->isChecked();
  RadioGroup3->setVisible(on);
  GroupBox7->setVisible(on);
  // The sender goes on to CheckSignal. A ticked box reloads the graph ticks from the mask; an
  // unticked one stops after the captions and enabling and leaves the ticks alone.
  CheckSignal(sender);
}

// Fits the seven graph boxes to the chosen signal kind in three steps: a common state, the
// differences of that kind, then the ticks from its mask. A new kind needs its differences in the
// switch, because the common state undoes only part of what another kind has set.
void TForm_Settings::CheckSignal(QObject* sender) {
  Spectr_CheckBox->setText(LoadStr(265));
  TableGraph_CheckBox->setEnabled(true);
  SpSignal_CheckBox->setEnabled(true);
  Spectr_CheckBox->setEnabled(true);
  LevDiag_CheckBox->setEnabled(false);
  FreqDiag_CheckBox->setEnabled(false);
  KgDiag_CheckBox->setEnabled(false);
  // With no kind ticked the previous one stays in force.
  if (const int k = CheckedIndex(GraphRep); k >= 0) ProtocolPageKind = static_cast<uint8_t>(k);
  switch (ProtocolPageKind) {
    case 0:
      TableGraph_CheckBox->setText(LoadStr(151));
      break;
    case 1:
      TableGraph_CheckBox->setText(LoadStr(289));
      LevDiag_CheckBox->setEnabled(true);
      FreqDiag_CheckBox->setEnabled(true);
      KgDiag_CheckBox->setEnabled(true);
      // Kinds 3 and 4 give the level and Kg boxes other captions and the common state does not
      // restore them, so the full ones are put back here.
      LevDiag_CheckBox->setText(LoadStr(103) + "(L)," + LoadStr(104) + "(L).");
      KgDiag_CheckBox->setText(LoadStr(115));
      break;
    case 2:
      TableGraph_CheckBox->setText(LoadStr(292));
      break;
    case 3:
      TableGraph_CheckBox->setEnabled(false);
      LevDiag_CheckBox->setEnabled(true);
      LevDiag_CheckBox->setText(LoadStr(103) + "(L)");
      break;
    case 4:
      TableGraph_CheckBox->setEnabled(false);
      KgDiag_CheckBox->setEnabled(true);
      KgDiag_CheckBox->setText(LoadStr(116));
      break;
    case 5:
      TableGraph_CheckBox->setEnabled(false);
      SpSignal_CheckBox->setEnabled(false);
      Spectr_CheckBox->setText(LoadStr(264));
      break;
    case 6:
      TableGraph_CheckBox->setText(LoadStr(294));
      break;
    case 7:
      SpSignal_CheckBox->setEnabled(false);
      Spectr_CheckBox->setEnabled(false);
      TableGraph_CheckBox->setText(LoadStr(296));
      break;
    default:
      break;
  }
  // When the choice moves from one kind to another, the button that lost its tick may report too;
  // it must not load the mask. A kind at or above kOptionKinds has no mask to load.
  if (!SenderChecked(sender) || ProtocolPageKind >= kOptionKinds) return;
  // Each box's handler writes back the bit it was set from; the bits are taken first.
  const uint8_t bits = ProtocolGraphs[ProtocolPageKind];
  const auto boxes = ProtocolBoxes();
  // A mask of 0x12 has bits 1 and 4 set, so it ticks Spectr_CheckBox and LevDiag_CheckBox and
  // clears the other five. Disabled boxes are set as well, so being disabled does not cost a box
  // its bit.
  for (int i = 0; i < 7; ++i) boxes[i]->setChecked(bits & (1 << i));
}

void TForm_Settings::CheckGraph(QObject* sender) {
  // The kind is read again from the radio buttons, so the bit lands in the mask of the kind now
  // chosen.
  if (const int k = CheckedIndex(GraphRep); k >= 0) ProtocolPageKind = static_cast<uint8_t>(k);
  if (ProtocolPageKind >= kOptionKinds) return;
  const auto boxes = ProtocolBoxes();
  for (int i = 0; i < 7; ++i) {
    // The box is found by its address and its position gives the bit; a sender that is not among
    // the seven changes nothing.
    if (boxes[i] != sender) continue;
    uint8_t& bits = ProtocolGraphs[ProtocolPageKind];
    // For FreqDiag_CheckBox i is 5: a tick sets 0x20, and clearing it keeps the bits of 0xDF. The
    // other six graphs of the kind are untouched.
    if (boxes[i]->isChecked())
      bits |= static_cast<uint8_t>(1 << i);
    else
      bits &= static_cast<uint8_t>(~(1 << i));
  }
}

// The counterpart of CheckSignal for the visibility page, with the same three steps over nine
// boxes and the masks of WindowVisibility.
void TForm_Settings::CheckSignalVis(QObject* sender) {
  SpVis_CheckBox->setText(LoadStr(265));
  for (QCheckBox* b : {TabGrVis_CheckBox, OscVis_CheckBox, SpVis_CheckBox, ResVis_CheckBox,
                       RandVis_CheckBox, SigVis_CheckBox})
    b->setEnabled(true);
  // The level, frequency and Kg windows start disabled; kind 1 enables the three, kind 3 the level
  // one and kind 4 the Kg one.
  for (QCheckBox* b : {LevVis_CheckBox, FreqVis_CheckBox, KgVis_CheckBox}) b->setEnabled(false);
  if (const int k = CheckedIndex(KindVis); k >= 0) VisibilityPageKind = static_cast<uint8_t>(k);
  switch (VisibilityPageKind) {
    case 0:
      TabGrVis_CheckBox->setText(LoadStr(151));
      break;
    case 1:
      TabGrVis_CheckBox->setText(LoadStr(289));
      LevVis_CheckBox->setEnabled(true);
      FreqVis_CheckBox->setEnabled(true);
      KgVis_CheckBox->setEnabled(true);
      // Kinds 3 and 4 change these two captions, so they are set again on the way back to this
      // kind.
      LevVis_CheckBox->setText(LoadStr(103) + "(L)," + LoadStr(104) + "(L).");
      KgVis_CheckBox->setText(LoadStr(115));
      break;
    case 2:
      RandVis_CheckBox->setEnabled(false);
      TabGrVis_CheckBox->setText(LoadStr(292));
      break;
    case 3:
      RandVis_CheckBox->setEnabled(false);
      TabGrVis_CheckBox->setEnabled(false);
      LevVis_CheckBox->setEnabled(true);
      LevVis_CheckBox->setText(LoadStr(103) + "(L)");
      break;
    case 4:
      RandVis_CheckBox->setEnabled(false);
      TabGrVis_CheckBox->setEnabled(false);
      KgVis_CheckBox->setEnabled(true);
      KgVis_CheckBox->setText(LoadStr(116));
      break;
    case 5:
      RandVis_CheckBox->setEnabled(false);
      TabGrVis_CheckBox->setEnabled(false);
      OscVis_CheckBox->setEnabled(false);
      SpVis_CheckBox->setText(LoadStr(264));
      break;
    case 6:
      ResVis_CheckBox->setEnabled(false);
      RandVis_CheckBox->setEnabled(false);
      TabGrVis_CheckBox->setText(LoadStr(294));
      break;
    case 7:
      SpVis_CheckBox->setEnabled(false);
      ResVis_CheckBox->setEnabled(false);
      RandVis_CheckBox->setEnabled(false);
      OscVis_CheckBox->setEnabled(false);
      TabGrVis_CheckBox->setText(LoadStr(296));
      break;
    default:
      break;
  }
  if (!SenderChecked(sender) || VisibilityPageKind >= kOptionKinds) return;
  // Taken as a copy before the loop, because setting a box can run CheckGraphVis, which writes to
  // the same mask.
  const uint16_t bits = WindowVisibility[VisibilityPageKind];
  const auto boxes = VisibilityBoxes();
  // A mask of 0x183 has bits 0, 1, 7 and 8 set: it ticks the oscillogram, spectrum, main
  // parameters and random events boxes.
  for (int i = 0; i < 9; ++i) boxes[i]->setChecked(bits & (1 << i));
}

// The reverse of the loading in CheckSignalVis: the clicked box writes its one bit into the mask
// of the chosen kind.
void TForm_Settings::CheckGraphVis(QObject* sender) {
  if (const int k = CheckedIndex(KindVis); k >= 0) VisibilityPageKind = static_cast<uint8_t>(k);
  if (VisibilityPageKind >= kOptionKinds) return;
  const auto boxes = VisibilityBoxes();
  for (int i = 0; i < 9; ++i) {
    if (boxes[i] != sender) continue;
    uint16_t& bits = WindowVisibility[VisibilityPageKind];
    // For RandVis_CheckBox i is 8, so a tick sets 0x100 and clearing it keeps the bits of 0xFEFF.
    if (boxes[i]->isChecked())
      bits |= static_cast<uint16_t>(1 << i);
    else
      bits &= static_cast<uint16_t>(~(1 << i));
  }
}

void TForm_Settings::HintCheckBoxClick() {
  SetShowHints(HintCheckBox->isChecked());
}

void TForm_Settings::PageControl1Change(int index) {
  // Only the user's choice of a page moves the help context; the main window's commands choose
  // pages from code.
  if (index < 0) return;
  // The page comes from the clicked index, so the result does not depend on whether the tab widget
  // has already changed its current page.
  HelpService::SetHelpContext(PageControl1, PageHelpContext(PageControl1->widget(index)));
}

// Runs whenever the window becomes active, not just when it is first shown, so what it does must
// bear repeating.
void TForm_Settings::FormActivate() {
  const int role = CheckedColorRole();
  // A colour sample is loaded for roles 1 to 4; another value leaves the sample as it is.
  if (role >= 1 && role <= 4) LoadColorSample(role);
  // The dialog as sender counts as checked, so the graph ticks are taken again from ProtocolGraphs
  // even while CheckBox36 is off.
  CheckBox36Click(this);
}

void TForm_Settings::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    hide();
    // Returning here keeps Escape from QDialog, which would reject the dialog; it is hidden just
    // as with the first button.
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TForm_Settings::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the event before the edit does. The event is not swallowed, so the edit still
  // handles its own loss of focus.
  if (event->type() == QEvent::FocusOut && watched == MaskEdit(6)) MaskEdit6Exit();
  return QDialog::eventFilter(watched, event);
}

bool TForm_Settings::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(event);
}

// Packs the extra page from the controls themselves, not from the session's options. Hints have a
// bit in the word but no place in SyncOptions.
uint16_t TForm_Settings::ExtraWord() const {
  ExtraOptions o;
  for (int i = 0; i < 6; ++i) o.Beep[i] = BeepBox[i]->isChecked();
  o.PrecisionMessages = CheckBox33->isChecked();
  o.Resolution01 = RadioButton1->isChecked();
  o.Hints = HintCheckBox->isChecked();
  return PackExtraOptions(o);
}

void TForm_Settings::SetExtraWord(uint16_t word) {
  const ExtraOptions o = UnpackExtraOptions(word);
  for (int i = 0; i < 6; ++i) BeepBox[i]->setChecked(o.Beep[i]);
  CheckBox33->setChecked(o.PrecisionMessages);
  (o.Resolution01 ? RadioButton1 : RadioButton2)->setChecked(true);
  HintCheckBox->setChecked(o.Hints);
  // A box that already shows its value sends no signal, so its handler does not run; this brings
  // the options into line whatever the boxes showed before.
  SyncOptions();
}

uint16_t TForm_Settings::ProtocolWord() const {
  // The four values go by position: automatic, by event, by interval, pictures. The length of the
  // interval is not part of the word.
  return PackProtocolOptions({AutoRep_CheckBox->isChecked(), Event_CheckBox->isChecked(),
                              Interval_CheckBox->isChecked(), CheckBox36->isChecked()});
}

void TForm_Settings::SetProtocolWord(uint16_t word) {
  const ProtocolOptions o = UnpackProtocolOptions(word);
  // The automatic box first: its handler sets the other two, which the word then overrides.
  AutoRep_CheckBox->setChecked(o.AutoRep);
  // With automatic on and event off in the word, the line above may have just ticked this box, and
  // here it is cleared again.
  Event_CheckBox->setChecked(o.ByEvent);
  Interval_CheckBox->setChecked(o.ByInterval);
  CheckBox36->setChecked(o.Pictures);
  SyncOptions();
}

// Reads the boxes, not RecordItems, so the word gives what the page shows even where the array
// holds something else.
uint16_t TForm_Settings::RecordItemBoxes() const {
  RecordItemSet items{};
  for (int k = 0; k < 16; ++k) items[k] = ItemBox[k]->isChecked() ? 1 : 0;
  return SaveFlagsToWord(items);
}

void TForm_Settings::SetRecordItemBoxes(uint16_t word) {
  for (int k = 0; k < 16; ++k) {
    // Bit k belongs to item k, and a clear bit unticks its box: 0x0021 leaves items 0 and 5 ticked
    // and the other fourteen clear.
    ItemBox[k]->setChecked((word >> k) & 1);
    RecordItemClick(k);  // also when the box already showed it
  }
}

// Brings RecordItems back to what the page shows. Unlike RecordItemClick it leaves the session's
// ContentFlags alone.
void TForm_Settings::RestoreRecordItemsFromBoxes() {
  for (int k = 0; k < 16; ++k) RecordItems[k] = ItemBox[k]->isChecked() ? 1 : 0;
}

// The bit argument is a mask, not an index: 0x02 asks for the spectrum. A kind outside the stored
// masks gives false.
bool TForm_Settings::ProtocolGraphWanted(int kind, int bit) const {
  if (kind < 0 || kind >= kOptionKinds) return false;
  // With CheckBox36 off no graph is wanted, though the masks keep their bits for when it is ticked
  // again.
  return CheckBox36->isChecked() && (ProtocolGraphs[kind] & bit);
}

}  // namespace vrk
