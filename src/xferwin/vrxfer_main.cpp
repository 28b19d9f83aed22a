// vrxfer: shows the progress of the transfer vr2os2 is running in a desktop window.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <unistd.h>

#include "config/version.h"
#include "xferwin/xfer_dialog.h"
#include "xferwin/xfer_reader.h"

namespace {

const char Usage[] =
    "Usage: vrxfer [--dump-every SECONDS] [--dump-after SECONDS] [X options]\n"
    "\n"
    "vrxfer is the progress window of Vantorel: it shows the file name, bytes, time left, rate\n"
    "and percentage of the file transfer vr2os2 is running, read from vr2os2's progress pipe\n"
    "VRXFER ($XDG_RUNTIME_DIR/vantorel/VRXFER, else /tmp/vantorel-$UID/VRXFER). Started before\n"
    "vr2os2 it waits for the pipe; it follows one transfer after the other until its window is\n"
    "closed.\n"
    "\n"
    "  --dump-every SECONDS  print the title and the texts of the controls every SECONDS\n"
    "  --dump-after SECONDS  print them once after SECONDS, then close the window\n"
    "  -h, --help            show this text\n"
    "  --version             show the version\n"
    "\n"
    "X options: -display HOST:N.N, -geometry WxH+X+Y, -name NAME, -title TITLE, -iconic,\n"
    "-bg COLOUR, -fg COLOUR, -scheme NAME and the like (any unique abbreviation).\n";

// Messages posted by the reader thread, taken by the dialog thread; both hold Fl::lock.
std::deque<XferPost> posted;
// Filled by XferLoadDialog in main and used by DeliverPosted, Dump and the window-closing timeout.
XferDialog dialog;
// Kept outside main because DumpAgain reads it each time to set its next timeout.
double dumpEvery = 0;

// Runs on the reader thread: it queues the message under the lock, and Fl::awake wakes the main
// loop's Fl::wait so the message is shown without waiting for another event.
void Post(const XferPost &p)
{
    Fl::lock();
    posted.push_back(p);
    Fl::unlock();
    Fl::awake();
}

// Runs in the main loop, which holds Fl::lock, and hands messages to the dialog in the order they
// were posted.
void DeliverPosted()
{
    while (!posted.empty()) {
        XferDlgProc(dialog, posted.front());
        posted.pop_front();
    }
}

void Dump()
{
    std::fputs((XferDumpDialog(dialog) + "--\n").c_str(), stdout);
    std::fflush(stdout);
}

void DumpAgain(void *)
{
    Dump();
    Fl::repeat_timeout(dumpEvery, DumpAgain);
}

// Hiding the window ends the main loop, which then stops the reader and exits.
void DumpAndClose(void *)
{
    Dump();
    dialog.window->hide();
}

// For example, "2.5" gives 2.5 and true. "2s" fails on its trailing text, "0" fails the lower
// bound, and a missing value (null) fails.
bool ParseSeconds(const char *text, double &seconds)
{
    char *end = nullptr;
    seconds = std::strtod(text ? text : "", &end);
    return text && end != text && *end == '\0' && seconds > 0 && seconds < 1e6;
}

}

int main(int argc, char **argv)
{
    double dumpAfter = 0;
    // Our words first; then the toolkit's X options, which must leave no word unknown.
    for (int i = 1; i < argc;) {
        const char *a = argv[i];
        if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (std::strcmp(a, "--version") == 0) {
            std::printf("vrxfer (Vantorel) %s\n", VersionText);
            return 0;
        }
        double *target = std::strcmp(a, "--dump-every") == 0   ? &dumpEvery
                         : std::strcmp(a, "--dump-after") == 0 ? &dumpAfter
                                                               : nullptr;
        if (target) {
            if (!ParseSeconds(i + 1 < argc ? argv[i + 1] : nullptr, *target)) {
                std::fprintf(stderr, "vrxfer: %s needs a number of seconds\n", a);
                return 2;
            }
            // Skips the option and its value together.
            i += 2;
            continue;
        }
        // Fl::arg moves i past the words it takes; 0 means nobody knows the word.
        if (Fl::arg(argc, argv, i) == 0) {
            std::fprintf(stderr, "vrxfer: unknown option \"%s\"\n"
                                 "Try 'vrxfer --help' for more information.\n", a);
            return 2;
        }
    }

    Fl::lock();
    dialog = XferLoadDialog();
    // The X options were taken above; show() only applies them.
    dialog.window->show(argc, argv);
    if (dumpEvery > 0)
        Fl::add_timeout(dumpEvery, DumpAgain);
    if (dumpAfter > 0)
        Fl::add_timeout(dumpAfter, DumpAndClose);

    // The reader gets the read end; one byte written to the other end tells it to stop.
    int stop[2];
    if (pipe(stop) != 0) {
        std::perror("vrxfer: pipe");
        return 1;
    }
    std::thread reader(HandleXfer, XferPoster(Post), stop[0]);

    while (dialog.window->shown()) {
        Fl::wait();
        DeliverPosted();
    }

    // Closing the window ends the program, the reader thread included.
    (void)!write(stop[1], "x", 1);
    // Unlocks before joining: a reader blocked in Post waiting for Fl::lock could otherwise never
    // finish.
    Fl::unlock();
    reader.join();
    close(stop[0]);
    close(stop[1]);
    // The window was created with new, and deleting it deletes the widgets inside it too.
    delete dialog.window;
    return 0;
}
