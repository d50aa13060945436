// A data file that reaches up into the window layer: the check must refuse it.
#include "ui/TCvForm.h"
