// The recording schedule: up to ten windows of the program settings dialog, each a start and
// an end text "dd.mm.yyyy; hh:mm:ss", both ends included.
#pragma once

#include <optional>
#include <string>

namespace vrk {

// Days since 1899-12-30 with the time of day as the fraction.
double OleDate(int year, int month, int day, int hour, int minute, int second, int ms = 0);

// The date-time of a schedule text (the character after the date, ';' in the edit mask, is
// ignored); nothing when it is not a valid date and time.
std::optional<double> ParseScheduleText(const std::string& text);

// Counts an enabled window and whether it contains now. A window whose texts are not valid
// dates never contains now.
void InRecordingWindow(bool checked, const std::string& start, const std::string& end, int& enabled,
                       int& inside, double now);

}  // namespace vrk
