// An include through the parent folder, from the including file's own place: caught.
#include "../scheme/frame/model/Hidden.hpp"
