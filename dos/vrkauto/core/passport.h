// The analyser's passport: a code page 866 text file (CR LF line ends) with the analyser's
// identification, its calibration corrections, the commutator and the programmable
// autoprograms 2 to 10, in full or as a short verdict. The file is written beside its final
// name and renamed over it only when complete, so a failure leaves the old passport.
#pragma once

#include <cstdint>
#include <string>

#include "dos/lib/autoprogram.h"
#include "dos/lib/calibr.h"
#include "platform/clock.h"

namespace vrk::dos {

// "V%03d%04d.psp" of the modification and the serial number.
std::string PassportFileName(const Calibr& c);
// The month's genitive name in code page 866; a month outside 1..12 as its number.
std::string MonthName(int month);
// The head: identification, firmware date, calibration, commutator, remarks (code page 866,
// "\n" line ends).
std::string PassportHead(const Calibr& c, const CalendarTime& now);
// The section of one installed autoprogram (number 2..10).
std::string PassportSection(int number, const AutoprogramBlock& b, const AutoprogramValues& v);
// "0_0_1_0" for 2.
std::string ModeText(int number);

// What the writer asks of the program: reading an autoprogram into the link's records, and
// showing the progress.
class PassportHost {
 public:
  virtual ~PassportHost() = default;
  // 1 when autoprogram index (0..8) was read into Block() and Values().
  virtual int ReadAutoprogram(int16_t index) = 0;
  virtual const AutoprogramBlock& Block() = 0;
  virtual const AutoprogramValues& Values() = 0;
  // Rows and sounds of the screen: a line (code page 866), the autoprogram shown or its
  // absence, a tone.
  virtual void ShowLine(int row, int colour, const std::string& cp866) = 0;
  virtual void ShowAutoprogram(int index, bool installed) = 0;
  virtual void Beep(int frequency, int ms) = 0;
};

// Writes the passport into folder (the current directory for ""). Returns an empty string on
// success, else the reason (code page 866), which has also been shown on row 3.
std::string WritePassport(int full, const Calibr& c, PassportHost& host, const std::string& folder,
                          const CalendarTime& now);

}  // namespace vrk::dos
