#include "tagtools/quenfold/LibSupportForm.h"
