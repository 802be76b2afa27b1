#pragma once
// The result of a rule that can fail: success, or the refusal with the message the caller shows
// (or logs). Rules return it instead of showing a box, so the caller decides when the message
// appears, for instance after it rolled back its transaction.
//
//   Outcome CompactDatabaseFile(const QString &path, const QString &workFolder);
//   if (const Outcome compacted = CompactDatabaseFile(path, folder); !compacted)
//       ui::ShowMsg(this, compacted.message, ...);
//
// Result<T> carries the value of a rule that gives one: value() when ok, the message otherwise.
#include <QString>
#include <optional>
#include <utility>

class [[nodiscard]] Outcome {
public:
    Outcome() = default; // success
    static Outcome failure(QString message) { return Outcome(std::move(message)); }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const QString &message() const { return m_message; } // empty on success

private:
    explicit Outcome(QString message) : m_failed(true), m_message(std::move(message)) {}
    bool m_failed = false;
    QString m_message;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Outcome failure) : m_failure(std::move(failure)) { Q_ASSERT(!m_failure.ok()); }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const T *operator->() const { return &*m_value; }
    const QString &message() const { return m_failure.message(); }
    Outcome outcome() const { return ok() ? Outcome() : m_failure; }

private:
    std::optional<T> m_value;
    Outcome m_failure;
};
