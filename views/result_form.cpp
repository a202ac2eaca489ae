/*
 * Builds twelve label and edit pairs from one table and fills them from the records. A pair's
 * index is its parameter number throughout: in the table, in labels_ and edits_, in EnableByMode
 * and in the number passed to PickParameter. EnableByMode selects the usable fields by signal
 * type, while Show writes values by result code and does not touch the enabled state. A press on
 * an enabled label goes through the event filter to LabelMouseDown.
 */
#include "views/result_form.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <initializer_list>

#include "controls/help_service.h"
#include "controls/splash_progress.h"
#include "controls/string_table.h"
#include "link/results_block.h"
#include "views/show_value.h"
#include "views/view_data.h"

namespace vrk {

namespace {

// The label and edit strings become the widgets' object names; the caption is the text on screen.
struct Field {
  const char* label;
  const char* caption;
  const char* edit;
};

// By parameter number 0 to 11.
constexpr Field kFields[12] = {
    {"Label25", "Сигнал, дБм", "signal"},      {"Label26", "СКО,дБ", "meanSD"},
    {"Label27", "Ур.Шум,дБм", "noise"},        {"Label28", "Сиг/Шум, дБ", "ratio"},
    {"Label29", "Ур.Шум. Пс, дБм", "noisePs"}, {"Label30", "С/ШумПс,дБ", "ratioPs"},
    {"Label5", "Частота,Гц", "freq"},          {"Label12", "Изм.Част,Гц", "freqSH"},
    {"Label13", "K2,     %", "cHarm2"},        {"Label14", "K3,     %", "cHarm3"},
    {"Label31", "K+,     %", "cSum"},          {"Label32", "Эхо, дБ", "Att_ECHO"},
};

}  // namespace

TForm_Result::TForm_Result(QWidget* parent) : MdiView(parent) {
  StepSplashProgress(10);
  HelpService::SetHelpContext(this, 68);
  setObjectName("Form_Result");
  setWindowTitle(QString::fromUtf8("Основные параметры"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Panel5 = new QWidget(this);
  Panel5->setObjectName("Panel5");
  outer->addWidget(Panel5);
  auto* grid = new QGridLayout(Panel5);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(3);
  for (int n = 0; n < 12; ++n) {
    auto* label = new QLabel(QString::fromUtf8(kFields[n].caption), Panel5);
    label->setObjectName(kFields[n].label);
    // The labels have no click signal of their own, so their mouse presses are caught by
    // eventFilter.
    label->installEventFilter(this);
    auto* edit = new QLineEdit("0", Panel5);
    edit->setObjectName(kFields[n].edit);
    edit->setReadOnly(true);
    edit->setFixedWidth(90);
    RouteKeys(edit);
    // Two blocks of six rows, with label and edit side by side: parameter 7 gets row 1, its label
    // in column 2 and its edit in column 3.
    const int row = n % 6, col = n / 6 * 2;
    grid->addWidget(label, row, col);
    grid->addWidget(edit, row, col + 1);
    labels_[n] = label;
    edits_[n] = edit;
  }
  // The named pointers refer to the same widgets as the arrays, so these assignments must keep the
  // order of kFields; a row moved in the table has to move here too.
  Label25 = labels_[0], Label26 = labels_[1], Label27 = labels_[2], Label28 = labels_[3];
  Label29 = labels_[4], Label30 = labels_[5], Label5 = labels_[6], Label12 = labels_[7];
  Label13 = labels_[8], Label14 = labels_[9], Label31 = labels_[10], Label32 = labels_[11];
  signal = edits_[0], meanSD = edits_[1], noise = edits_[2], ratio = edits_[3];
  noisePs = edits_[4], ratioPs = edits_[5], freq = edits_[6], freqSH = edits_[7];
  cHarm2 = edits_[8], cHarm3 = edits_[9], cSum = edits_[10], Att_ECHO = edits_[11];
  resize(sizeHint().expandedTo(QSize(440, 180)));
}

void TForm_Result::FormCreate(int clientWidth) {
  QWidget* frame = Frame();
  // A minimised window keeps the size it had when it was placed.
  const WindowPlacement& last = Placements[0];
  const QSize size =
      frame->isMinimized() && last.Width > 0 ? QSize(last.Width, last.Height) : frame->size();
  // Right-aligned with a gap of 5 pixels: a client 1200 wide and a window 440 wide give x = 755.
  const QRect g(clientWidth - size.width() - 5, 0, size.width(), size.height());
  PlaceWindow(*frame, g);
  for (int slot = 0; slot < static_cast<int>(kPlacementSlots); ++slot)
    Placements[slot].Enabled = slot <= 4 || slot == 7;
  // Exactly the slots enabled above, all with the same bounds.
  for (int slot : {0, 1, 2, 3, 4, 7})
    SetPlacementSlot(Placements, g.top(), g.left(), slot, g.width(), g.height());
}

// Starts by disabling all twelve pairs, so a signal type that no branch handles leaves the whole
// window disabled. The values in the edits stay as they are.
void TForm_Result::EnableByMode(int t) {
  for (int n = 0; n < 12; ++n) {
    labels_[n]->setEnabled(false);
    edits_[n]->setEnabled(false);
  }
  auto enable = [this](std::initializer_list<int> ns) {
    for (int n : ns) {
      labels_[n]->setEnabled(true);
      edits_[n]->setEnabled(true);
    }
  };
  // Only the modes that enable fields 8 to 10 set these hints, because the three fields mean
  // different things for type -3 and for a tone; in the other modes the former hints remain.
  auto hints = [this](int k2, int k3, int sum) {
    Label13->setToolTip(LoadStr(k2));
    Label14->setToolTip(LoadStr(k3));
    Label31->setToolTip(LoadStr(sum));
  };
  if (t == 0) {
    enable({2, 4});
  } else if (t == -1 || t == -2) {
    enable({0, 2, 3});
  } else if (t == -3) {
    enable({0, 2, 3, 8, 9, 10});
    hints(267, 272, 270);
  } else if (t == -6) {
    enable({11});
  } else if (t > 0) {
    // Everything but 11, which belongs to type -6 alone.
    enable({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    hints(268, 273, 271);
  }
}

void TForm_Result::LabelMouseDown(QLabel* label, Qt::MouseButton button,
                                  Qt::KeyboardModifiers modifiers) {
  // The position in labels_ is the parameter number to pick; a label that is not in the array
  // picks nothing.
  for (int n = 0; n < 12; ++n)
    if (labels_[n] == label)
      PickParameter(label, n, button == Qt::LeftButton, button == Qt::RightButton,
                    modifiers & Qt::ShiftModifier);
}

QLabel* TForm_Result::LabelOf(int n) const {
  return n >= 0 && n < 12 ? labels_[n] : nullptr;
}

QLineEdit* TForm_Result::EditOf(int n) const {
  return n >= 0 && n < 12 ? edits_[n] : nullptr;
}

bool TForm_Result::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress)
    if (auto* label = qobject_cast<QLabel*>(watched); label && label->isEnabled()) {
      auto* m = static_cast<QMouseEvent*>(e);
      LabelMouseDown(label, m->button(), m->modifiers());
      return true;
    }
  return MdiView::eventFilter(watched, e);
}

// Fields that the record's code does not carry keep their last value. For a tone the window is
// therefore completed by two kinds of record: a positive code brings all of fields 0 to 10 except
// meanSD, and the event codes -4 and -5 bring meanSD.
void TForm_Result::Show(const TResultsBlock& r, const char* f) {
  const int T = r.SignalType;
  auto put = [f](QLineEdit* edit, double value) { ShowValue(edit, f, value); };
  switch (r.ResultCode) {
    case 0:
      put(noise, r.NoiseMain.Noise);
      put(noisePs, r.NoiseMain.NoisePs);
      break;
    case -1:
    case -2: {
      // Both codes use the same block type, so one set of assignments serves them.
      const McsMainBlock& m = r.ResultCode == -1 ? r.McsMain : r.O131;
      put(signal, m.Signal);
      put(noise, m.Noise);
      put(ratio, m.SignalNoise);
      break;
    }
    case -3:
      put(signal, r.O42.Signal);
      put(noise, r.O42.Noise);
      put(ratio, r.O42.SignalNoise);
      put(cHarm2, r.O42.ProductsPercent[0]);
      put(cHarm3, r.O42.ProductsPercent[1]);
      put(cSum, r.O42.ProductsPercent[2]);
      break;
    case -6:
      put(Att_ECHO, r.EchoLoss);
      break;
    case -7:
    case -9:
      break;
    default:  // a tone's main frame, or its level meter beside the events
      // Without a tone, codes that reach this branch have nothing for this window.
      if (T <= 0) break;
      if (r.ResultCode > 0) {
        const SineMainBlock& s = r.SineMain;
        put(signal, s.SignalLevel);
        put(noise, s.Noise);
        put(ratio, s.SignalNoise);
        put(noisePs, s.NoisePs);
        put(ratioPs, s.SignalNoisePs);
        put(freq, s.Frequency);
        put(freqSH, s.FrequencyShift);
        put(cHarm2, s.KPercent[0]);
        put(cHarm3, s.KPercent[1]);
        put(cSum, s.KPercent[2]);
      } else {
        put(meanSD, r.LevelMeter[2]);
      }
      break;
  }
}

}  // namespace vrk
