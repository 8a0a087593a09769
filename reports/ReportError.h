#pragma once

#include <QString>

#include <stdexcept>

namespace tavrel {

// A report that cannot be run: its template is missing or malformed, or the staged data it names
// is missing. The description is meant for the user.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString& description)
        : std::runtime_error(description.toStdString()), m_description(description)
    {
    }
    const QString& description() const { return m_description; }

private:
    QString m_description;
};

} // namespace tavrel
