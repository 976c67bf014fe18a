#pragma once
#include <QString>
#include <stdexcept>

namespace kovra::core {

// Base of every error the program raises itself; other layers derive their
// own kinds (database, report, device...) from it.
class KovraError : public std::runtime_error
{
public:
    explicit KovraError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }

    QString text() const { return QString::fromStdString(what()); }
};

// A file or folder could not be created, read, written or trusted.
class FileError : public KovraError
{
public:
    explicit FileError(const QString& message, const QString& path = {})
        : KovraError(path.isEmpty() ? message : message + QStringLiteral(": ") + path)
        , path_(path)
    {
    }

    QString path() const { return path_; }

private:
    QString path_;
};

// Text that a code page cannot carry, or bytes that are not valid in it.
class EncodingError : public KovraError
{
public:
    using KovraError::KovraError;
};

} // namespace kovra::core
