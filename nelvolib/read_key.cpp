/*
 * Lowers the case of what Inkey gives, so callers match one case.
 */
#include "nelvolib.h"
#include "platform.h"

std::string ReadKey() {
    return pc::LowerAscii(pc::Inkey());
}
