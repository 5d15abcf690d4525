// Telling whoever shows the session (the page) that the service has ended
// it: the service refused the refresh token, and the session is gone; or a
// request was refused with 401 again with a token fresh from a refresh
// (the session is kept then, but the service will not take it). The user's
// own sign-out, and a refresh let go by a sign-in or sign-out, are not
// told: the page knows of those, it asked for them.
//
// The page must never show a newer sign-in signed out by an older session's
// end. So the end is told only while the session is still the one refused
// (or none), and the check and the telling happen under one lock that a
// sign-in also takes before its session replaces the old one: the notice of
// the older session's end is sent before the sign-in can answer the page,
// and answers and events reach the page in the order they were sent. The
// `session` lock is not held while telling: what is told may take its own
// locks, and a command waiting for the session must not wait on it.
#pragma once

#include <functional>
#include <mutex>

namespace sondrel {

class SessionEndNotice {
public:
    // Who is told; until it is set (and in tests that set nothing) the end
    // is told to nobody. May be set from any thread.
    void set(std::function<void()> tell);

    // Tells, unless `still_ended` (asked under this notice's lock) finds
    // that the session has changed since. A failure of the telling is
    // dropped: the page learns of the end at its next session read.
    void tell_if(const std::function<bool()>& still_ended);

    // Held while a sign-in replaces the session, so that an end being told
    // is either told before the sign-in answers or not at all. Taken before
    // `session`, never while holding it.
    std::unique_lock<std::mutex> hold();

private:
    std::mutex mutex_;
    std::function<void()> tell_;
};

}  // namespace sondrel
