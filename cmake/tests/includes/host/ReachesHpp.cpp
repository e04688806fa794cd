// A header named .hpp in a forbidden folder: caught.
#include "scheme/frame/model/Hidden.hpp"
