// A header of the frame with a name the old checker never read.
#pragma once
