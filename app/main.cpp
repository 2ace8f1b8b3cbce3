// Kestro: one operator, many Android tablets over adb.
//
//   Kestro [--debug] [--usb-sysfs DIR]
//   Kestro --version
//
// --debug          turns the "kestro" diagnostics on (stderr)
// --usb-sysfs DIR  reads the USB topology from DIR, a tree laid out like /sys
//                  (the virtual tablets can write one), instead of the system's
//
// One Kestro runs per program folder and user: a second start brings the running one
// to the front and ends with 0 (with 2 when the running one does not answer). A Kestro
// whose display went away ends with 1 after closing as a quit request would.
#include "app/ProgramRun.h"

int main(int argc, char** argv)
{
    return RunProgram(argc, argv);
}
