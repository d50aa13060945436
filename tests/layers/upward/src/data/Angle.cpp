// A data file that reaches up in angle brackets: refused too.
#include <ui/TCvForm.h>
