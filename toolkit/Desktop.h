// Desktop services on Qt 6: the modal alert and opening an address.
#pragma once

#include <memory>
#include <string>

class QMessageBox;

namespace toolkit {

// Shows a modal alert and returns when its one button is pressed. `title`
// heads the alert (as its window title and as its bold first line), and
// `message` follows, shown as plain text exactly as given ("\n" breaks the
// line). Needs the QApplication; called from another thread, it runs on the
// UI thread and the caller waits.
void runAlertPanel(const std::string& title, const std::string& message, const std::string& buttonText);

// The alert that runAlertPanel shows, not yet shown. UI thread only.
std::unique_ptr<QMessageBox> makeAlertPanel(const std::string& title, const std::string& message,
                                            const std::string& buttonText);

// Opens `url` in the user's default browser (QDesktopServices::openUrl; no
// shell is involved). Returns whether it could be handed over; callers may
// ignore that. UI thread only.
bool openURL(const std::string& url);

}  // namespace toolkit
