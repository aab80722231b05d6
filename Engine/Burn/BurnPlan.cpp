/*
 * Gives a track's block size and adds numbered sessions to a plan.
 */
#include "Engine/Burn/BurnPlan.h"

#include <new>

uint16_t trackMode2BlockSize(uint16_t mode, bool sessionAtOnce) {
    switch (mode) {
        case kTrackAudio:
            return 2352;
        case kTrackMode1:
            return 2048;
        case kTrackMode2:
            return 2336;
        case kTrackMode2Form1:
            // At once, the sub-header and error-correction bytes travel with the data: 8 + 2048 +
            // 280 = 2336.
            return sessionAtOnce ? 2336 : 2048;
        case kTrackBlocks2056:
            return 2056;
        case kTrackMode2Form2:
            return 2324;
        case kTrackMode2Form2SubHeader:
            return 2332;
        default:
            return 0;
    }
}

int appendNewSession(SessionList* sessions, bool sessionAtOnce, uint16_t format) {
    if (sessions == nullptr)
        return 0;
    try {
        mySession session;
        // Numbers start at 1: a list of two sessions gets number 3.
        session.number = static_cast<uint16_t>(sessions->size() + 1);
        session.format = format;
        // An engaged but empty producer list marks the session as at once.
        if (sessionAtOnce)
            session.producers.emplace();
        sessions->push_back(std::move(session));
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
