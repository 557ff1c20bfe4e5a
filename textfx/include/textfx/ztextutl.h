#pragma once
// Lets users include the class as <textfx/ztextutl.h> as well as "ztextutl.h".
#include "../../ztextutl.h"
