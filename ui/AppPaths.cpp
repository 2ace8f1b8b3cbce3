#include "AppPaths.h"

TAppPaths g_AppPaths;
