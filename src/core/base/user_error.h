#pragma once

#include <QString>
#include <stdexcept>

// An error whose text is the final message for the user (already in Indonesian).
// Builders, planners and checks throw it; callers show text() unchanged.
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString &text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const noexcept { return m_text; }

private:
    QString m_text;
};
