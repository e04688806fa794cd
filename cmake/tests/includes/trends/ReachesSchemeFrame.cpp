#include "scheme/frame/panel/GDBPanel.h"
