#pragma once
// The file readers' steps report a failure through a QString *error; their public forms return
// Result<T> or Outcome (platform/Outcome.h) made by these two.
#include "platform/Outcome.h"

#include <QString>

namespace files::detail {

// step(T &value, QString *error) -> bool: the value read, or the failure with its text.
template <class T, class Step>
Result<T> resultOf(Step step)
{
    T value{};
    QString error;
    if (!step(value, &error))
        return Outcome::failure(error);
    return value;
}

// step(QString *error) -> bool.
template <class Step>
Outcome outcomeOf(Step step)
{
    QString error;
    return step(&error) ? Outcome() : Outcome::failure(error);
}

} // namespace files::detail
