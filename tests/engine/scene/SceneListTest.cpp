#include "tests/engine/scene/TestTypes.h"
