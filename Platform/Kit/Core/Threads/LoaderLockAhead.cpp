/*
 * Starts and at once stops a throwaway animation, because starting one makes the timer.
 */
#include "Platform/Kit/Core/Threads/LoaderLockAhead.h"

#include <QVariantAnimation>

namespace platform::kit {

void makeAnimationTimerAhead() {
    QVariantAnimation animation;
    animation.setDuration(1);
    animation.start();
    animation.stop();
}

}  // namespace platform::kit
