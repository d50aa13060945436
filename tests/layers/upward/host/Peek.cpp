// A host file that names the module's tree from the project root: refused.
#include "src/ui/TCvForm.h"
