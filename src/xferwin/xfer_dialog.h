// The progress dialog: its controls, the procedure that applies posted messages to them, and a
// plain-text dump of what they show.
#pragma once
#include <string>

#include "xferwin/xfer_messages.h"

class Fl_Double_Window;
class Fl_Slider;
class XferText;

struct XferDialog {
    Fl_Double_Window *window = nullptr;  // 100
    Fl_Slider *slider = nullptr;         // 101
    XferText *name = nullptr;            // 102
    XferText *time = nullptr;            // 103
    XferText *bytes = nullptr;           // 104
    XferText *error = nullptr;           // 105
};

// Builds the dialog (not yet shown) with its texts at start.
XferDialog XferLoadDialog();

// Applies one posted message to the controls; runs on the dialog's thread.
void XferDlgProc(XferDialog &dlg, const XferPost &post);

// The title and the texts of the controls, one "id: text" line each, and the slider's arm.
std::string XferDumpDialog(const XferDialog &dlg);
