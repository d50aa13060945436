// A data file that reaches up through a relative path: refused too.
#include "../ui/TCvForm.h"
