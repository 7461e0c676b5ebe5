/*
 * Polls the timer until it passes the end or falls below the start.
 */
#include "nelvolib.h"
#include "platform.h"

void Pause(float seconds) {
    float start = pc::Timer();
    float end = start + seconds;
    for (;;) {
        float now = pc::Timer();
        if (now > end || now < start) return;
    }
}
