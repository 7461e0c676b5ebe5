// The window lent to a program that draws into it itself.
#include "backend.h"
#include "platform.h"

namespace pc {

std::string WindowId() {
    return detail::CurrentBackend().WindowId();
}

void LendWindow(bool lent) {
    detail::CurrentBackend().Lend(lent);
}

void SetWindowTitle(const std::string& title) {
    detail::CurrentBackend().SetTitle(title);
}

}  // namespace pc
