// The meter page: counter thresholds and dead times, registration and averaging times, the
// input range and its automatic switching, the counter reset and the meter restart.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>
#include <cstdio>

#include "controls/mask_edit.h"
#include "controls/nvqxc_spin_edit.h"
#include "controls/panel.h"
#include "controls/vcl.h"
#include "platform/number_text.h"
#include "settings/set_device_controls.h"
#include "settings/set_device_impl.h"

namespace vrk {
namespace {

QLabel* SmallLabel(QWidget* parent, const char* text, int px = 12) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  QFont f = l->font();
  f.setPixelSize(px);
  l->setFont(f);
  return l;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, const char* title) {
  auto* g = new QGroupBox(QString::fromUtf8(title), parent);
  g->setObjectName(name);
  QFont f = g->font();
  f.setPixelSize(13);
  g->setFont(f);
  return g;
}

QString Whole(float v) {
  return QString::fromStdString(FloatToStr(std::floor(v)));
}

// Characters from (1-based) to the length given, as a whole number; not a number counts as 0.
int Part(const QString& text, int from, int length) {
  bool ok = false;
  const int v = text.mid(from - 1, length).trimmed().toInt(&ok);
  return ok && v > 0 ? v : 0;
}

}  // namespace

void TForm_SetDevice::BuildMeterPage() {
  auto* page = TightGrid(TabSheet3, 2);
  page->setHorizontalSpacing(3);
  page->setVerticalSpacing(3);

  // The four random-event counters: threshold and dead time.
  struct Counter {
    QGroupBox** group;
    const char* name;
    const char* title;
    TNvQXCSpinEdit** threshold;
    const char* thresholdName;
    const char* thresholdLabel;
    double min, max, value;
    TNvQXCSpinEdit** dead;
    const char* deadName;
  };
  const Counter counters[] = {
      {&Meter_GroupBox11, "Meter_GroupBox11", "Скачки фазы", &Fi_Porog, "Fi_Porog", "Порог,гр", 5,
       45, 15, &Fi_tm, "Fi_tm"},
      {&Meter_GroupBox12, "Meter_GroupBox12", "Скачки амплитуды", &Am_Porog, "Am_Porog",
       "Порог,дБм", 2, 9, 2, &Am_tm, "Am_tm"},
      {&Meter_GroupBox14, "Meter_GroupBox14", "Перерывы связи", &I_Porog, "I_Porog", "Порог,дБм",
       -50, 100, -24, &I_tm, "I_tm"},
      {&Meter_GroupBox13, "Meter_GroupBox13", "Импульсн. помехи", &P_Porog, "P_Porog", "Порог,дБм",
       -50, 100, -14, &P_tm, "P_tm"},
  };
  auto* left = new QWidget(TabSheet3);
  auto* lg = TightGrid(left, 0);
  lg->setVerticalSpacing(3);
  int row = 0;
  for (const Counter& c : counters) {
    QGroupBox* g = MakeGroup(left, c.name, c.title);
    *c.group = g;
    *c.threshold = MakeSpin(g, c.thresholdName, c.min, c.max, c.value, 6);
    *c.dead = MakeSpin(g, c.deadName, 2, 125, 125, 6);
    auto* gg = TightGrid(g, 2);
    gg->addWidget(SmallLabel(g, c.thresholdLabel), 0, 0, Qt::AlignRight);
    gg->addWidget(*c.threshold, 0, 1);
    gg->addWidget(SmallLabel(g, "\"Мертвое\"  время,мс"), 1, 0, Qt::AlignRight);
    gg->addWidget(*c.dead, 1, 1);
    lg->addWidget(g, row++, 0, 1, 2);
  }
  Zero_Button = new QPushButton(QString::fromUtf8("Сброс счета"), left);
  Zero_Button->setObjectName("Zero_Button");
  Restart_Button = new QPushButton(QString::fromUtf8("Рестарт измерителя"), left);
  Restart_Button->setObjectName("Restart_Button");
  for (QPushButton* b : {Zero_Button, Restart_Button}) {
    b->setAutoDefault(false);
    QFont f = b->font();
    f.setPixelSize(12);
    b->setFont(f);
    b->setStyleSheet("QPushButton { padding: 3px 4px; }");
  }
  lg->addWidget(Zero_Button, row, 0);
  lg->addWidget(Restart_Button, row++, 1);
  lg->setRowStretch(row, 1);

  // The characteristic diagrams' options.
  GroupBox2 = MakeGroup(TabSheet3, "GroupBox2", "Построение х-к");
  {
    auto box = [this](const char* name, const char* text) {
      auto* c = new QCheckBox(QString::fromUtf8(text), GroupBox2);
      c->setObjectName(name);
      c->setChecked(true);
      QFont f = c->font();
      f.setPixelSize(12);
      c->setFont(f);
      return c;
    };
    SIN_ACHCheckBox = box("SIN_ACHCheckBox", "SIN,   дБм");
    O131_ACHCheckBox = box("O131_ACHCheckBox", "O.131,дБм");
    O42_ACHCheckBox = box("O42_ACHCheckBox", "O.42,  дБм");
    const QString ref = QString::fromUtf8("Опорный уровень");
    SIN_ACH = MakeSpin(GroupBox2, "SIN_ACH", -80, 20, 4, 5, 0.1, ref);
    O131_ACH = MakeSpin(GroupBox2, "O131_ACH", -80, 20, 4, 5, 0.1, ref);
    O42_ACH = MakeSpin(GroupBox2, "O42_ACH", -80, 20, 4, 5, 0.1, ref);
    DELLEV_ACH = MakeSpin(GroupBox2, "DELLEV_ACH", 0.01, 2, 0.01, 5, 0.01);
    auto* g = TightGrid(GroupBox2, 1);
    g->setHorizontalSpacing(1);
    g->addWidget(SIN_ACHCheckBox, 0, 0);
    g->addWidget(SIN_ACH, 0, 1);
    g->addWidget(O131_ACHCheckBox, 0, 2);
    g->addWidget(O131_ACH, 0, 3);
    g->addWidget(O42_ACHCheckBox, 1, 0);
    g->addWidget(O42_ACH, 1, 1);
    g->addWidget(SmallLabel(GroupBox2, "Стабильн.,дБ"), 1, 2, Qt::AlignRight);
    g->addWidget(DELLEV_ACH, 1, 3);
    g->setColumnStretch(2, 1);
  }

  // Right column: times and the input range.
  auto* right = new QWidget(TabSheet3);
  auto* rg = TightGrid(right, 0);
  rg->setVerticalSpacing(3);
  Meter_Panel1 = MakeGroup(right, "Meter_Panel1", "Время регистрации случайных событий");
  QFont titles = Meter_Panel1->font();
  titles.setPixelSize(12);
  Rand_T = new QScrollBar(Qt::Horizontal, Meter_Panel1);
  Rand_T->setObjectName("Rand_T");
  Rand_T->setRange(0, 2073600);
  Rand_T->setPageStep(60);
  Rand_T->setSingleStep(1);
  Rand_T->setValue(900);
  Rand_T_Edit = new TMaskEdit(Meter_Panel1);
  Rand_T_Edit->setObjectName("Rand_T_Edit");
  Rand_T_Edit->SetEditMask("!900:00:00;1;_");
  Rand_T_Edit->SetText("000:15:00");
  Rand_T_Edit->setFixedWidth(Rand_T_Edit->fontMetrics().horizontalAdvance("000:00:000") + 8);
  Rand_T_Edit->setFixedHeight(22);
  {
    auto* g = TightGrid(Meter_Panel1, 2);
    g->addWidget(Rand_T, 0, 0);
    g->addWidget(Rand_T_Edit, 0, 1);
  }
  Meter_Panel2 = MakeGroup(right, "Meter_Panel2", "Таймер усреднения,c");
  Aver_T = MakeSpin(Meter_Panel2, "Aver_T", 0, 600, 0, 6);
  Aver_T_Edit = new TMaskEdit(Meter_Panel2);
  Aver_T_Edit->setObjectName("Aver_T_Edit");
  Aver_T_Edit->SetEditMask("!90:00:00;1;_");
  Aver_T_Edit->SetText("00:00:00");
  Aver_T_Edit->setFixedWidth(Rand_T_Edit->width());
  Aver_T_Edit->setFixedHeight(22);
  {
    auto* g = TightGrid(Meter_Panel2, 2);
    g->addWidget(Aver_T, 0, 0, Qt::AlignLeft);
    g->addWidget(Aver_T_Edit, 0, 1);
  }
  for (QGroupBox* g : {Meter_Panel1, Meter_Panel2}) g->setFont(titles);
  for (QWidget* w : std::initializer_list<QWidget*>{Rand_T_Edit, Aver_T_Edit, Aver_T})
    w->setFont(font());

  Meter_Panel3 = MakeGroup(right, "Meter_Panel3", "");
  Maxsig = MakeSpin(Meter_Panel3, "Maxsig", -20, 20, 20, 6, 20);
  Minsig = MakeSpin(Meter_Panel3, "Minsig", -100, 20, -55, 6);
  Minsignoise = MakeSpin(Meter_Panel3, "Minsignoise", -10, 80, 0, 6);
  StateGVP = MakeSpin(Meter_Panel3, "StateGVP", -100, 3400, 1900, 6);
  StateAPC = MakeSpin(Meter_Panel3, "StateAPC", -100, 3400, 1020, 6);
  Meter_SetSignal = MakeSpin(Meter_Panel3, "Meter_SetSignal", -100, 100, 6, 6);
  Meter_CheckBox = new QCheckBox(QString::fromUtf8("Автопереключение"), Meter_Panel3);
  Meter_CheckBox->setObjectName("Meter_CheckBox");
  Meter_CheckBox->setFont(titles);
  Label1 = SmallLabel(Meter_Panel3, "Уставка, дБ:");
  Label1->setObjectName("Label1");
  auto autoText = [this](const char* name) {
    auto* e = new QLineEdit(Meter_Panel3);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setToolTip(QString::fromUtf8("Автоматически установленное значение"));
    e->setFixedWidth(e->fontMetrics().horizontalAdvance("-100") + 10);
    e->setFixedHeight(22);
    return e;
  };
  Maxsig_Edit = autoText("Maxsig_Edit");
  Minsig_Edit = autoText("Minsig_Edit");
  {
    auto* g = TightGrid(Meter_Panel3, 2);
    // The first two letters of the maximum's caption are Latin, as the analyser's software has it.
    g->addWidget(SmallLabel(Meter_Panel3, "Maксимальный сигнал, дБм"), 0, 0, Qt::AlignRight);
    g->addWidget(Maxsig, 0, 1);
    g->addWidget(Maxsig_Edit, 0, 2);
    g->addWidget(SmallLabel(Meter_Panel3, "Минимальный сигнал, дБм"), 1, 0, Qt::AlignRight);
    g->addWidget(Minsig, 1, 1);
    g->addWidget(Minsig_Edit, 1, 2);
    g->addWidget(SmallLabel(Meter_Panel3, "Минимальный Сигнал/Шум,дБ"), 2, 0, Qt::AlignRight);
    g->addWidget(Minsignoise, 2, 1);
    auto* refs = new QHBoxLayout;
    refs->setSpacing(3);
    refs->addStretch(1);
    refs->addWidget(SmallLabel(Meter_Panel3, "Опора,Гц: ГВП"));
    refs->addWidget(StateGVP);
    refs->addWidget(SmallLabel(Meter_Panel3, "АЧХ"));
    refs->addWidget(StateAPC);
    g->addLayout(refs, 3, 0, 1, 3);
    auto* range = new QHBoxLayout;
    range->setSpacing(3);
    range->addWidget(Meter_CheckBox);
    range->addStretch(1);
    range->addWidget(Label1);
    range->addWidget(Meter_SetSignal);
    g->addLayout(range, 4, 0, 1, 3);
  }
  rg->addWidget(Meter_Panel1, 0, 0);
  rg->addWidget(Meter_Panel2, 1, 0);
  rg->addWidget(Meter_Panel3, 2, 0);
  GroupBox2->setParent(right);
  rg->addWidget(GroupBox2, 3, 0);
  rg->setRowStretch(4, 1);

  page->addWidget(left, 0, 0);
  page->addWidget(right, 0, 1);
  page->setRowStretch(1, 1);

  // The automatic range starts off.
  Maxsig_Edit->setEnabled(false);
  Minsig_Edit->setEnabled(false);
  Meter_SetSignal->setEnabled(false);
  Label1->setEnabled(false);
}

void TForm_SetDevice::ConnectMeter() {
  struct MeterParam {
    TNvQXCSpinEdit* edit;
    std::uint16_t bit;
    float DeviceSettings::*field;
  };
  const MeterParam params[] = {
      {Fi_tm, kMeterDeadTimes, &DeviceSettings::Fi_tm},
      {Fi_Porog, kMeterThresholds, &DeviceSettings::Fi_Porog},
      {Am_tm, kMeterDeadTimes, &DeviceSettings::Am_tm},
      {Am_Porog, kMeterThresholds, &DeviceSettings::Am_Porog},
      {I_tm, kMeterDeadTimes, &DeviceSettings::I_tm},
      {I_Porog, kMeterThresholds, &DeviceSettings::I_Porog},
      {P_tm, kMeterDeadTimes, &DeviceSettings::P_tm},
      {P_Porog, kMeterThresholds, &DeviceSettings::P_Porog},
      {Minsignoise, kMeterMinSignalNoise, &DeviceSettings::Minsignoise},
      {StateGVP, kMeterGroupDelayRef, &DeviceSettings::StateGVP},
      {StateAPC, kMeterResponseRef, &DeviceSettings::StateAPC},
  };
  for (const MeterParam& p : params) {
    connect(p.edit, &TNvQXCSpinEdit::Change, this, [this, p] {
      const float v = static_cast<float>(p.edit->GetValue());
      MeterEdit(p.bit, false, [&](DeviceSettings& s) { s.*(p.field) = v; });
    });
  }
  connect(Maxsig, &TNvQXCSpinEdit::Change, this, [this] { MaxsigChange(); });
  connect(Minsig, &TNvQXCSpinEdit::Change, this, [this] { MinsigChange(); });
  connect(Rand_T, &QScrollBar::valueChanged, this, [this] { Rand_TChange(); });
  connect(Rand_T_Edit, &TMaskEdit::Change, this, [this] { Rand_T_EditChange(); });
  connect(Aver_T, &TNvQXCSpinEdit::Change, this, [this] { Aver_TChange(); });
  connect(Aver_T_Edit, &TMaskEdit::Change, this, [this] { Aver_T_EditChange(); });
  OnButtonClick(Zero_Button, [this] { Zero_ButtonClick(); });
  OnButtonClick(Restart_Button, [this] { Restart_ButtonClick(); });
  OnCheckBoxClick(Meter_CheckBox, [this] { Meter_CheckBoxClick(Meter_CheckBox); });
}

void TForm_SetDevice::MeterEdit(std::uint16_t meterBit, bool range,
                                const std::function<void(DeviceSettings&)>& store) {
  if (range) RangeChanged = true;
  Store([&](DeviceSettings& s) {
    s.CommandFlags |= kCmdMeter;
    s.MeterFlags |= meterBit;
    store(s);
  });
  SendDeferred();
}

namespace {

// The record always keeps Maxsig - 80 <= Minsig <= Maxsig.
void KeepRange(DeviceSettings& s) {
  if (s.Maxsig - 80 > s.Minsig) s.Minsig = std::floor(s.Maxsig - 80);
  if (s.Minsig > s.Maxsig) s.Minsig = s.Maxsig;
}

}  // namespace

void TForm_SetDevice::MaxsigChange() {
  const double v = Maxsig->GetValue();
  MeterEdit(kMeterInputRange, true, [v](DeviceSettings& s) {
    s.Maxsig = static_cast<float>(v < -20 ? -20 : v > 20 ? 20 : v);
    KeepRange(s);
  });
  main_->Panel2->SetCaption(QString::fromStdString(FloatToStr(v)));
}

void TForm_SetDevice::MinsigChange() {
  const double v = Minsig->GetValue();
  MeterEdit(kMeterInputRange, true, [v](DeviceSettings& s) {
    s.Minsig = static_cast<float>(v);
    KeepRange(s);
  });
  main_->Panel3->SetCaption(QString::fromStdString(FloatToStr(v)));
}

void TForm_SetDevice::Rand_TChange() {
  const int t = Rand_T->value();
  MeterEdit(kMeterRegistrationTime, false, [t](DeviceSettings& s) { s.Rand_T = t; });
  char text[32];
  std::snprintf(text, sizeof text, " %03d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
  Rand_T_Edit->SetText(text);
}

void TForm_SetDevice::Rand_T_EditChange() {
  const QString t = Rand_T_Edit->Text();
  const int h = Part(t, 1, 3), m = std::min(Part(t, 5, 2), 59), s = std::min(Part(t, 8, 2), 59);
  Rand_T->setValue(h * 3600 + m * 60 + s);
  Rand_TChange();
}

void TForm_SetDevice::Aver_TChange() {
  const int t = static_cast<int>(Aver_T->GetValue());
  MeterEdit(kMeterAverageTime, false, [t](DeviceSettings& s) { s.Aver_T = t; });
  char text[32];
  std::snprintf(text, sizeof text, " %02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
  Aver_T_Edit->SetText(text);
}

void TForm_SetDevice::Aver_T_EditChange() {
  const QString t = Aver_T_Edit->Text();
  const int h = Part(t, 1, 2), m = std::min(Part(t, 4, 2), 59), s = std::min(Part(t, 7, 2), 59);
  Aver_T->SetValue(h * 3600 + m * 60 + s);
  Aver_TChange();
}

void TForm_SetDevice::Zero_ButtonClick() {
  Edit([](DeviceSettings& s) { s.CommandFlags |= kCmdResetEvents; });
}

void TForm_SetDevice::Restart_ButtonClick() {
  Edit([](DeviceSettings& s) { s.CommandFlags |= kCmdRestartMeter; });
}

void TForm_SetDevice::Meter_CheckBoxClick(QObject* sender) {
  (void)sender;
  const bool on = Meter_CheckBox->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{Maxsig_Edit, Minsig_Edit, Meter_SetSignal, Label1})
    w->setEnabled(on);
  Maxsig->setEnabled(!on);
  Minsig->setEnabled(!on);
  if (!on) {
    // The manual range goes back to the meter.
    MaxsigChange();
    MinsigChange();
  }
}

void TForm_SetDevice::AutoRangeBySignal() {
  const TResultsBlock& r = Link().ResultsBlock;
  const int type = r.SignalType;
  if (type > 0)
    AutoRange(3, r.SineMain.SignalLevel);
  else if (type == 0)
    AutoRange(12, r.NoiseMain.Noise);
  else if (type == -1)
    AutoRange(8, r.McsMain.Signal);
  else if (type == -2)
    AutoRange(11, r.O131.Signal);
  else if (type == -3)
    AutoRange(10, r.O42.Signal);
  else if (type == -7)
    AutoRange(8, Settings().Impedans);
  else if ((type == -6 || type == -9) && Meter_CheckBox->isChecked())
    Meter_CheckBox->setChecked(false);  // runs Meter_CheckBoxClick
}

void TForm_SetDevice::AutoRange(float allowance, float level) {
  if (!Meter_CheckBox->isChecked()) return;
  const float margin = static_cast<float>(Meter_SetSignal->GetValue());
  bool changed = false;
  float maxsig = 0, minsig = 0;
  auto step = [&](DeviceSettings& s) {
    // Floor, not truncation: the link reports the lowest range as -19.5, which must hold at -20.
    s.Maxsig = std::floor(s.Maxsig);
    const float need = level + allowance + margin;
    if (s.Maxsig - 26 > need && s.Maxsig != -20) {
      s.Maxsig = std::max(s.Maxsig - 20, -20.0f);
      s.Minsig = std::max(s.Maxsig - 80, -100.0f);
      changed = true;
    } else if (need > s.Maxsig && s.Maxsig != 20) {
      s.Maxsig = std::min(s.Maxsig + 20, 20.0f);
      s.Minsig = s.Maxsig - 80;
      changed = true;
    }
    if (changed) {
      s.CommandFlags |= kCmdMeter;
      s.MeterFlags |= kMeterInputRange;
    }
    maxsig = s.Maxsig;
    minsig = s.Minsig;
  };
  Store(step);
  if (changed) {
    SendAtOnce();
    RangeChanged = true;
  }
  ShowRange(maxsig, minsig, false);
}

void TForm_SetDevice::ShowRange(float maxsig, float minsig, bool toEdits) {
  const QString top = Whole(maxsig), bottom = Whole(minsig);
  if (toEdits) {
    SetSpinValue(Maxsig, std::floor(maxsig));
    SetSpinValue(Minsig, std::floor(minsig));
  } else {
    Maxsig_Edit->setText(top);
    Minsig_Edit->setText(bottom);
  }
  main_->Panel2->SetCaption(top);
  main_->Panel3->SetCaption(bottom);
}

bool TForm_SetDevice::TakeRangeChanged() {
  const bool was = RangeChanged;
  RangeChanged = false;
  return was;
}

}  // namespace vrk
