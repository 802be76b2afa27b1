#pragma once
// The readers' Result and the writers' Outcome as the tests of the older out-parameter form check
// them: the value read into out (empty on a failure) and the failure's text into *error (when
// given). True when it succeeded.
#include "platform/Outcome.h"

#include <QString>

template <class T>
bool taken(const Result<T> &read, T &out, QString *error)
{
    out = read ? read.value() : T();
    if (!read && error)
        *error = read.message();
    return read.ok();
}

inline bool done(const Outcome &outcome, QString *error)
{
    if (!outcome && error)
        *error = outcome.message();
    return outcome.ok();
}
