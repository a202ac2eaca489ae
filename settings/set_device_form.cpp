/*
 * Builds the instrument settings dialog and handles its closing, help and activation. The
 * constructor makes the frame first, because the masks page is placed in one of its tab sheets,
 * then fills the pages, connects their handlers and last sets the starting state. One page table
 * gives the tabs their order and captions and the help its contexts. Escape and the close button
 * only hide the dialog, so its controls keep their values.
 */
#include "settings/set_device_form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "controls/help_service.h"
#include "controls/nvqxc_spin_edit.h"
#include "controls/splash_progress.h"
#include "controls/vcl.h"
#include "session/session.h"
#include "settings/masks_page.h"
#include "settings/set_device_controls.h"
#include "views/diagram_window.h"

namespace vrk {

namespace {

const DialogPage kPages[] = {{"TabSheet1", "Cобственный генератор", 54},
                             {"TabSheet2", "Удаленный генератор", 55},
                             {"TabSheet3", "Измеритель", 56},
                             {"TabSheet5", "Маски", 57},
                             {"TabSheet4", "Общие", 50}};

}  // namespace

TForm_SetDevice::TForm_SetDevice(Session& session, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      session_(session) {
  setObjectName("Form_SetDevice");
  setWindowTitle(QString::fromUtf8("Настройки"));
  setModal(false);
  QFont f("Arial");
  f.setPixelSize(15);
  setFont(f);
  BuildFrame();
  BuildOwnGeneratorPage();
  BuildMeterPage();
  BuildRemotePage();
  BuildGeneralPage();
  Masks_Page = new TMasksPage(session, TabSheet5, session.ProgramDir);
  auto* masksLayout = new QVBoxLayout(TabSheet5);
  masksLayout->setContentsMargins(0, 0, 0, 0);
  masksLayout->addWidget(Masks_Page);
  ConnectOwnGenerator();
  ConnectMeter();
  ConnectRemote();
  // The diagrams read the reference levels and the stability from this page.
  QPointer<TForm_SetDevice> self(this);
  // The QPointer turns null once the dialog is destroyed, so a late call gets default values
  // instead of reading deleted edits.
  SetCharBuildSource([self]() -> CharBuildValues {
    if (!self) return {};
    return {self->SIN_ACH->GetValue(), self->O131_ACH->GetValue(), self->O42_ACH->GetValue(),
            self->DELLEV_ACH->GetValue()};
  });
  setFixedSize(516, 401);
  StepSplashProgress(10);
  QApplication::processEvents();
  // Reset after the handlers are connected and the waiting events have run, so an edit signalled
  // during the build leaves no deferred send behind.
  SendPending = false;
  OwnGenMode = kGenBlocked;
  LastEditTick_ = 0;
  SweepOwner = 0;
  PortNumber = 1;
  RangeChanged = false;
  PageControl1->setCurrentWidget(TabSheet3);
  HelpService::SetHelpContext(PageControl1, PageHelpContext(TabSheet3));
}

TForm_SetDevice::~TForm_SetDevice() {
  SetCharBuildSource({});
}

void TForm_SetDevice::BuildFrame() {
  // Paired with kPages by position: TabSheet5 is fourth and TabSheet4 fifth in both. A change of
  // order in one list alone would put pages under the wrong captions.
  QWidget** sheets[] = {&TabSheet1, &TabSheet2, &TabSheet3, &TabSheet5, &TabSheet4};
  PageControl1 = BuildPagedFrame(this, kPages, sheets, BitBtn1, BitBtn2);
  // This signal comes from clicks, while currentChanged would also fire when code chooses a page.
  // A click beside the tabs reports -1, which the handler drops.
  connect(PageControl1, &QTabWidget::tabBarClicked, this, &TForm_SetDevice::PageControl1Change);
  OnButtonClick(BitBtn1, [this] { BitBtn1Click(); });
  OnButtonClick(BitBtn2, [this] { BitBtn2Click(); });
}

int TForm_SetDevice::PageHelpContext(const QWidget* page) {
  return PageHelpContextOf(kPages, page);
}

void TForm_SetDevice::FormCreate() {
  LevelRangeLoaded = false;
  FreqRangeLoaded = false;
}

void TForm_SetDevice::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Hides and returns, so QDialog's own Escape handling, which rejects the dialog, does not run.
    hide();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TForm_SetDevice::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(event);
}

void TForm_SetDevice::BitBtn1Click() {
  hide();
}

void TForm_SetDevice::BitBtn2Click() {
  // Asks for the page now open, so the button is right even after code has changed the page.
  HelpService::HelpContext(PageHelpContext(PageControl1->currentWidget()));
}

void TForm_SetDevice::PageControl1Change(int index) {
  // Only the user's choice of a page moves the help context; the main window's commands choose
  // pages from code.
  if (index < 0) return;
  // Uses the clicked index, since the current page may still be the old one at this moment.
  HelpService::SetHelpContext(PageControl1, PageHelpContext(PageControl1->widget(index)));
}

}  // namespace vrk
