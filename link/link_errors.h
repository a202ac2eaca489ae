// Link error codes, their message texts and the message box the link reports through.
#pragma once

#include <string>

namespace vrk {

inline constexpr int kLinkPortBusy = 1;
inline constexpr int kLinkNoDsr = 2;
inline constexpr int kLinkNoCts = 3;
inline constexpr int kLinkNoAnswer = 4;
inline constexpr int kLinkWrongAnswer = 5;
inline constexpr int kLinkBadSpeed = 6;
inline constexpr int kLinkSystemError = 7;
inline constexpr int kLinkBadPort = 8;
inline constexpr int kLinkModemFailure = 9;
inline constexpr int kLinkNoMemory = 10;
inline constexpr int kLinkBadConnection = 11;
inline constexpr int kLinkNotReady = 12;
inline constexpr int kLinkNoInitString = 13;
inline constexpr int kLinkNoCalibration = 14;
inline constexpr int kLinkTerminated = 15;

// The text of a code as the message box shows it (code 12 joins its three entries); empty for
// code 15 and for unknown codes.
std::string LinkErrorText(int code);

// The message box of the link. The desktop program shows a real box; tests record.
class LinkMessageBox {
 public:
  virtual ~LinkMessageBox() = default;
  // Warning icon, OK only.
  virtual void Warning(const std::string& caption, const std::string& text) = 0;
  // Warning icon, Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
};

// Caption and text of the link error box: "Анализатор VRK-5 <title>" and
// "COM<port>: <code text><extra>", cut to 128 and 512 characters.
struct LinkErrorMessage {
  std::string caption;
  std::string text;
};
LinkErrorMessage FormatLinkError(const std::string& title, int code, const std::string& extra,
                                 int port);

// Keeps the first maxChars characters of a UTF-8 text (never cuts inside a character).
std::string CutUtf8(const std::string& text, size_t maxChars);

// The box for a failed system call: caption "LastError - <where>", the system's text of err.
void ShowLastError(LinkMessageBox& box, const std::string& where, int err);

}  // namespace vrk
