// Keeps the compiled-in resources of this library linked into the programs.
#include <QtCore/QtGlobal>

int KestroInitResources()
{
    return 0;
}
