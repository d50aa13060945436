// A window file that reaches sideways into the data layer: refused as well.
#include "data/TCoreDM.h"
